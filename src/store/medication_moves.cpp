/*
 * Keeps saved dose times and dose-log rows attached to their medicine when a member's medication
 * list is rewritten. follow_entries pairs each old entry with at most one new one, trying stricter
 * rules before looser ones. follow_medications turns those pairs into old and new medicine keys
 * and moves the times and their save moments inside the preferences record. It then hands the same
 * key pairs to rekey_dose_rows, all on the caller's connection and transaction.
 */
#include "store/medication_moves.h"

#include <algorithm>
#include <array>
#include <functional>

#include "common/text.h"
#include "store/dose_log_rows.h"
#include "store/medicine_key.h"
#include "store/preferences_store.h"

namespace {

using Pairing = std::function<bool(const Json&, const Json&)>;

bool same_identity(const Json& a, const Json& b)
{
    for (const char* key : {"name", "dose", "schedule"}) {
        if (text_field(a, key) != text_field(b, key))
            return false;
    }
    return true;
}

bool same_name(const Json& a, const Json& b)
{
    const QString name = text_field(a, "name").trimmed();
    // An empty name never matches, so two unnamed entries are not paired by this rule.
    return !name.isEmpty() && fold_case(name) == fold_case(text_field(b, "name").trimmed());
}

// A renamed medicine (a brand for its generic) keeps its strength and how it is taken.
bool same_dose_and_schedule(const Json& a, const Json& b)
{
    const QString dose = text_field(a, "dose").trimmed();
    // An empty dose never matches. Schedules are compared trimmed and case-folded, so two empty
    // schedules count as equal here.
    return !dose.isEmpty() && fold_case(dose) == fold_case(text_field(b, "dose").trimmed()) &&
           fold_case(text_field(a, "schedule").trimmed()) ==
               fold_case(text_field(b, "schedule").trimmed());
}

} // namespace

std::vector<std::optional<size_t>> follow_entries(const Json& before, const Json& after)
{
    const size_t old_count = before.is_array() ? before.size() : 0;
    const size_t new_count = after.is_array() ? after.size() : 0;
    std::vector<std::optional<size_t>> to(old_count);
    std::vector<bool> taken(new_count, false);
    const auto pair = [&](size_t i, size_t j) {
        to[i] = j;
        taken[j] = true;
    };
    const std::array<Pairing, 4> rules{
        [](const Json& a, const Json& b) { return a == b; },
        same_identity,
        same_name,
        same_dose_and_schedule,
    };
    // Each rule runs over every still unpaired entry before the next, looser rule starts. Example:
    // before is [Zinc 5 mg, Iron] and after is [Iron, Zinc 10 mg]. Equality pairs Iron 1→0,
    // same_identity finds nothing, then same_name pairs Zinc 0→1, giving [1, 0].
    for (const Pairing& rule : rules) {
        // In place first: of two alike entries, each stays itself.
        for (size_t i = 0; i < old_count && i < new_count; ++i) {
            if (!to[i] && !taken[i] && rule(before[i], after[i]))
                pair(i, i);
        }
        for (size_t i = 0; i < old_count; ++i) {
            // The first unclaimed new entry in list order wins, and the inner loop stops as soon
            // as entry i is paired.
            for (size_t j = 0; j < new_count && !to[i]; ++j) {
                if (!taken[j] && rule(before[i], after[j]))
                    pair(i, j);
            }
        }
    }
    // An entry that shares none of these with any left is gone: its times never go to
    // another medicine.
    return to;
}

int follow_medications(SQLite::Database& db, const Json& member_id, const Json& before,
                       const Json& after, const std::optional<EntryMoves>& known)
{
    const Json identity = Json::object({{"id", member_id}});
    const size_t old_count = before.is_array() ? before.size() : 0;
    const size_t new_count = after.is_array() ? after.size() : 0;
    // Known moves are used only when they have one slot per old entry and every target lies inside
    // the new list; otherwise they are guessed.
    const bool usable =
        known && known->size() == old_count &&
        std::ranges::all_of(*known, [&](const auto& j) { return !j || *j < new_count; });
    const EntryMoves to = usable ? *known : follow_entries(before, after);
    std::vector<QString> from_keys;
    std::vector<std::optional<QString>> to_keys;
    for (size_t i = 0; i < to.size(); ++i) {
        from_keys.push_back(medicine_key(identity, qsizetype(i), before[i]));
        to_keys.push_back(
            to[i] ? std::optional(medicine_key(identity, qsizetype(*to[i]), after[*to[i]]))
                  : std::nullopt);
    }

    int moved = 0;
    PreferencesStore::update(db, [&](Json& fields) {
        auto times = fields.find("medication_times");
        // Without a times map there is nothing to move here, but the dose-log rows below are still
        // rekeyed.
        if (times == fields.end() || !times->is_object())
            return;
        Json& since = fields[TIME_SINCE_KEY];
        if (!since.is_object())
            since = Json::object();
        // Taken out first, put back after: an entry may move onto a key another one leaves.
        std::vector<std::pair<Json, Json>> held(from_keys.size());
        // Every old key is removed before any new one is written, even for an entry that keeps its
        // key. A single pass could overwrite times that another entry had not yet lifted out.
        for (size_t i = 0; i < from_keys.size(); ++i) {
            const std::string key = u8(from_keys[i]);
            if (times->contains(key)) {
                held[i] = {(*times)[key], since.value(key, Json())};
                times->erase(key);
                since.erase(key);
            }
        }
        for (size_t i = 0; i < from_keys.size(); ++i) {
            // Removed entries and entries without saved times are skipped, so their times stay
            // dropped.
            if (held[i].first.is_null() || !to_keys[i])
                continue;
            const std::string key = u8(*to_keys[i]);
            (*times)[key] = held[i].first;
            if (held[i].second.is_object())
                since[key] = held[i].second;
            // Only a changed key counts, so an entry paired in place with unchanged fields adds
            // nothing.
            moved += *to_keys[i] != from_keys[i];
        }
    });

    // The log's rows go the same way; a removed entry's rows stay in the log, following
    // nothing.
    std::vector<std::pair<QString, std::optional<QString>>> moves;
    for (size_t i = 0; i < from_keys.size(); ++i)
        moves.emplace_back(from_keys[i], to_keys[i]);
    rekey_dose_rows(db, member_id, moves);
    return moved;
}
