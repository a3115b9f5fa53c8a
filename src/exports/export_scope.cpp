/*
 * Decides which records an export holds and collects them. ExportScope keeps the chosen sections
 * as a bitmask indexed by ExportSection, together with optional first and last days. in_range
 * filters records with a single date, and overlaps filters medication periods. gather_export picks
 * the chosen members and filters appointments, readings and documents by member and date.
 * gather_doses then builds the dose log lines and adds thirty-day counts to the member copies'
 * medications. sections_from_list turns command-line names into the bitmask, and range_text words
 * the date range.
 */
#include "exports/export_scope.h"

#include <algorithm>

#include "appointments/appointment_store.h"
#include "common/dates.h"
#include "common/errors.h"
#include "common/text.h"
#include "medications/dose_log.h"
#include "records/medical_records_store.h"
#include "store/preferences_store.h"
#include "vitals/vitals_store.h"

void ExportScope::set(ExportSection section, bool on)
{
    // The bit index is the enumerator's position. Medications is the fifth enumerator, so its bit
    // is 1 << 4 = 16. Clearing it with & ~bit leaves every other bit as it was.
    const unsigned bit = 1u << unsigned(section);
    sections = on ? (sections | bit) : (sections & ~bit);
}

bool ExportScope::in_range(const QString& date) const
{
    // With no range, every record belongs, even one whose date is blank or unreadable. Once either
    // end is set, such a record is left out.
    if (!from && !to)
        return true;
    const std::optional<QDate> day = parse_date(date);
    if (!day)
        return false;
    // Both ends count as inside. With from and to on the same day D, only records dated D are
    // kept.
    return (!from || *day >= *from) && (!to || *day <= *to);
}

bool ExportScope::overlaps(const QString& start, const QString& end) const
{
    // With from set, a medication whose end parses to the day before from is dropped. One with a
    // blank end that started long before from is kept, because an unparsed end never fails the
    // test.
    const std::optional<QDate> first = parse_date(start);
    const std::optional<QDate> last = parse_date(end);
    // An unreadable end is taken as open: a medication is kept rather than lost.
    return (!to || !first || *first <= *to) && (!from || !last || *last >= *from);
}

unsigned sections_from_list(const QString& list)
{
    unsigned sections = 0;
    // Each comma-separated name is trimmed before matching, so "medications, readings" gives 16 |
    // 128 = 144. A blank list or a trailing comma yields an empty name, which matches no key and
    // throws.
    for (const QString& raw : list.split(u',')) {
        const QString name = raw.trimmed();
        const auto found =
            std::find_if(EXPORT_SECTIONS.begin(), EXPORT_SECTIONS.end(),
                         [&](const auto& s) { return name == QLatin1String(s.key); });
        if (found == EXPORT_SECTIONS.end()) {
            QStringList known;
            for (const auto& s : EXPORT_SECTIONS)
                known << QLatin1String(s.key);
            throw ValidationError(u8(QStringLiteral("Unknown section \"%1\"; the sections are %2.")
                                         .arg(name, known.join(QStringLiteral(", ")))));
        }
        sections |= 1u << unsigned(found->section);
    }
    return sections;
}

Json records_of(const Json& records, qint64 member_id)
{
    Json mine = Json::array();
    for (const Json& record : records) {
        // A record without member_id is read as -1, so it matches only a requested id of -1.
        if (record.value("member_id", qint64(-1)) == member_id)
            mine.push_back(record);
    }
    return mine;
}

Json medications_in_scope(const Json& member, const ExportScope& scope)
{
    Json kept = Json::array();
    // Medications without a name are dropped before the range test, whatever their dates.
    for (const Json& medication : list_of(member, "medications")) {
        if (text_field(medication, "name").isEmpty())
            continue;
        if (scope.overlaps(text_field(medication, "start_date"),
                           text_field(medication, "end_date")))
            kept.push_back(medication);
    }
    return kept;
}

