/*
 * Builds the tray tooltip's list of upcoming reminders and the dashboard's summary card from
 * appointment records and member JSON. upcoming_reminders collects Entry values (a moment plus a
 * label) from scheduled appointments, refill dates and saved dose times, but only for the kinds
 * whose preference switch is on. It sorts them by moment, then label, and returns just the labels;
 * the FamilyStore overload feeds it from the database. reminder_tooltip cleans those labels and
 * fits them into TOOLTIP_LIMIT UTF-16 units through truncate. summary_sections works apart from
 * these, on a date rather than a moment, giving two-line texts for appointments and refills, each
 * list sorted by date, time and then text.
 */
#include "reminders/upcoming.h"

#include <algorithm>
#include <tuple>

#include <QLocale>

#include "appointments/appointment_store.h"
#include "common/dates.h"
#include "medications/dose_schedule.h"
#include "medications/medication_refills.h"
#include "reminders/due_reminders.h"
#include "store/preferences_store.h"

namespace {

// The moment only decides the order in upcoming_reminders; the label is the part that is returned.
struct Entry
{
    QDateTime moment;
    QString label;
};

// Keeps scheduled appointments that have not passed. A missing time counts as midnight and only
// rules out days before today, while a set time also rules out earlier moments today. Example at
// 10:00: an untimed appointment today is kept, one today at 09:30 is dropped. Input that is not an
// array adds nothing.
void add_appointments(std::vector<Entry>& entries, const Json& appointments, const QDateTime& now)
{
    if (!appointments.is_array())
        return;
    for (const Json& appointment : appointments) {
        if (text_field(appointment, "status") != u"Scheduled")
            continue;
        const auto date = parse_date(text_field(appointment, "date"));
        const QString time_text = text_field(appointment, "time");
        // An empty time becomes midnight, so the appointment sorts first on its day. A non-empty
        // time that cannot be read gives no value and the record is skipped below.
        const auto time =
            time_text.isEmpty() ? std::optional(QTime(0, 0)) : parse_time_hhmm(time_text);
        if (!date || !time || *date < now.date())
            continue;
        const QDateTime moment(*date, *time);
        // Only timed appointments are compared with now, so an untimed one today stays even though
        // its midnight moment has passed.
        if (!time_text.isEmpty() && moment < now)
            continue;
        QString when = format_date(*date);
        if (!time_text.isEmpty())
            when += u' ' + time_text;
        entries.push_back({moment, when + QStringLiteral(" Appointment: ") +
                                       text_field(appointment, "member_name") +
                                       QStringLiteral(" \u2014 ") +
                                       text_field(appointment, "reason")});
    }
}

// For each saved dose time, picks one day: today if the time is still ahead, otherwise tomorrow,
// and the start date instead when that is later. If takes_dose_times rejects that day, the time
// gets no entry; later days are not searched. Times that cannot be read are skipped.
void add_dose_times(std::vector<Entry>& entries, const Medicine& medicine, const Json& settings,
                    const QDateTime& now)
{
    const QString tail = QStringLiteral(" Medication: ") + text_field(medicine.member, "name") +
                         QStringLiteral(" \u2014 ") + text_field(medicine.medication, "name");
    // A medicine not started yet first takes its doses on its start date.
    const auto start = parse_date(text_field(medicine.medication, "start_date"));
    // Skipped like the schedule and the reminders skip them.
    for (const QString& time : saved_times(settings, medicine.key)) {
        const auto clock = parse_time_hhmm(time);
        if (!clock)
            continue;
        // Example: at 21:00 a saved 20:00 has passed and moves to tomorrow, while 22:00 stays
        // today.
        QDate day = now.date();
        if (dose_moment(day, *clock) < now)
            day = day.addDays(1);
        // This comes after the today-or-tomorrow step, so a later start date overrides both.
        if (start && *start > day)
            day = *start;
        if (!takes_dose_times(medicine.medication, day))
            continue;
        entries.push_back({dose_moment(day, *clock), format_date(day) + u' ' + time + tail});
    }
}

// NUL characters are removed, and every run of whitespace, newlines included, becomes one space
// with the ends trimmed. This keeps each label on its own tooltip line.
QString cleaned(QString label)
{
    label.remove(QChar(0));
    return label.simplified();
}

// The C locale keeps English month abbreviations whatever the system locale is: abbreviated month,
// two-digit day, four-digit year.
QString month_day_year(const QDate& date)
{
    return QLocale::c().toString(date, QStringLiteral("MMM dd, yyyy"));
}

// An empty time reads "Time not set", and a readable "14:30" becomes "2:30 PM". Text that cannot
// be read is shown unchanged.
QString twelve_hour(const QString& time)
{
    if (time.isEmpty())
        return QStringLiteral("Time not set");
    const auto clock = parse_time_hhmm(time);
    return clock ? QLocale::c().toString(*clock, QStringLiteral("h:mm AP")) : time;
}

} // namespace

