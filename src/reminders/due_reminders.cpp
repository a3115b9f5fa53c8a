/*
 * Works out which reminders are due at a given moment from appointment records, members'
 * medication lists and the reminder settings, and keeps receipts of shown reminders in the
 * reminder_receipts table. due_reminders adds appointments first, then for each in-use medicine
 * its refill reminder through dated_reminder and its dose times through add_dose_times. Each
 * reminder carries a key of kind, identity, date and a suffix or offset. A caller compares these
 * keys with receipted_keys and records the shown ones with write_receipts, so the key decides
 * whether a reminder shows again.
 */
#include "reminders/due_reminders.h"

#include "appointments/appointment_store.h"
#include "common/dates.h"
#include "common/text.h"
#include "medications/medication_refills.h"
#include "store/medicine_key.h"
#include "store/preferences_store.h"

namespace {

// Only this repeat choice puts the day into a key; see suffix.
const QString ONCE_PER_DAY = QStringLiteral("Once per day");

// Days before the date at which a kind starts reminding; a value outside the list counts as
// the kind's default.
int lead_days(const Json& settings, const char* key)
{
    // The choice's position in STARTS picks the lead from {0, 1, 3, 7}, so the second entry gives
    // one day; a stored value not in STARTS falls back to the one in DEFAULTS.
    QString choice = text_field(settings, key);
    if (!is_one_of(choice, STARTS))
        choice = text_field(DEFAULTS, key);
    for (int i = 0; i < int(STARTS.size()); ++i) {
        if (choice == QString::fromUtf8(STARTS[size_t(i)]))
            return std::array{0, 1, 3, 7}[size_t(i)];
    }
    return 0;
}

QString suffix(const Json& settings, const char* repeat_key, const QDate& today)
{
    // With "Once per day" the key ends in today's date, so a reminder shown yesterday has a new
    // key today and shows again; any other value ends in "once", one key for every day, so one
    // receipt silences it.
    return text_field(settings, repeat_key) == ONCE_PER_DAY ? format_date(today)
                                                            : QStringLiteral("once");
}

struct DatedKind
{
    const char* name; // "appointment" or "refill"
    const char* start_key;
    const char* repeat_key;
    // Whether a date already past stays due: an overdue refill keeps reminding, but an appointment
    // in the past does not.
    bool past_stays_due;
};

constexpr DatedKind APPOINTMENT{"appointment", "appointment_start", "appointment_repeat", false};
constexpr DatedKind REFILL{"refill", "refill_start", "refill_repeat", true};

std::optional<DueReminder> dated_reminder(const DatedKind& kind, const Json& settings,
                                          const QDate& today, const QString& identity,
                                          const QString& date_text, const QString& message)
{
    const auto date = parse_date(date_text);
    if (!date)
        return std::nullopt;
    const qint64 remaining = today.daysTo(*date);
    // With a three-day lead and today a Monday, a Thursday date gives remaining 3 and is due,
    // while a Friday gives 4 and is not; a date two days past gives -2 and is due only for a kind
    // whose past stays due.
    if (remaining > lead_days(settings, kind.start_key) || (remaining < 0 && !kind.past_stays_due))
        return std::nullopt;
    // The raw date text is part of the key, so moving the date gives a new key and the reminder
    // shows again.
    return DueReminder{QStringLiteral("%1:%2:%3:%4")
                           .arg(QLatin1String(kind.name), identity, date_text,
                                suffix(settings, kind.repeat_key, today)),
                       message};
}

QString appointment_message(const Json& appointment)
{
    return QStringList{QStringLiteral("Appointment \u2014 ") +
                           text_field(appointment, "member_name"),
                       text_field(appointment, "reason"),
                       text_field(appointment, "date") + u' ' + text_field(appointment, "time"),
                       text_field(appointment, "provider"), text_field(appointment, "location")}
        .join(u'\n');
}

QString refill_message(const Medicine& medicine)
{
    const QString refills = text_field(medicine.medication, "refills");
    return QStringList{
        QStringLiteral("Medication refill \u2014 ") + text_field(medicine.member, "name"),
        text_field(medicine.medication, "name"),
        QStringLiteral("Refill due: ") + text_field(medicine.medication, "refill_date"),
        QStringLiteral("Refills left: ") +
            (refills.isEmpty() ? QStringLiteral("Not recorded") : refills)}
        .join(u'\n');
}

QString dose_message(const Medicine& medicine, const QString& time,
                     const std::optional<QDateTime>& late_since)
{
    QStringList lines{
        QStringLiteral("Medication reminder \u2014 ") + text_field(medicine.member, "name"),
        text_field(medicine.medication, "name"), QStringLiteral("Saved time: ") + time};
    if (late_since)
        lines << QStringLiteral("Shown late: this reminder was due at %1.")
                     .arg(format_time(late_since->time()));
    lines << QStringLiteral("Follow your prescription. This reminder does not mean another dose "
                            "is due if you already took it.");
    return lines.join(u'\n');
}

void add_appointments(std::vector<DueReminder>& due, const Json& appointments, const Json& settings,
                      const QDateTime& now)
{
    if (!appointments.is_array())
        return;
    for (const Json& appointment : appointments) {
        if (text_field(appointment, "status") != u"Scheduled")
            continue;
        const QString date = text_field(appointment, "date");
        const QString time = text_field(appointment, "time");
        // With a time, a moment already passed or a date or time that will not parse drops the
        // appointment; without a time, it stays due through the whole appointment day.
        if (!time.isEmpty()) {
            const auto day = parse_date(date);
            const auto clock = parse_time_hhmm(time);
            if (!day || !clock || QDateTime(*day, *clock) < now)
                continue;
        }
        if (auto reminder =
                dated_reminder(APPOINTMENT, settings, now.date(), text_field(appointment, "id"),
                               date, appointment_message(appointment)))
            due.push_back(std::move(*reminder));
    }
}

void add_dose_times(std::vector<DueReminder>& due, const Medicine& medicine, const Json& settings,
                    const QDateTime& now, const std::optional<QDateTime>& last_check)
{
    const bool every_half_hour =
        text_field(settings, "medication_repeat") == u"Every 30 minutes for 1 hour";
    // With the half-hourly repeat, a saved 08:00 gives 08:00, 08:30 and 09:00, each with its own
    // key through the offset.
    const QList<int> offsets = every_half_hour ? QList<int>{0, 30, 60} : QList<int>{0};
    const QDate today = now.date();
    // Yesterday's times too: a repeat of 23:45 falls at 00:15, and a dose at 23:50 that a
    // check missed is shown late after midnight. Keys keep the date the dose was scheduled for.
    for (const QDate& day : {today.addDays(-1), today}) {
        if (!takes_dose_times(medicine.medication, day))
            continue;
        for (const QString& time : saved_times(settings, medicine.key)) {
            const auto clock = parse_time_hhmm(time);
            if (!clock)
                continue;
            const QDateTime scheduled = dose_moment(day, *clock);
            for (int offset : offsets) {
                const QDateTime moment = scheduled.addSecs(qint64(offset) * 60);
                // In milliseconds: whole seconds would count 07:59:59.999 as 08:00.
                const qint64 since = moment.msecsTo(now);
                // A moment counts as unseen when no check ran before or when it falls after the
                // last check; being shown late also needs a last check.
                const bool unseen = !last_check || moment > *last_check;
                // With a five-minute window and a dose at 08:00, it is on time at 08:04:59 but not
                // at 08:05:00. At 08:20 with the last check at 07:59 it is missed and shown late;
                // with the last check at 08:02 it is not shown, since that check already covered
                // it.
                const bool on_time = since >= 0 && since < DOSE_WINDOW_SECS * 1000;
                const bool missed = last_check && unseen && since >= DOSE_WINDOW_SECS * 1000 &&
                                    since < LATE_DOSE_SECS * 1000;
                if (!on_time && !missed)
                    continue;
                // The key holds the scheduled day, so the 00:15 repeat of a 23:45 dose keeps
                // yesterday's date and its own receipt.
                due.push_back(
                    {QStringLiteral("medication:%1:%2:%3:%4")
                         .arg(medicine.key, format_date(day), time, QString::number(offset)),
                     dose_message(medicine, time, missed ? std::optional(moment) : std::nullopt),
                     scheduled_dose(medicine.member, medicine.key, medicine.medication,
                                    format_date(day), time)});
            }
        }
    }
}

} // namespace

