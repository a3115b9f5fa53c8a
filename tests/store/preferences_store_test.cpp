/*
 * Exercises PreferencesStore over a fresh FamilyStore database in each test. It covers loading
 * defaults, validated partial saves, the exact sentence each bad value fails with, record counts
 * across the section tables, the integrity report, and the static update() used inside a caller's
 * transaction. The helpers read the single app_preferences row directly, capture a save's failure
 * text, and write rows with raw SQL. This lets tests plant damaged data that the stores' own
 * validation would reject. SetUp builds a new family and store for every test, so no stored state
 * carries from one test to the next.
 */
#include <gtest/gtest.h>

#include "appointments/appointment_store.h"
#include "common/text.h"
#include "store/family_store.h"
#include "store/preferences_store.h"
#include "support/test_support.h"
#include "vitals/vitals_store.h"

namespace {

// These sentences are shared by many cases below. Several different fields fail with the same
// sentence, so a mismatch shows which group of checks fired, not which field.
const std::string LIST_MSG = "Please choose a value from each preference list.";
const std::string CHECKBOX_MSG = "Use the reminder checkboxes.";
const std::string TIMES_MSG = "Enter medication times such as 08:00, 20:00.";

std::string stored_fields(const FamilyStore& family)
{
    auto db = family.connect();
    SQLite::Statement q(db, "SELECT fields FROM app_preferences WHERE id = 1");
    return q.executeStep() ? q.getColumn(0).getString() : std::string("<none>");
}

// Captures the message save throws, through failure_of, so each invalid case can be compared to
// its exact sentence.
std::string save_error(const PreferencesStore& store, const Json& values)
{
    return failure_of([&] { store.save(values); }, "");
}

// Runs one or more raw SQL statements on a new connection. Tests use it to plant rows and schema
// changes that the stores themselves would not produce.
void exec(const FamilyStore& family, const char* sql)
{
    auto db = family.connect();
    db.exec(sql);
}

// A member row written directly, bypassing validation, so damaged columns can be stored.
void insert_member(const FamilyStore& family, const char* name, const char* column = nullptr,
                   const char* value = nullptr)
{
    auto db = family.connect();
    // The column name is spliced into the SQL text and only the values are bound. For example,
    // column "contacts" gives "INSERT INTO family_members (name, contacts) VALUES (?, ?)".
    std::string sql = "INSERT INTO family_members (name";
    sql += column ? std::string(", ") + column + ") VALUES (?, ?)" : ") VALUES (?)";
    SQLite::Statement insert(db, sql);
    insert.bind(1, name);
    // Only this form of the statement has a second placeholder.
    if (column)
        insert.bind(2, value);
    insert.exec();
}

} // namespace

// Both stores are optionals so that they are built only after the base SetUp has run, and in
// order: the family first, because the preferences store is constructed from it.
class PreferencesStoreTest : public DataFolderTest
{
protected:
    void SetUp() override
    {
        DataFolderTest::SetUp();
        family.emplace();
        store.emplace(*family);
    }
    std::optional<FamilyStore> family;
    std::optional<PreferencesStore> store;
};

TEST_F(PreferencesStoreTest, DefaultsHaveSeventeenKeysInOrder)
{
    const std::vector<std::string> keys{
        "display_name",       "welcome_setup_done", "theme",
        "font_size",          "weather_location",   "weather_unit",
        "startup_reminders",  "windows_startup",    "appointment_enabled",
        "appointment_repeat", "appointment_start",  "refill_enabled",
        "refill_repeat",      "refill_start",       "medication_enabled",
        "medication_repeat",  "medication_times"};
    std::vector<std::string> actual;
    // The expected list is not alphabetical, so this compares the order DEFAULTS keeps its keys
    // in, not a sorted order.
    for (const auto& [key, value] : DEFAULTS.items())
        actual.push_back(key);
    EXPECT_EQ(actual, keys);
    // Every default passes its own checks.
    EXPECT_EQ(validate_preferences(Json::object()), DEFAULTS);
}

