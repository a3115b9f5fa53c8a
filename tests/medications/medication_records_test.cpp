/*
 * Tests the functions that turn saved family profiles, unfinished profile drafts and unfinished
 * medication edits into list rows, refill cells, counters, detail text, entry keys and editor
 * payloads. Each test fills a fresh FamilyStore from the DataFolderTest fixture. Some tests also
 * add edits through a MedicationEditorStore on that same store. The results are then checked
 * against a fixed today. The expected strings pin down both the order of the rows and the exact
 * wording the user sees.
 */
#include <gtest/gtest.h>

#include "common/text.h"
#include "medications/medication_editor_store.h"
#include "medications/medication_records.h"
#include "support/test_support.h"

namespace {

// A fixed reference day, so refill cells and counters do not depend on the clock; the cases below
// are written as days before or after it.
const QDate TODAY(2026, 12, 15);

// Builds the smallest medication object the row helpers read. A blank refill date and the
// "Current" status are the defaults that individual cases override.
Json listed_medication(const char* name, const char* refill_date = "",
                       const char* status = "Current")
{
    return {{"name", name}, {"refill_date", refill_date}, {"status", status}};
}

// Flattens rows into "member: name" strings with " *" on unfinished ones, so one comparison checks
// which rows exist, their order and their unfinished flag together.
QStringList names(const std::vector<MedicationRow>& rows)
{
    QStringList out;
    for (const MedicationRow& row : rows)
        out << row.member + QStringLiteral(": ") + text_field(row.medication, "name") +
                   (row.unfinished ? QStringLiteral(" *") : QString());
    return out;
}

} // namespace

class MedicationRecordsTest : public DataFolderTest
{
protected:
    void SetUp() override
    {
        DataFolderTest::SetUp();
        // The store is optional so it can be built only after the base SetUp has prepared the data
        // folder; emplacing here gives every test a fresh store.
        family.emplace();
    }
    std::optional<FamilyStore> family;
};

TEST_F(MedicationRecordsTest, GathersProfilesThenUnfinishedEdits)
{
    // The empty object in the middle is a blank entry. It yields no row but still occupies index
    // 1, so the third entry keeps index 2.
    const qint64 ada =
        family->save({{"name", "Ada"},
                      {"medications",
                       {listed_medication("Aspirin"), Json::object(), listed_medication("Zinc")}}});
    const qint64 ben = family->save({{"name", "Ben"}});
    // A draft under "member:" plus a saved id stands for an unfinished edit of that profile. Its
    // medications are listed for the member and marked unfinished.
    family->save_draft(
        "member:" + QString::number(ben),
        {{"name", "Ben"}, {"medications", {listed_medication("Only in the wizard")}}});
    // A draft for a new profile with a blank name is listed under the fallback label "Unfinished
    // family member".
    family->save_draft("new", {{"name", " "}, {"medications", {listed_medication("Drops")}}});

    MedicationEditorStore edits(*family);
    // The stored entry is passed as the edit's original, so the edit still matches and replaces
    // the saved name in the listed row.
    const Json zinc = family->members()[0]["medications"][2];
    edits.save_draft(
        "1:2",
        {{"member_id", ada}, {"index", 2}, {"original", zinc}, {"values", {{"name", "Zinc 50"}}}});
    // This original differs from the saved entry, so the edit is stale and the saved entry is
    // listed unchanged.
    edits.save_draft("1:0", {{"member_id", ada},
                             {"index", 0},
                             {"original", listed_medication("Changed in the wizard since")},
                             {"values", {{"name", "Stale edit"}}}});
    // An edit with no member id yields no row at all.
    edits.save_draft("new", {{"member_id", ""},
                             {"index", nullptr},
                             {"original", nullptr},
                             {"values", {{"name", "No member yet"}}}});
    // A key of member id plus ":new" with a null index is a medication being added to an existing
    // member; it is listed after every profile row.
    edits.save_draft("2:new", {{"member_id", ben},
                               {"index", nullptr},
                               {"original", nullptr},
                               {"values", {{"name", "Being added"}}}});

    const std::vector<MedicationRow> rows = medication_records(*family);
    // Rows come from saved profiles (with their drafts applied) first, then from drafts of new
    // profiles, then from edits that add a medication.
    EXPECT_EQ(names(rows),
              (QStringList{"Ada: Aspirin", "Ada: Zinc 50 *", "Ben: Only in the wizard *",
                           "Unfinished family member: Drops *", "Ben: Being added *"}));
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[1].index, 2) << "the blank entry still counts its position";
    // The matched edit's key stays on the row, which is how the row can reopen that edit.
    EXPECT_EQ(rows[1].pending_key, QStringLiteral("1:2"));
    // A draft profile has no saved id, so its row carries none.
    EXPECT_FALSE(rows[3].member_id.has_value());
    EXPECT_FALSE(rows[4].index.has_value());
}

