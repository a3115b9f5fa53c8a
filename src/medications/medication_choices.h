#pragma once

#include <array>

// The suggestions offered wherever a medication is typed: common names, strengths and how
// often it is taken. Anything else may be typed as well.
inline constexpr std::array<const char*, 28> COMMON_MEDICATIONS{
    "Acetaminophen", "Amlodipine",    "Amoxicillin", "Apixaban",
    "Atorvastatin",  "Cetirizine",    "Clopidogrel", "Doxycycline",
    "Escitalopram",  "Furosemide",    "Gabapentin",  "Hydrochlorothiazide",
    "Ibuprofen",     "Levothyroxine", "Lisinopril",  "Loratadine",
    "Losartan",      "Metformin",     "Metoprolol",  "Naproxen",
    "Omeprazole",    "Pantoprazole",  "Prednisone",  "Ramipril",
    "Rosuvastatin",  "Salbutamol",    "Sertraline",  "Warfarin"};

inline constexpr std::array<const char*, 21> MEDICATION_DOSES{
    "2.5 mg",  "5 mg",     "10 mg",     "20 mg",     "25 mg",      "40 mg",  "50 mg",
    "75 mg",   "100 mg",   "250 mg",    "500 mg",    "1000 mg",    "25 mcg", "50 mcg",
    "100 mcg", "1 tablet", "2 tablets", "1 capsule", "2 capsules", "5 mL",   "10 mL"};

inline constexpr std::array<const char*, 9> MEDICATION_SCHEDULES{
    "1 time a day",  "2 times a day", "3 times a day", "4 times a day", "Every morning",
    "Every evening", "At bedtime",    "Once a week",   "As needed"};
