/*
 * Tests the dose log: which scheduled doses count as due over a span of days, how answers are
 * recorded, replaced and counted, and what the log refuses. The fixture saves one member with one
 * medicine and saves its dose times. It then overwrites each time's since stamp, so a dose counts
 * only from that moment. The fixture's counts are taken against the fixed NOW, not the clock.
 * DoseCounts compares as five numbers: due, taken, skipped, no answer, and taken as needed, in the
 * order counts_text reads them.
 */
#include <gtest/gtest.h>

#include "common/errors.h"
#include "common/text.h"
#include "medications/dose_log.h"
#include "store/medicine_key.h"
#include "store/preferences_store.h"
#include "support/test_support.h"

namespace {

// Noon, so on the last day of any span a morning time has passed and an evening time has not.
const QDateTime NOW(QDate(2026, 3, 10), QTime(12, 0));

// Builds a current, twice-daily medicine; keys in `extra` replace or add fields, which is how
// cases set dates, status or schedule.
Json logged_medication(Json extra = Json::object())
{
    Json m = {{"name", "Lisinopril"},
              {"dose", "10 mg"},
              {"schedule", "twice daily"},
              {"status", "Current"}};
    for (const auto& [key, value] : extra.items())
        m[key] = value;
    return m;
}

} // namespace

// One member with one medicine whose times were saved at a known moment, around a fixed "now".
class DoseLogTest : public DataFolderTest
{
protected:
    void SetUp() override
    {
        // FamilyStore is emplaced only after the base setup, so it opens the folder that setup
        // prepared; the optional also lets a test reset it mid-test.
        DataFolderTest::SetUp();
        family.emplace();
    }

    // Saves Ada with `medicines`, the times of the first since `since`; returns the settings.
    Json prepare(const Json& medicines, const QStringList& times = {"08:00", "20:00"},
                 const char* since = "2026-03-01T00:00:00")
    {
        // save returns the new member's id; members()[0] is read back so the key is built from the
        // record as stored.
        ada = family->save({{"name", "Ada"}, {"medications", medicines}});
        member = family->members()[0];
        key = medicine_key(member, 0, member["medications"][0]);
        Json list = Json::array();
        for (const QString& time : times)
            list.push_back(u8(time));
        // Times go through the store's own save first, then the stamps that save wrote are
        // replaced with `since`, so each case decides from when its times apply.
        PreferencesStore preferences(*family);
        preferences.save({{"medication_times", {{u8(key), list}}}});
        auto db = family->connect();
        PreferencesStore::update(db, [&](Json& fields) {
            for (const QString& time : times)
                fields[TIME_SINCE_KEY][u8(key)][u8(time)] = since;
        });
        // Returns the settings as loaded, stamps included, for the counting calls.
        return preferences.load();
    }

    // Builds the first medicine's scheduled dose from date and time text; malformed text is passed
    // through unchanged, which the refusal test relies on.
    ScheduledDose dose(const char* date, const char* time) const
    {
        return scheduled_dose(member, key, member["medications"][0], QString::fromLatin1(date),
                              QString::fromLatin1(time));
    }

    // Counts the doses of the span of `days` days ending at NOW, today included.
    DoseCounts counts(const Json& settings, int days) const
    {
        return count_doses(
            medicine_doses(*family, ada, 0, member["medications"][0], settings, days, NOW));
    }

    std::optional<FamilyStore> family;
    qint64 ada = 0;
    Json member;
    QString key;
};

