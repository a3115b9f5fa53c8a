#pragma once

#include <optional>
#include <vector>

#include <SQLiteCpp/Database.h>

#include "common/json.h"

// Saved dose times and the dose log are keyed by the medicine key, which holds the entry's
// position, name, dose and schedule. The one rule that keeps them with their medicine whenever a
// member's medication list is saved, by any writer.

// Where each entry of `before` went in `after`: its position there, or none when it was
// removed. Identical entries pair first (in order), then entries of the same name, dose and
// schedule, then of the same name (case-folded), then what is left at the same position (an
// entry edited in place).
std::vector<std::optional<size_t>> follow_entries(const Json& before, const Json& after);

// Moves the saved dose times (with the moments they were saved) and the dose log's rows of
// each entry of `member_id`'s list to the entry's new key, and drops the times of removed
// entries (their log rows stay, following nothing). Runs inside the caller's transaction.
// Returns how many entries' times moved to a new key.
int follow_medications(SQLite::Database& db, const Json& member_id, const Json& before,
                       const Json& after);
