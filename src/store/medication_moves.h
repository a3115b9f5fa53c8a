#pragma once

#include <optional>
#include <vector>

#include <SQLiteCpp/Database.h>

#include "common/json.h"

// Saved dose times and the dose log are keyed by the medicine key, which holds the entry's
// position, name, dose and schedule. The one rule that keeps them with their medicine whenever a
// member's medication list is saved, by any writer.

// Where each entry of a list went in the list saved over it: its position there, or none when
// it was removed.
using EntryMoves = std::vector<std::optional<size_t>>;

// The moves guessed from the two lists alone, for writers that do not know them. Identical
// entries pair first, then entries of the same name, dose and schedule, then of the same name
// (case-folded), then of the same dose and schedule; under each rule an entry at the same
// position first, then the first in order. An entry sharing none of these with any left is
// taken as removed.
EntryMoves follow_entries(const Json& before, const Json& after);

// Moves the saved dose times (with the moments they were saved) and the dose log's rows of
// each entry of `member_id`'s list to the entry's new key, and drops the times of removed
// entries (their log rows stay, following nothing). Runs inside the caller's transaction.
// Returns how many entries' times moved to a new key.
// `known`: the moves when the writer knows them (an entry edited in place, one appended);
// guessed with follow_entries otherwise, or when they do not fit the lists.
int follow_medications(SQLite::Database& db, const Json& member_id, const Json& before,
                       const Json& after, const std::optional<EntryMoves>& known = std::nullopt);