TEST_F(DoseLogTest, TheScheduleCountsOnlyDosesThatWereDue)
{
    // For the start-date case, the 8th through the 10th give three mornings and two evenings, so 5
    // are due; for the end-date case, the 4th and 5th give two of each, so 4 are due.
    const struct
    {
        const char* label;
        Json medication;
        QStringList times;
        const char* since;
        DoseCounts week;
    } cases[] = {
        // 2026-03-04 to 03-10: seven 08:00 doses, six 20:00 (tonight's is still to come).
        {"every day of the week",
         logged_medication(),
         {"08:00", "20:00"},
         "2026-03-01T00:00:00",
         {13, 0, 0, 13, 0}},
        {"started on the 8th",
         logged_medication({{"start_date", "2026-03-08"}}),
         {"08:00", "20:00"},
         "2026-03-01T00:00:00",
         {5, 0, 0, 5, 0}},
        {"ended on the 5th",
         logged_medication({{"end_date", "2026-03-05"}}),
         {"08:00", "20:00"},
         "2026-03-01T00:00:00",
         {4, 0, 0, 4, 0}},
        {"times saved today after the morning dose",
         logged_medication(),
         {"08:00", "20:00"},
         "2026-03-10T09:00:00",
         {0, 0, 0, 0, 0}},
        {"times saved this morning before the dose",
         logged_medication(),
         {"08:00"},
         "2026-03-10T07:59:00",
         {1, 0, 0, 1, 0}},
        {"stopped, in another case and with blanks",
         logged_medication({{"status", " STOPPED "}}),
         {"08:00"},
         "2026-03-01T00:00:00",
         {0, 0, 0, 0, 0}},
        {"taken as needed",
         logged_medication({{"schedule", "as needed"}}),
         {"08:00"},
         "2026-03-01T00:00:00",
         {0, 0, 0, 0, 0}},
    };
    // Times stamped at 09:00 today put today's 08:00 before the stamp while tonight's is still
    // ahead, so nothing is due; stamped at 07:59, today's single 08:00 is. A stopped status in
    // another case and with blanks, and an as-needed schedule, are both expected to yield nothing
    // due.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Each case starts from an emptied data folder and a fresh store, so no member or settings
        // from an earlier case leak in.
        DataFolderTest::TearDown();
        DataFolderTest::SetUp();
        family.emplace();
        const Json settings = prepare(Json::array({c.medication}), c.times, c.since);
        EXPECT_EQ(counts(settings, 7), c.week);
    }
}

TEST_F(DoseLogTest, AnswersCountOncePerDoseAndAcrossMidnightForTheirOwnDay)
{
    // A 23:50 time lets yesterday's last dose be answered after midnight.
    const Json settings = prepare(Json::array({logged_medication()}), {"08:00", "23:50"});
    const QDate yesterday = NOW.date().addDays(-1);
    // Each answer is stored with the moment passed in, here a few minutes after the dose.
    answer_dose(*family, dose("2026-03-09", "08:00"), DOSE_TAKEN, QDateTime(yesterday, {8, 4}));
    // Answered again: the later answer replaces the first.
    answer_dose(*family, dose("2026-03-09", "08:00"), DOSE_SKIPPED, QDateTime(yesterday, {8, 9}),
                QStringLiteral("  felt sick  "));
    // Yesterday's late dose, answered after midnight.
    answer_dose(*family, dose("2026-03-09", "23:50"), DOSE_TAKEN, QDateTime(NOW.date(), {0, 10}));

    EXPECT_EQ(counts(settings, 1), (DoseCounts{1, 0, 0, 1, 0})) << "today's 08:00 only";
    // Two days: yesterday's 08:00 (skipped, the later answer), yesterday's 23:50 (taken after
    // midnight but counted for its own day) and today's 08:00 with no answer give 3 due, 1 taken,
    // 1 skipped and 1 no answer.
    EXPECT_EQ(counts(settings, 2), (DoseCounts{3, 1, 1, 1, 0}));
    EXPECT_EQ(counts_text(counts(settings, 2)),
              QStringLiteral("1 of 3 doses taken \u00b7 1 skipped \u00b7 1 no answer"));

    // Yesterday alone holds two rows, one per dose, so the second answer replaced the first rather
    // than adding a row; the note comes back trimmed.
    const auto rows = answered_doses(*family, ada, QDate(2026, 3, 9), QDate(2026, 3, 9));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].answer, QStringLiteral("Skipped"));
    EXPECT_EQ(rows[0].note, QStringLiteral("felt sick"));
    EXPECT_EQ(rows[0].dose.name, QStringLiteral("Lisinopril"));
    EXPECT_EQ(rows[0].dose.key, key);

    // Lines run latest first: this morning's dose, last night's, then yesterday morning's. The
    // after-midnight answer shows its date because it falls on another day than the dose.
    const auto lines = medicine_doses(*family, ada, 0, member["medications"][0], settings, 2, NOW);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].answer_text(), QStringLiteral("No answer"));
    EXPECT_EQ(lines[1].answer_text(), QStringLiteral("Taken at 00:10 on 2026-03-10"));
    EXPECT_EQ(lines[2].answer_text(), QStringLiteral("Skipped at 08:09"));
}

