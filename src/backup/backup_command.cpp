#include "backup/backup_command.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <exception>
#include <variant>

#include <sodium.h>

#ifdef Q_OS_WIN
#include <io.h>
#define isatty _isatty
#define fileno _fileno
#include <windows.h>
#else
#include <termios.h>
#include <unistd.h>
#endif

#include "backup/backup_sentences.h"
#include "backup/backup_store.h"
#include "backup/encrypted_archive.h"
#include "backup/passphrase_file.h"
#include "common/console_text.h"
#include "common/errors.h"
#include "common/text.h"
#include "store/database.h"
#include "store/family_store.h"

namespace {

const QStringList MODES{QStringLiteral("--backup"), QStringLiteral("--check-backup"),
                        QStringLiteral("--restore")};
const char* const BACKUP_USAGE =
    "usage: tillbrook --backup PATH [--kind KIND] [--encrypt [--passphrase-file FILE]] | "
    "--check-backup PATH [--passphrase-file FILE] | --restore PATH [--yes] [--passphrase-file "
    "FILE]";
// The longest passphrase read from a file or a terminal, in bytes.
constexpr std::size_t PASSPHRASE_LIMIT = passphrase_file::LIMIT;

using encrypted_archive::Passphrase;
using encrypted_archive::SecretBytes;

QString native(const QString& path)
{
    return printable(QDir::toNativeSeparators(path));
}

struct BackupRequest
{
    QString mode;
    QString path;
    QString kind = QString::fromLatin1(BackupStore::MANUAL_BACKUP);
    bool yes = false;
    bool encrypt = false;
    QString passphrase_file;
};

// The command line read strictly: one mode, its path, the options of that mode and nothing
// else. An error text when it cannot be read.
std::variant<BackupRequest, QString> read_backup_command(const QStringList& arguments)
{
    BackupRequest command;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        auto value = [&](QString* into) -> std::optional<QString> {
            if (i + 1 >= arguments.size() || arguments[i + 1].startsWith(u'-') ||
                arguments[i + 1].isEmpty())
                return QStringLiteral("%1 needs %2.")
                    .arg(argument, argument == u"--kind" ? QStringLiteral("a name")
                                   : argument == u"--passphrase-file"
                                       ? QStringLiteral("the path of a file that holds the "
                                                        "passphrase")
                                       : QStringLiteral("the path of the backup file"));
            *into = arguments[++i];
            return std::nullopt;
        };
        if (MODES.contains(argument)) {
            if (!command.mode.isEmpty())
                return QStringLiteral("Give only one of --backup, --check-backup and --restore.");
            command.mode = argument;
            if (auto problem = value(&command.path))
                return *problem;
        } else if (argument == u"--kind") {
            if (auto problem = value(&command.kind))
                return *problem;
            if (command.kind.trimmed().isEmpty())
                return QStringLiteral("--kind needs a name.");
        } else if (argument == u"--yes") {
            command.yes = true;
        } else if (argument == u"--encrypt") {
            command.encrypt = true;
        } else if (argument == u"--passphrase-file") {
            if (auto problem = value(&command.passphrase_file))
                return *problem;
        } else if (argument.startsWith(u"--passphrase") || argument.startsWith(u"--password")) {
            // Other users can read a command line (ps, shell history): never a secret there.
            return QStringLiteral("A passphrase is never taken from the command line. Use "
                                  "--passphrase-file FILE, or type it when asked.");
        } else {
            return QStringLiteral("Unknown argument: %1").arg(printable(argument));
        }
    }
    const bool kind_given = arguments.contains(QStringLiteral("--kind"));
    const bool backup = command.mode == u"--backup";
    const std::pair<bool, const char*> misplaced[] = {
        {kind_given && !backup, "--kind"},
        {command.yes && command.mode != u"--restore", "--yes"},
        {command.encrypt && !backup, "--encrypt"},
    };
    for (const auto& [wrong, option] : misplaced) {
        if (wrong)
            return QStringLiteral("%1 does not belong to %2.")
                .arg(QLatin1String(option), command.mode);
    }
    // A passphrase for a backup that would not be encrypted is a mistake worth stopping for.
    if (!command.passphrase_file.isEmpty() && backup && !command.encrypt)
        return QStringLiteral("--passphrase-file belongs to --backup only with --encrypt.");
    return command;
}

// The data folder as the window would use it, tightened to owner-only when it exists.
QString data_folder()
{
    const QString folder = DatabaseFile::default_data_folder();
    if (QFileInfo(folder).isDir())
        make_private_folder(folder);
    return folder;
}