// Refill entries are added even when their date has passed: they read "Overdue" instead of a date
// and sit at midnight of that past date. Appointment and dose entries are never earlier than
// today, so overdue refills sort to the front.
QStringList upcoming_reminders(const Json& appointments, const Json& members, const Json& settings,
                               const QDateTime& now)
{
    std::vector<Entry> entries;
    if (preference_on(settings, "appointment_enabled"))
        add_appointments(entries, appointments, now);
    const bool refills = preference_on(settings, "refill_enabled");
    const bool doses = preference_on(settings, "medication_enabled");
    for (const Medicine& medicine : medicines(members)) {
        if (refills) {
            if (const auto date = parse_date(text_field(medicine.medication, "refill_date")))
                entries.push_back(
                    {QDateTime(*date, QTime(0, 0)),
                     (*date < now.date() ? QStringLiteral("Overdue") : format_date(*date)) +
                         QStringLiteral(" Refill: ") + text_field(medicine.member, "name") +
                         QStringLiteral(" \u2014 ") + text_field(medicine.medication, "name")});
        }
        if (doses)
            add_dose_times(entries, medicine, settings, now);
    }
    // Entries with equal moments are ordered by label, so the tooltip's order does not depend on
    // the order records were read in.
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        return a.moment != b.moment ? a.moment < b.moment : a.label < b.label;
    });
    QStringList labels;
    for (const Entry& entry : entries)
        labels << entry.label;
    return labels;
}

// When appointment reminders are off, the appointment store is not read at all; the empty array
// would add nothing anyway.
QStringList upcoming_reminders(const FamilyStore& family, const Json& settings,
                               const QDateTime& now)
{
    const Json appointments = preference_on(settings, "appointment_enabled")
                                  ? AppointmentStore(family).records()
                                  : Json::array();
    return upcoming_reminders(appointments, family.members(), settings, now);
}

// Counts UTF-16 code units, not characters, so a character outside the Basic Multilingual Plane
// counts as two. The tooltip limit is measured this way.
qsizetype utf16_length(const QString& text)
{
    return text.size();
}

// Keeps limit minus one units to leave room for the ellipsis. A trailing high surrogate is dropped
// so no half pair remains, which leaves the result one unit shorter. Example: limit 5 on "abcdefg"
// gives "abcd…".
QString truncate(const QString& text, qsizetype limit)
{
    if (utf16_length(text) <= limit)
        return text;
    QString cut = text.left(std::max<qsizetype>(limit - 1, 0));
    if (!cut.isEmpty() && cut.back().isHighSurrogate())
        cut.chop(1);
    return cut + QChar(0x2026);
}

