#include "records/emergency_card_command.h"

#include <QDir>
#include <QFileInfo>

#include <exception>
#include <variant>

#include "common/console_text.h"
#include "common/text.h"
#include "records/emergency_card_sheet.h"
#include "store/database.h"
#include "store/family_store.h"

namespace {

const QString MODE = QStringLiteral("--emergency-card");
const char* const CARD_USAGE = "usage: tillbrook --emergency-card PATH --member NAME|ID "
                               "[--format wallet|fridge] [--include-insurance]";

struct CardRequest
{
    QString path;
    QString member;
    CardFormat format = CardFormat::wallet;
    bool include_insurance = false;
};

// Strictly: the path, one member, at most one format and nothing else. An error text when
// the command line cannot be read.
std::variant<CardRequest, QString> read_card_command(const QStringList& arguments)
{
    CardRequest command;
    bool has_mode = false, has_member = false, has_format = false;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        const auto value = [&]() -> std::optional<QString> {
            if (i + 1 >= arguments.size() || arguments[i + 1].isEmpty() ||
                arguments[i + 1].startsWith(u'-'))
                return std::nullopt;
            return arguments[++i];
        };
        const auto once = [&](bool& seen) {
            const bool again = seen;
            seen = true;
            return again;
        };
        if (argument == MODE) {
            if (once(has_mode))
                return QStringLiteral("Give --emergency-card only once.");
            const auto path = value();
            if (!path)
                return QStringLiteral("--emergency-card needs the path of the PDF to write.");
            command.path = *path;
        } else if (argument == u"--member") {
            if (once(has_member))
                return QStringLiteral("Give --member only once.");
            const auto member = value();
            if (!member || member->trimmed().isEmpty())
                return QStringLiteral("--member needs a family member's name or number.");
            command.member = member->trimmed();
        } else if (argument == u"--format") {
            if (once(has_format))
                return QStringLiteral("Give --format only once.");
            const auto format = value();
            if (format == u"wallet")
                command.format = CardFormat::wallet;
            else if (format == u"fridge")
                command.format = CardFormat::fridge;
            else
                return QStringLiteral("--format is wallet or fridge.");
        } else if (argument == u"--include-insurance") {
            command.include_insurance = true;
        } else {
            return QStringLiteral("Unknown argument: %1").arg(argument);
        }
    }
    if (!has_member)
        return QStringLiteral("--emergency-card needs --member NAME or --member NUMBER.");
    return command;
}

// The member by number, or else by name (ignoring case); an error text when there is none or
// the name is not unique.
std::variant<Json, QString> find_member(const Json& members, const QString& wanted)
{
    std::vector<Json> named;
    for (const Json& member : members) {
        if (is_ascii_digits(wanted) && text_field(member, "id") == wanted)
            return member;
        if (fold_case(text_field(member, "name").trimmed()) == fold_case(wanted))
            named.push_back(member);
    }
    if (named.size() == 1)
        return named.front();
    if (named.size() > 1)
        return QStringLiteral("More than one family member is named %1; give the member's "
                              "number instead.")
            .arg(wanted);
    return QStringLiteral("No saved family member is named or numbered %1.").arg(wanted);
}

int make_card(const CardRequest& command, std::FILE* out, std::FILE* err)
{
    const QString database =
        QDir(DatabaseFile::default_data_folder()).filePath(QStringLiteral("family.db"));
    // A mistaken setting must not make an empty database just to find nobody in it.
    if (!QFileInfo(database).isFile()) {
        print_line(err, QStringLiteral("There are no Tillbrook family records at %1.")
                            .arg(printable(QDir::toNativeSeparators(database))));
        return 1;
    }
    const auto found = find_member(FamilyStore().members(), command.member);
    if (const QString* problem = std::get_if<QString>(&found)) {
        print_line(err, printable(*problem));
        return 1;
    }
    const CardSheet sheet(std::get<Json>(found),
                          {command.format, command.include_insurance, QDate::currentDate()});
    const QString path = QFileInfo(command.path).absoluteFilePath();
    save_private_file(path, card_pdf(sheet));
    bool printed = print_line(out, QStringLiteral("Emergency card saved: ") +
                                       printable(QDir::toNativeSeparators(path)));
    if (const QStringList shortened = sheet.shortened(); !shortened.isEmpty())
        printed = printed && print_line(out, QStringLiteral("Shortened to fit: ") +
                                                 shortened.join(QStringLiteral(", ")));
    return printed ? 0 : 1;
}

} // namespace

bool is_emergency_card_command(int argc, char* argv[])
{
    for (int i = 1; i < argc; ++i) {
        if (QString::fromLocal8Bit(argv[i]) == MODE)
            return true;
    }
    return false;
}

std::optional<int> run_emergency_card_command(const QStringList& arguments, std::FILE* out,
                                              std::FILE* err)
{
    if (!arguments.contains(MODE))
        return std::nullopt;
    const auto read = read_card_command(arguments);
    if (const QString* problem = std::get_if<QString>(&read)) {
        print_line(err, QStringLiteral("tillbrook: ") + printable(*problem));
        print_line(err, QString::fromLatin1(CARD_USAGE));
        return 2;
    }
    try {
        return make_card(std::get<CardRequest>(read), out, err);
    } catch (const std::exception& e) {
        print_line(err, printable(qs(e.what())));
        return 1;
    }
}