// One line typed at the terminal with its echo off, into guarded memory.
Passphrase typed_passphrase(const char* prompt, std::FILE* err, std::FILE* in)
{
    std::fputs(prompt, err);
    std::fflush(err);
#ifdef Q_OS_WIN
    const HANDLE console = GetStdHandle(STD_INPUT_HANDLE);
    DWORD mode = 0;
    GetConsoleMode(console, &mode);
    SetConsoleMode(console, mode & ~DWORD(ENABLE_ECHO_INPUT));
    const archive_file::AtScopeEnd echo_again([&] {
        SetConsoleMode(console, mode);
        std::fputc('\n', err);
    });
#else
    const int fd = fileno(in);
    termios before{};
    const bool terminal = tcgetattr(fd, &before) == 0;
    termios quiet = before;
    quiet.c_lflag &= ~tcflag_t(ECHO);
    if (terminal)
        tcsetattr(fd, TCSAFLUSH, &quiet);
    const archive_file::AtScopeEnd echo_again([&] {
        if (terminal)
            tcsetattr(fd, TCSAFLUSH, &before);
        std::fputc('\n', err);
    });
#endif
    SecretBytes bytes(PASSPHRASE_LIMIT);
    std::size_t size = 0;
    for (int c = std::fgetc(in); c != EOF && c != '\n'; c = std::fgetc(in)) {
        if (size < bytes.size())
            bytes.data()[size++] = static_cast<unsigned char>(c);
    }
    if (size > 0 && bytes.data()[size - 1] == '\r')
        --size;
    bytes.truncate(size);
    return Passphrase(std::move(bytes));
}

// The passphrase of an encrypted backup: from --passphrase-file, or typed at the terminal
// (twice for a new backup). Never from the command line or the environment. Nothing when there
// is neither a file nor a terminal: the command cannot go on.
std::optional<Passphrase> ask_passphrase(const BackupRequest& command, bool new_backup,
                                         std::FILE* err, std::FILE* in)
{
    if (!command.passphrase_file.isEmpty())
        return passphrase_file::read(command.passphrase_file);
    if (!isatty(fileno(in))) {
        print_line(err,
                   QStringLiteral("tillbrook: %1; give --passphrase-file FILE when no one can "
                                  "type the passphrase at a terminal.")
                       .arg(new_backup ? QStringLiteral("an encrypted backup needs a passphrase")
                                       : QStringLiteral("this backup is encrypted")));
        return std::nullopt;
    }
    Passphrase first = typed_passphrase("Passphrase: ", err, in);
    if (new_backup) {
        const Passphrase again = typed_passphrase("Repeat the passphrase: ", err, in);
        if (again.size() != first.size() ||
            sodium_memcmp(again.data(), first.data(), first.size()) != 0)
            throw ValidationError(backup_sentences::PASSPHRASES_DIFFER);
    }
    return first;
}

// Where an encrypted backup is opened: the data folder, owner-only, so nothing decrypted is
// ever written where others may read it.
QString private_work_folder()
{
    const QString folder = DatabaseFile::default_data_folder();
    QDir().mkpath(folder);
    make_private_folder(folder);
    return folder;
}

int make_backup(const BackupRequest& command, std::FILE* out, std::FILE* err, std::FILE* in)
{
    const QString folder = data_folder();
    const QString database = QDir(folder).filePath(QStringLiteral("family.db"));
    // A mistaken setting must not make an empty database and save a backup of nobody.
    if (!QFileInfo(database).isFile()) {
        print_line(err, QStringLiteral("There are no Tillbrook family records at %1 to back up.")
                            .arg(native(database)));
        return 1;
    }
    std::optional<Passphrase> secret;
    if (command.encrypt) {
        secret = ask_passphrase(command, true, err, in);
        if (!secret)
            return 2;
    }
    const FamilyStore family;
    const QString made = BackupStore(family).create(QFileInfo(command.path).absoluteFilePath(),
                                                    command.kind, secret ? &*secret : nullptr);
    if (family.members().empty())
        print_line(err, QStringLiteral("Warning: the family records at %1 hold no family members.")
                            .arg(native(database)));
    return print_line(out, QStringLiteral("Backup saved: ") + native(made)) ? 0 : -1;
}