TEST_F(PreferencesStoreTest, LoadWithoutRowGivesDefaultsAndCreatesTables)
{
    Json first = store->load();
    EXPECT_EQ(first, DEFAULTS);
    // Changing the returned copy must not reach the next load. The second load's medication_times
    // must still be empty, which catches a map shared between loads.
    first["medication_times"]["k"] = Json::array({"08:00"});
    EXPECT_EQ(store->load()["medication_times"], Json::object()) << "loads share a map";

    auto db = family->connect();
    // Each table is looked up by name in sqlite_master; a count of 1 means the table exists.
    for (const char* table : {"app_preferences", "reminder_receipts"}) {
        SQLite::Statement q(db, "SELECT count(*) FROM sqlite_master WHERE name = ?");
        q.bind(1, table);
        q.executeStep();
        EXPECT_EQ(q.getColumn(0).getInt(), 1) << table;
    }
    EXPECT_EQ(stored_fields(*family), "<none>") << "loading writes nothing";
}

TEST_F(PreferencesStoreTest, PartialSaveStoresFullRecordAndReplacesRow)
{
    // Only one key is given; the rest of the stored record is filled from DEFAULTS.
    store->save({{"theme", "Soft Blue"}});
    Json expected = DEFAULTS;
    expected["theme"] = "Soft Blue";
    EXPECT_EQ(store->load(), expected);

    // A second partial save starts again from the defaults, not from the stored row.
    store->save({{"font_size", "Large"}, {"display_name", "  Zoë   Ann "}});
    const Json loaded = store->load();
    // The first save's "Soft Blue" is gone: the theme is back to its default because it was not
    // part of this second save.
    EXPECT_EQ(loaded["theme"], "Soft Rose");
    EXPECT_EQ(loaded["font_size"], "Large");
    // Leading and trailing spaces are trimmed, and the inner run of three spaces collapses to one.
    EXPECT_EQ(loaded["display_name"], "Zoë Ann");

    auto db = family->connect();
    // A single row shows that save replaces row id 1 rather than appending a new row.
    SQLite::Statement q(db, "SELECT count(*) FROM app_preferences");
    q.executeStep();
    EXPECT_EQ(q.getColumn(0).getInt(), 1);
    // The stored text is plain ASCII: non-ASCII characters are escaped.
    EXPECT_NE(stored_fields(*family).find("Zo\\u00eb Ann"), std::string::npos);
}

// These are the accepted edge values: a 40-character name, the times 00:00 and 23:59, an empty
// time list for one key, false for a checkbox, and an unknown key.
TEST_F(PreferencesStoreTest, SaveNormalisesFreeTextAndAcceptsBoundaryTimes)
{
    const Json saved = store->save({
        {"weather_location", "  Halifax, NS \n"},
        {"display_name", std::string(40, 'a')},
        {"medication_times", {{"abc", {"00:00", "08:00", "23:59"}}, {"def", Json::array()}}},
        {"startup_reminders", false},
        {"custom_key", 5},
    });
    // The outer spaces and the trailing newline are trimmed; the inner comma and space stay.
    EXPECT_EQ(saved["weather_location"], "Halifax, NS");
    EXPECT_EQ(saved["custom_key"], 5) << "unknown keys are kept";
    // The record save returns is exactly what a later load gives back.
    EXPECT_EQ(store->load(), saved);

    // A number given for the location is turned into its text ("12") rather than rejected.
    EXPECT_EQ(store->save({{"weather_location", 12}})["weather_location"], "12");
}

