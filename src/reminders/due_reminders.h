#pragma once

#include <optional>
#include <vector>

#include <QDateTime>
#include <QSet>
#include <QString>
#include <QStringList>

#include "common/json.h"
#include "medications/dose_log.h"
#include "store/family_store.h"

// One medicine that is in use: its key, its member record and its medication entry.
struct Medicine
{
    QString key;
    Json member; // only the member's id and name
    Json medication;
};

// Every medicine with a name whose status is not inactive, members in id order and each
// member's list in order.
std::vector<Medicine> medicines(const Json& members);
std::vector<Medicine> medicines(const FamilyStore& family);

struct DueReminder
{
    QString key;     // the receipt key
    QString message; // lines joined by '\n'
    // The dose it asks about, for a dose-time reminder: it is answered with "Taken" or "Skip".
    std::optional<ScheduledDose> dose = {};

    bool operator==(const DueReminder&) const = default;
};

// How long after its moment a dose time still reminds as on time, and how long after it a
// time the checks missed (a modal dialog, the open reminders window, sleep) is still shown,
// marked late.
inline constexpr qint64 DOSE_WINDOW_SECS = 300;
inline constexpr qint64 LATE_DOSE_SECS = 3600;

// The reminders due at `now`: appointments, then for each medicine its refill reminder and
// its dose-time reminders. `appointments` are records with member_name. With `last_check`
// (the moment of the last check that ran), a dose time that fell in (last_check, now] more
// than five minutes but less than an hour ago is also due, marked with the time it was due.
// Reads nothing and changes nothing.
std::vector<DueReminder> due_reminders(const Json& appointments, const Json& members,
                                       const Json& settings, const QDateTime& now,
                                       const std::optional<QDateTime>& last_check = {});
// The same, read from the database.
std::vector<DueReminder> due_reminders(const FamilyStore& family, const Json& settings,
                                       const QDateTime& now,
                                       const std::optional<QDateTime>& last_check = {});

// Those of `keys` that already have a receipt. Looks up only these keys.
QSet<QString> receipted_keys(const FamilyStore& family, const QStringList& keys);
// Records that these reminders were shown at `shown_at`, replacing earlier receipts of the
// same keys, in one transaction.
void write_receipts(const FamilyStore& family, const QStringList& keys, const QDateTime& shown_at);
// A receipt's time: local ISO date and time with microseconds, left out when zero.
QString receipt_time(const QDateTime& moment);
