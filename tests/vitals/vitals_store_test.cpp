/*
 * Checks VitalsStore against a real family database: each test starts with one member, Ada, whose
 * row id every built reading uses, and a store opened over the same FamilyStore. Readings go in
 * through save, come back through records, and are counted straight from the vital_readings table,
 * so a refused save can be shown to have written nothing. The tests cover the type list, accepted
 * and refused input with their exact sentences, the conversion of times, the order of records, and
 * how drafts follow edits and deletes.
 */
#include <gtest/gtest.h>

#include "common/text.h"
#include "support/test_support.h"
#include "vitals/vitals_store.h"

class VitalsStoreTest : public DataFolderTest
{
protected:
    void SetUp() override
    {
        DataFolderTest::SetUp();
        // The FamilyStore is built only after the base SetUp has run, which is why it and the
        // store sit in std::optional instead of being constructed with the fixture.
        family.emplace();
        auto db = family->connect();
        db.exec("INSERT INTO family_members (name) VALUES ('Ada')");
        // Kept so every built reading names a member that exists; the refusal cases swap in an
        // empty or unknown id.
        ada = db.getLastInsertRowid();
        // Opened after Ada's row is written, over the same FamilyStore that the tests later query
        // directly.
        store.emplace(*family);
    }

    // A valid reading for Ada on 2024-05-01 with no time, context or notes; member_id goes in as
    // text, as a form field would hold it.
    Json reading(const char* type, const char* value, const char* unit) const
    {
        return Json{{"member_id", std::to_string(ada)},
                    {"date", "2024-05-01"},
                    {"time", ""},
                    {"type", type},
                    {"reading", value},
                    {"unit", unit},
                    {"context", ""},
                    {"notes", ""}};
    }

    std::string save_error(const Json& values, std::optional<qint64> id = std::nullopt) const
    {
        // Runs a save that is expected to fail and yields its message, so tests compare the exact
        // sentence a user would see.
        return failure_of([&] { store->save(values, id); }, "saved");
    }

    // Counts rows in the table itself rather than through records, which leaves out readings whose
    // member is gone.
    int reading_rows() const
    {
        auto db = family->connect();
        return db.execAndGet("SELECT count(*) FROM vital_readings").getInt();
    }

    std::optional<FamilyStore> family;
    std::optional<VitalsStore> store;
    qint64 ada = 0;
};

TEST_F(VitalsStoreTest, KnownTypesAndTheirUnits)
{
    // Seven known types; index 3 is Temperature with two units, and index 6 takes no unit at all.
    // The lookup is case-sensitive, so the lower-case name is not a known type.
    ASSERT_EQ(VitalsStore::TYPES.size(), 7u);
    EXPECT_STREQ(VitalsStore::TYPES[3].name, "Temperature");
    const auto units = VitalsStore::TYPES[3].units();
    ASSERT_EQ(units.size(), 2u);
    EXPECT_STREQ(units[0], "°C");
    EXPECT_STREQ(units[1], "°F");
    EXPECT_TRUE(VitalsStore::TYPES[6].units().empty());
    EXPECT_EQ(find_vital_type(QStringLiteral("blood pressure")), nullptr);
}

TEST_F(VitalsStoreTest, AcceptedReadingsAreStoredAsTyped)
{
    struct Case
    {
        const char* type;
        const char* value;
        const char* unit;
    } cases[] = {
        {"Blood Pressure", "120/80", "mmHg"},   {"Blood Pressure", "120 / 80", "mmHg"},
        {"Heart Rate", "72.5", "bpm"},          {"Heart Rate", "7.2e1", "bpm"},
        {"Blood Sugar", "126", "mg/dL"},        {"Temperature", "100.4", "°F"},
        {"Oxygen Saturation", "101", "%"}, // the store checks numbers, not ranges
        {"Other", "slight headache", ""},       {"Peak flow", "350", "L/min"},
        {"blood pressure", "high", "whatever"}, // case matters: a type of the user's own
    };
    // Each case must be accepted and read back unchanged: '120 / 80' keeps its spaces and '7.2e1'
    // stays as typed rather than becoming 72. Oxygen at 101 passes because only the form of the
    // number is checked, and a type that differs from a known one only in case is free text with
    // any unit.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + c.value);
        const qint64 id = store->save(reading(c.type, c.value, c.unit));
        for (const auto& record : store->records()) {
            if (record["id"] == id) {
                EXPECT_EQ(record["reading"], c.value);
                EXPECT_EQ(record["unit"], c.unit);
                EXPECT_EQ(record["type"], c.type);
            }
        }
    }
    // One row per case, so no save replaced an earlier one.
    EXPECT_EQ(reading_rows(), static_cast<int>(std::size(cases)));
}