TEST_F(PreferencesStoreTest, InvalidValuesFailWithTheirSentenceAndStoreNothing)
{
    // This row, written by a valid save, is the baseline that every failing save below must leave
    // untouched.
    store->save({{"theme", "Soft Sage"}});
    const std::string before = stored_fields(*family);

    // When two fields are bad, the first group of checks to fail decides the sentence: list fields
    // come before the name, and the welcome flag before the checkboxes. The long name still has 20
    // + 1 + 20 = 41 characters even after its inner spaces collapse to one, which is one over the
    // limit. medication_times must be an object of string arrays; any entry that is not exactly
    // two-digit HH:MM within 00:00–23:59 fails the whole list.
    const std::vector<std::pair<Json, std::string>> cases{
        {{{"theme", "Dark"}}, LIST_MSG},
        {{{"theme", 1}}, LIST_MSG},
        {{{"font_size", "Huge"}}, LIST_MSG},
        {{{"weather_unit", "K"}}, LIST_MSG},
        {{{"appointment_repeat", "Every 30 minutes for 1 hour"}}, LIST_MSG},
        {{{"refill_repeat", "Twice"}}, LIST_MSG},
        {{{"appointment_start", "2 days before"}}, LIST_MSG},
        {{{"refill_start", ""}}, LIST_MSG},
        {{{"medication_repeat", "Once per day"}}, LIST_MSG},
        // List checks come before the name.
        {{{"theme", "Dark"}, {"display_name", "a\nb"}}, LIST_MSG},
        {{{"display_name", "Ann\tMarie"}}, "Enter a name on one line."},
        {{{"display_name", 7}}, "Enter a name on one line."},
        {{{"display_name", std::string(20, 'a') + "   " + std::string(20, 'b')}},
         "Use a name of up to 40 characters."},
        {{{"welcome_setup_done", "true"}}, "Invalid welcome preference."},
        {{{"welcome_setup_done", 1}}, "Invalid welcome preference."},
        {{{"welcome_setup_done", 1}, {"startup_reminders", "yes"}}, "Invalid welcome preference."},
        {{{"startup_reminders", "true"}}, CHECKBOX_MSG},
        {{{"appointment_enabled", 0}}, CHECKBOX_MSG},
        {{{"refill_enabled", nullptr}}, CHECKBOX_MSG},
        {{{"medication_enabled", "false"}}, CHECKBOX_MSG},
        {{{"windows_startup", 1}}, CHECKBOX_MSG},
        {{{"medication_times", Json::array()}}, "Medication times could not be saved."},
        {{{"medication_times", "08:00"}}, "Medication times could not be saved."},
        {{{"medication_times", {{"k", "08:00"}}}},
         "Enter medication times as HH:MM, separated by commas."},
        {{{"medication_times", {{"k", {"8:00"}}}}}, TIMES_MSG},
        {{{"medication_times", {{"k", {"08:00:00"}}}}}, TIMES_MSG},
        {{{"medication_times", {{"k", {"24:00"}}}}}, TIMES_MSG},
        {{{"medication_times", {{"k", {"12:60"}}}}}, TIMES_MSG},
        {{{"medication_times", {{"k", {" 08:00"}}}}}, TIMES_MSG},
        {{{"medication_times", {{"k", {"08:00\n"}}}}}, TIMES_MSG},
        {{{"medication_times", {{"k", {800}}}}}, TIMES_MSG},
        {{{"medication_times", {{"k", {"08:00", "20:00", "x"}}}}}, TIMES_MSG},
    };
    for (const auto& [values, message] : cases) {
        // On a mismatch, the trace prints the failing record's JSON so the case can be identified.
        SCOPED_TRACE(values.dump());
        EXPECT_EQ(save_error(*store, values), message);
    }
    // The stored text written by the valid save above is unchanged after every failure.
    EXPECT_EQ(stored_fields(*family), before);
}

TEST_F(PreferencesStoreTest, LoadKeepsStoredValuesAsTheyAre)
{
    exec(*family, "INSERT INTO app_preferences (id, fields) VALUES "
                  "(1, '{\"theme\":\"Neon\",\"extra\":[1],\"font_size\":\"Large\"}')");
    // Stored values are merged over DEFAULTS without being checked again, so the invalid theme
    // "Neon" and the unknown key "extra" both survive.
    const Json loaded = store->load();
    EXPECT_EQ(loaded["theme"], "Neon");
    EXPECT_EQ(loaded["extra"], Json::array({1}));
    EXPECT_EQ(loaded["font_size"], "Large");
    EXPECT_EQ(loaded["weather_unit"], "C");
    // The stored theme and font_size replace their defaults, and "extra" is the one added key;
    // weather_unit and the other absent keys come from DEFAULTS.
    EXPECT_EQ(loaded.size(), DEFAULTS.size() + 1);
}

TEST_F(PreferencesStoreTest, UnreadableStoredRecordFailsToLoad)
{
    // Malformed text and valid JSON that is not an object must both make load throw, rather than
    // fall back to defaults.
    for (const char* fields : {"{not json", "[1, 2]"}) {
        SCOPED_TRACE(fields);
        auto db = family->connect();
        // Both passes write id 1, so the second value replaces the first.
        SQLite::Statement put(db,
                              "INSERT OR REPLACE INTO app_preferences (id, fields) VALUES (1, ?)");
        put.bind(1, fields);
        put.exec();
        EXPECT_THROW(store->load(), std::runtime_error);
    }
}

