#pragma once

#include <optional>
#include <utility>
#include <vector>

#include <QString>
#include <SQLiteCpp/Database.h>

#include "common/json.h"
#include "store/family_store.h"

// The rows of the dose log, and every statement on them: the medications folder decides what
// an answer is, this file only reads and writes what it decided.

// One stored answer. `medicine_key` is the key the dose was answered under; `follows_key` the
// key of the entry it belongs to now (empty once that entry is gone).
struct DoseLogRow
{
    qint64 id = 0;
    qint64 member_id = 0;
    QString medicine_key;
    QString follows_key;
    QString name;
    QString dose;
    QString schedule;
    QString date; // YYYY-MM-DD, the day it was scheduled for
    QString time; // HH:MM
    QString answer;
    QString answered_at;
    QString note;
};

// Stores `row` (its id is not used; follows_key is its medicine_key), replacing an earlier
// answer to the same dose of the same entry, in one short write-locked transaction.
void put_dose_row(const FamilyStore& family, const DoseLogRow& row);

// One member's rows scheduled from `from` to `to` (YYYY-MM-DD, included), by date, time and
// id; with `follows_key`, only those of that entry.
std::vector<DoseLogRow> dose_rows(const FamilyStore& family, qint64 member_id, const QString& from,
                                  const QString& to,
                                  const std::optional<QString>& follows_key = std::nullopt);

// Moves the rows of `member_id`'s entries to their new keys: each pair is (old key, new key,
// none when the entry was removed: its rows then follow nothing). Inside the caller's
// transaction; an entry may move onto a key another one leaves.
void rekey_dose_rows(SQLite::Database& db, const Json& member_id,
                     const std::vector<std::pair<QString, std::optional<QString>>>& moves);
