/*
 * Holds the family_members column names that other code builds statements and checks from, and a
 * lookup of which of them carry JSON rather than plain text.
 */
#include "store/member_fields.h"

#include <algorithm>

// Thirty-two names in table order after id. The count in the type must match the list: too many
// names fail to compile, and too few leave trailing null pointers.
const std::array<const char*, 32> MEMBER_COLUMNS{"name",
                                                 "birth_date",
                                                 "relationship",
                                                 "blood_type",
                                                 "pharmacy",
                                                 "pharmacy_location",
                                                 "pharmacy_phone",
                                                 "sex",
                                                 "age_group",
                                                 "special_needs",
                                                 "assistance_needed",
                                                 "address",
                                                 "city",
                                                 "province_state",
                                                 "postal_code",
                                                 "phone_number",
                                                 "health_insurance",
                                                 "conversion_code",
                                                 "insurance_expiry",
                                                 "doctor_name",
                                                 "doctor_clinic",
                                                 "doctor_phone",
                                                 "doctor_address",
                                                 "doctor_city",
                                                 "doctor_province_state",
                                                 "doctor_postal_code",
                                                 "specialists",
                                                 "care_support",
                                                 "medications",
                                                 "conditions",
                                                 "allergies",
                                                 "contacts"};

// Each of these also appears in MEMBER_COLUMNS. Five hold JSON lists, and care_support holds a
// JSON object.
const std::array<const char*, 6> MEMBER_JSON_COLUMNS{"specialists", "care_support", "medications",
                                                     "conditions",  "allergies",    "contacts"};

bool is_member_json_column(std::string_view column)
{
    // The comparison is exact and case-sensitive over the six names: "medications" gives true,
    // while "Medications" and "name" give false.
    return std::find(MEMBER_JSON_COLUMNS.begin(), MEMBER_JSON_COLUMNS.end(), column) !=
           MEMBER_JSON_COLUMNS.end();
}
