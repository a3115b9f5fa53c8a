#pragma once

#include <array>

#include <QString>

#include "common/errors.h"
#include "common/json.h"
#include "store/family_store.h"

// The member's pharmacy, kept in three columns of the member row.
inline constexpr std::array<const char*, 3> PHARMACY_FIELDS{"pharmacy", "pharmacy_location",
                                                            "pharmacy_phone"};

// The same medication: the same keys and values, in whatever order the keys were written
// (an edit's `original` is compared with the entry now in the list).
bool same_medication(const Json& a, const Json& b);

// Saving refused because the entry changed since its editor opened: the unfinished edit can
// never be saved, only discarded.
class StaleMedicationEdit : public ValidationError
{
public:
    using ValidationError::ValidationError;
};

// Changes one entry of a member's medications list (or adds one) together with the member's
// pharmacy, and keeps the medication editor's unfinished entries: "new", or the member id (the
// text "None" for the unfinished new member), a colon and the list position ("3:0").
//
// An entry's payload: member_id (a number; null for the unfinished new member), index (the
// list position, or null for a new medication), original (the medication as it stood when the
// editor opened, or null) and values (text of the medication fields and the pharmacy fields).
class MedicationEditorStore
{
public:
    explicit MedicationEditorStore(FamilyStore family);

    // Unfinished entries, key -> payload, in first-stored order.
    Json drafts() const;
    void save_draft(const QString& key, const Json& payload) const;
    // Drops an unfinished entry (one that can no longer be saved); a missing key does nothing.
    void discard_draft(const QString& key) const;
    // Checks the medication, writes it into the member's list (saved row and unfinished profile
    // alike) with the pharmacy, and drops the unfinished entry, in one write-locked transaction.
    // Saved dose times follow a changed medication; returns how many medicines' times moved.
    // Throws ValidationError with the user's sentence (StaleMedicationEdit when the entry
    // changed since the editor opened).
    int save(const QString& key, const Json& payload) const;

    const FamilyStore& family() const { return m_family; }

private:
    FamilyStore m_family;
};