TEST_F(PreferencesStoreTest, CountsOnFreshDatabase)
{
    // counts() gives labelled pairs in this fixed order; every count is zero when nothing is
    // saved.
    const RecordCounts expected{
        {"Family Members", 0},    {"Contacts", 0},         {"Medications", 0}, {"Appointments", 0},
        {"Vitals & Tracking", 0}, {"Imported Records", 0}, {"Dose log", 0}};
    EXPECT_EQ(store->counts(), expected);
}

TEST_F(PreferencesStoreTest, CountsSavedRecordsOfEveryKind)
{
    // The first member has three contact entries and two specialists, each holding only one field.
    // Together these give the five contacts expected below.
    Json ada = {
        {"name", "Ada"},
        {"doctor_phone", "902-555-0100"},
        {"pharmacy", "Corner Drugs"},
        {"contacts", {{{"name", "Sam"}}, {{"phone", "902-555-0101"}}, {{"relationship", "Aunt"}}}},
        {"specialists", {{{"name", "Dr. Lee"}}, {{"clinic", "Only a clinic"}}}},
        {"medications", {{{"name", "Aspirin"}}, {{"dose", "5 mg"}}}}};
    family->save(ada);
    family->save({{"name", "Bob"}, {"medications", {{{"name", "Iron"}}}}});
    // Unfinished entries are never counted.
    family->save_draft("new", {{"name", "Cy"}, {"medications", {{{"name", "X"}}}}});

    // The three appointments have different statuses and are all counted. The document's content
    // is a one-byte blob.
    exec(*family, "INSERT INTO appointments (member_id, date, reason, status) VALUES"
                  " (1, '2027-01-01', 'a', 'Scheduled'), (2, '2027-01-01', 'b', 'Cancelled'),"
                  " (1, '2027-01-01', 'c', 'Completed');"
                  "INSERT INTO medical_documents (member_id, title, record_date, provider, notes,"
                  " filename, content, added_at) VALUES (2, 'Scan', '2026-12-01', '', '',"
                  " 'scan.pdf', x'25', '2026-12-01T10:00:00');");

    const RecordCounts expected{
        {"Family Members", 2},    {"Contacts", 5},         {"Medications", 2}, {"Appointments", 3},
        {"Vitals & Tracking", 0}, {"Imported Records", 1}, {"Dose log", 0}};
    EXPECT_EQ(store->counts(), expected);
}

TEST_F(PreferencesStoreTest, CountsAndIntegrityReadTheSectionStoresTables)
{
    // Counts and integrity also read the tables that AppointmentStore and VitalsStore write; the
    // drafts saved below add nothing to the counts.
    const qint64 ada = family->save({{"name", "Ada"}});
    AppointmentStore appointments(*family);
    VitalsStore vitals(*family);
    appointments.save({{"member_id", std::to_string(ada)},
                       {"date", "2024-05-01"},
                       {"reason", "Check-up"},
                       {"status", "Scheduled"}});
    appointments.save_draft("new", {{"reason", "Dentist"}});
    vitals.save_draft("new", {{"type", "Weight"}});
    // Index 3 is the Appointments entry in counts' fixed order; only the saved appointment is
    // counted, not its draft.
    EXPECT_EQ(store->counts()[3], (std::pair{QStringLiteral("Appointments"), qint64(1)}));
    EXPECT_EQ(store->integrity(), QStringList());

    // Deleting every member orphans the appointment, and non-JSON text in a vitals draft must be
    // reported as unreadable.
    exec(*family, "DELETE FROM family_members;"
                  "UPDATE vital_drafts SET fields = 'not json';");
    // Saving Ada was logged as profile activity, which is now orphaned as well.
    EXPECT_EQ(store->integrity(),
              (QStringList{"Some appointments have no matching family member.",
                           "Some profile activity have no matching family member.",
                           "An unfinished entry or preference cannot be read."}));
}

