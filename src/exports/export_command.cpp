#include "exports/export_command.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include <variant>

#include "common/console_text.h"
#include "common/dates.h"
#include "common/errors.h"
#include "common/text.h"
#include "exports/export_run.h"
#include "store/database.h"
#include "store/family_store.h"

namespace {

const char* const EXPORT_USAGE =
    "usage: tillbrook --export PATH --format pdf|csv|fhir [--member NAME|ID]... "
    "[--from YYYY-MM-DD] [--to YYYY-MM-DD] [--sections LIST]";

struct ExportRequest
{
    QString path;
    ExportFormat format = ExportFormat::Fhir;
    QStringList members;
    ExportScope scope;
};

std::variant<ExportRequest, QString> read_export_command(const QStringList& arguments)
{
    ExportRequest command;
    bool have_path = false, have_format = false, have_sections = false;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        auto value = [&](const char* what) -> std::variant<QString, QString> {
            if (i + 1 >= arguments.size() || arguments[i + 1].isEmpty() ||
                arguments[i + 1].startsWith(QStringLiteral("--")))
                return std::variant<QString, QString>(
                    std::in_place_index<1>,
                    QStringLiteral("%1 needs %2.").arg(argument, QLatin1String(what)));
            return std::variant<QString, QString>(std::in_place_index<0>, arguments[++i]);
        };
        auto once = [&](bool& seen) -> std::optional<QString> {
            if (seen)
                return QStringLiteral("Give %1 only once.").arg(argument);
            seen = true;
            return std::nullopt;
        };
        bool have_from = command.scope.from.has_value(), have_to = command.scope.to.has_value();
        if (argument == u"--export" || argument == u"--format" || argument == u"--member" ||
            argument == u"--from" || argument == u"--to" || argument == u"--sections") {
            bool* seen = argument == u"--export"     ? &have_path
                         : argument == u"--format"   ? &have_format
                         : argument == u"--from"     ? &have_from
                         : argument == u"--to"       ? &have_to
                         : argument == u"--sections" ? &have_sections
                                                     : nullptr;
            if (seen) {
                if (auto problem = once(*seen))
                    return *problem;
            }
            const char* what = argument == u"--export"     ? "the path to export to"
                               : argument == u"--format"   ? "pdf, csv or fhir"
                               : argument == u"--member"   ? "a member's name or id"
                               : argument == u"--sections" ? "a comma-separated list of sections"
                                                           : "a date written YYYY-MM-DD";
            const auto got = value(what);
            if (got.index() == 1)
                return std::get<1>(got);
            const QString text = std::get<0>(got);
            if (argument == u"--export") {
                command.path = text;
            } else if (argument == u"--format") {
                if (text == u"pdf")
                    command.format = ExportFormat::Pdf;
                else if (text == u"csv")
                    command.format = ExportFormat::Csv;
                else if (text == u"fhir")
                    command.format = ExportFormat::Fhir;
                else
                    return QStringLiteral("--format is pdf, csv or fhir, not %1.")
                        .arg(printable(text));
            } else if (argument == u"--member") {
                command.members << text;
            } else if (argument == u"--sections") {
                try {
                    command.scope.sections = sections_from_list(text);
                } catch (const ValidationError& e) {
                    return qs(e.what());
                }
            } else {
                const auto day = parse_date(text);
                if (!day)
                    return QStringLiteral("%1 needs a date written YYYY-MM-DD, not %2.")
                        .arg(argument, printable(text));
                (argument == u"--from" ? command.scope.from : command.scope.to) = *day;
            }
        } else {
            return QStringLiteral("Unknown argument: %1").arg(printable(argument));
        }
    }
    if (!have_format)
        return QStringLiteral("--export needs --format pdf, csv or fhir.");
    if (command.scope.from && command.scope.to && *command.scope.from > *command.scope.to)
        return QStringLiteral("--from is later than --to.");
    return command;
}

// The members named by id or by name (any case); throws ValidationError for a name that
// matches no one, or more than one.
std::vector<qint64> chosen_members(const Json& members, const QStringList& wanted)
{
    std::vector<qint64> ids;
    for (const QString& want : wanted) {
        std::vector<qint64> found;
        for (const Json& m : members) {
            if (is_ascii_digits(want) && QString::number(m["id"].get<qint64>()) == want)
                found = {m["id"].get<qint64>()};
        }
        if (found.empty()) {
            for (const Json& m : members) {
                if (fold_case(text_field(m, "name").trimmed()) == fold_case(want.trimmed()))
                    found.push_back(m["id"].get<qint64>());
            }
        }
        if (found.empty())
            throw ValidationError(u8(QStringLiteral("There is no family member named or "
                                                    "numbered \"%1\".")
                                         .arg(printable(want))));
        if (found.size() > 1)
            throw ValidationError(u8(QStringLiteral("More than one family member is named "
                                                    "\"%1\"; give the member's id instead.")
                                         .arg(printable(want))));
        if (std::find(ids.begin(), ids.end(), found.front()) == ids.end())
            ids.push_back(found.front());
    }
    return ids;
}

int run(ExportRequest command, std::FILE* out, std::FILE* err)
{
    const QString folder = DatabaseFile::default_data_folder();
    const QString database = QDir(folder).filePath(QStringLiteral("family.db"));
    // A mistaken setting must not make an empty database and export nobody.
    if (!QFileInfo(database).isFile()) {
        print_line(err, QStringLiteral("There are no Tillbrook family records at %1 to export.")
                            .arg(printable(QDir::toNativeSeparators(database))));
        return 1;
    }
    const FamilyStore family;
    command.scope.member_ids = chosen_members(family.members(), command.members);
    const QString path = QFileInfo(command.path).absoluteFilePath();
    run_export(family, command.format, command.scope, path, QDateTime::currentDateTime());
    return print_line(out,
                      QStringLiteral("Export saved: ") + printable(QDir::toNativeSeparators(path)))
               ? 0
               : 1;
}

} // namespace

bool is_export_command(int argc, char* argv[])
{
    for (int i = 1; i < argc; ++i) {
        if (qstrcmp(argv[i], "--export") == 0)
            return true;
    }
    return false;
}

bool export_draws(int argc, char* argv[])
{
    for (int i = 1; i + 1 < argc; ++i) {
        if (qstrcmp(argv[i], "--format") == 0 && qstrcmp(argv[i + 1], "pdf") == 0)
            return true;
    }
    return false;
}

std::optional<int> run_export_command(const QStringList& arguments, std::FILE* out, std::FILE* err)
{
    if (!arguments.contains(QStringLiteral("--export")))
        return std::nullopt;
    const auto read = read_export_command(arguments);
    if (const QString* problem = std::get_if<QString>(&read)) {
        print_line(err, QStringLiteral("tillbrook: ") + *problem);
        print_line(err, QString::fromLatin1(EXPORT_USAGE));
        return 2;
    }
    try {
        return run(std::get<ExportRequest>(read), out, err);
    } catch (const std::exception& e) {
        print_line(err, QStringLiteral("tillbrook: ") + printable(qs(e.what())));
        return 1;
    }
}
