#pragma once

#include <optional>
#include <vector>

#include <QDate>
#include <QDateTime>
#include <QString>

#include "common/json.h"
#include "medications/dose_schedule.h"
#include "store/family_store.h"

// The dose log: one row per answered dose ("Taken" or "Skipped") in the family database. A
// dose the schedule expected and nobody answered is "No answer": worked out from the schedule
// and the log, never stored.

inline constexpr const char* DOSE_TAKEN = "Taken";
inline constexpr const char* DOSE_SKIPPED = "Skipped";
inline constexpr const char* DOSE_NO_ANSWER = "No answer";
inline constexpr const char* DOSE_AS_NEEDED = "Taken as needed";
// The longest note, in characters.
inline constexpr qsizetype DOSE_NOTE_MAX = 200;

// One answered dose as stored.
struct LoggedDose
{
    qint64 id = 0;
    ScheduledDose dose;  // the medicine as it was answered, under the key it had then
    QString follows_key; // the entry it belongs to now; empty once that entry is gone
    QString answer;      // DOSE_TAKEN or DOSE_SKIPPED
    QString answered_at; // local ISO time
    QString note;
};

// Answers one dose, replacing an earlier answer to the same dose of the same entry, in one
// short write-locked transaction. Throws ValidationError for an answer, date, time or note the
// log does not take, and SQLite::Exception when the database refuses.
void answer_dose(const FamilyStore& family, const ScheduledDose& dose, const QString& answer,
                 const QDateTime& answered_at = QDateTime::currentDateTime(),
                 const QString& note = {});

// One member's answered doses scheduled from `from` to `to` (dates included), by date and time.
// The reader for other modules (exports).
std::vector<LoggedDose> answered_doses(const FamilyStore& family, qint64 member_id,
                                       const QDate& from, const QDate& to);
// The same for one entry (by the key it has now).
std::vector<LoggedDose> answered_doses(const FamilyStore& family, qint64 member_id,
                                       const QString& follows_key, const QDate& from,
                                       const QDate& to);

// One line of a dose history: a dose the schedule expected or the log holds.
struct DoseLine
{
    ScheduledDose dose;
    QString answer;      // DOSE_TAKEN, DOSE_SKIPPED, DOSE_AS_NEEDED or DOSE_NO_ANSWER
    QString answered_at; // empty for no answer
    QString note;

    // "Taken at 08:04", "Skipped at 08:04" (with the date when another day), or "No answer".
    QString answer_text() const;
};

// The schedule's doses with their answers, then the answers to nothing scheduled (as-needed
// doses, doses of medicines since changed or removed), newest first. `logged` holds rows of
// one member and range.
std::vector<DoseLine> dose_lines(const Json& member, const std::vector<ScheduledDose>& expected,
                                 const std::vector<LoggedDose>& logged);

// Counts over lines.
struct DoseCounts
{
    int total = 0;
    int taken = 0;
    int skipped = 0;
    int no_answer = 0;
    int as_needed = 0;

    bool operator==(const DoseCounts&) const = default;
};
DoseCounts count_doses(const std::vector<DoseLine>& lines);
// "26 of 28 doses taken · 1 skipped · 1 no answer", or "3 doses taken as needed".
QString counts_text(const DoseCounts& counts);

// One medicine's doses over the last `days` days up to `now`, newest first: the entry at
// `position` of the saved member `member_id`'s list.
std::vector<DoseLine> medicine_doses(const FamilyStore& family, qint64 member_id,
                                     qsizetype position, const Json& medication,
                                     const Json& settings, int days, const QDateTime& now);
// A member's doses from `from` to `to`, newest first.
std::vector<DoseLine> member_doses(const FamilyStore& family, const Json& member,
                                   const Json& settings, const QDate& from, const QDate& to,
                                   const QDateTime& now);

// The dose part of a medication's details: the last 7 and 30 days' counts and the ten most
// recent doses with their answers. Empty for a medicine with no saved times and no answers.
QString dose_details(const FamilyStore& family, qint64 member_id, qsizetype position,
                     const Json& medication, const Json& settings, const QDateTime& now);