TEST_F(PreferencesStoreTest, CountsFailOnUnreadableMemberLists)
{
    // The contacts column holds text that is not valid JSON.
    insert_member(*family, "Ada", "contacts", "[{broken");
    // Such damage makes counts throw rather than count it as zero.
    EXPECT_ANY_THROW(store->counts());
}

TEST_F(PreferencesStoreTest, IntegrityOfHealthyDatabaseIsEmpty)
{
    // The data is sound throughout: an appointment relying on column defaults, an empty-object
    // vitals draft and a saved preference raise no problem.
    family->save({{"name", "Ada"}, {"contacts", {{{"name", "Sam"}}}}});
    family->save_draft("new", {{"name", "Bo"}});
    store->save({{"theme", "Soft Blue"}});
    exec(*family, "INSERT INTO appointments (member_id, date, reason) VALUES"
                  " (1, '2027-01-01', 'Dentist');"
                  "INSERT INTO vital_drafts VALUES ('new', '{}');");
    EXPECT_EQ(store->integrity(), QStringList());
}

TEST_F(PreferencesStoreTest, IntegrityReportsEachProblemOnceInOrder)
{
    // Unreadable lists and maps, in column order, each reported once.
    insert_member(*family, "A", "care_support", "[]");
    // care_support must be an object, so member A's empty array is unreadable; member D's repeats
    // the problem but yields no second line. Member B's list holds a bare number.
    insert_member(*family, "B", "contacts", "[{\"name\": \"x\"}, 5]");
    insert_member(*family, "C", "medications", "not json");
    insert_member(*family, "D", "care_support", "[1]");
    insert_member(*family, "E", "allergies", "{}");
    // Reading 99 and activity 42 point at no member, while the appointment's member 2 exists, so
    // appointments raise no problem. The two bad family drafts and the null contact draft together
    // give a single unreadable line.
    exec(*family, "INSERT INTO vital_readings (member_id, date, type, reading, unit) VALUES"
                  " (1, '2026-12-01', 'Weight', '70', 'kg'), (99, '2026-12-01', 'Weight', '70',"
                  " 'kg');"
                  "INSERT INTO profile_activity (member_id, happened_at) VALUES"
                  " (42, '2026-12-01 10:00:00');"
                  "INSERT INTO appointments (member_id, date, reason) VALUES"
                  " (2, '2027-01-01', 'Dentist');"
                  "INSERT INTO family_drafts VALUES ('a', '{broken'), ('b', '[]');"
                  "INSERT INTO contact_entry_draft VALUES (1, 'null');"
                  // A drafts table without a fields column (a hand-edited file) is not read.
                  "DROP TABLE appointment_drafts;"
                  "CREATE TABLE appointment_drafts (draft_key TEXT, body TEXT);"
                  "INSERT INTO appointment_drafts VALUES ('x', 'junk');");

    const QStringList expected{
        "A family profile has unreadable care support.",
        "A family profile has unreadable contacts.",
        "A family profile has unreadable medications.",
        "A family profile has unreadable allergies.",
        "Some vital readings have no matching family member.",
        "Some profile activity have no matching family member.",
        "An unfinished entry or preference cannot be read.",
    };
    EXPECT_EQ(store->integrity(), expected);
}

TEST_F(PreferencesStoreTest, IntegrityReportsMissingTablesAndTooManyMembers)
{
    // Dropping the trigger is what lets eight members be inserted. Dropping family_drafts produces
    // the missing-tables line.
    exec(*family, "DROP TRIGGER limit_family_members; DROP TABLE family_drafts;");
    for (int i = 0; i < 8; ++i)
        insert_member(*family, "M");
    exec(*family, "INSERT INTO app_preferences VALUES (1, '{oops');");
    const QStringList expected{"Required family tables are missing.",
                               "More than seven family members are saved.",
                               "An unfinished entry or preference cannot be read."};
    EXPECT_EQ(store->integrity(), expected);

    // Without family_members the member checks are skipped.
    exec(*family, "DROP TABLE family_members; DELETE FROM app_preferences;");
    // Once the preferences row is also cleared, the missing-tables line is all that remains.
    EXPECT_EQ(store->integrity(), QStringList{"Required family tables are missing."});
}

