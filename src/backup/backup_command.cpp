/*
 * The three headless backup commands: make, check and restore an archive from the console. Each
 * Command subclass lists its options and passes the parsed Options and the console's out, err and
 * in streams to a free function. That function finds the data folder, gets a passphrase when the
 * archive is or will be encrypted, calls BackupStore and prints the outcome. Exit codes: 0 on
 * success; 1 when there are no records or the user declines; 2 when a passphrase or answer cannot
 * be had without a terminal; -1 when printing a result fails.
 */
#include "backup/backup_command.h"

#include <QDir>
#include <QFileInfo>

#include <sodium.h>

#ifdef Q_OS_WIN
#include <io.h>
// Maps the POSIX names to the Windows runtime ones, so the terminal tests below read the same on
// both platforms.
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

using command_line::Console;
using command_line::Option;
using command_line::Options;

// The longest passphrase read from a file or a terminal, in bytes.
constexpr std::size_t PASSPHRASE_LIMIT = passphrase_file::LIMIT;

using encrypted_archive::Passphrase;
using encrypted_archive::SecretBytes;

// Console form of a path: platform separators, then passed through printable before it is shown.
QString native(const QString& path)
{
    return printable(QDir::toNativeSeparators(path));
}

// Shared by all three commands; its name is the key looked up in Options, and MakeBackup::problem
// refuses it without --encrypt.
const Option PASSPHRASE_FILE{QStringLiteral("--passphrase-file"), QStringLiteral("FILE"),
                             QStringLiteral("the path of a file that holds the passphrase"),
                             QStringLiteral("read the passphrase from the first line of FILE "
                                            "instead of asking at the terminal")};

// The PATH option that names each command; `mode` is the command's own flag, for example
// "--restore".
Option backup_path(const char* mode)
{
    return {QString::fromLatin1(mode), QStringLiteral("PATH"),
            QStringLiteral("the path of the backup file")};
}

// The data folder as the window would use it, tightened to owner-only when it exists.
QString data_folder()
{
    const QString folder = DatabaseFile::default_data_folder();
    // Only an existing folder is tightened; nothing is created here, so make_backup can still
    // refuse when family.db is absent.
    if (QFileInfo(folder).isDir())
        make_private_folder(folder);
    return folder;
}

// One line typed at the terminal with its echo off, into guarded memory.
Passphrase typed_passphrase(const char* prompt, std::FILE* err, std::FILE* in)
{
    // The prompt goes to err, so out carries only the result lines.
    std::fputs(prompt, err);
    std::fflush(err);
#ifdef Q_OS_WIN
    const HANDLE console = GetStdHandle(STD_INPUT_HANDLE);
    DWORD mode = 0;
    GetConsoleMode(console, &mode);
    // Echo off for the typed line; echo_again restores the old mode and prints the newline the
    // unechoed Enter did not.
    SetConsoleMode(console, mode & ~DWORD(ENABLE_ECHO_INPUT));
    const archive_file::AtScopeEnd echo_again([&] {
        SetConsoleMode(console, mode);
        std::fputc('\n', err);
    });
#else
    const int fd = fileno(in);
    termios before{};
    // Fails when `in` is not a terminal; the line is then read without touching any settings.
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
    // Reads up to a newline or EOF; bytes past PASSPHRASE_LIMIT are consumed but dropped, so the
    // rest of a long line cannot feed the next prompt. With a limit of L and L + 10 typed bytes,
    // the passphrase is the first L.
    for (int c = std::fgetc(in); c != EOF && c != '\n'; c = std::fgetc(in)) {
        if (size < bytes.size())
            bytes.data()[size++] = static_cast<unsigned char>(c);
    }
    // Drops the carriage return of a CRLF line end.
    if (size > 0 && bytes.data()[size - 1] == '\r')
        --size;
    // Shrinks the guarded buffer to the typed length; an empty line gives an empty passphrase.
    bytes.truncate(size);
    return Passphrase(std::move(bytes));
}

// The passphrase of an encrypted backup: from --passphrase-file, or typed at the terminal
// (twice for a new backup). Never from the command line or the environment. Nothing when there
// is neither a file nor a terminal: the command cannot go on.
std::optional<Passphrase> ask_passphrase(const Options& options, bool new_backup, std::FILE* err,
                                         std::FILE* in)
{
    // A passphrase file wins even when a terminal is attached.
    if (options.has(PASSPHRASE_FILE.name))
        return passphrase_file::read(options.value(PASSPHRASE_FILE.name));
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
        // Sizes are compared first because sodium_memcmp only compares first.size() bytes; it
        // takes the same time whatever the bytes are.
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
    // Unlike data_folder, this creates the folder, since the decrypted copy needs somewhere to go.
    QDir().mkpath(folder);
    make_private_folder(folder);
    return folder;
}

int make_backup(const Options& options, std::FILE* out, std::FILE* err, std::FILE* in)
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
    if (options.has(QStringLiteral("--encrypt"))) {
        secret = ask_passphrase(options, true, err, in);
        // No file and no terminal: exit 2, nothing made.
        if (!secret)
            return 2;
    }
    const FamilyStore family;
    const QString kind = options.has(QStringLiteral("--kind"))
                             ? options.value(QStringLiteral("--kind"))
                             : QString::fromLatin1(BackupStore::MANUAL_BACKUP);
    const QString made = BackupStore(family).create(
        QFileInfo(options.value(QStringLiteral("--backup"))).absoluteFilePath(), kind,
        secret ? &*secret : nullptr);
    // Only a warning: the backup is already saved and the exit is still 0.
    if (family.members().empty())
        print_line(err, QStringLiteral("Warning: the family records at %1 hold no family members.")
                            .arg(native(database)));
    // -1 when the result line cannot be printed.
    return print_line(out, QStringLiteral("Backup saved: ") + native(made)) ? 0 : -1;
}