std::vector<Medicine> medicines(const Json& members)
{
    std::vector<Medicine> result;
    if (!members.is_array())
        return result;
    for (const Json& member : members) {
        // A member that is not an object, or that has no medications array, is skipped.
        const auto list = member.is_object() ? member.find("medications") : member.end();
        if (!member.is_object() || list == member.end() || !list->is_array())
            continue;
        // Only who takes it: a copy of the whole profile for each of its medicines would cost
        // more than everything else here.
        Json who = Json::object();
        for (const char* field : {"id", "name"})
            if (const auto value = member.find(field); value != member.end())
                who[field] = *value;
        // The position passed for the key is the index in the whole list, counting the entries
        // skipped below.
        for (size_t position = 0; position < list->size(); ++position) {
            const Json& medication = (*list)[position];
            if (!medication.is_object() || text_field(medication, "name").isEmpty() ||
                is_inactive_status(text_field(medication, "status")))
                continue;
            result.push_back(
                {medicine_key(member, qsizetype(position), medication), who, medication});
        }
    }
    return result;
}

std::vector<Medicine> medicines(const FamilyStore& family)
{
    return medicines(family.members());
}

std::vector<DueReminder> due_reminders(const Json& appointments, const Json& members,
                                       const Json& settings, const QDateTime& now,
                                       const std::optional<QDateTime>& last_check)
{
    std::vector<DueReminder> due;
    // Appointments are added only when enabled; refills and doses are chosen per medicine below,
    // so a disabled kind adds nothing.
    if (preference_on(settings, "appointment_enabled"))
        add_appointments(due, appointments, settings, now);
    const bool refills = preference_on(settings, "refill_enabled");
    const bool doses = preference_on(settings, "medication_enabled");
    for (const Medicine& medicine : medicines(members)) {
        if (refills) {
            if (auto reminder = dated_reminder(REFILL, settings, now.date(), medicine.key,
                                               text_field(medicine.medication, "refill_date"),
                                               refill_message(medicine)))
                due.push_back(std::move(*reminder));
        }
        if (doses)
            add_dose_times(due, medicine, settings, now, last_check);
    }
    return due;
}

