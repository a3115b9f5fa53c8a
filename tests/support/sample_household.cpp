/*
 * Fills a test family store with a fixed sample household and its related rows. The seven PEOPLE
 * are saved through FamilyStore::save, whose returned ids the other helpers take as `members`.
 * Appointments, readings and medication drafts are written straight into their tables with
 * prepared SQLite statements. Medications are written back into each member's record. The values
 * vary by an index with modulo cycles so that each kind of field appears both filled and blank.
 * sample_full_members builds complete unsaved records from the same PEOPLE table.
 */
#include "support/sample_household.h"

#include <QDate>
#include <QTime>
#include <SQLiteCpp/SQLiteCpp.h>

namespace {

// One sample member's fixed fields; an empty doctor means the member has no family doctor, clinic
// or city.
struct Person
{
    const char* name;
    const char* relationship;
    const char* doctor;
    const char* clinic;
    const char* city;
    const char* age_group;
};

// Seven entries, in the order their ids are returned; indexes 0, 1, 4, 5 and 6 are used directly
// by save_sample_readings.
constexpr Person PEOPLE[]{
    {"Margaret Ellis", "Self", "Dr. Priya Natarajan", "Harbourview Family Practice", "Halifax",
     "Adult"},
    {"Thomas Ellis", "Spouse", "Dr. Priya Natarajan", "Harbourview Family Practice", "Halifax",
     "Adult"},
    {"Olivia Ellis", "Daughter", "Dr. Samuel Okafor", "Northside Pediatrics", "Dartmouth", "Child"},
    {"Noah Ellis", "Son", "Dr. Samuel Okafor", "Northside Pediatrics", "Dartmouth", "Child"},
    {"Ruth Ellis", "Mother", "Dr. Helen Brooks", "Bedford Seniors Clinic", "Bedford", "Senior"},
    {"Arthur Ellis", "Father", "Dr. Helen Brooks", "Bedford Seniors Clinic", "Bedford", "Senior"},
    {"Lily Ellis", "Daughter", "", "", "", "Child"},
};

} // namespace

// Saves each person once, in PEOPLE order, and returns the new ids in that same order.
std::vector<qint64> save_sample_household(FamilyStore& family)
{
    std::vector<qint64> ids;
    // Counts from 1, so n is 1 for the first person and 7 for the last; the modulo choices below
    // depend on that.
    int n = 0;
    for (const Person& p : PEOPLE) {
        ++n;
        // The doctor phone ends in 10 + n, so n = 1 gives "...0111". The last person has an empty
        // doctor, so that phone is blank. Members 3 and 6 (n % 3 == 0) get no pharmacy name but
        // still get a location and phone.
        Json member = {{"name", p.name},
                       {"age_group", p.age_group},
                       {"doctor_name", p.doctor},
                       {"doctor_clinic", p.clinic},
                       {"doctor_phone", *p.doctor ? "(902) 555-01" + std::to_string(10 + n) : ""},
                       {"doctor_city", p.city},
                       {"pharmacy", n % 3 == 0 ? "" : "Seaside Pharmacy"},
                       {"pharmacy_location", "Spring Garden Rd"},
                       {"pharmacy_phone", "(902) 555-0199"}};
        Json contacts = Json::array();
        contacts.push_back({{"name", "Grace Whitfield"},
                            {"category", "Emergency contact"},
                            {"relationship", "Neighbour"},
                            {"phone", "(902) 555-0142"},
                            {"city", "Halifax"}});
        // Odd-numbered members (1, 3, 5, 7) get a second contact with a blank phone and only an
        // email.
        if (n % 2 == 1)
            contacts.push_back({{"name", "Daniel Mercer"},
                                {"category", "Caregiver"},
                                {"relationship", "Friend"},
                                {"phone", ""},
                                {"email", "dan.mercer@example.org"}});
        member["contacts"] = contacts;
        Json specialists = Json::array();
        // Only the first five members get a specialist. The kind alternates with odd n (1, 3, 5
        // share one kind), and members 6 and 7 have none.
        if (n <= 5)
            specialists.push_back({{"name", n % 2 ? "Dr. Aisha Rahman" : "Dr. Lucas Moreau"},
                                   {"specialty", n % 2 ? "Cardiology" : "Dermatology"},
                                   {"clinic", "QEII Health Sciences Centre"},
                                   {"phone", "(902) 555-0177"},
                                   {"city", "Halifax"}});
        member["specialists"] = specialists;
        ids.push_back(family.save(member));
    }
    return ids;
}