TEST_F(PreferencesStoreTest, IntegrityReportsDamagedFile)
{
    family->save({{"name", "Ada"}});
    // Corrupt an index so the database's own check fails while the file still opens.
    exec(*family, "CREATE INDEX member_names ON family_members(name);"
                  "PRAGMA writable_schema = ON;"
                  "UPDATE sqlite_master SET sql = 'CREATE INDEX member_names ON "
                  "family_members(birth_date)' WHERE name = 'member_names';");
    const QStringList problems = store->integrity();
    ASSERT_FALSE(problems.isEmpty());
    // The line for the database's own check must come first, ahead of whatever else the damaged
    // index leads to.
    EXPECT_EQ(problems.first(), "Database integrity check did not pass.");
}

TEST_F(PreferencesStoreTest, IntegrityFailsOnLinkedTableWithoutMemberColumn)
{
    // The replaced table keeps a primary key but has no member_id column.
    exec(*family, "DROP TABLE medical_documents;"
                  "CREATE TABLE medical_documents (id INTEGER PRIMARY KEY, owner INTEGER);");
    // This surfaces as the database library's exception, not as a line in the report.
    EXPECT_THROW(store->integrity(), SQLite::Exception);
}

// Writers whose change lands with their own rows (dose times carried or forgotten) go through
// update(): inside their transaction, in the same stored form as save().
TEST_F(PreferencesStoreTest, UpdateChangesTheRecordInTheCallersTransactionInTheSavedForm)
{
    const Json saved =
        store->save({{"display_name", "Zoë"}, {"medication_times", {{"key-a", {"08:00"}}}}});
    const std::string saved_text = stored_fields(*family);
    {
        // update takes the caller's open connection and writes inside whatever transaction that
        // caller holds.
        auto db = family->connect();
        SQLite::Transaction transaction(db);
        PreferencesStore::update(db, [](Json& record) { record["theme"] = "Soft Sage"; });
        // Rolled back with the caller's transaction.
    }
    EXPECT_EQ(stored_fields(*family), saved_text);

    {
        auto db = family->connect();
        SQLite::Transaction transaction(db);
        PreferencesStore::update(db, [](Json& record) {
            // The times are moved from key-a to key-b, all inside the callback that update passes
            // the record to.
            record["medication_times"]["key-b"] = record["medication_times"]["key-a"];
            record["medication_times"].erase("key-a");
        });
        transaction.commit();
    }
    Json expected = saved;
    expected["medication_times"] = {{"key-b", {"08:00"}}};
    // The moment a time was saved goes with the times as they stand: a key's new times are
    // stamped, a gone key's stamps are dropped.
    const Json loaded = store->load();
    // The exact stamp time cannot be predicted, so it is copied from the loaded record into the
    // expected one.
    ASSERT_TRUE(loaded[TIME_SINCE_KEY]["key-b"]["08:00"].is_string());
    expected[TIME_SINCE_KEY] = {{"key-b", loaded[TIME_SINCE_KEY]["key-b"]}};
    EXPECT_EQ(loaded, expected);
    // One stored form whoever writes: what save() would store for the same record.
    const std::string updated_text = stored_fields(*family);
    // Saving the same record through save must produce identical text, which shows that update
    // stores the same form as save.
    store->save(expected);
    EXPECT_EQ(updated_text, stored_fields(*family));
}

TEST_F(PreferencesStoreTest, UpdateWritesNothingWithoutARecordAndNeverReplacesADamagedOne)
{
    {
        auto db = family->connect();
        // There is no stored row here, and update must not create one.
        PreferencesStore::update(db, [](Json& record) { record["theme"] = "Soft Sage"; });
    }
    EXPECT_EQ(stored_fields(*family), "<none>");

    for (const char* fields : {"{not json", "[1, 2]"}) {
        SCOPED_TRACE(fields);
        auto db = family->connect();
        SQLite::Statement put(db,
                              "INSERT OR REPLACE INTO app_preferences (id, fields) VALUES (1, ?)");
        put.bind(1, fields);
        put.exec();
        // changed stays false only if update throws before calling the callback.
        bool changed = false;
        EXPECT_THROW(PreferencesStore::update(db, [&](Json&) { changed = true; }),
                     std::runtime_error);
        EXPECT_FALSE(changed);
        // The damaged text is left exactly as it was written.
        EXPECT_EQ(stored_fields(*family), fields);
    }
}
