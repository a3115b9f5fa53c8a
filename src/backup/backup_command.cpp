#include "backup/backup_command.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <exception>
#include <variant>

#ifdef Q_OS_WIN
#include <io.h>
#define isatty _isatty
#define fileno _fileno
#else
#include <unistd.h>
#endif

#include "backup/backup_store.h"
#include "common/text.h"
#include "store/database.h"
#include "store/family_store.h"

namespace {

const QStringList MODES{QStringLiteral("--backup"), QStringLiteral("--check-backup"),
                        QStringLiteral("--restore")};
const char* const USAGE = "usage: tillbrook --backup PATH [--kind KIND] | --check-backup PATH | "
                          "--restore PATH [--yes]";

// Prints one line; false when the stream could not take it (a full disk, a closed pipe).
bool print(std::FILE* stream, const QString& text)
{
    const QByteArray bytes = text.toLocal8Bit() + '\n';
    return std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream) ==
               size_t(bytes.size()) &&
           std::fflush(stream) == 0;
}

// Text from an archive or a command line, safe to print on a terminal: control characters
// (escape sequences, line breaks) are shown as \xNN or \uNNNN, so one fact stays one line.
QString printable(const QString& text)
{
    QString out;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x20 || u == 0x7F || (u >= 0x80 && u < 0xA0))
            out += QStringLiteral("\\x%1").arg(int(u), 2, 16, QLatin1Char('0'));
        else if (u == 0x2028 || u == 0x2029 || u == 0x200E || u == 0x200F ||
                 (u >= 0x202A && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069))
            out += QStringLiteral("\\u%1").arg(int(u), 4, 16, QLatin1Char('0'));
        else
            out += c;
    }
    return out;
}

QString native(const QString& path)
{
    return printable(QDir::toNativeSeparators(path));
}

struct Command
{
    QString mode;
    QString path;
    QString kind = QString::fromLatin1(BackupStore::MANUAL_BACKUP);
    bool yes = false;
};

// The command line read strictly: one mode, its path, the options of that mode and nothing
// else. An error text when it cannot be read.
std::variant<Command, QString> read_command(const QStringList& arguments)
{
    Command command;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        auto value = [&](QString* into) -> std::optional<QString> {
            if (i + 1 >= arguments.size() || arguments[i + 1].startsWith(u'-') ||
                arguments[i + 1].isEmpty())
                return QStringLiteral("%1 needs %2.")
                    .arg(argument, argument == u"--kind" ? QStringLiteral("a name")
                                                         : QStringLiteral("the path of the "
                                                                          "backup file"));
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
        } else {
            return QStringLiteral("Unknown argument: %1").arg(printable(argument));
        }
    }
    const bool kind_given = arguments.contains(QStringLiteral("--kind"));
    if ((kind_given && command.mode != u"--backup") ||
        (command.yes && command.mode != u"--restore"))
        return QStringLiteral("%1 does not belong to %2.")
            .arg(kind_given && command.mode != u"--backup" ? QStringLiteral("--kind")
                                                           : QStringLiteral("--yes"),
                 command.mode);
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

int make_backup(const Command& command, std::FILE* out, std::FILE* err)
{
    const QString folder = data_folder();
    const QString database = QDir(folder).filePath(QStringLiteral("family.db"));
    // A mistaken setting must not make an empty database and save a backup of nobody.
    if (!QFileInfo(database).isFile()) {
        print(err, QStringLiteral("There are no Tillbrook family records at %1 to back up.")
                       .arg(native(database)));
        return 1;
    }
    const FamilyStore family;
    const QString made =
        BackupStore(family).create(QFileInfo(command.path).absoluteFilePath(), command.kind);
    if (family.members().empty())
        print(err, QStringLiteral("Warning: the family records at %1 hold no family members.")
                       .arg(native(database)));
    return print(out, QStringLiteral("Backup saved: ") + native(made)) ? 0 : -1;
}

// One fact per line, the archive's text made safe to print.
bool print_facts(std::FILE* out, const Json& facts)
{
    for (const auto& [key, value] : facts.items()) {
        if (key == "sha256")
            continue;
        const QString text = value.is_string() ? qs(value.get<std::string>()) : qs(value.dump());
        if (!print(out, printable(qs(key)) + QStringLiteral(": ") + printable(text)))
            return false;
    }
    return true;
}

int check_backup(const Command& command, std::FILE* out)
{
    // Only the archive: the live records may be damaged, locked or missing when a backup is
    // needed most.
    const QString absolute = QFileInfo(command.path).absoluteFilePath();
    const Json facts = BackupStore::check_archive(absolute, QDir::tempPath()).manifest();
    if (!print(out, QStringLiteral("Backup checked: ") + native(absolute)) ||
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

int restore_backup(const Command& command, std::FILE* out, std::FILE* err, std::FILE* in)
{
    const QString absolute = QFileInfo(command.path).absoluteFilePath();
    if (!command.yes && !isatty(fileno(in))) {
        print(err, QStringLiteral("tillbrook: --restore replaces the current information; add "
                                  "--yes to confirm when no one can answer at a terminal."));
        return 2;
    }
    data_folder();
    const FamilyStore family; // on a new machine this makes the data folder
    const BackupStore store(family);
    if (!command.yes) {
        const Json facts = store.inspect(absolute);
        if (!confirmed(facts, out, in)) {
            print(err, QStringLiteral("Nothing was restored."));
            return 1;
        }
    }
    const QString safety = store.restore(absolute);
    return print(out, QStringLiteral("Backup restored: ") + native(absolute)) &&
                   print(out, QStringLiteral("Safety copy: ") + native(safety))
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
    const auto read = read_command(arguments);
    if (const QString* problem = std::get_if<QString>(&read)) {
        print(err, QStringLiteral("tillbrook: ") + *problem);
        print(err, QString::fromLatin1(USAGE));
        return 2;
    }
    const Command& command = std::get<Command>(read);
    int status = 0;
    try {
        if (command.mode == u"--backup")
            status = make_backup(command, out, err);
        else if (command.mode == u"--check-backup")
            status = check_backup(command, out);
        else
            status = restore_backup(command, out, err, in);
    } catch (const std::exception& e) {
        print(err, printable(qs(e.what())));
        return 1;
    }
    if (status < 0) {
        // The work is done, but the report of it could not be written.
        print(err, QStringLiteral("tillbrook: could not write the result: %1")
                       .arg(QString::fromLocal8Bit(std::strerror(errno ? errno : EIO))));
        return 1;
    }
    return status;
}