namespace {

bool chosen(const ExportScope& scope, const Json& record)
{
    // An empty member list means the whole family, so every record is chosen.
    if (scope.member_ids.empty())
        return true;
    const qint64 id = record.value("member_id", qint64(-1));
    return std::find(scope.member_ids.begin(), scope.member_ids.end(), id) !=
           scope.member_ids.end();
}

// Records of the chosen members dated inside the range, oldest first.
Json dated(const Json& records, const ExportScope& scope, const char* date_key, bool reverse)
{
    Json kept = Json::array();
    for (const Json& record : records) {
        if (chosen(scope, record) && scope.in_range(text_field(record, date_key)))
            kept.push_back(record);
    }
    // reverse flips the order the store returned. gather_export asks for this with readings and
    // documents, but not with appointments.
    if (reverse)
        std::reverse(kept.begin(), kept.end());
    return kept;
}

// The first day the dose log can tell anything about: the earliest answer, or the earliest
// moment a dose time was saved (no answer is counted before it).
QDate first_dose_day(const FamilyStore& family, qint64 member_id, const Json& settings,
                     const QDate& today)
{
    // Starts at today. A member with no answered doses and no saved dose times therefore gets a
    // log that begins today.
    QDate first = today;
    // A start on day 1 of year 1 scans every answered dose up to today, so the earliest one is
    // found.
    for (const LoggedDose& row : answered_doses(family, member_id, QDate(1, 1, 1), today)) {
        if (const auto day = parse_date(row.dose.date))
            first = std::min(first, *day);
    }
    const auto since = settings.find(TIME_SINCE_KEY);
    if (since == settings.end() || !since->is_object())
        return first;
    // The saved times are read as an object of objects: an outer key, then each dose time mapped
    // to an ISO timestamp. Entries that are not objects, and stamps that are not strings or do not
    // parse, are skipped.
    for (const auto& [key, times] : since->items()) {
        if (!times.is_object())
            continue;
        for (const auto& [time, stamp] : times.items()) {
            const QDateTime at =
                stamp.is_string() ? QDateTime::fromString(qs(stamp.get<std::string>()), Qt::ISODate)
                                  : QDateTime();
            if (at.isValid())
                first = std::min(first, at.date());
        }
    }
    return first;
}

void gather_doses(ExportData& data, const FamilyStore& family, const ExportScope& scope,
                  const QDateTime& now)
{
    const bool log = scope.has(ExportSection::DoseLog);
    const bool counts = scope.has(ExportSection::Medications);
    // Preferences are loaded, and members walked, only when the dose log or medications section is
    // chosen.
    if (!log && !counts)
        return;
    const Json settings = PreferencesStore(family).load();
    const QDate today = now.date();
    for (Json& member : data.members) {
        const qint64 id = member["id"].get<qint64>();
        if (log) {
            // Without a start day, the log begins at the member's first dose day. The end is
            // capped at today, so doses after today never appear. If the range starts after today,
            // from > to and the member gets no lines.
            const QDate from = scope.from.value_or(first_dose_day(family, id, settings, today));
            const QDate to = std::min(scope.to.value_or(today), today);
            std::vector<DoseLine> lines;
            if (from <= to)
                lines = member_doses(family, member, settings, from, to, now);
            // Oldest first, like the other dated records.
            for (auto line = lines.rbegin(); line != lines.rend(); ++line)
                data.doses.push_back({{"member_id", id},
                                      {"member_name", member.value("name", Json(""))},
                                      {"date", u8(line->dose.date)},
                                      {"time", u8(line->dose.time)},
                                      {"medicine", u8(line->dose.name)},
                                      {"dose", u8(line->dose.dose)},
                                      {"answer", u8(line->answer)},
                                      {"answered_at", u8(line->answered_at)},
                                      {"note", u8(line->note)}});
        }
        // The month's counts only for someone who uses the dose log, as the page shows them.
        if (!counts || !member.contains("medications") || !member["medications"].is_array() ||
            answered_doses(family, id, today.addDays(-29), today).empty())
            continue;
        Json& list = member["medications"];
        // The position is passed because medicine_doses is given the medication's index in the
        // list. The counts are written into data.members, the copies gathered for the export, not
        // into the store.
        for (size_t position = 0; position < list.size(); ++position) {
            if (!list[position].is_object())
                continue;
            const std::vector<DoseLine> month =
                medicine_doses(family, id, qsizetype(position), list[position], settings, 30, now);
            if (!month.empty())
                list[position][DOSES_30_DAYS] = u8(counts_text(count_doses(month)));
        }
    }
}

} // namespace

ExportData gather_export(const FamilyStore& family, const ExportScope& scope, const QDateTime& now)
{
    ExportData data;
    // The members are filtered the same way chosen() filters records: an empty id list keeps
    // everyone.
    for (const Json& member : family.members()) {
        const qint64 id = member["id"].get<qint64>();
        if (scope.member_ids.empty() || std::find(scope.member_ids.begin(), scope.member_ids.end(),
                                                  id) != scope.member_ids.end())
            data.members.push_back(member);
    }
    if (scope.has(ExportSection::Appointments))
        data.appointments = dated(AppointmentStore(family).records(), scope, "date", false);
    if (scope.has(ExportSection::Readings))
        data.readings = dated(VitalsStore(family).records(), scope, "date", true);
    // Document entries are gathered for either document section. Their file contents are not read
    // here.
    if (scope.has(ExportSection::DocumentList) || scope.has(ExportSection::DocumentFiles))
        data.documents = dated(MedicalRecordsStore(family).documents(), scope, "record_date", true);
    gather_doses(data, family, scope, now);
    return data;
}

QString range_text(const ExportScope& scope)
{
    // An open end is worded by the end that is set. With neither end set, the text is
    // "Everything".
    if (scope.from && scope.to)
        return QStringLiteral("%1 to %2").arg(format_date(*scope.from), format_date(*scope.to));
    if (scope.from)
        return QStringLiteral("From %1").arg(format_date(*scope.from));
    if (scope.to)
        return QStringLiteral("Until %1").arg(format_date(*scope.to));
    return QStringLiteral("Everything");
}