// One fact per line, the archive's text made safe to print.
bool print_facts(std::FILE* out, const Json& facts)
{
    for (const auto& [key, value] : facts.items()) {
        // The checksum is skipped. A string value prints without quotes; any other value prints as
        // JSON, so the number 3 prints as 3.
        if (key == "sha256")
            continue;
        const QString text = value.is_string() ? qs(value.get<std::string>()) : qs(value.dump());
        // Key and value both come from the archive, so both pass through printable.
        if (!print_line(out, printable(qs(key)) + QStringLiteral(": ") + printable(text)))
            return false;
    }
    return true;
}

int check_backup(const Options& options, std::FILE* out, std::FILE* err, std::FILE* in)
{
    // Only the archive: the live records may be damaged, locked or missing when a backup is
    // needed most.
    const QString absolute =
        QFileInfo(options.value(QStringLiteral("--check-backup"))).absoluteFilePath();
    std::optional<Passphrase> secret;
    // Whether a passphrase is needed is decided from the file itself, not from its name or an
    // option.
    if (encrypted_archive::needs_passphrase(absolute)) {
        secret = ask_passphrase(options, false, err, in);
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
    // EOF counts as no; fgets keeps at most 63 characters, so a longer answer is cut short.
    if (!std::fgets(answer, sizeof answer, in))
        return false;
    const QString text = QString::fromLocal8Bit(answer).trimmed().toLower();
    // Only "y" or "yes", in any case and with surrounding spaces trimmed, confirms; anything else,
    // an empty line included, is the default no.
    return text == u"y" || text == u"yes";
}

int restore_backup(const Options& options, std::FILE* out, std::FILE* err, std::FILE* in)
{
    const QString absolute =
        QFileInfo(options.value(QStringLiteral("--restore"))).absoluteFilePath();
    const bool yes = options.has(QStringLiteral("--yes"));
    // Refused with exit 2 before a passphrase is asked for, when no one can answer the question.
    if (!yes && !isatty(fileno(in))) {
        print_line(err, QStringLiteral("tillbrook: --restore replaces the current information; add "
                                       "--yes to confirm when no one can answer at a terminal."));
        return 2;
    }
    std::optional<Passphrase> secret;
    if (encrypted_archive::needs_passphrase(absolute)) {
        secret = ask_passphrase(options, false, err, in);
        if (!secret)
            return 2;
    }
    const Passphrase* passphrase = secret ? &*secret : nullptr;
    // Called only to tighten an existing data folder's permissions before FamilyStore opens it.
    data_folder();
    const FamilyStore family; // on a new machine this makes the data folder
    const BackupStore store(family);
    if (!yes) {
        // The archive is inspected and its facts shown before anything is changed; a refusal exits
        // 1.
        const Json facts = store.inspect(absolute, passphrase);
        if (!confirmed(facts, out, in)) {
            print_line(err, QStringLiteral("Nothing was restored."));
            return 1;
        }
    }
    // Returns the path of the safety copy made before the backup replaced the records.
    const QString safety = store.restore(absolute, passphrase);
    return print_line(out, QStringLiteral("Backup restored: ") + native(absolute)) &&
                   print_line(out, QStringLiteral("Safety copy: ") + native(safety))
               ? 0
               : -1;
}

class MakeBackup : public command_line::Command
{
public:
    QString summary() const override
    {
        return QStringLiteral("make a backup of the family records at PATH");
    }
    std::vector<Option> options() const override
    {
        return {backup_path("--backup"),
                {QStringLiteral("--kind"), QStringLiteral("KIND"), QStringLiteral("a name"),
                 QStringLiteral("the kind of backup recorded in its history (default: "
                                "Manual Backup)")},
                {QStringLiteral("--encrypt"),
                 {},
                 {},
                 QStringLiteral("encrypt it with a passphrase (PATH must end in .tbackup)")},
                PASSPHRASE_FILE};
    }
    std::optional<QString> problem(const Options& options) const override
    {
        // A passphrase for a backup that would not be encrypted is a mistake worth stopping for.
        if (options.has(PASSPHRASE_FILE.name) && !options.has(QStringLiteral("--encrypt")))
            return QStringLiteral("--passphrase-file belongs to --backup only with --encrypt.");
        return std::nullopt;
    }
    int run(const Options& options, const Console& console) const override
    {
        return make_backup(options, console.out, console.err, console.in);
    }
};

class CheckBackup : public command_line::Command
{
public:
    QString summary() const override
    {
        return QStringLiteral("check a backup and print its facts (needs only the backup)");
    }
    std::vector<Option> options() const override
    {
        return {backup_path("--check-backup"), PASSPHRASE_FILE};
    }
    int run(const Options& options, const Console& console) const override
    {
        return check_backup(options, console.out, console.err, console.in);
    }
};

class RestoreBackup : public command_line::Command
{
public:
    QString summary() const override
    {
        return QStringLiteral("check a backup, save a safety copy and restore the backup");
    }
    std::vector<Option> options() const override
    {
        return {backup_path("--restore"),
                {QStringLiteral("--yes"),
                 {},
                 {},
                 QStringLiteral("restore without asking (needed when no one is at a terminal)")},
                PASSPHRASE_FILE};
    }
    int run(const Options& options, const Console& console) const override
    {
        return restore_backup(options, console.out, console.err, console.in);
    }
};

} // namespace

std::vector<const command_line::Command*> backup_commands()
{
    // Function-local statics, so the returned pointers stay valid for the rest of the program; the
    // order is make, check, restore.
    static const MakeBackup make;
    static const CheckBackup check;
    static const RestoreBackup restore;
    return {&make, &check, &restore};
}