// If everything fits, all lines are shown. Otherwise only the first cleaned label is shown, cut to
// fit, followed by a count of all the others, even those that would have fit. With a single label
// there is no count line.
QString reminder_tooltip(const QStringList& labels)
{
    const QString first_line = QStringLiteral("Tillbrook\n");
    if (labels.isEmpty())
        return first_line + QStringLiteral("No upcoming reminders enabled or scheduled");
    QStringList clean;
    for (const QString& label : labels)
        clean << cleaned(label);
    const QString full = first_line + clean.join(u'\n');
    if (utf16_length(full) <= TOOLTIP_LIMIT)
        return full;
    const QString more =
        clean.size() > 1 ? QStringLiteral("\n+%1 more reminders").arg(clean.size() - 1) : QString();
    // Example with five labels: the first line is 10 units and "\n+4 more reminders" is 18, so the
    // first label gets 127 - 10 - 18 = 99 units.
    const qsizetype room = TOOLTIP_LIMIT - utf16_length(first_line) - utf16_length(more);
    return first_line + truncate(clean.first(), room) + more;
}

// Appointments need status "Scheduled" and a date not before today. Their time is not checked, so
// one earlier today still appears.
std::vector<SummarySection> summary_sections(const Json& appointments, const Json& members,
                                             const QDate& today)
{
    struct Sorted
    {
        QDate date;
        QString time;
        QString text;
    };
    std::vector<Sorted> visits;
    if (appointments.is_array()) {
        for (const Json& appointment : appointments) {
            const auto date = parse_date(text_field(appointment, "date"));
            if (text_field(appointment, "status") != u"Scheduled" || !date || *date < today)
                continue;
            const QString time = text_field(appointment, "time");
            QStringList details;
            // Only the non-empty ones of reason, provider and location are joined; when all are
            // empty the second line is empty.
            for (const char* key : {"reason", "provider", "location"}) {
                if (const QString value = text_field(appointment, key); !value.isEmpty())
                    details << value;
            }
            visits.push_back({*date, time,
                              month_day_year(*date) + QStringLiteral(" \u00B7 ") +
                                  twelve_hour(time) + QStringLiteral(" \u00B7 ") +
                                  text_field(appointment, "member_name") + u'\n' +
                                  details.join(QStringLiteral(" \u00B7 "))});
        }
    }
    std::vector<Sorted> refills;
    if (members.is_array()) {
        for (const Json& member : members) {
            // Members that are not objects, or have no "medications" array, are skipped.
            const auto list = member.is_object() ? member.find("medications") : member.end();
            if (!member.is_object() || list == member.end() || !list->is_array())
                continue;
            for (const Json& medication : *list) {
                const RefillState state = refill_state(medication, today);
                // A medication gets an entry only when refill_state gives it a day count; its date
                // is today plus that count.
                if (!state.days)
                    continue;
                const QDate date = today.addDays(*state.days);
                QString name = text_field(medication, "name");
                if (name.isEmpty())
                    name = QStringLiteral("Medication");
                QString second = state.text;
                // Only a trimmed value of exactly "0" adds the warning; an empty or missing field
                // adds nothing.
                if (text_field(medication, "refills").trimmed() == u"0")
                    second += QStringLiteral(
                        " \u00B7 No refills left \u2014 contact pharmacy or prescriber");
                // Refills carry an empty time, so on the same date they are ordered by their text.
                refills.push_back({date,
                                   {},
                                   month_day_year(date) + QStringLiteral(" \u00B7 ") +
                                       text_field(member, "name") + QStringLiteral(" \u00B7 ") +
                                       name + u'\n' + second});
            }
        }
    }
    const auto by_date_time_text = [](const Sorted& a, const Sorted& b) {
        return std::tie(a.date, a.time, a.text) < std::tie(b.date, b.time, b.text);
    };
    std::sort(visits.begin(), visits.end(), by_date_time_text);
    std::sort(refills.begin(), refills.end(), by_date_time_text);
    const auto texts = [](const std::vector<Sorted>& sorted) {
        QStringList list;
        for (const Sorted& item : sorted)
            list << item.text;
        return list;
    };
    // Both sections are always returned, even when empty, with appointments first.
    return {{QStringLiteral("Appointments"), texts(visits)},
            {QStringLiteral("Prescription refills"), texts(refills)}};
}
