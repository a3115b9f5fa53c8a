/*
 * Records answers to scheduled medicine doses and turns the log into dated lines and counts for
 * display. answer_dose checks an answer and stores it as a row; answered_doses reads rows back for
 * a date range, for a whole member or for one medicine key. dose_lines pairs scheduled doses with
 * logged answers by key, date and time, marks scheduled doses without an answer and keeps log rows
 * that match no scheduled slot, relabelling as-needed takes; the lines come out newest first.
 * medicine_doses and member_doses feed it, and count_doses, counts_text and dose_details summarise
 * one medicine over 7 and 30 days.
 */
#include "medications/dose_log.h"

#include <algorithm>
#include <map>
#include <tuple>

#include "common/dates.h"
#include "common/errors.h"
#include "common/text.h"
#include "medications/medication_refills.h"
#include "store/dose_log_rows.h"
#include "store/medicine_key.h"

namespace {

LoggedDose logged_dose(const DoseLogRow& row)
{
    return {row.id,
            {row.member_id, row.medicine_key, row.name, row.dose, row.schedule, row.date, row.time},
            row.follows_key,
            row.answer,
            row.answered_at,
            row.note};
}

std::vector<LoggedDose> logged_doses(const std::vector<DoseLogRow>& rows)
{
    std::vector<LoggedDose> doses;
    doses.reserve(rows.size());
    for (const DoseLogRow& row : rows)
        doses.push_back(logged_dose(row));
    return doses;
}

// Sorts newest first by comparing date, then time, then name as strings; fixed-width forms such as
// YYYY-MM-DD and HH:MM make this order chronological.
bool newer(const DoseLine& a, const DoseLine& b)
{
    return std::tie(a.dose.date, a.dose.time, a.dose.name) >
           std::tie(b.dose.date, b.dose.time, b.dose.name);
}

} // namespace

void answer_dose(const FamilyStore& family, const ScheduledDose& dose, const QString& answer,
                 const QDateTime& answered_at, const QString& note)
{
    // Each check throws ValidationError before anything is written. The note is trimmed and
    // measured in code points, so a character outside the Basic Multilingual Plane counts once
    // against DOSE_NOTE_MAX.
    if (answer != QLatin1String(DOSE_TAKEN) && answer != QLatin1String(DOSE_SKIPPED))
        throw ValidationError("Answer a dose with Taken or Skip.");
    if (!parse_date(dose.date) || !parse_time_hhmm(dose.time))
        throw ValidationError("Enter the dose's date as YYYY-MM-DD and its time as HH:MM.");
    if (dose.name.trimmed().isEmpty())
        throw ValidationError("Choose the medicine the dose was of.");
    const QString clean_note = note.trimmed();
    if (code_points(clean_note) > DOSE_NOTE_MAX)
        throw ValidationError("Keep the note to 200 characters or fewer.");

    DoseLogRow row;
    row.member_id = dose.member_id;
    row.medicine_key = dose.key;
    row.name = dose.name;
    row.dose = dose.dose;
    row.schedule = dose.schedule;
    row.date = dose.date;
    row.time = dose.time;
    row.answer = answer;
    row.answered_at = iso_timestamp(answered_at);
    row.note = clean_note;
    put_dose_row(family, row);
}

std::vector<LoggedDose> answered_doses(const FamilyStore& family, qint64 member_id,
                                       const QDate& from, const QDate& to)
{
    // Both dates are formatted as strings before dose_rows receives them.
    return logged_doses(dose_rows(family, member_id, format_date(from), format_date(to)));
}

std::vector<LoggedDose> answered_doses(const FamilyStore& family, qint64 member_id,
                                       const QString& follows_key, const QDate& from,
                                       const QDate& to)
{
    return logged_doses(
        dose_rows(family, member_id, format_date(from), format_date(to), follows_key));
}

QString DoseLine::answer_text() const
{
    // An empty or unparsable answered_at yields the bare answer.
    if (answered_at.isEmpty())
        return answer;
    const QDateTime at = QDateTime::fromString(answered_at, Qt::ISODate);
    if (!at.isValid())
        return answer;
    const QString when = format_time(at.time());
    // An answer given on the dose's own day reads "Taken at <time>"; one given on another day adds
    // " on <that date>".
    return format_date(at.date()) == dose.date
               ? QStringLiteral("%1 at %2").arg(answer, when)
               : QStringLiteral("%1 at %2 on %3").arg(answer, when, format_date(at.date()));
}

std::vector<DoseLine> dose_lines(const Json& member, const std::vector<ScheduledDose>& expected,
                                 const std::vector<LoggedDose>& logged)
{
    // The entries as they are now, to tell an as-needed medicine by its current status too.
    std::map<QString, bool> as_needed;
    const Json& list = list_of(member, "medications");
    // Each entry's key comes from medicine_key with its position in the list, the same key that
    // schedules and log rows carry.
    for (size_t position = 0; position < list.size(); ++position)
        as_needed[medicine_key(member, qsizetype(position), list[position])] =
            is_as_needed(list[position]);

    // Keyed by medicine key, date and time; when two rows share a slot the later one in logged
    // replaces the earlier, so each slot has one answer.
    std::map<std::tuple<QString, QString, QString>, const LoggedDose*> answers;
    for (const LoggedDose& row : logged)
        answers[{row.follows_key, row.dose.date, row.dose.time}] = &row;

    std::vector<DoseLine> lines;
    // Room for the worst case, where no log row matches any scheduled dose.
    lines.reserve(expected.size() + logged.size());
    for (const ScheduledDose& dose : expected) {
        // A matched answer is erased, so the loop after this one sees only log rows that have no
        // scheduled slot.
        const auto found = answers.find({dose.key, dose.date, dose.time});
        if (found == answers.end()) {
            lines.push_back({dose, QString::fromLatin1(DOSE_NO_ANSWER), {}, {}});
            continue;
        }
        const LoggedDose& row = *found->second;
        lines.push_back({dose, row.answer, row.answered_at, row.note});
        answers.erase(found);
    }
    // Leftover rows are answers with no slot in the current schedule. A row counts as as-needed if
    // the current entry or its own stored schedule says so, and then Taken becomes DOSE_AS_NEEDED
    // while Skipped stays as it is.
    for (const auto& [where, row] : answers) {
        const auto entry = as_needed.find(row->follows_key);
        const bool needed = (entry != as_needed.end() && entry->second) ||
                            is_as_needed(Json::object({{"schedule", u8(row->dose.schedule)}}));
        const QString answer = needed && row->answer == QLatin1String(DOSE_TAKEN)
                                   ? QString::fromLatin1(DOSE_AS_NEEDED)
                                   : row->answer;
        lines.push_back({row->dose, answer, row->answered_at, row->note});
    }
    // A stable sort keeps lines with equal date, time and name in the order they were added.
    std::stable_sort(lines.begin(), lines.end(), newer);
    return lines;
}

