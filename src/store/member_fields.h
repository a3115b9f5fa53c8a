/*
 * Declares the fixed tables shared by forms, reports and checks. These are the (key, label) specs
 * for each kind of list entry and for the care-support map, the option lists for choice fields,
 * the member limit and the family_members column lists. Every array states its count in its type,
 * so adding an entry means raising that count too.
 */
#pragma once

#include <array>
#include <string_view>

// One (key, label) pair of a field table; the key is the stored JSON key, the label the
// wording of forms and reports.
struct FieldSpec
{
    // Unique within each table below.
    const char* key;
    const char* label;
};

// Allergies and conditions use the same six keys and differ only in their labels, so entries of
// both lists share one shape.
inline constexpr std::array<FieldSpec, 6> ALLERGY_FIELDS{{
    {"name", "Allergy / substance"},
    {"reaction", "What happens"},
    {"treatment", "What to do / Treatment"},
    {"dosage", "Dosage"},
    {"severity", "Severity"},
    {"notes", "Notes"},
}};

// Same keys as ALLERGY_FIELDS; here reaction is shown as Symptoms.
inline constexpr std::array<FieldSpec, 6> CONDITION_FIELDS{{
    {"name", "Medical condition"},
    {"reaction", "Symptoms"},
    {"treatment", "Treatment / What to do"},
    {"dosage", "Dosage"},
    {"severity", "Severity"},
    {"notes", "Notes"},
}};

// The first three keys, name, dose and schedule, are the fields medicine_key hashes along with the
// position. The date fields are labelled for YYYY-MM-DD text.
inline constexpr std::array<FieldSpec, 13> MEDICATION_FIELDS{{
    {"name", "Medication name"},
    {"dose", "Dose / strength"},
    {"schedule", "When / how often"},
    {"prescriber", "Prescribing doctor"},
    {"quantity", "Quantity supplied (e.g. 30 tablets)"},
    {"refills", "Refills remaining"},
    {"filled_date", "Date filled (YYYY-MM-DD)"},
    {"daily_amount", "Amount used per day (same units)"},
    {"refill_date", "Next refill due (YYYY-MM-DD)"},
    {"status", "Current or past medication"},
    {"start_date", "Start date (YYYY-MM-DD)"},
    {"end_date", "End date (YYYY-MM-DD)"},
    {"notes", "Instructions / notes"},
}};

// Thirty entries for the care_support column, which the integrity report requires to be a JSON
// object rather than a list.
inline constexpr std::array<FieldSpec, 30> CARE_SUPPORT_FIELDS{{
    {"mobility", "Needs mobility assistance"},
    {"wheelchair", "Uses wheelchair"},
    {"walker", "Uses walker"},
    {"cane", "Uses cane"},
    {"personal_care", "Needs personal care assistance"},
    {"supervision", "Needs supervision"},
    {"memory", "Needs memory / cognitive support"},
    {"communication", "Has communication support needs"},
    {"feeding", "Needs feeding / dietary support"},
    {"accessibility", "Has accessibility requirements"},
    {"bathing", "Needs bathing / showering assistance"},
    {"dressing", "Needs dressing assistance"},
    {"toileting", "Needs toileting assistance"},
    {"continence", "Needs continence care assistance"},
    {"grooming", "Needs grooming / oral care assistance"},
    {"transfers", "Needs help getting in / out of bed or chairs"},
    {"stairs", "Needs help with stairs"},
    {"repositioning", "Needs help changing position in bed"},
    {"meal_preparation", "Needs meal preparation assistance"},
    {"medication_reminders", "Needs medication reminders"},
    {"medication_assistance", "Needs help managing medications"},
    {"transportation", "Needs transportation assistance"},
    {"appointments", "Needs help attending appointments"},
    {"shopping", "Needs shopping / errands assistance"},
    {"household", "Needs housekeeping / laundry assistance"},
    {"hearing", "Needs hearing support"},
    {"vision", "Needs vision support"},
    {"overnight", "Needs overnight support"},
    {"emotional", "Needs emotional / social support"},
    {"other_assistance", "Other assistance — describe in notes"},
}};

// Its relationship choices come from CONTACT_RELATIONSHIPS. Contacts and specialists share the
// keys name, phone, address, city, province_state and postal_code.
inline constexpr std::array<FieldSpec, 9> CONTACT_FIELDS{{
    {"category", "Contact type"},
    {"name", "Contact Name"},
    {"relationship", "Relationship"},
    {"phone", "Phone Number"},
    {"email", "Email"},
    {"address", "Address"},
    {"city", "City"},
    {"province_state", "Province / State"},
    {"postal_code", "Postal Code / ZIP Code"},
}};

// Specialists carry no email, category or relationship, unlike contacts.
inline constexpr std::array<FieldSpec, 8> SPECIALIST_FIELDS{{
    {"name", "Specialist's Name"},
    {"specialty", "Specialty"},
    {"clinic", "Clinic / Practice"},
    {"phone", "Phone Number"},
    {"address", "Address"},
    {"city", "City"},
    {"province_state", "Province / State"},
    {"postal_code", "Postal Code / ZIP Code"},
}};

// Each option list starts with the empty string, the choice for a field left blank.
inline constexpr std::array<const char*, 10> BLOOD_TYPES{"",   "Unknown", "A+",  "A-", "B+",
                                                         "B-", "AB+",     "AB-", "O+", "O-"};
inline constexpr std::array<const char*, 6> SEX_OPTIONS{"",         "Female",  "Male",
                                                        "Intersex", "Unknown", "Prefer not to say"};
inline constexpr std::array<const char*, 4> AGE_GROUP_OPTIONS{"", "Child", "Adult", "Senior"};

// Relationships offered for a member's personal contacts, the empty choice first.
inline constexpr std::array<const char*, 63> CONTACT_RELATIONSHIPS{
    "",
    "Spouse",
    "Husband",
    "Wife",
    "Partner",
    "Common-law partner",
    "Boyfriend",
    "Girlfriend",
    "Fiancé / Fiancée",
    "Parent",
    "Mother",
    "Father",
    "Child",
    "Son",
    "Daughter",
    "Sibling",
    "Brother",
    "Sister",
    "Grandparent",
    "Grandmother",
    "Grandfather",
    "Grandchild",
    "Grandson",
    "Granddaughter",
    "Aunt",
    "Uncle",
    "Niece",
    "Nephew",
    "Cousin",
    "Other relative",
    "Stepparent",
    "Stepmother",
    "Stepfather",
    "Stepchild",
    "Stepson",
    "Stepdaughter",
    "Stepsibling",
    "Stepbrother",
    "Stepsister",
    "Half-brother",
    "Half-sister",
    "Mother-in-law",
    "Father-in-law",
    "Sister-in-law",
    "Brother-in-law",
    "Son-in-law",
    "Daughter-in-law",
    "Adoptive parent",
    "Adopted child",
    "Foster parent",
    "Foster child",
    "Guardian",
    "Caregiver",
    "Support worker",
    "Power of attorney",
    "Friend",
    "Neighbour",
    "Roommate",
    "Coworker",
    "Employer",
    "Former spouse",
    "Former partner",
    "Other",
};

// The integrity report flags a file holding more members than this.
inline constexpr int MAX_MEMBERS = 7;

// Columns of family_members after id, in table order.
extern const std::array<const char*, 32> MEMBER_COLUMNS;
// The six columns that hold JSON: five lists and the care_support map.
extern const std::array<const char*, 6> MEMBER_JSON_COLUMNS;

// True for the six JSON columns of family_members.
bool is_member_json_column(std::string_view column);