// Inserts `count` rows directly into the appointments table inside one transaction. Member i is
// members[i % size], so the rows cycle through the household.
void save_sample_appointments(const FamilyStore& family, const std::vector<qint64>& members,
                              int count)
{
    static const char* const REASONS[]{"Annual check-up", "Blood work follow-up",
                                       "Dental cleaning", "Allergy review",
                                       "Vaccination",     "Physiotherapy session"};
    static const char* const STATUSES[]{"Scheduled", "Completed", "Cancelled", "Missed"};
    auto db = family.connect();
    // If an insert throws, the transaction is never committed and SQLiteCpp rolls it back on
    // destruction, so no partial set is left.
    SQLite::Transaction transaction(db);
    SQLite::Statement insert(db, "INSERT INTO appointments (member_id, date, time, reason, "
                                 "provider, location, status, notes) VALUES (?,?,?,?,?,?,?,?)");
    const QDate first(2026, 1, 5);
    for (int i = 0; i < count; ++i) {
        insert.bind(1, static_cast<int64_t>(members[static_cast<size_t>(i) % members.size()]));
        // Integer division puts two rows on each day: i = 0 and 1 fall on the first date, 2 and 3
        // on the next.
        insert.bind(2, first.addDays(i / 2).toString(Qt::ISODate).toStdString());
        // Times step by 45 minutes from 08:00 and wrap inside a nine-hour window. For example, i =
        // 1 gives 525 minutes (08:45), and i = 12 gives 540 % 540 = 0, back to 08:00.
        const int minutes = 8 * 60 + (i * 45) % (9 * 60);
        // Every ninth row (i = 0, 9, 18, ...) is stored with an empty time. The others are
        // formatted as HH:mm with the minutes taken down to a quarter hour.
        insert.bind(3, i % 9 == 0 ? std::string()
                                  : QTime(minutes / 60, minutes % 60 / 15 * 15)
                                        .toString(QStringLiteral("HH:mm"))
                                        .toStdString());
        // The reasons cycle every 6 rows and the statuses every 4. Only rows where i % 5 == 0
        // carry a note.
        insert.bind(4, REASONS[i % 6]);
        insert.bind(5, i % 2 ? "Dr. Priya Natarajan" : "Dr. Samuel Okafor");
        insert.bind(6, i % 3 ? "Harbourview Family Practice, Halifax" : "Northside Pediatrics");
        insert.bind(7, STATUSES[i % 4]);
        insert.bind(8, i % 5 ? "" : "Bring the list of current medications.");
        insert.exec();
        // Reset lets the same prepared statement run again; all eight parameters are bound afresh
        // on each pass.
        insert.reset();
    }
    transaction.commit();
}

// Needs at least seven member ids, since it indexes members[0] through members[6].
void save_sample_readings(const FamilyStore& family, const std::vector<qint64>& members, int weekly)
{
    auto db = family.connect();
    SQLite::Transaction transaction(db);
    // The household records carry no birth date, so the first and seventh members get one here by
    // direct UPDATE.
    db.exec("UPDATE family_members SET birth_date = '1968-04-02' WHERE id = " +
            std::to_string(members[0]));
    db.exec("UPDATE family_members SET birth_date = '2018-09-15' WHERE id = " +
            std::to_string(members[6]));
    SQLite::Statement insert(db, "INSERT INTO vital_readings (member_id, date, time, type, "
                                 "reading, unit, context, notes) VALUES (?,?,?,?,?,?,?,?)");
    // Binds one reading's eight columns and runs the shared insert. Callers pass "" for no time,
    // no context or no note.
    auto add = [&](qint64 member, const QDate& date, const char* time, const char* type,
                   const QString& reading, const char* unit, const char* context,
                   const char* notes = "") {
        insert.bind(1, static_cast<int64_t>(member));
        insert.bind(2, date.toString(Qt::ISODate).toStdString());
        insert.bind(3, time);
        insert.bind(4, type);
        insert.bind(5, reading.toStdString());
        insert.bind(6, unit);
        insert.bind(7, context);
        insert.bind(8, notes);
        insert.exec();
        insert.reset();
    };
    // Readings count backwards from this newest date.
    const QDate last(2026, 12, 14);
    for (int week = 0; week < weekly; ++week) {
        // Systolic runs 118–136, plus 40 on weeks 0, 13, 26 and 39. Week 0 reads "158/74" and week
        // 1 reads "125/79".
        const int systolic = 118 + (week * 7) % 19 + (week % 13 == 0 ? 40 : 0);
        const int diastolic = 74 + (week * 5) % 11;
        add(members[0], last.addDays(-7 * week), "07:30", "Blood Pressure",
            QStringLiteral("%1/%2").arg(systolic).arg(diastolic), "mmHg", "At rest");
    }
    // Five evening temperatures, 20 to 24 days before the last date: 37.2, 37.6, 38.0, 38.4 and
    // 38.8, formatted to one decimal. The lowest reading is on the latest day.
    for (int day = 0; day < 5; ++day)
        add(members[6], last.addDays(-day - 20), "19:00", "Temperature",
            QString::number(37.2 + day * 0.4, 'f', 1), "°C", "", "Given children's fever syrup");
    add(members[1], last.addDays(-2), "08:00", "Blood Sugar", "5.4", "mmol/L",
        "Fasting / before meal");
    // Some single readings have no time or no context, so those blank cases are covered too.
    add(members[1], last.addDays(-3), "", "Heart Rate", "52", "bpm", "At rest");
    add(members[4], last.addDays(-4), "09:15", "Oxygen Saturation", "91", "%", "At rest");
    add(members[4], last.addDays(-5), "09:15", "Blood Sugar", "7.9", "mmol/L", "Other",
        "After a walk");
    add(members[5], last.addDays(-6), "", "Weight", "82.4", "kg", "");
    // A type outside the ones above, with its own unit.
    add(members[5], last.addDays(-8), "", "Peak flow", "420", "L/min", "", "Own type");
    transaction.commit();
}

