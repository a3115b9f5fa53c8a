/*
 * Tests UpcomingSummary, a read-only text card of upcoming appointments and prescription refills.
 * It reads the family store on a worker, so each test waits through read until loading() is false
 * before checking the text. A fixed date function pins "today" to 2026-03-10, so the listed dates
 * do not depend on the clock. The tests cover plain-text rendering and heading formats, the
 * message shown when the store is missing or holds bad data, and refresh redrawing only when the
 * data changed.
 */
#include <QScrollBar>
#include <QTextBlock>
#include <QTextEdit>
#include <gtest/gtest.h>

#include "app/upcoming_summary.h"
#include "common/json.h"
#include "support/test_support.h"
#include "support/waits.h"

namespace {

// Passed as the summary's clock in place of the real date.
const QDate TODAY(2026, 3, 10);

// Every appointment goes to member 1, which is Ada, inserted in SetUp.
void add_appointment(const FamilyStore& family, const char* date, const char* reason)
{
    auto db = family.connect();
    SQLite::Statement insert(db, "INSERT INTO appointments (member_id, date, reason, status) "
                                 "VALUES (1, ?, ?, 'Scheduled')");
    insert.bind(1, date);
    insert.bind(2, reason);
    insert.exec();
}

// Waits for the card's reading, which runs on a worker.
::testing::AssertionResult read(const UpcomingSummary& summary)
{
    return eventually([&] { return !summary.loading(); }, "the upcoming summary");
}

} // namespace

class UpcomingSummaryTest : public DataFolderTest
{
protected:
    void SetUp() override
    {
        DataFolderTest::SetUp();
        family.emplace();
        family->connect().exec("INSERT INTO family_members (name) VALUES ('Ada')");
    }

    // Kept as an optional because the summary takes an optional store. Passing std::nullopt
    // instead is what produces the could-not-load message.
    std::optional<FamilyStore> family;
};

TEST_F(UpcomingSummaryTest, ShowsHeadingsEntriesAndPlaceholdersAsPlainText)
{
    // Markup in the reason must come out as literal text, as the toPlainText check below shows.
    add_appointment(*family, "2026-03-11", "<b>Eyes</b>");
    UpcomingSummary summary(nullptr, family, [] { return TODAY; });
    ASSERT_TRUE(read(summary));
    QTextEdit* text = summary.text_area();
    EXPECT_TRUE(text->isReadOnly());
    // An empty time reads "Time not set", and with no medications the refill section shows its
    // placeholder.
    EXPECT_EQ(text->toPlainText(), "Appointments\nMar 11, 2026 · Time not set · Ada\n<b>Eyes</b>\n"
                                   "\nPrescription refills\nNo refill dates recorded.\n");
    const QTextBlock heading = text->document()->firstBlock();
    EXPECT_EQ(heading.blockFormat().topMargin(), 8);
    EXPECT_EQ(heading.blockFormat().bottomMargin(), 6);
    EXPECT_EQ(heading.begin().fragment().charFormat().fontWeight(), QFont::Bold);
}

TEST_F(UpcomingSummaryTest, SaysSoWhenTheRecordsCannotBeRead)
{
    UpcomingSummary without(nullptr, std::nullopt);
    ASSERT_TRUE(read(without));
    EXPECT_EQ(without.text_area()->toPlainText(),
              "Upcoming information\nCould not load appointments and refills. Reopen Tillbrook "
              "to try again.\n");

    UpcomingSummary summary(nullptr, family, [] { return TODAY; });
    ASSERT_TRUE(read(summary));
    // Medications that are not valid JSON make the read fail, so the card falls back to the single
    // error heading. '[]' makes it readable again.
    family->connect().exec("UPDATE family_members SET medications = 'not json'");
    summary.refresh();
    ASSERT_TRUE(read(summary));
    EXPECT_TRUE(summary.text_area()->toPlainText().startsWith("Upcoming information\n"));
    family->connect().exec("UPDATE family_members SET medications = '[]'");
    summary.refresh();
    ASSERT_TRUE(read(summary));
    EXPECT_TRUE(summary.text_area()->toPlainText().startsWith("Appointments\n"));
}

TEST_F(UpcomingSummaryTest, RedrawsOnlyOnChangeAndKeepsTheScrollFraction)
{
    // Eighteen appointments, enough to need a scroll bar in the 400 by 200 view.
    for (int day = 11; day <= 28; ++day)
        add_appointment(*family, qPrintable(QStringLiteral("2026-03-%1").arg(day)), "Visit");
    UpcomingSummary summary(nullptr, family, [] { return TODAY; });
    ASSERT_TRUE(read(summary));
    summary.resize(400, 200);
    summary.show();
    QScrollBar* bar = summary.text_area()->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    const int half = bar->maximum() / 2;
    bar->setValue(half);
    const double fraction = double(bar->value()) / bar->maximum();

    // Unchanged data: nothing redrawn, the reader stays exactly where they were.
    summary.text_area()->document()->setModified(true);
    summary.refresh();
    ASSERT_TRUE(read(summary));
    EXPECT_TRUE(summary.text_area()->document()->isModified());
    EXPECT_EQ(bar->value(), half);

    // Changed data: redrawn, at the same fraction of the (longer) text.
    for (int day = 1; day <= 9; ++day)
        add_appointment(*family, qPrintable(QStringLiteral("2026-04-0%1").arg(day)), "More");
    summary.refresh();
    ASSERT_TRUE(read(summary));
    EXPECT_FALSE(summary.text_area()->document()->isModified());
    // A tolerance of 0.02 is allowed because the bar's value is an integer within a new, larger
    // maximum.
    EXPECT_NEAR(double(bar->value()) / bar->maximum(), fraction, 0.02);
}
