/*
 * Tests how saved dose times, their since stamps and logged answers follow medicines when a
 * member's list changes. follow_entries maps each entry of an old list to its place in the new
 * list, or to nothing. The fixture then saves changed lists through FamilyStore and
 * MedicationEditorStore. It checks the preferences, the due reminders and the answered-dose rows
 * that hang on each medicine's key. It uses the real clock, and the answered dose is always the
 * day before.
 */
#include <gtest/gtest.h>

#include "common/dates.h"
#include "common/text.h"
#include "medications/dose_log.h"
#include "medications/medication_editor_store.h"
#include "reminders/due_reminders.h"
#include "store/medication_moves.h"
#include "store/medicine_key.h"
#include "store/preferences_store.h"
#include "support/test_support.h"

namespace {

Json medicine(const char* name, const char* dose = "5 mg")
{
    // Every entry shares the schedule and status, so cases differ only by name and dose.
    return {{"name", name}, {"dose", dose}, {"schedule", "once daily"}, {"status", "Current"}};
}

} // namespace

TEST(FollowEntries, EachEntryIsFollowedThroughTheChange)
{
    const Json a = medicine("Aspirin"), b = medicine("Bisoprolol"), c = medicine("Cetirizine");
    using Where = std::vector<std::optional<size_t>>;
    // A single field changed in place keeps the entry's position; a removed entry maps to nothing
    // and later ones shift down; an entry added in front moves the old one to 1. In "one removed
    // and the other renamed", Iron keeps its dose and so is paired with Ferrous sulfate.
    const struct
    {
        const char* label;
        Json before;
        Json after;
        Where expected;
    } cases[] = {
        {"unchanged", {a, b}, {a, b}, {0, 1}},
        {"strength edited in place", {a, b}, {medicine("Aspirin", "10 mg"), b}, {0, 1}},
        {"renamed in place", {a, b}, {medicine("Asprin"), b}, {0, 1}},
        {"earlier one removed", {a, b, c}, {b, c}, {std::nullopt, 0, 1}},
        {"earlier one removed, later one edited",
         {a, b, c},
         {medicine("Bisoprolol", "2.5 mg"), c},
         {std::nullopt, 0, 1}},
        {"reordered", {a, b, c}, {c, a, b}, {1, 2, 0}},
        {"last one removed", {a, b}, {a}, {0, std::nullopt}},
        {"one added in front", {a}, {c, a}, {1}},
        // Alike in every field: paired by place, not by the first match.
        {"first of two alike renamed",
         {medicine("Zinc"), medicine("Zinc")},
         {medicine("Iron"), medicine("Zinc")},
         {0, 1}},
        {"first of two alike given another strength",
         {medicine("Zinc"), medicine("Zinc")},
         {medicine("Zinc", "10 mg"), medicine("Zinc")},
         {0, 1}},
        {"one removed and the other renamed",
         {medicine("Zinc"), medicine("Iron", "65 mg")},
         {medicine("Ferrous sulfate", "65 mg")},
         {std::nullopt, 0}},
        // Nothing in common: the new medicine starts without the old one's times.
        {"one removed and another added",
         {medicine("Zinc")},
         {medicine("Iron", "65 mg")},
         {std::nullopt}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(follow_entries(c.before, c.after), c.expected);
    }
}

// Ada takes Aspirin and Bisoprolol, each with saved times; a dose of Bisoprolol was answered.
class MedicationMovesTest : public DataFolderTest
{
protected:
    void SetUp() override
    {
        DataFolderTest::SetUp();
        family.emplace();
        ada = family->save(
            {{"name", "Ada"}, {"medications", {medicine("Aspirin"), medicine("Bisoprolol")}}});
        // Times are saved under each medicine's current key, and save also stamps them.
        PreferencesStore(*family).save(
            {{"medication_enabled", true},
             {"medication_times", {{u8(key_at(0)), {"08:00"}}, {u8(key_at(1)), {"20:00"}}}}});
        const Json member = family->members()[0];
        // The answer is for yesterday's 20:00, so the two-day span that taken_yesterday counts,
        // ending now, holds it.
        answer_dose(*family,
                    scheduled_dose(member, key_at(1), member["medications"][1],
                                   format_date(QDate::currentDate().addDays(-1)), "20:00"),
                    DOSE_TAKEN);
    }
    // Builds the key from the record saved at that position now, so after a change it gives the
    // new key.
    QString key_at(size_t position) const
    {
        const Json member = family->members()[0];
        return medicine_key(member, qsizetype(position), member["medications"][position]);
    }
    Json times() const { return PreferencesStore(*family).load()["medication_times"]; }
    Json since() const { return PreferencesStore(*family).load()[TIME_SINCE_KEY]; }
    // Taken count over the two days ending now, for the medicine at that position.
    int taken_yesterday(size_t position) const
    {
        const Json member = family->members()[0];
        return count_doses(medicine_doses(
                               *family, ada, qsizetype(position), member["medications"][position],
                               PreferencesStore(*family).load(), 2, QDateTime::currentDateTime()))
            .taken;
    }

    std::optional<FamilyStore> family;
    qint64 ada = 0;
};

TEST_F(MedicationMovesTest, AnEditedStrengthKeepsItsTimesAndItsReminders)
{
    const QString old_key = key_at(0);
    const Json stamp = since()[u8(old_key)];
    MedicationEditorStore editor(*family);
    const Json original = family->members()[0]["medications"][0];
    Json values = original;
    values["dose"] = "10 mg";
    // save returns how many medicines had their times moved; only the edited one moves.
    const int moved = editor.save(
        "1:0", {{"member_id", ada}, {"index", 0}, {"original", original}, {"values", values}});
    EXPECT_EQ(moved, 1);
    const QString new_key = key_at(0);
    ASSERT_NE(new_key, old_key);
    EXPECT_FALSE(times().contains(u8(old_key)));
    EXPECT_EQ(times()[u8(new_key)], Json::array({"08:00"}));
    EXPECT_EQ(since()[u8(new_key)], stamp) << "the times keep the moment they were saved";

    // At one minute past 08:00 only Aspirin's morning time is due, and its reminder key must start
    // with the new key.
    const QDateTime at_eight(QDate::currentDate(), QTime(8, 1));
    const auto due =
        due_reminders(Json::array(), family->members(), PreferencesStore(*family).load(), at_eight);
    ASSERT_EQ(due.size(), 1u);
    EXPECT_TRUE(due[0].key.startsWith(QStringLiteral("medication:") + new_key));
}

TEST_F(MedicationMovesTest, RemovingAnEarlierMedicineLeavesTheLaterOneItsTimesAndAnswers)
{
    const QString aspirin = key_at(0);
    // Before the change, the answer counts under Bisoprolol in second place.
    ASSERT_EQ(taken_yesterday(1), 1);
    int moved = -1;
    // Saving with the member id reports through the pointer how many medicines were moved.
    family->save({{"name", "Ada"}, {"medications", {medicine("Bisoprolol")}}}, ada, std::nullopt,
                 &moved);
    EXPECT_EQ(moved, 1);
    EXPECT_EQ(times(), (Json{{u8(key_at(0)), {"20:00"}}})) << "Aspirin's times went with it";
    // Aspirin's stamp goes with its times.
    EXPECT_FALSE(since().contains(u8(aspirin)));
    EXPECT_EQ(taken_yesterday(0), 1) << "the answer follows Bisoprolol to its new place";
    // The row still says what was answered, under the key it had then.
    const auto rows = answered_doses(*family, ada, QDate(2000, 1, 1), QDate(9999, 1, 1));
    ASSERT_EQ(rows.size(), 1u);
    // dose.key keeps the key the answer was recorded under, while follows_key points at
    // Bisoprolol's current key.
    EXPECT_NE(rows[0].dose.key, rows[0].follows_key);
    EXPECT_EQ(rows[0].follows_key, key_at(0));
}

TEST_F(MedicationMovesTest, ADeletedMedicineLosesItsTimesButItsAnswersStayInTheLog)
{
    // Saving a list without Bisoprolol deletes it rather than moving it.
    family->save({{"name", "Ada"}, {"medications", {medicine("Aspirin")}}}, ada);
    EXPECT_EQ(times(), (Json{{u8(key_at(0)), {"08:00"}}}));
    const auto rows = answered_doses(*family, ada, QDate(2000, 1, 1), QDate(9999, 1, 1));
    ASSERT_EQ(rows.size(), 1u);
    // An empty follows_key marks an answer whose medicine is gone, yet the row keeps the
    // medicine's name.
    EXPECT_TRUE(rows[0].follows_key.isEmpty());
    EXPECT_EQ(rows[0].dose.name, QStringLiteral("Bisoprolol"));
}

// The editor knows which entry it changed: that entry keeps its times and answers whatever it
// became, where a guess from the two lists would take it for another medicine.
TEST_F(MedicationMovesTest, AMedicineEditedInPlaceKeepsItsTimesWhateverItBecomes)
{
    const QString old_key = key_at(0);
    MedicationEditorStore editor(*family);
    const Json original = family->members()[0]["medications"][0];
    Json values = original;
    values["name"] = "Ferrous sulfate";
    values["dose"] = "65 mg";
    values["schedule"] = "twice daily";
    // Name, dose and schedule all change, which follow_entries alone would treat as another
    // medicine; the payload names index 0.
    editor.save("1:0",
                {{"member_id", ada}, {"index", 0}, {"original", original}, {"values", values}});
    ASSERT_NE(key_at(0), old_key);
    // Both medicines keep their times, each under its key after the save.
    EXPECT_EQ(times(), (Json{{u8(key_at(0)), {"08:00"}}, {u8(key_at(1)), {"20:00"}}}));
}