// First replaces each member's medication list through FamilyStore::save. Then it writes editor
// drafts straight into medication_editor_drafts.
void save_sample_medications(FamilyStore& family, const std::vector<qint64>& members,
                             int per_member, const QDate& today)
{
    static const char* const NAMES[]{"Metformin",  "Lisinopril", "Atorvastatin", "Salbutamol",
                                     "Omeprazole", "Sertraline", "Levothyroxine"};
    static const char* const STATUSES[]{"Current", "Current", "As needed", "On hold", "Stopped"};
    // Indexed by m together with `members`, so this relies on members() listing the records in the
    // same order as the ids passed in.
    const Json saved = family.members();
    for (size_t m = 0; m < members.size(); ++m) {
        Json medications = Json::array();
        for (int i = 0; i < per_member; ++i) {
            // Gives a refill offset from -6 to 23 days around `today`. For example, i = 1 and m =
            // 0 give -1, which is yesterday.
            const int days = (i * 5 + static_cast<int>(m)) % 30 - 6;
            // The index suffix keeps names distinct when i passes 7, as in "Metformin 0" and
            // "Metformin 7". Doses cycle 5, 10, 15, 20 mg. Every row with i % 6 == 0 has a blank
            // refill date. "Current" appears twice in STATUSES, so it is the most common status.
            medications.push_back(
                {{"name", std::string(NAMES[i % 7]) + " " + std::to_string(i)},
                 {"dose", std::to_string(5 * (i % 4 + 1)) + " mg"},
                 {"schedule", i % 3 ? "1 time a day" : "2 times a day"},
                 {"status", STATUSES[i % 5]},
                 {"refill_date",
                  i % 6 ? today.addDays(days).toString(Qt::ISODate).toStdString() : std::string()},
                 {"refills", std::to_string(i % 3)}});
        }
        // Starts from the stored record so that the member's other fields survive the save.
        Json member = saved[m];
        member["medications"] = medications;
        family.save(member, members[m]);
    }
    // One change in progress per member, and a new medication being added.
    auto db = family.connect();
    SQLite::Statement insert(
        db, "INSERT INTO medication_editor_drafts (draft_key, fields) VALUES (?, ?)");
    // The records are re-read so each draft's "original" is exactly the stored first medication.
    // This requires per_member to be at least 1.
    const Json updated = family.members();
    for (size_t m = 0; m < members.size(); ++m) {
        const Json original = updated[m]["medications"][0];
        Json values = original;
        // The dose is changed so the draft differs from its original.
        values["dose"] = "50 mg";
        // Each draft key is the member id followed by ":0", for the medication at index 0. The
        // extra draft below uses the key "new".
        insert.bind(1, std::to_string(members[m]) + ":0");
        insert.bind(2, Json({{"member_id", members[m]},
                             {"index", 0},
                             {"original", original},
                             {"values", values}})
                           .dump());
        insert.exec();
        insert.reset();
    }
    // The new-medication draft belongs to the first member and has null index and original, since
    // nothing stored is being changed.
    insert.bind(1, "new");
    insert.bind(2, Json({{"member_id", members[0]},
                         {"index", nullptr},
                         {"original", nullptr},
                         {"values", {{"name", "Cetirizine"}, {"dose", "10 mg"}}}})
                       .dump());
    insert.exec();
}

