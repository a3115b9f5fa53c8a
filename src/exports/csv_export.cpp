/*
 * Turns the household's exported data into CSV tables and writes them either as a ZIP archive or
 * as a folder. tables builds one Table per chosen section, each row starting with a member's name,
 * and table_bytes serializes a table through field, which guards formula-like text and quotes
 * where needed. write_export chooses the archive by a case-insensitive ".zip" suffix and streams
 * entries into the device that export_file::save_private gives it. Any other path gets a folder
 * built under a staging name and then placed. When document files are chosen, document_file_name
 * supplies both the CSV column text and the stored file's name, so the two match.
 */
#include "exports/csv_export.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <functional>
#include <memory>

#include <QScopeGuard>

#include "backup/zip_writer.h"
#include "common/dates.h"
#include "common/decimal.h"
#include "common/durable_file.h"
#include "common/errors.h"
#include "common/text.h"
#include "exports/export_file.h"
#include "records/medical_records_store.h"
#include "store/database.h"
#include "store/member_fields.h"

namespace csv {

// Example: text "=SUM(A1)" becomes '=SUM(A1); text `a,"b"` becomes `"a,""b"""`. The apostrophe
// goes in before quoting, so a quoted field keeps it inside the quotes.
QString field(const Cell& cell)
{
    QString text = cell.text;
    // Number cells skip the apostrophe, so a negative value such as -3.5 stays a number for the
    // spreadsheet.
    if (!cell.number && !text.isEmpty()) {
        const QChar first = text.front();
        if (first == u'=' || first == u'+' || first == u'-' || first == u'@' || first == u'\t' ||
            first == u'\r')
            text.prepend(u'\'');
    }
    if (text.contains(u',') || text.contains(u'"') || text.contains(u'\n') ||
        text.contains(u'\r')) {
        text.replace(QStringLiteral("\""), QStringLiteral("\"\""));
        return u'"' + text + u'"';
    }
    return text;
}

QByteArray table_bytes(const Table& table)
{
    QString text;
    // Commas go only between cells, never after the last one, and every row, including the last,
    // ends in CRLF.
    auto line = [&](const std::vector<Cell>& cells) {
        for (size_t i = 0; i < cells.size(); ++i) {
            if (i)
                text += u',';
            text += field(cells[i]);
        }
        text += QStringLiteral("\r\n");
    };
    // Header names become plain text cells, so they get the same escaping as data.
    std::vector<Cell> header;
    for (const QString& name : table.header)
        header.push_back({name});
    line(header);
    for (const auto& row : table.rows)
        line(row);
    // The three bytes put in front are the byte-order mark described in the header, placed before
    // the UTF-8 text.
    return QByteArrayLiteral("\xEF\xBB\xBF") + text.toUtf8();
}

namespace {

Cell t(const QString& text)
{
    return {text};
}

// A number cell when the text is a plain decimal, otherwise an empty one: the text itself
// stays in its own column.
Cell n(const QString& text)
{
    // The pattern takes an optional minus sign, digits and an optional fraction with at least one
    // digit. "12.5" and "-3" match; "12.", ".5", "+3" and "1e3" do not. parse_decimal must also
    // accept the text. Static, so it is compiled once.
    static const QRegularExpression plain(QStringLiteral("^-?[0-9]+(\\.[0-9]+)?$"));
    const QString trimmed = text.trimmed();
    // The trimmed text is what gets written, so " 7 " becomes the number cell "7".
    if (plain.match(trimmed).hasMatch() && parse_decimal(trimmed))
        return {trimmed, true};
    return {};
}

QString name_of(const Json& member)
{
    return text_field(member, "name");
}

// Header is "Member" plus the six field labels. One row per named item of each member's list under
// `key`; items with an empty name are left out.
Table list_table(const ExportData& data, const char* file, const char* key,
                 const std::array<FieldSpec, 6>& fields)
{
    Table table{QLatin1String(file), {QStringLiteral("Member")}, {}};
    for (const auto& f : fields)
        table.header << QString::fromUtf8(f.label);
    for (const Json& member : data.members) {
        for (const Json& item : list_of(member, key)) {
            if (text_field(item, "name").isEmpty())
                continue;
            std::vector<Cell> row{t(name_of(member))};
            for (const auto& f : fields)
                row.push_back(t(text_field(item, f.key)));
            table.rows.push_back(std::move(row));
        }
    }
    return table;
}

// A member without care_support reads as an empty object and gets no needs. Only an exact "Yes"
// counts, so two such fields give "Label A; Label B".
QString care_needs(const Json& member)
{
    QStringList needs;
    const Json& care = member.contains("care_support") ? member["care_support"] : Json::object();
    for (const auto& f : CARE_SUPPORT_FIELDS) {
        if (text_field(care, f.key) == u"Yes")
            needs << QString::fromUtf8(f.label);
    }
    return needs.join(QStringLiteral("; "));
}

} // namespace

std::vector<Table> tables(const ExportData& data, const ExportScope& scope)
{
    // Tables come out in the fixed order of the checks below, whatever order the sections were
    // chosen in.
    std::vector<Table> out;
    if (scope.has(ExportSection::Profile)) {
        Table table{QStringLiteral("profile.csv"),
                    {QStringLiteral("Member"), QStringLiteral("Birth date"),
                     QStringLiteral("Relationship"), QStringLiteral("Sex"),
                     QStringLiteral("Age group"), QStringLiteral("Blood type"),
                     QStringLiteral("Phone"), QStringLiteral("Address"), QStringLiteral("City"),
                     QStringLiteral("Province or state"), QStringLiteral("Postal code"),
                     QStringLiteral("Health insurance number"), QStringLiteral("Version code"),
                     QStringLiteral("Insurance expiry"), QStringLiteral("Pharmacy"),
                     QStringLiteral("Pharmacy location"), QStringLiteral("Pharmacy phone"),
                     QStringLiteral("Care and support needs"), QStringLiteral("Care notes")},
                    {}};
        for (const Json& m : data.members) {
            std::vector<Cell> row{t(name_of(m))};
            // The order of these keys must match the header after "Member", because cells are
            // matched to columns only by position.
            for (const char* key :
                 {"birth_date", "relationship", "sex", "age_group", "blood_type", "phone_number",
                  "address", "city", "province_state", "postal_code", "health_insurance",
                  "conversion_code", "insurance_expiry", "pharmacy", "pharmacy_location",
                  "pharmacy_phone"})
                row.push_back(t(text_field(m, key)));
            // The two care columns come last, matching the end of the header.
            row.push_back(t(care_needs(m)));
            row.push_back(
                t(m.contains("care_support") ? text_field(m["care_support"], "notes") : QString()));
            table.rows.push_back(std::move(row));
        }
        out.push_back(std::move(table));
    }
    if (scope.has(ExportSection::Contacts)) {
        Table table{QStringLiteral("contacts.csv"),
                    {QStringLiteral("Member"), QStringLiteral("Kind"), QStringLiteral("Name"),
                     QStringLiteral("Relationship or specialty"), QStringLiteral("Clinic"),
                     QStringLiteral("Phone"), QStringLiteral("Email"), QStringLiteral("Address"),
                     QStringLiteral("City"), QStringLiteral("Province or state"),
                     QStringLiteral("Postal code")},
                    {}};
        // For each member: the doctor row first when a doctor name exists, then named specialists,
        // then named contacts. Doctor and specialist rows leave Email blank, and contact rows
        // leave Clinic blank.
        for (const Json& m : data.members) {
            if (!text_field(m, "doctor_name").isEmpty())
                table.rows.push_back(
                    {t(name_of(m)), t(QStringLiteral("Family doctor")),
                     t(text_field(m, "doctor_name")), t({}), t(text_field(m, "doctor_clinic")),
                     t(text_field(m, "doctor_phone")), t({}), t(text_field(m, "doctor_address")),
                     t(text_field(m, "doctor_city")), t(text_field(m, "doctor_province_state")),
                     t(text_field(m, "doctor_postal_code"))});
            for (const Json& s : list_of(m, "specialists")) {
                if (!text_field(s, "name").isEmpty())
                    table.rows.push_back(
                        {t(name_of(m)), t(QStringLiteral("Specialist")), t(text_field(s, "name")),
                         t(text_field(s, "specialty")), t(text_field(s, "clinic")),
                         t(text_field(s, "phone")), t({}), t(text_field(s, "address")),
                         t(text_field(s, "city")), t(text_field(s, "province_state")),
                         t(text_field(s, "postal_code"))});
            }
            for (const Json& c : list_of(m, "contacts")) {
                // A contact with no category is listed with the kind "Contact".
                if (!text_field(c, "name").isEmpty())
                    table.rows.push_back(
                        {t(name_of(m)),
                         t(text_field(c, "category").isEmpty() ? QStringLiteral("Contact")
                                                               : text_field(c, "category")),
                         t(text_field(c, "name")), t(text_field(c, "relationship")), t({}),
                         t(text_field(c, "phone")), t(text_field(c, "email")),
                         t(text_field(c, "address")), t(text_field(c, "city")),
                         t(text_field(c, "province_state")), t(text_field(c, "postal_code"))});
            }
        }
        out.push_back(std::move(table));
    }
    // Allergies and conditions share list_table, so their columns come straight from the field
    // tables.
    if (scope.has(ExportSection::Allergies))
        out.push_back(list_table(data, "allergies.csv", "allergies", ALLERGY_FIELDS));
    if (scope.has(ExportSection::Conditions))
        out.push_back(list_table(data, "conditions.csv", "conditions", CONDITION_FIELDS));
    if (scope.has(ExportSection::Medications)) {
        Table table{QStringLiteral("medications.csv"), {QStringLiteral("Member")}, {}};
        for (const auto& f : MEDICATION_FIELDS)
            table.header << QString::fromUtf8(f.label);
        table.header << QStringLiteral("Doses in the last 30 days");
        for (const Json& m : data.members) {
            // Only the medications that medications_in_scope returns for this member and scope are
            // written; the last column reads DOSES_30_DAYS from the medication object itself.
            for (const Json& med : medications_in_scope(m, scope)) {
                std::vector<Cell> row{t(name_of(m))};
                for (const auto& f : MEDICATION_FIELDS)
                    row.push_back(t(text_field(med, f.key)));
                row.push_back(t(text_field(med, DOSES_30_DAYS)));
                table.rows.push_back(std::move(row));
            }
        }
        out.push_back(std::move(table));
    }
    if (scope.has(ExportSection::DoseLog)) {
        Table table{QStringLiteral("dose-log.csv"),
                    {QStringLiteral("Member"), QStringLiteral("Date"), QStringLiteral("Time"),
                     QStringLiteral("Medication"), QStringLiteral("Dose"), QStringLiteral("Answer"),
                     QStringLiteral("Answered at"), QStringLiteral("Note")},
                    {}};
        // Dose, appointment and reading rows already carry member_name and are written in the
        // order given, without any filtering here.
        for (const Json& d : data.doses)
            table.rows.push_back({t(text_field(d, "member_name")), t(text_field(d, "date")),
                                  t(text_field(d, "time")), t(text_field(d, "medicine")),
                                  t(text_field(d, "dose")), t(text_field(d, "answer")),
                                  t(text_field(d, "answered_at")), t(text_field(d, "note"))});
        out.push_back(std::move(table));
    }
    if (scope.has(ExportSection::Appointments)) {
        Table table{QStringLiteral("appointments.csv"),
                    {QStringLiteral("Member"), QStringLiteral("Date"), QStringLiteral("Time"),
                     QStringLiteral("Reason"), QStringLiteral("Provider"),
                     QStringLiteral("Location"), QStringLiteral("Status"), QStringLiteral("Notes")},
                    {}};
        for (const Json& a : data.appointments)
            table.rows.push_back({t(text_field(a, "member_name")), t(text_field(a, "date")),
                                  t(text_field(a, "time")), t(text_field(a, "reason")),
                                  t(text_field(a, "provider")), t(text_field(a, "location")),
                                  t(text_field(a, "status")), t(text_field(a, "notes"))});
        out.push_back(std::move(table));
    }
    if (scope.has(ExportSection::Readings)) {
        Table table{QStringLiteral("readings.csv"),
                    {QStringLiteral("Member"), QStringLiteral("Date"), QStringLiteral("Time"),
                     QStringLiteral("Type"), QStringLiteral("Reading as entered"),
                     QStringLiteral("Value"), QStringLiteral("Second value"),
                     QStringLiteral("Unit"), QStringLiteral("Context"), QStringLiteral("Notes")},
                    {}};
        for (const Json& r : data.readings) {
            // "Reading as entered" always keeps the text. "120/80" splits into Value 120 and
            // Second value 80; "98.6" gives Value 98.6 and an empty second; "120/abc" gives two
            // empty number cells, because n of the whole text fails too.
            const QString reading = text_field(r, "reading");
            const QStringList parts = reading.split(u'/');
            Cell first = n(reading), second;
            if (parts.size() == 2 && n(parts[0]).number && n(parts[1]).number) {
                first = n(parts[0]);
                second = n(parts[1]);
            }
            table.rows.push_back({t(text_field(r, "member_name")), t(text_field(r, "date")),
                                  t(text_field(r, "time")), t(text_field(r, "type")), t(reading),
                                  first, second, t(text_field(r, "unit")),
                                  t(text_field(r, "context")), t(text_field(r, "notes"))});
        }
        out.push_back(std::move(table));
    }
    const bool files = scope.has(ExportSection::DocumentFiles);
    // The documents list is written when either the list or the files are chosen; the extra column
    // appears only with the files and names the same path used inside the archive or folder.
    if (scope.has(ExportSection::DocumentList) || files) {
        Table table{QStringLiteral("documents.csv"),
                    {QStringLiteral("Member"), QStringLiteral("Record date"),
                     QStringLiteral("Title"), QStringLiteral("Provider"),
                     QStringLiteral("File name"), QStringLiteral("Added"), QStringLiteral("Notes")},
                    {}};
        if (files)
            table.header << QStringLiteral("File in this export");
        for (const Json& d : data.documents) {
            std::vector<Cell> row{t(text_field(d, "member_name")), t(text_field(d, "record_date")),
                                  t(text_field(d, "title")),       t(text_field(d, "provider")),
                                  t(text_field(d, "filename")),    t(text_field(d, "added_at")),
                                  t(text_field(d, "notes"))};
            if (files)
                row.push_back(t(QStringLiteral("documents/") + document_file_name(d)));
            table.rows.push_back(std::move(row));
        }
        out.push_back(std::move(table));
    }
    return out;
}

QString document_file_name(const Json& document)
{
    // Only the last part of the stored name, without characters that file systems refuse.
    QString name = QFileInfo(text_field(document, "filename")).fileName();
    static const QRegularExpression unsafe(QStringLiteral("[\\x00-\\x1F\\x7F/\\\\:*?\"<>|]"));
    name.replace(unsafe, QStringLiteral("_"));
    if (name.isEmpty() || name.startsWith(u'.'))
        name.prepend(u"document");
    return QStringLiteral("%1-%2").arg(document.value("id", qint64(0))).arg(name);
}

namespace {

// The archive is written front to back into the export's temporary file: one document's bytes
// in memory at a time, and no second temporary of a ZIP library beside it.
void write_zip(QIODevice& out, const FamilyStore& family, const ExportScope& scope,
               const ExportData& data)
{
    // Each chunk from the writer goes straight to the device, and a short write throws, which
    // leaves write_zip before finish.
    zip_writer::Writer writer([&](const char* bytes, std::int64_t size) {
        if (out.write(bytes, size) != size)
            throw std::runtime_error(
                u8(QStringLiteral("Could not write the ZIP archive: %1").arg(out.errorString())));
    });
    // Tables are added first, then each document's bytes, read one at a time from the records
    // store.
    for (const Table& table : tables(data, scope))
        writer.add_bytes(u8(table.file), table_bytes(table).toStdString());
    if (scope.has(ExportSection::DocumentFiles)) {
        const MedicalRecordsStore records(family);
        for (const Json& d : data.documents)
            writer.add_bytes(u8(QStringLiteral("documents/") + document_file_name(d)),
                             records.attachment(d["id"].get<qint64>()).second.toStdString());
    }
    // finish comes after every entry has been added.
    writer.finish();
}

// The folder is made whole under a hidden name beside its destination, every file and folder
// in it flushed, and then renamed into place: an interrupted export leaves no half folder
// under the chosen name, and the sweep of leftovers knows the hidden one.
void write_folder(const QString& path, const FamilyStore& family, const ExportScope& scope,
                  const ExportData& data)
{
    // One message prefix serves every failure while writing this folder.
    const QString what =
        QStringLiteral("Could not write the export to %1").arg(QDir::toNativeSeparators(path));
    const QFileInfo target(path);
    // A path that exists but is neither a file nor a folder is refused outright.
    if (target.exists() && !target.isFile() && !target.isDir())
        throw ValidationError(durable_file::NOT_A_FILE);
    // An existing path is accepted only as a folder with no entries, hidden and system ones
    // included; an existing file is refused as not empty.
    if (target.exists() &&
        !(target.isDir() && QDir(path).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System |
                                               QDir::NoDotAndDotDot)))
        throw ValidationError(FOLDER_NOT_EMPTY);
    // Staging sits in the target's parent folder, so placing it only has to move it within that
    // folder.
    const QString staging = durable_file::create_temporary_folder(target.absolutePath(), what);
    bool placed = false;
    // Any exception before placed becomes true removes the whole staging folder.
    const auto remove_unless_placed = qScopeGuard([&] {
        if (!placed)
            QDir(staging).removeRecursively();
    });
    const QDir folder(staging);
    for (const Table& table : tables(data, scope))
        durable_file::write_flushed(folder.filePath(table.file), table_bytes(table), what);
    if (scope.has(ExportSection::DocumentFiles)) {
        const QString documents = folder.filePath(QStringLiteral("documents"));
        make_private_folder(documents);
        const MedicalRecordsStore records(family);
        for (const Json& d : data.documents)
            durable_file::write_flushed(QDir(documents).filePath(document_file_name(d)),
                                        records.attachment(d["id"].get<qint64>()).second, what);
        // The documents folder is flushed after its files, so its entries are on disk before the
        // folder is placed.
        durable_file::flush(documents);
    }
    // An empty folder of the same name is replaced; anything else was refused above.
    const int error =
        durable_file::place(staging, target.absoluteFilePath(), durable_file::Replace::Yes);
    // These errors mean the target had gained entries after the check above, so the user gets the
    // same not-empty message.
    if (error == EEXIST || error == ENOTEMPTY)
        throw ValidationError(FOLDER_NOT_EMPTY);
    if (error != 0)
        throw std::runtime_error(
            u8(what + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(error))));
    // Set only after a successful placement, so the guard never removes a placed folder.
    placed = true;
}

} // namespace

void write_export(const QString& path, const FamilyStore& family, const ExportScope& scope,
                  const ExportData& data)
{
    // The check ignores case, so "Backup.ZIP" is an archive. Any other name, including one without
    // an extension, is a folder.
    if (path.endsWith(QStringLiteral(".zip"), Qt::CaseInsensitive))
        export_file::save_private(path,
                                  [&](QIODevice& out) { write_zip(out, family, scope, data); });
    else
        write_folder(path, family, scope, data);
}

} // namespace csv