TEST_F(MedicationRecordsTest, RefillCellsAndCountersFollowTheRefillState)
{
    // Each case gives the refill cell and the counters that this one row adds, in the order
    // current, due soon, overdue, dates set. Seven days ahead and today count as due soon; eight
    // days does not. Yesterday counts as overdue. An unreadable date is shown as typed and counts
    // only as current. Inactive rows count nothing.
    const struct
    {
        const char* label;
        Json medication;
        const char* cell;
        MedicationCounters counted;
    } cases[] = {
        {"on hold with a date", listed_medication("A", "2026-12-20", "On hold"), "Inactive", {}},
        {"7 days ahead", listed_medication("B", "2026-12-22"), "2026-12-22", {1, 1, 0, 1}},
        {"8 days ahead", listed_medication("C", "2026-12-23"), "2026-12-23", {1, 0, 0, 1}},
        {"today", listed_medication("D", "2026-12-15"), "2026-12-15", {1, 1, 0, 1}},
        {"yesterday",
         listed_medication("E", "2026-12-14", "As needed"),
         "2026-12-14",
         {1, 0, 1, 1}},
        {"no date", listed_medication("F"), "Not set", {1, 0, 0, 0}},
        {"unreadable date", listed_medication("G", "15/12/2026"), "15/12/2026", {1, 0, 0, 0}},
        {"stopped in old data", listed_medication("H", "2026-12-14", " stopped"), "Inactive", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const MedicationRow row{1, "Ada", 0, c.medication};
        EXPECT_EQ(refill_cell(row, TODAY), QString::fromUtf8(c.cell));
        MedicationCounters counters;
        counters.add(row, TODAY);
        EXPECT_EQ(counters, c.counted);
    }
}

TEST_F(MedicationRecordsTest, DetailsEndWithTheRefillAndUnfinishedSentences)
{
    EXPECT_EQ(medication_details(nullptr, TODAY),
              QStringLiteral("Choose a medication from the list."));
    // A refills value of "0" adds the no-refills sentence, but "00" below does not, so the check
    // compares the text rather than the number.
    MedicationRow row{1, "Ada", 0, {{"name", "Aspirin"}, {"refills", "0"}}, true};
    row.pharmacy = "Seaside";
    const QString details = medication_details(&row, TODAY);
    // Each section is a label, a newline, the value and a blank line; dates that are not set read
    // "Not entered".
    EXPECT_TRUE(details.startsWith(QStringLiteral(
        "Family member:\nAda\n\nNext refill due:\nNot entered\n\nRefill status:\n")));
    EXPECT_TRUE(details.contains(QStringLiteral("\n\nDate filled:\nNot entered\n\n")));
    EXPECT_TRUE(details.contains(QStringLiteral("Pharmacy:\nSeaside\n\n")));
    EXPECT_TRUE(details.endsWith(
        QStringLiteral("No refills remaining — contact your pharmacy or prescriber about "
                       "renewal.\n\nIncludes unfinished changes. Open the medication and choose "
                       "Save medication to finalize them.")));
    row.medication["refills"] = "00";
    row.unfinished = false;
    EXPECT_FALSE(medication_details(&row, TODAY).contains(QStringLiteral("No refills")));
    // The search text is lower-cased and includes the row's pharmacy.
    EXPECT_TRUE(medication_search_text(row).contains(QStringLiteral("seaside")));
}

TEST_F(MedicationRecordsTest, ProfilesPrescribersAndEntryKeys)
{
    // The specialist with a blank name is left out of the prescriber choices.
    const qint64 ada = family->save({{"name", "Ada"},
                                     {"doctor_name", "dr. Lowe"},
                                     {"specialists", {{{"name", "Dr. Zhu"}}, {{"name", " "}}}}});
    family->save_draft("member:" + QString::number(ada), {{"doctor_name", "Dr. Abel"}});
    family->save_draft("new", {{"name", ""}, {"doctor_name", "Dr. Berg"}});
    const std::vector<MedicationProfile> profiles =
        medication_profiles(family->members(), family->drafts());
    // Two profiles: the saved member merged with its draft, and the draft for a new member.
    ASSERT_EQ(profiles.size(), 2u);
    EXPECT_TRUE(profiles[0].unfinished);
    EXPECT_EQ(profile_name(profiles[1].fields), QStringLiteral("Unfinished family member"));
    // The unfinished profile's doctor replaces the saved one; capitals sort first.
    EXPECT_EQ(prescriber_choices(profiles), (QStringList{"Dr. Abel", "Dr. Berg", "Dr. Zhu"}));

    // Keys are "member id:index", with "None" when there is no member id. An unfinished row uses
    // its pending key, such as "new".
    const struct
    {
        MedicationRow row;
        const char* key;
    } cases[] = {
        {{ada, "Ada", 2, listed_medication("A")}, "1:2"},
        {{std::nullopt, "Baby", 0, listed_medication("B")}, "None:0"},
        {{ada, "Ada", std::nullopt, listed_medication("C"), true, "new"}, "new"},
        {{ada, "Ada", 1, listed_medication("D"), true, "1:1"}, "1:1"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(medication_entry_key(c.row), QString::fromLatin1(c.key));

    // The start payload keeps the row's missing member id, its index and its medication as the
    // original; other row fields, such as the pharmacy phone, go into values.
    MedicationRow row{std::nullopt, "Baby", 3, listed_medication("Drops"), true};
    row.pharmacy_phone = "555";
    const Json payload = medication_start_payload(&row);
    EXPECT_TRUE(payload["member_id"].is_null());
    EXPECT_EQ(payload["index"], 3);
    EXPECT_EQ(payload["original"], listed_medication("Drops"));
    EXPECT_EQ(payload["values"]["pharmacy_phone"], "555");
    // With no row, the payload is the empty shape that the "new" edits above are saved with.
    EXPECT_EQ(medication_start_payload(nullptr), Json({{"member_id", ""},
                                                       {"index", nullptr},
                                                       {"original", nullptr},
                                                       {"values", Json::object()}}));
}