std::vector<DueReminder> due_reminders(const FamilyStore& family, const Json& settings,
                                       const QDateTime& now,
                                       const std::optional<QDateTime>& last_check)
{
    // Appointments are read from the store only when they will be used.
    const Json appointments = preference_on(settings, "appointment_enabled")
                                  ? AppointmentStore(family).records()
                                  : Json::array();
    return due_reminders(appointments, family.members(), settings, now, last_check);
}

QSet<QString> receipted_keys(const FamilyStore& family, const QStringList& keys)
{
    QSet<QString> found;
    if (keys.isEmpty())
        return found;
    auto db = family.connect();
    // One primary-key lookup per due reminder: the receipts of years are never scanned.
    SQLite::Statement query(db, "SELECT 1 FROM reminder_receipts WHERE reminder_key = ?");
    for (const QString& key : keys) {
        query.bind(1, u8(key));
        if (query.executeStep())
            found.insert(key);
        // The statement is reused for every key; reset lets the next bind and step run.
        query.reset();
    }
    return found;
}

void write_receipts(const FamilyStore& family, const QStringList& keys, const QDateTime& shown_at)
{
    auto db = family.connect();
    // An immediate transaction takes the write lock at the start; without the commit, as when an
    // exec throws, it rolls back and no key is recorded.
    SQLite::Transaction transaction(db, SQLite::TransactionBehavior::IMMEDIATE);
    // On a repeated key the row stays single and only its time is replaced.
    SQLite::Statement upsert(db, "INSERT INTO reminder_receipts (reminder_key, shown_at) "
                                 "VALUES (?, ?) ON CONFLICT(reminder_key) DO UPDATE SET "
                                 "shown_at = excluded.shown_at");
    const std::string time = u8(receipt_time(shown_at));
    for (const QString& key : keys) {
        upsert.bind(1, u8(key));
        upsert.bind(2, time);
        upsert.exec();
        upsert.reset();
    }
    transaction.commit();
}

QString receipt_time(const QDateTime& moment)
{
    const int ms = moment.time().msec();
    const QString whole = iso_timestamp(moment);
    // At 08:00:00.250 the suffix is ".250000", the milliseconds padded to six digits; at a whole
    // second the plain timestamp is kept.
    return ms == 0 ? whole : whole + QStringLiteral(".%1").arg(ms * 1000, 6, 10, QLatin1Char('0'));
}
