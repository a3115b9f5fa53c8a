#pragma once

#include <array>
#include <utility>
#include <vector>

#include <QString>

#include "store/family_store.h"

// The directory's groups, in display order.
inline constexpr std::array<const char*, 6> GROUPS{"Emergency contacts", "Doctors",
                                                   "Specialists",        "Caregivers",
                                                   "Personal contacts",  "Pharmacies"};

// One entry of the contact directory: a member's contact, doctor, specialist or pharmacy.
struct ContactEntry
{
    // Where it comes from, stable across refreshes: profile, kind and list position.
    QString key;
    QString group;
    QString name; // "Not named yet" when empty
    std::vector<std::pair<QString, QString>> fields;
    QString member; // "Unfinished family member" when the profile has no name yet
    bool unfinished = false;
};

// The group of a contact's type; any other type is a personal contact.
QString contact_group(const QString& category);

// Every entry of the household in gathering order: members by id with their unfinished
// profiles laid over them, then the unfinished new member; within a profile its contacts,
// family doctor, specialists and pharmacy. Entries without a name or any value are left out.
std::vector<ContactEntry> contact_records(const FamilyStore& family);

// The phone number shown in the list: the first "Phone number" field, or "Not entered".
QString contact_phone(const ContactEntry& entry);

// The text a search is matched against: name, member, group and every value, case-folded.
QString contact_search_text(const ContactEntry& entry);

// The details shown for an entry, or for no selection.
QString contact_details(const ContactEntry* entry);