TEST_F(VitalsStoreTest, EachCheckHasItsSentenceAndWritesNothing)
{
    const char* pressure =
        "Enter two numbers, such as 120/80 in Reading. Choose the unit separately.";
    const char* positive = "Enter a positive number in Reading. Choose the unit separately.";
    const char* unit = "Please choose a unit from the list for this reading.";
    struct Case
    {
        Json values;
        const char* sentence;
    } cases[] = {
        {{{"member_id", ""}}, "Please choose a family member."},
        {{{"member_id", "42"}}, "Please choose an existing family member."},
        {{{"date", "2024-13-01"}}, "Choose a date, or enter YYYY-MM-DD."},
        {{{"date", " "}}, "Choose a date, or enter YYYY-MM-DD."},
        {{{"time", "19.05"}}, "Enter a time such as 8:30 AM, or leave it blank."},
        {{{"time", "7:05PM"}}, "Enter a time such as 8:30 AM, or leave it blank."},
        {{{"type", " "}}, "Choose a reading type, or type your own."},
        {{{"reading", "  "}}, "Please enter the reading."},
        {{{"unit", "mmHg"}}, unit},
        {{{"unit", ""}}, unit},
        {{{"type", "Weight"}, {"unit", ""}}, unit},
        {{{"type", "Weight"}, {"unit", "KG"}}, unit},
        {{{"type", "Blood Pressure"}, {"unit", "mmHg"}, {"reading", "120"}}, pressure},
        {{{"type", "Blood Pressure"}, {"unit", "mmHg"}, {"reading", "120/80/60"}}, pressure},
        {{{"type", "Blood Pressure"}, {"unit", "mmHg"}, {"reading", "120/0"}}, pressure},
        {{{"type", "Blood Pressure"}, {"unit", "mmHg"}, {"reading", "120/"}}, pressure},
        {{{"type", "Heart Rate"}, {"unit", "bpm"}, {"reading", "0"}}, positive},
        {{{"type", "Heart Rate"}, {"unit", "bpm"}, {"reading", "-5"}}, positive},
        {{{"type", "Heart Rate"}, {"unit", "bpm"}, {"reading", "abc"}}, positive},
        {{{"type", "Heart Rate"}, {"unit", "bpm"}, {"reading", "72/60"}}, positive},
        {{{"type", "Heart Rate"}, {"unit", "bpm"}, {"reading", "inf"}}, positive},
        {{{"type", "Heart Rate"}, {"unit", "bpm"}, {"reading", "1e5000"}}, positive},
    };
    // Each case overrides a few fields of an otherwise valid Blood Sugar reading of 5.5 mmol/L, so
    // exactly one check fails. For example, Weight with 'KG' fails the unit check because units
    // match case-sensitively, and '1e5000' overflows and gets the positive-number sentence just
    // like 'inf'.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.values.dump());
        Json values = reading("Blood Sugar", "5.5", "mmol/L");
        for (const auto& [key, value] : c.values.items())
            values[key] = value;
        EXPECT_EQ(save_error(values), c.sentence);
    }
    // No refused save may leave a row behind.
    EXPECT_EQ(reading_rows(), 0);
}

TEST_F(VitalsStoreTest, TimesAreStoredAsTwentyFourHour)
{
    Json values = reading("Heart Rate", "70", "bpm");
    // A 12-hour time with a lower-case pm: 7 PM plus 12 hours gives 19:05.
    values["time"] = "7:05 pm";
    store->save(values);
    EXPECT_EQ(store->records()[0]["time"], "19:05");
}

TEST_F(VitalsStoreTest, RecordsNewestFirstWithUntimedLastOnItsDate)
{
    auto save_at = [&](const char* date, const char* time) {
        Json values = reading("Heart Rate", "70", "bpm");
        values["date"] = date;
        values["time"] = time;
        return store->save(values);
    };
    // Ids come back in save order, so the expected list below names each reading by when it was
    // saved.
    const qint64 older = save_at("2024-05-01", "08:00");
    const qint64 untimed = save_at("2024-05-02", "");
    const qint64 morning = save_at("2024-05-02", "08:00");
    const qint64 evening = save_at("2024-05-02", "8:00 PM");
    const qint64 morning_again = save_at("2024-05-02", "08:00");

    std::vector<qint64> ids;
    for (const auto& r : store->records())
        ids.push_back(r["id"].get<qint64>());
    // Newest date first. On 2024-05-02 the 20:00 reading leads, the two 08:00 readings follow with
    // the later-saved one first, and the untimed one comes after all the timed ones of its date.
    EXPECT_EQ(ids, (std::vector<qint64>{evening, morning_again, morning, untimed, older}));
    EXPECT_EQ(store->records()[0]["member_name"], "Ada");

    auto db = family->connect();
    // records lists only readings whose member still exists, so removing every member empties it.
    db.exec("DELETE FROM family_members");
    EXPECT_TRUE(store->records().empty());
}

TEST_F(VitalsStoreTest, EditsAndDeletesTakeTheirUnfinishedEntryAlong)
{
    const qint64 kept = store->save(reading("Weight", "80", "kg"));
    const qint64 id = store->save(reading("Weight", "81", "kg"));
    // Drafts are keyed by the reading id as text, or by 'new' for an entry not yet saved.
    store->save_draft(QString::number(id), Json{{"reading", "82"}});
    store->save_draft(QString::number(kept), Json{{"reading", "79"}});
    store->save_draft("new", Json{{"reading", "1"}});

    // Saving an edit drops that reading's draft; the draft is then written again so the delete
    // below has one to remove.
    store->save(reading("Weight", "82", "kg"), id);
    EXPECT_FALSE(store->drafts().contains(std::to_string(id)));
    store->save_draft(QString::number(id), Json{{"reading", "83"}});

    // Deleting removes the row and its draft, while the other reading's draft and the 'new' draft
    // stay.
    store->delete_reading(id);
    EXPECT_EQ(reading_rows(), 1);
    const Json drafts = store->drafts();
    EXPECT_FALSE(drafts.contains(std::to_string(id)));
    EXPECT_TRUE(drafts.contains(std::to_string(kept)));
    EXPECT_TRUE(drafts.contains("new"));

    store->delete_reading(id); // already gone: nothing happens
    store->delete_reading(9999);
    EXPECT_EQ(reading_rows(), 1);

    // Saving over an id that no longer exists is refused rather than inserting a fresh row.
    EXPECT_EQ(save_error(reading("Weight", "82", "kg"), id), "This reading could not be found.");
    EXPECT_EQ(reading_rows(), 1);
}
