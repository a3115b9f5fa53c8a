/*
 * Tests MedicationEditorStore, which saves one medication entry at a time under a draft key. Its
 * payload carries the member id, the entry's index, the entry as it was when opened and the edited
 * values. A save writes to the saved member, or into an unfinished profile that is then kept in
 * step. Refusals must leave the list and the draft untouched. Saved dose times are keyed by each
 * medicine's identity and must follow an entry whose dose changes.
 */
#include <gtest/gtest.h>

#include "common/text.h"
#include "medications/medication_editor_store.h"
#include "store/medicine_key.h"
#include "store/preferences_store.h"
#include "support/test_support.h"

namespace {

// Builds edited values: always a name, plus any text fields given as pairs.
Json values(const char* name, std::initializer_list<std::pair<const char*, const char*>> more = {})
{
    Json v = {{"name", name}};
    for (const auto& [key, value] : more)
        v[key] = value;
    return v;
}

// In these tests a null index and original mark a new entry, and a null member_id the unfinished
// new member.
Json payload(const Json& member_id, const Json& index, const Json& original, const Json& v)
{
    return {{"member_id", member_id}, {"index", index}, {"original", original}, {"values", v}};
}

} // namespace

class MedicationEditorStoreTest : public DataFolderTest
{
protected:
    void SetUp() override
    {
        DataFolderTest::SetUp();
        family.emplace();
        store.emplace(*family);
        // Ada starts saved with one Aspirin entry that has only a name.
        ada = family->save({{"name", "Ada"}, {"medications", {{{"name", "Aspirin"}}}}});
    }
    // Read back from the saved members, never from drafts.
    Json medications() const { return family->members()[0]["medications"]; }

    std::optional<FamilyStore> family;
    std::optional<MedicationEditorStore> store;
    qint64 ada = 0;
};

TEST_F(MedicationEditorStoreTest, ANewMedicationGetsItsRefillEstimateAndThePharmacy)
{
    // A draft under "new" exists beforehand, so the test can check that saving clears it.
    store->save_draft("new", payload(ada, nullptr, nullptr, values("Metformin")));
    // The name and the pharmacy carry blanks that must be trimmed.
    store->save("new", payload(ada, nullptr, nullptr,
                               values(" Metformin ", {{"filled_date", "2024-01-01"},
                                                      {"quantity", "30 tablets"},
                                                      {"daily_amount", "2"},
                                                      {"pharmacy", " Seaside "},
                                                      {"pharmacy_phone", "19025550100"}})));
    const Json list = medications();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[1]["name"], "Metformin");
    // 30 tablets at 2 a day last 15 days, so the refill estimate lands 15 days after the fill
    // date; the quantity's number is read past the word "tablets".
    EXPECT_EQ(list[1]["refill_date"], "2024-01-16");
    // A new entry holds a fixed set of 13 fields.
    EXPECT_EQ(list[1].size(), 13u) << "exactly the medication fields";
    const Json member = family->members()[0];
    // The pharmacy and its phone go on the member, not on the entry; the eleven digits come back
    // formatted.
    EXPECT_EQ(member["pharmacy"], "Seaside");
    EXPECT_EQ(member["pharmacy_phone"], "+1 (902) 555-0100");
    EXPECT_TRUE(store->drafts().empty());

    // As needed: no estimate, and no complaint either.
    store->save("new", payload(ada, nullptr, nullptr,
                               values("Salbutamol", {{"status", "As needed"},
                                                     {"filled_date", "2024-01-01"},
                                                     {"quantity", "30"},
                                                     {"daily_amount", "2"}})));
    // An as-needed status leaves refill_date empty, and the save goes through without a refusal.
    EXPECT_EQ(medications()[2]["refill_date"], "");
}