TEST_F(DoseLogTest, AsNeededDosesAreCountedApartFromTheSchedule)
{
    // No times are passed, since an as-needed medicine has nothing scheduled.
    const Json settings = prepare(Json::array({logged_medication({{"status", "As needed"}})}), {});
    // An answer at a time that was never scheduled is still recorded.
    answer_dose(*family, dose("2026-03-08", "14:30"), DOSE_TAKEN, NOW);
    const DoseCounts week = counts(settings, 7);
    // It lands only in the last, as-needed, count; counts_text then uses the singular "dose".
    EXPECT_EQ(week, (DoseCounts{0, 0, 0, 0, 1}));
    EXPECT_EQ(counts_text(week), QStringLiteral("1 dose taken as needed"));
}

TEST_F(DoseLogTest, TheLogRefusesWhatItDoesNotHold)
{
    // Prepared only so that a member and a medicine key exist; the settings are not needed.
    prepare(Json::array({logged_medication()}));
    // The answer must be one the log knows, the date must be in YYYY-MM-DD form and the time like
    // 08:00, and a note of 201 characters is too long.
    const struct
    {
        const char* label;
        ScheduledDose dose;
        QString answer;
        QString note;
    } cases[] = {
        {"another answer", dose("2026-03-09", "08:00"), "Maybe", ""},
        {"no date", dose("9 March", "08:00"), "Taken", ""},
        {"no time", dose("2026-03-09", "8am"), "Taken", ""},
        {"a long note", dose("2026-03-09", "08:00"), "Taken", QString(201, u'x')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_THROW(answer_dose(*family, c.dose, c.answer, NOW, c.note), ValidationError);
    }
    // No refused answer left a row anywhere in the year.
    EXPECT_TRUE(answered_doses(*family, ada, QDate(2026, 1, 1), QDate(2026, 12, 31)).empty());
}

// A time saved twice for one medicine (only a restore can bring one back now) is one dose.
TEST_F(DoseLogTest, ATimeSavedTwiceIsOneDose)
{
    // Times are written through PreferencesStore::update, which skips the repeat check that save
    // applies (next test); prepare stamped 08:00 and 11:00. At noon with 08:00 answered, one or
    // two copies of 08:00 give one due dose, taken; with 11:00 among them, 11:00 is also due and
    // unanswered.
    const struct
    {
        const char* label;
        Json stored;
        DoseCounts day;
    } cases[] = {
        {"once", {"08:00"}, {1, 1, 0, 0, 0}},
        {"twice", {"08:00", "08:00"}, {1, 1, 0, 0, 0}},
        {"twice around another", {"08:00", "11:00", "08:00"}, {2, 1, 0, 1, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Each case starts from an emptied data folder.
        DataFolderTest::TearDown();
        DataFolderTest::SetUp();
        family.emplace();
        prepare(Json::array({logged_medication()}), {"08:00", "11:00"});
        auto db = family->connect();
        PreferencesStore::update(
            db, [&](Json& fields) { fields["medication_times"][u8(key)] = c.stored; });
        // Reloaded after the direct write, so counting sees the stored times as they now are.
        const Json settings = PreferencesStore(*family).load();
        answer_dose(*family, dose("2026-03-10", "08:00"), DOSE_TAKEN, NOW);
        EXPECT_EQ(counts(settings, 1), c.day);
    }
}

TEST_F(DoseLogTest, ATimeCannotBeSavedTwiceForOneMedicine)
{
    // The medicine's name and dose both appear in the refusal sentence.
    prepare(Json::array({logged_medication({{"name", "Zinc"}, {"dose", "5 mg"}})}));
    PreferencesStore preferences(*family);
    try {
        // 08:00 repeats with 20:00 between, so the check is not only against the neighbouring
        // time.
        preferences.save({{"medication_times", {{u8(key), {"08:00", "20:00", "08:00"}}}}});
        FAIL() << "a repeated time was saved";
    } catch (const ValidationError& e) {
        EXPECT_STREQ(e.what(), "08:00 is already a dose time for Zinc 5 mg.");
    }
    // The refused save left the earlier saved times as they were.
    EXPECT_EQ(saved_times(preferences.load(), key), (QStringList{"08:00", "20:00"}));
}