// One fact per line, the archive's text made safe to print.
bool print_facts(std::FILE* out, const Json& facts)
{
    for (const auto& [key, value] : facts.items()) {
        if (key == "sha256")
            continue;
        const QString text = value.is_string() ? qs(value.get<std::string>()) : qs(value.dump());
        if (!print_line(out, printable(qs(key)) + QStringLiteral(": ") + printable(text)))
            return false;
    }
    return true;
}

int check_backup(const BackupRequest& command, std::FILE* out, std::FILE* err, std::FILE* in)
{
    // Only the archive: the live records may be damaged, locked or missing when a backup is
    // needed most.
    const QString absolute = QFileInfo(command.path).absoluteFilePath();
    std::optional<Passphrase> secret;
    if (encrypted_archive::needs_passphrase(absolute)) {
        secret = ask_passphrase(command, false, err, in);
        if (!secret)
            return 2;
    }
    const Json facts =
        BackupStore::check_archive(absolute, secret ? private_work_folder() : QDir::tempPath(),
                                   BackupStore::LIMIT, BackupStore::CHECK_STEPS_PER_BYTE,
                                   secret ? &*secret : nullptr)
            .manifest();
    if (!print_line(out, QStringLiteral("Backup checked: ") + native(absolute)) ||
        !print_facts(out, facts))
        return -1;
    return 0;
}

// The question of the backup page, asked on the terminal.
bool confirmed(const Json& facts, std::FILE* out, std::FILE* in)
{
    if (!print_facts(out, facts))
        return false;
    std::fputs("Replace the current Tillbrook information with this backup?\nA safety copy will "
               "be saved first. [y/N] ",
               out);
    std::fflush(out);
    char answer[64] = {};
    if (!std::fgets(answer, sizeof answer, in))
        return false;
    const QString text = QString::fromLocal8Bit(answer).trimmed().toLower();
    return text == u"y" || text == u"yes";
}

int restore_backup(const BackupRequest& command, std::FILE* out, std::FILE* err, std::FILE* in)
{
    const QString absolute = QFileInfo(command.path).absoluteFilePath();
    if (!command.yes && !isatty(fileno(in))) {
        print_line(err, QStringLiteral("tillbrook: --restore replaces the current information; add "
                                       "--yes to confirm when no one can answer at a terminal."));
        return 2;
    }
    std::optional<Passphrase> secret;
    if (encrypted_archive::needs_passphrase(absolute)) {
        secret = ask_passphrase(command, false, err, in);
        if (!secret)
            return 2;
    }
    const Passphrase* passphrase = secret ? &*secret : nullptr;
    data_folder();
    const FamilyStore family; // on a new machine this makes the data folder
    const BackupStore store(family);
    if (!command.yes) {
        const Json facts = store.inspect(absolute, passphrase);
        if (!confirmed(facts, out, in)) {
            print_line(err, QStringLiteral("Nothing was restored."));
            return 1;
        }
    }
    const QString safety = store.restore(absolute, passphrase);
    return print_line(out, QStringLiteral("Backup restored: ") + native(absolute)) &&
                   print_line(out, QStringLiteral("Safety copy: ") + native(safety))
               ? 0
               : -1;
}

} // namespace

bool is_backup_command(int argc, char* argv[])
{
    for (int i = 1; i < argc; ++i) {
        if (MODES.contains(QString::fromLocal8Bit(argv[i])))
            return true;
    }
    return false;
}

std::optional<int> run_backup_command(const QStringList& arguments, std::FILE* out, std::FILE* err,
                                      std::FILE* in)
{
    bool any = false;
    for (const QString& mode : MODES)
        any = any || arguments.contains(mode);
    if (!any)
        return std::nullopt;
    const auto read = read_backup_command(arguments);
    if (const QString* problem = std::get_if<QString>(&read)) {
        print_line(err, QStringLiteral("tillbrook: ") + *problem);
        print_line(err, QString::fromLatin1(BACKUP_USAGE));
        return 2;
    }
    const BackupRequest& command = std::get<BackupRequest>(read);
    int status = 0;
    try {
        if (command.mode == u"--backup")
            status = make_backup(command, out, err, in);
        else if (command.mode == u"--check-backup")
            status = check_backup(command, out, err, in);
        else
            status = restore_backup(command, out, err, in);
    } catch (const std::exception& e) {
        print_line(err, printable(qs(e.what())));
        return 1;
    }
    if (status < 0) {
        // The work is done, but the report of it could not be written.
        print_line(err, QStringLiteral("tillbrook: could not write the result: %1")
                            .arg(QString::fromLocal8Bit(std::strerror(errno ? errno : EIO))));
        return 1;
    }
    return status;
}
