/*
 * Constant tables for the profile wizard: field specs for pages one and two, a list of every
 * profile text key assembled at compile time, and fixed choice lists for contacts, severity,
 * allergies, conditions and specialists. Everything is inline constexpr, so every file that
 * includes this shares one definition, and the array sizes are checked when compiling.
 * ProfileDraft indexes its texts by PROFILE_TEXT_KEYS, and the allergy and condition pages turn
 * COMMON_ALLERGIES and COMMON_CONDITIONS into toggle buttons.
 */
#pragma once

#include <array>

#include "store/member_fields.h"

// The profile wizard's field tables and choice lists: the one place the pages, the working
// copy and the review read them from.

// Page 1, in order; the labels are also the review's captions (without " (YYYY-MM-DD)").
inline constexpr std::array<FieldSpec, 15> FIRST_PAGE_FIELDS{{
    {"name", "Name"},
    {"birth_date", "Birthday (YYYY-MM-DD)"},
    {"blood_type", "Blood type (if known)"},
    {"sex", "Sex"},
    {"age_group", "Age Group"},
    {"special_needs", "Special needs"},
    {"assistance_needed", "Assistance needed"},
    {"address", "Address"},
    {"city", "City"},
    {"province_state", "Province / State"},
    {"postal_code", "Postal Code / ZIP Code"},
    {"phone_number", "Phone Number"},
    {"health_insurance", "OHIP / Health Insurance"},
    {"conversion_code", "Conversion Code"},
    {"insurance_expiry", "Insurance expiry date (YYYY-MM-DD)"},
}};

// Page 2, the family doctor.
inline constexpr std::array<FieldSpec, 7> DOCTOR_FIELDS{{
    {"doctor_name", "Family Doctor's Name"},
    {"doctor_clinic", "Clinic / Practice"},
    {"doctor_phone", "Phone Number"},
    {"doctor_address", "Address"},
    {"doctor_city", "City"},
    {"doctor_province_state", "Province / State"},
    {"doctor_postal_code", "Postal Code / ZIP Code"},
}};

// The text keys of an unfinished profile, in their stored order: page 1, page 2, then the
// keys no wizard page shows.
inline constexpr std::array<const char*, 26> PROFILE_TEXT_KEYS = [] {
    // The size 26 must equal 15 page-one keys plus 7 doctor keys plus 4 extra keys. Growing either
    // table or the extras without raising this size stops the constant evaluation from compiling.
    std::array<const char*, 26> keys{};
    size_t n = 0;
    for (const FieldSpec& field : FIRST_PAGE_FIELDS)
        keys[n++] = field.key;
    for (const FieldSpec& field : DOCTOR_FIELDS)
        keys[n++] = field.key;
    // Keys stored with a profile but shown on no wizard page. They come after the page keys, so
    // the indices of page fields stay put.
    for (const char* key : {"relationship", "pharmacy", "pharmacy_location", "pharmacy_phone"})
        keys[n++] = key;
    return keys;
}();

// The contact fields the wizard shows; the other contact keys travel unseen.
inline constexpr std::array<const char*, 4> CONTACT_VISIBLE_FIELDS{"category", "name",
                                                                   "relationship", "phone"};

// The empty first entry matches an unfilled value, which is held as empty text.
inline constexpr std::array<const char*, 6> CONTACT_CATEGORIES{
    "", "Emergency contact", "Personal contact", "Doctor", "Specialist", "Caregiver"};

// Used by the treatment dialog's severity box, passed through wizard_pages::with_current together
// with the entry's present value.
inline constexpr std::array<const char*, 5> SEVERITY_CHOICES{"", "Unknown", "Mild", "Moderate",
                                                             "Severe"};

// Each name becomes a toggle button on the allergies page, three per row in this order. An entry's
// name matches a choice after trimming and fold_case on both sides.
inline constexpr std::array<const char*, 18> COMMON_ALLERGIES{"Adhesive / Tape",
                                                              "Anesthesia",
                                                              "Bee / Wasp Stings",
                                                              "Dairy / Milk",
                                                              "Dust",
                                                              "Eggs",
                                                              "Fish",
                                                              "Latex",
                                                              "Medication",
                                                              "Mold",
                                                              "Peanuts",
                                                              "Penicillin",
                                                              "Pollen",
                                                              "Shellfish",
                                                              "Soy",
                                                              "Sulfa Drugs",
                                                              "Tree Nuts",
                                                              "Wheat / Gluten"};

// The conditions page's toggle buttons, handled the same way as the allergy list.
inline constexpr std::array<const char*, 21> COMMON_CONDITIONS{"Arthritis",
                                                               "Asthma",
                                                               "Atrial Fibrillation",
                                                               "Cancer",
                                                               "COPD",
                                                               "Dementia / Alzheimer's",
                                                               "Depression",
                                                               "Diabetes - Type 1",
                                                               "Diabetes - Type 2",
                                                               "Epilepsy / Seizure Disorder",
                                                               "GERD / Acid Reflux",
                                                               "Heart Disease",
                                                               "High Blood Pressure",
                                                               "High Cholesterol",
                                                               "Kidney Disease",
                                                               "Liver Disease",
                                                               "Migraine",
                                                               "Osteoporosis",
                                                               "Parkinson's Disease",
                                                               "Sleep Apnea",
                                                               "Thyroid Condition"};

// Starts with an empty entry for an unset value and ends with Other.
inline constexpr std::array<const char*, 31> SPECIALIST_TYPES{
    "",
    "Allergist / Immunologist",
    "Cardiologist",
    "Dermatologist",
    "Endocrinologist",
    "Ear, Nose & Throat Specialist (ENT)",
    "Gastroenterologist",
    "General Surgeon",
    "Geriatrician",
    "Gynecologist",
    "Hematologist",
    "Infectious Disease Specialist",
    "Internal Medicine Specialist",
    "Nephrologist",
    "Neurologist",
    "Neurosurgeon",
    "Obstetrician",
    "Oncologist",
    "Ophthalmologist",
    "Orthopedic Surgeon",
    "Pain Specialist",
    "Pediatrician",
    "Physiatrist",
    "Plastic Surgeon",
    "Psychiatrist",
    "Respirologist / Pulmonologist",
    "Rheumatologist",
    "Sleep Specialist",
    "Urologist",
    "Vascular Surgeon",
    "Other",
};
