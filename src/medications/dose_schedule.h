#pragma once

#include <optional>
#include <vector>

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include "common/json.h"

// When a medicine's doses are due: the one reading of saved dose times that reminders, the
// dose log and the medications page share.

// One dose of one medicine at one scheduled moment, with the medicine as it was then.
struct ScheduledDose
{
    qint64 member_id = 0;
    QString key; // the medicine key of the entry
    QString name;
    QString dose;
    QString schedule;
    QString date; // YYYY-MM-DD
    QString time; // HH:MM

    bool operator==(const ScheduledDose&) const = default;
};

// The dose of `medication` (an entry of `member`, whose key is `key`) at `date` and `time`.
ScheduledDose scheduled_dose(const Json& member, const QString& key, const Json& medication,
                             const QString& date, const QString& time);

// The moment a dose at `time` on `day` is due: that local time, or on the day the clocks skip
// it, the first moment that exists after it (02:30 becomes 03:00). On the day an hour repeats,
// the first of the two.
QDateTime dose_moment(const QDate& day, const QTime& time);

// True when a medicine's dose times may remind on `today`: not taken only when needed, already
// started and not yet ended (start and end dates compared as text, as stored).
bool takes_dose_times(const Json& medication, const QDate& today);

// The saved dose times of a medicine's key in the preferences, in saved order, with
// nothing in the place of an entry that is not text (from an older file or a restore). A time
// stored twice (from an older file or a restore) is read once, in its first place.
std::vector<std::optional<QString>> saved_time_entries(const Json& settings, const QString& key);
// The same with anything that is not text left out (unreadable times are the caller's to skip).
QStringList saved_times(const Json& settings, const QString& key);
// The moment a dose time was saved; none when it is not known (then it counts from no day).
std::optional<QDateTime> time_saved_since(const Json& settings, const QString& key,
                                          const QString& time);

// Every dose the schedule expected of `member`'s medicines from `from` to `to` (dates included)
// and no later than `now`: saved times of entries with a name, in use, not taken only when
// needed and inside their start and end dates, from the moment each time was saved. Ordered
// by date, time and list position.
std::vector<ScheduledDose> scheduled_doses(const Json& member, const Json& settings,
                                           const QDate& from, const QDate& to,
                                           const QDateTime& now);
