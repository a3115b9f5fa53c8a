#pragma once

#include <array>

#include "common/json.h"
#include "store/family_store.h"

// The contact types a contact can be given, in the order offered.
inline constexpr std::array<const char*, 6> CONTACT_TYPES{
    "Emergency contact", "Personal contact", "Doctor", "Specialist", "Caregiver", "Pharmacy"};

// The values of the add-contact entry, in stored order; member_id is the member's id as text.
inline constexpr std::array<const char*, 7> CONTACT_ENTRY_KEYS{
    "member_id", "name", "category", "relationship", "phone", "email", "address"};

// The one unfinished add-contact entry, and adding a contact to a member's profile.
class ContactEntryStore
{
public:
    explicit ContactEntryStore(FamilyStore family);

    // The unfinished contact, or an empty object when there is none.
    Json draft() const;
    void save_draft(const Json& values) const;
    // Checks the values, appends the contact to the member's contacts (and to the member's
    // unfinished profile, when there is one) and drops the unfinished contact, in one
    // write-locked transaction. Throws ValidationError with the user's sentence.
    void save(const Json& values) const;

private:
    FamilyStore m_family;
};
