/*
 * Runs the headless export from the command line. It declares the options, and problem() checks
 * the --from and --to dates and the --sections list before any work is done. run() then parses the
 * same option values again into an ExportScope. It resolves each --member to an id, makes the
 * destination absolute and hands everything to run_export with the chosen format. needs() asks for
 * fonts only when the format is pdf. A single command object lives in a function-local static that
 * export_command returns.
 */
#include "exports/export_command.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include <algorithm>

#include "common/console_text.h"
#include "common/dates.h"
#include "common/errors.h"
#include "common/text.h"
#include "exports/export_run.h"
#include "store/database.h"
#include "store/family_store.h"

namespace {

using command_line::Console;
using command_line::Option;
using command_line::Options;

const QString EXPORT = QStringLiteral("--export");

// Builds the help text from EXPORT_SECTIONS itself, for example "profile, contacts, allergies,
// ...", so the --sections help always lists exactly the keys that sections_from_list accepts.
QString section_names()
{
    QStringList names;
    for (const auto& section : EXPORT_SECTIONS)
        names << QLatin1String(section.key);
    return names.join(QStringLiteral(", "));
}

class ExportCommand : public command_line::Command
{
public:
    QString summary() const override
    {
        return QStringLiteral("export the family records as a PDF summary, CSV files or FHIR");
    }
    std::vector<Option> options() const override
    {
        // --format is marked required and offers three values, and --member is marked repeatable.
        // The other options take one value each.
        return {
            {EXPORT, QStringLiteral("PATH"), QStringLiteral("the path to export to")},
            Option{QStringLiteral("--format"),
                   QStringLiteral("FORMAT"),
                   QStringLiteral("pdf, csv or fhir"),
                   QStringLiteral(
                       "what to write; a CSV export to a PATH ending in .zip is one archive"),
                   {QStringLiteral("pdf"), QStringLiteral("csv"), QStringLiteral("fhir")}}
                .required_option(),
            Option{QStringLiteral("--member"), QStringLiteral("NAME|ID"),
                   QStringLiteral("a member's name or id"),
                   QStringLiteral(
                       "only this family member; give it again for more (default: everyone)")}
                .repeatable_option(),
            {QStringLiteral("--from"), QStringLiteral("YYYY-MM-DD"),
             QStringLiteral("a date written YYYY-MM-DD"),
             QStringLiteral("only records from this day on")},
            {QStringLiteral("--to"), QStringLiteral("YYYY-MM-DD"),
             QStringLiteral("a date written YYYY-MM-DD"),
             QStringLiteral("only records up to this day")},
            {QStringLiteral("--sections"), QStringLiteral("LIST"),
             QStringLiteral("a comma-separated list of sections"),
             QStringLiteral("only these sections, separated by commas: %1").arg(section_names())},
        };
    }
    command_line::Needs needs(const Options& options) const override
    {
        // A PDF is drawn, which needs fonts; the offscreen platform will do.
        return options.value(QStringLiteral("--format")) == u"pdf" ? command_line::Needs::fonts
                                                                   : command_line::Needs::core;
    }
    std::optional<QString> problem(const Options& options) const override
    {
        // days[i] lines up with names[i], so index 0 is the start and index 1 is the end for the
        // ordering check below. An option that was not given leaves its slot empty and is skipped.
        std::optional<QDate> days[2];
        const QString names[2] = {QStringLiteral("--from"), QStringLiteral("--to")};
        for (int i = 0; i < 2; ++i) {
            if (!options.has(names[i]))
                continue;
            days[i] = parse_date(options.value(names[i]));
            if (!days[i])
                return QStringLiteral("%1 needs a date written YYYY-MM-DD, not %2.")
                    .arg(names[i], printable(options.value(names[i])));
        }
        // Only a strictly later start is refused. Equal days pass, so a one-day range is allowed.
        if (days[0] && days[1] && *days[0] > *days[1])
            return QStringLiteral("--from is later than --to.");
        if (options.has(QStringLiteral("--sections"))) {
            try {
                // The list is parsed here only to turn its ValidationError into the problem
                // sentence. The result is thrown away, and run() parses the list again.
                sections_from_list(options.value(QStringLiteral("--sections")));
            } catch (const ValidationError& e) {
                return qs(e.what());
            }
        }
        return std::nullopt;
    }
    int run(const Options& options, const Console& console) const override;
};

int ExportCommand::run(const Options& options, const Console& console) const
{
    // The records are always looked for in the default data folder. No option points elsewhere.
    const QString folder = DatabaseFile::default_data_folder();
    const QString database = QDir(folder).filePath(QStringLiteral("family.db"));
    // A mistaken setting must not make an empty database and export nobody.
    if (!QFileInfo(database).isFile()) {
        print_line(console.err,
                   QStringLiteral("There are no Tillbrook family records at %1 to export.")
                       .arg(printable(QDir::toNativeSeparators(database))));
        return 1;
    }
    const QString format = options.value(QStringLiteral("--format"));
    // A default ExportScope has every section bit set, no member ids (the whole family) and no
    // dates. Only the options that were given narrow it.
    ExportScope scope;
    if (options.has(QStringLiteral("--sections")))
        scope.sections = sections_from_list(options.value(QStringLiteral("--sections")));
    scope.from = parse_date(options.value(QStringLiteral("--from")));
    scope.to = parse_date(options.value(QStringLiteral("--to")));
    const FamilyStore family;
    const Json members = family.members();
    // Each name or id goes through member_named against a single read of the members. The find
    // check keeps one entry when the same member is named twice, or once by name and once by id.
    for (const QString& wanted : options.values(QStringLiteral("--member"))) {
        const qint64 id = member_named(members, wanted)["id"].get<qint64>();
        if (std::find(scope.member_ids.begin(), scope.member_ids.end(), id) ==
            scope.member_ids.end())
            scope.member_ids.push_back(id);
    }
    // The path is made absolute so the destination check in run_export and the confirmation line
    // both work with the full location rather than a relative name.
    const QString path = QFileInfo(options.value(EXPORT)).absoluteFilePath();
    // pdf and csv are matched explicitly, and every other value of --format maps to Fhir.
    run_export(family,
               format == u"pdf"   ? ExportFormat::Pdf
               : format == u"csv" ? ExportFormat::Csv
                                  : ExportFormat::Fhir,
               scope, path, QDateTime::currentDateTime());
    // Returns 0 when the confirmation line is printed and -1 when print_line reports a failure.
    // Errors thrown by run_export are not caught here, so they leave run() as exceptions.
    return print_line(console.out,
                      QStringLiteral("Export saved: ") + printable(QDir::toNativeSeparators(path)))
               ? 0
               : -1;
}

} // namespace

const command_line::Command& export_command()
{
    // A function-local static, so the returned reference stays valid for the rest of the program.
    static const ExportCommand command;
    return command;
}
