#pragma once

#include <array>
#include <optional>
#include <vector>

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include "common/json.h"
#include "store/family_store.h"

// What an export holds: whose records, which dated records, which parts of the record.
enum class ExportSection {
    Profile,
    Contacts,
    Allergies,
    Conditions,
    Medications,
    DoseLog,
    Appointments,
    Readings,
    DocumentList,
    DocumentFiles,
};

struct ExportSectionInfo
{
    ExportSection section;
    const char* key;   // the command line's name
    const char* label; // the window's name
};

inline constexpr std::array<ExportSectionInfo, 10> EXPORT_SECTIONS{{
    {ExportSection::Profile, "profile", "Profile and insurance"},
    {ExportSection::Contacts, "contacts", "Doctors, specialists and contacts"},
    {ExportSection::Allergies, "allergies", "Allergies"},
    {ExportSection::Conditions, "conditions", "Conditions"},
    {ExportSection::Medications, "medications", "Medications"},
    {ExportSection::DoseLog, "dose-log", "Dose log (taken and skipped doses)"},
    {ExportSection::Appointments, "appointments", "Appointments"},
    {ExportSection::Readings, "readings", "Vital readings"},
    {ExportSection::DocumentList, "documents", "List of documents"},
    {ExportSection::DocumentFiles, "document-files", "The documents themselves"},
}};

enum class ExportFormat { Pdf, Csv, Fhir };

struct ExportScope
{
    std::vector<qint64> member_ids; // empty: the whole family
    std::optional<QDate> from;      // dated records on or after this day
    std::optional<QDate> to;        // and on or before this one
    unsigned sections = ~0u;        // a bit per ExportSection

    bool has(ExportSection section) const { return sections & (1u << unsigned(section)); }
    void set(ExportSection section, bool on);
    // Whether a record dated `date` belongs: inside the range, both ends included. A record
    // without a readable date belongs only when no range is set.
    bool in_range(const QString& date) const;
    // Whether a period from `start` to `end` (either may be blank: open) meets the range.
    bool overlaps(const QString& start, const QString& end) const;
};

// The sections named in a comma-separated list ("medications,readings"); throws
// ValidationError naming an unknown one.
unsigned sections_from_list(const QString& list);

// The records an export holds, read once from the database.
struct ExportData
{
    Json members = Json::array();      // the chosen members' records, by id
    Json appointments = Json::array(); // in range, by date
    Json readings = Json::array();     // in range, oldest first
    Json documents = Json::array();    // in range, without their content, oldest first
    // With the dose log: every dose the schedule expected or the log holds, in range and up
    // to now, by member, oldest first.
    Json doses = Json::array();
};

// With medications, each medication of a member who answered doses in the last 30 days
// carries that month's counts under this key, as the medications page words them.
inline constexpr const char* DOSES_30_DAYS = "doses_30_days";

ExportData gather_export(const FamilyStore& family, const ExportScope& scope,
                         const QDateTime& now = QDateTime::currentDateTime());

// A member's medications that belong to the scope's range (an undated one always belongs).
Json medications_in_scope(const Json& member, const ExportScope& scope);

// The records of one member from a list of records that carry member_id.
Json records_of(const Json& records, qint64 member_id);

// "2026-01-01 to 2026-12-31", "Everything", "From 2026-01-01", "Until 2026-12-31".
QString range_text(const ExportScope& scope);