TEST_F(MedicationEditorStoreTest, RefusalsWriteNothing)
{
    const Json original = medications()[0];
    // A draft "1:0" is stored first so that each refusal can be checked not to drop it.
    store->save_draft("1:0", payload(ada, 0, original, values("Aspirin")));
    // Each case gives the exact sentence the user sees. "no unfinished new member" has no member
    // id while no "new" draft exists. A changed entry and an index past the one-entry list get the
    // same sentence, as both mean the opened entry is no longer there as it was.
    const struct
    {
        const char* label;
        Json payload;
        const char* sentence;
    } cases[] = {
        {"no name", payload(ada, nullptr, nullptr, values("  ")),
         "Please enter a medication name."},
        {"refills 2.5", payload(ada, nullptr, nullptr, values("X", {{"refills", "2.5"}})),
         "Refills remaining must be a whole number, such as 0, 1, or 2, or left blank if "
         "unknown."},
        {"refills a word", payload(ada, nullptr, nullptr, values("X", {{"refills", "two"}})),
         "Refills remaining must be a whole number, such as 0, 1, or 2, or left blank if "
         "unknown."},
        {"bad date", payload(ada, nullptr, nullptr, values("X", {{"start_date", "2024-1-1"}})),
         "Use YYYY-MM-DD for medication dates, or leave them blank."},
        {"end before start",
         payload(ada, nullptr, nullptr,
                 values("X", {{"start_date", "2024-02-01"}, {"end_date", "2024-01-01"}})),
         "A medication's end date cannot be before its start date."},
        {"member gone", payload(99, nullptr, nullptr, values("X")),
         "This family member could not be found."},
        {"no unfinished new member", payload(nullptr, nullptr, nullptr, values("X")),
         "This unfinished family member could not be found."},
        {"entry changed", payload(ada, 0, values("Asprin"), values("Aspirin 81")),
         "This medication changed since it was opened. Close this window and refresh before "
         "editing it again."},
        {"entry removed", payload(ada, 3, original, values("Aspirin 81")),
         "This medication changed since it was opened. Close this window and refresh before "
         "editing it again."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // failure_of runs the save, and its result is compared with the expected sentence.
        EXPECT_EQ(failure_of([&] { store->save("1:0", c.payload); }), c.sentence);
        EXPECT_EQ(medications(), Json::array({original}));
        EXPECT_TRUE(store->drafts().contains("1:0"));
    }
    // A changed entry is told apart, so the editor can offer to let the edit go.
    EXPECT_THROW(store->save("1:0", payload(ada, 0, values("Asprin"), values("A"))),
                 StaleMedicationEdit);
    store->save_draft("new", payload(ada, nullptr, nullptr, values("Kept")));
    store->discard_draft("1:0");
    // Discarding a key that was never stored is allowed and changes nothing.
    store->discard_draft("never stored");
    EXPECT_EQ(store->drafts().size(), 1u);
    EXPECT_TRUE(store->drafts().contains("new"));
    EXPECT_EQ(medications(), Json::array({original}));
}

TEST_F(MedicationEditorStoreTest, AnUnfinishedProfileAndTheSavedRowGetTheSameList)
{
    // The unfinished profile of a saved member is keyed "member:" followed by the id.
    const QString key = "member:" + QString::number(ada);
    // The profile holds an edited name, a blank entry and allergies, none of them saved yet.
    family->save_draft(key, {{"name", "Ada L."},
                             {"medications", {{{"name", "Aspirin"}}, {{"name", ""}}}},
                             {"allergies", {{{"name", "Dust"}}}}});
    // Zinc is appended to the profile's list, and that whole list is written to the saved member
    // as well.
    store->save("new", payload(ada, nullptr, nullptr, values("Zinc")));
    const Json profile = family->drafts()[key];
    EXPECT_EQ(profile["medications"], medications());
    ASSERT_EQ(medications().size(), 3u) << "the unfinished list, blank entry included";
    // Keys other than the medications keep their unsaved values in the profile.
    EXPECT_EQ(profile["allergies"][0]["name"], "Dust") << "other keys untouched";
    EXPECT_EQ(profile["name"], "Ada L.");
    EXPECT_EQ(family->members()[0]["name"], "Ada") << "only the list and pharmacy are saved";
}

TEST_F(MedicationEditorStoreTest, TheUnfinishedNewMemberChangesOnlyItsProfile)
{
    // Only a "new" draft exists besides the saved Ada.
    family->save_draft("new", {{"name", "Baby"}});
    const Json before = family->members();
    // With no member id the save goes into the "new" profile, and the saved members stay exactly
    // as they were.
    store->save("None:0", payload(nullptr, nullptr, nullptr, values("Vitamin D")));
    EXPECT_EQ(family->members(), before);
    EXPECT_EQ(family->drafts()["new"]["medications"][0]["name"], "Vitamin D");
    EXPECT_EQ(family->drafts()["new"]["name"], "Baby");
}

// Changing a medicine's name, dose or schedule changes its identity; the dose times saved
// for it move along instead of being left behind.
TEST_F(MedicationEditorStoreTest, SavedDoseTimesFollowAChangedMedicine)
{
    // A record holding only the id is enough to build the same keys the store uses.
    const Json member = {{"id", ada}};
    const Json original = medications()[0];
    PreferencesStore preferences(*family);
    const QString old_key = medicine_key(member, 0, original);
    preferences.save({{"medication_times", {{u8(old_key), {"08:00", "20:00"}}}}});

    // Only the dose changes, and that alone changes the key.
    store->save("1:0", payload(ada, 0, original, values("Aspirin", {{"dose", "81 mg"}})));
    const QString new_key = medicine_key(member, 0, medications()[0]);
    ASSERT_NE(new_key, old_key);
    const Json times = preferences.load()["medication_times"];
    EXPECT_FALSE(times.contains(u8(old_key)));
    // Reading a missing key of a const object is undefined: make sure it is there first.
    ASSERT_TRUE(times.contains(u8(new_key)));
    EXPECT_EQ(times.at(u8(new_key)), Json::array({"08:00", "20:00"}));

    // Stored in the one form the preferences store writes, whoever changed the record.
    const auto stored = [&] {
        auto db = family->connect();
        SQLite::Statement query(db, "SELECT fields FROM app_preferences WHERE id = 1");
        query.executeStep();
        return query.getColumn(0).getString();
    };
    const std::string carried = stored();
    // A load-and-save round trip must rewrite identical text, so the moved times were stored in
    // the same form that save writes.
    preferences.save(preferences.load());
    EXPECT_EQ(carried, stored());
}