// Builds up to seven full records without saving them. The loop stops at seven because PEOPLE has
// no more entries.
Json sample_full_members(int count)
{
    static const char* const BLOOD[]{"O+", "A-", "B+", "AB+", "O-", "A+", ""};
    Json members = Json::array();
    for (int n = 0; n < count && n < 7; ++n) {
        const Person& p = PEOPLE[n];
        // suffix is n + 1. The first four members get an adult birth date with that day. The
        // others get a later date whose day is 10 + suffix.
        const std::string suffix = std::to_string(n + 1);
        Json member = {{"name", p.name},
                       {"birth_date", n < 4 ? "1968-04-0" + suffix : "2015-09-1" + suffix},
                       {"blood_type", BLOOD[n]},
                       {"phone_number", "(902) 555-02" + std::to_string(10 + n)},
                       {"doctor_name", p.doctor},
                       {"doctor_clinic", p.clinic},
                       {"doctor_phone", *p.doctor ? "(902) 555-0111" : ""},
                       {"pharmacy", "Seaside Pharmacy"},
                       {"pharmacy_location", "5640 Spring Garden Rd, Halifax"},
                       {"pharmacy_phone", "(902) 555-0199"}};
        // One allergy has every field filled and long text; the other has only three fields.
        member["allergies"] = Json::array(
            {{{"name", "Penicillin"},
              {"reaction", "Hives, swelling of the lips and throat, trouble breathing"},
              {"treatment", "Use the EpiPen in the outer thigh, call 911, then give the "
                            "antihistamine. Do not give any penicillin-based antibiotic."},
              {"dosage", "EpiPen 0.3 mg"},
              {"severity", "Severe"},
              {"notes", "Carries an EpiPen in the front pocket of her bag."}},
             {{"name", "Peanuts"}, {"reaction", "Itchy rash"}, {"severity", "Mild"}}});
        // The emergency category is written two ways here, and the third contact has only a
        // category, name and phone.
        member["contacts"] = Json::array(
            {{{"category", "Emergency contact"},
              {"name", "Grace Whitfield"},
              {"relationship", "Neighbour"},
              {"phone", "(902) 555-0142"},
              {"email", "grace.whitfield@example.org"},
              {"address", "12 Oak Street"},
              {"city", "Halifax"},
              {"province_state", "Nova Scotia"},
              {"postal_code", "B3H 1Z9"}},
             {{"category", "Emergency Contacts"},
              {"name", "Daniel Mercer"},
              {"relationship", "Friend"},
              {"phone", "(902) 555-0168"}},
             {{"category", "Family"}, {"name", "Ann Ellis"}, {"phone", "(902) 555-0100"}}});
        // The second condition has only a name and a treatment.
        member["conditions"] = Json::array(
            {{{"name", "Type 2 diabetes"},
              {"reaction", "Shaky, sweaty or confused when the blood sugar is low"},
              {"treatment", "Give juice or glucose tablets, then a snack; check the sugar "
                            "again after 15 minutes."},
              {"severity", "Moderate"}},
             {{"name", "Asthma"}, {"treatment", "Two puffs of the blue inhaler"}}});
        Json medications = Json::array();
        // One medication per status, including a blank status, for i = 0 to 3.
        static const char* const STATUSES[]{"Current", "As needed", "", "Stopped"};
        static const char* const NAMES[]{"Metformin", "Salbutamol inhaler", "Atorvastatin",
                                         "Amoxicillin"};
        for (int i = 0; i < 4; ++i)
            medications.push_back({{"name", NAMES[i]},
                                   {"dose", "500 mg"},
                                   {"schedule", "2 times a day, with breakfast and supper"},
                                   {"prescriber", p.doctor},
                                   {"quantity", "60 tablets"},
                                   {"refills", "2"},
                                   {"filled_date", "2026-11-20"},
                                   {"daily_amount", "2"},
                                   {"refill_date", "2026-12-20"},
                                   {"status", STATUSES[i]},
                                   {"start_date", "2024-01-15"},
                                   {"end_date", ""},
                                   {"notes", "Take with food. Do not crush or chew."}});
        member["medications"] = medications;
        // The second specialist has no name, only a specialty and a phone.
        member["specialists"] =
            Json::array({{{"name", "Dr. Aisha Rahman"},
                          {"specialty", "Cardiology"},
                          {"clinic", "QEII Health Sciences Centre"},
                          {"phone", "(902) 555-0177"},
                          {"address", "1796 Summer Street"},
                          {"city", "Halifax"},
                          {"province_state", "Nova Scotia"},
                          {"postal_code", "B3H 3A7"}},
                         {{"specialty", "Endocrinology"}, {"phone", "(902) 555-0178"}}});
        member["care_support"] = {{"mobility", "Yes"},
                                  {"walker", "Yes"},
                                  {"hearing", "Yes"},
                                  {"transfers", "Yes"},
                                  {"medication_reminders", "Yes"},
                                  {"notes", "Wears a hearing aid in the left ear.\nKeep the "
                                            "walker within reach at night; gets up alone and "
                                            "has fallen twice this year."}};
        members.push_back(member);
    }
    return members;
}