DoseCounts count_doses(const std::vector<DoseLine>& lines)
{
    DoseCounts counts;
    // As-needed lines are counted apart and left out of total; every other line adds to total and
    // to at most one of taken, skipped and no_answer.
    for (const DoseLine& line : lines) {
        if (line.answer == QLatin1String(DOSE_AS_NEEDED)) {
            ++counts.as_needed;
            continue;
        }
        ++counts.total;
        counts.taken += line.answer == QLatin1String(DOSE_TAKEN);
        counts.skipped += line.answer == QLatin1String(DOSE_SKIPPED);
        counts.no_answer += line.answer == QLatin1String(DOSE_NO_ANSWER);
    }
    return counts;
}

QString counts_text(const DoseCounts& counts)
{
    QStringList parts;
    // Examples: total 0 with as_needed 2 gives only "2 doses taken as needed"; total 0 with
    // as_needed 0 still gives "0 of 0 doses taken", so an empty summary is never blank.
    if (counts.total > 0 || counts.as_needed == 0)
        parts << QStringLiteral("%1 of %2 doses taken \u00b7 %3 skipped \u00b7 %4 no answer")
                     .arg(counts.taken)
                     .arg(counts.total)
                     .arg(counts.skipped)
                     .arg(counts.no_answer);
    if (counts.as_needed > 0)
        parts << (counts.as_needed == 1
                      ? QStringLiteral("1 dose taken as needed")
                      : QStringLiteral("%1 doses taken as needed").arg(counts.as_needed));
    return parts.join(QStringLiteral(" \u00b7 "));
}

std::vector<DoseLine> medicine_doses(const FamilyStore& family, qint64 member_id,
                                     qsizetype position, const Json& medication,
                                     const Json& settings, int days, const QDateTime& now)
{
    // The one entry at its place in the list: its key is the one the schedule and log use.
    Json list = Json::array();
    // Null placeholders put the medicine at its real position, so medicine_key gives the same key,
    // while other medicines are left out of the schedule.
    for (qsizetype i = 0; i < position; ++i)
        list.push_back(nullptr);
    list.push_back(medication);
    const Json member = {{"id", member_id}, {"medications", list}};
    const QString key = medicine_key(member, position, medication);
    const QDate to = now.date();
    // With days 30, from is 29 days before today, so the range covers 30 days including today.
    const QDate from = to.addDays(-(days - 1));
    return dose_lines(member, scheduled_doses(member, settings, from, to, now),
                      answered_doses(family, member_id, key, from, to));
}

std::vector<DoseLine> member_doses(const FamilyStore& family, const Json& member,
                                   const Json& settings, const QDate& from, const QDate& to,
                                   const QDateTime& now)
{
    // A missing or non-integer id becomes 0.
    const qint64 member_id =
        member.value("id", Json(0)).is_number_integer() ? member["id"].get<qint64>() : 0;
    return dose_lines(member, scheduled_doses(member, settings, from, to, now),
                      answered_doses(family, member_id, from, to));
}

QString dose_details(const FamilyStore& family, qint64 member_id, qsizetype position,
                     const Json& medication, const Json& settings, const QDateTime& now)
{
    const Json member = {{"id", member_id}};
    const bool has_times =
        !saved_times(settings, medicine_key(member, position, medication)).isEmpty();
    const std::vector<DoseLine> month =
        medicine_doses(family, member_id, position, medication, settings, 30, now);
    // Returns an empty string when the medicine has no saved times and no doses in 30 days, so a
    // caller can leave the section out.
    if (!has_times && month.empty())
        return {};
    // Six days back plus today makes the 7-day week; the comparison works on formatted date
    // strings.
    const QString week_start = format_date(now.date().addDays(-6));
    std::vector<DoseLine> week;
    for (const DoseLine& line : month) {
        if (line.dose.date >= week_start)
            week.push_back(line);
    }
    QStringList lines{QStringLiteral("Doses"),
                      QStringLiteral("Last 7 days: ") + counts_text(count_doses(week)),
                      QStringLiteral("Last 30 days: ") + counts_text(count_doses(month))};
    if (!month.empty())
        lines << QString() << QStringLiteral("Recent doses");
    // month is sorted newest first, so this lists at most the ten most recent doses.
    for (size_t i = 0; i < month.size() && i < 10; ++i)
        lines << QStringLiteral("%1 %2  %3")
                     .arg(month[i].dose.date, month[i].dose.time, month[i].answer_text());
    return lines.join(u'\n');
}
