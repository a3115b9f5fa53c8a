/*
 * Checks the reminders window's Taken and Skip buttons from start to finish against a real data
 * folder. The fixture saves one member with two once-daily medicines at 08:00. It runs one service
 * tick at 08:00 to open the window, then moves the injected clock to 08:04 so that answers carry
 * that time. Each test clicks or keys an answer and reads it back from the window labels, the
 * medications page details, the dose history window or the dose log. One test drops the log table
 * to see a failed write reported and then recovered.
 */
#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include "common/dates.h"
#include "common/text.h"
#include "medications/dose_log.h"
#include "medications/ui/dose_history_window.h"
#include "medications/ui/medications_page.h"
#include "reminders/ui/reminder_service.h"
#include "store/medicine_key.h"
#include "store/preferences_store.h"
#include "support/accessibility_check.h"
#include "support/test_support.h"
#include "support/waits.h"

namespace {

// The Current status and once-daily schedule let the medicine qualify for dose reminders; Iron's
// empty dose is why its accessible name reads "Iron at 08:00" with no amount.
Json medicine(const char* name, const char* dose)
{
    return {{"name", name}, {"dose", dose}, {"schedule", "once daily"}, {"status", "Current"}};
}

} // namespace

// Ada takes Zinc and Iron at 08:00, saved since yesterday; the reminders come at 08:00 today
// and the service's clock is the test's.
class DoseAnswersTest : public DataFolderTest
{
protected:
    void SetUp() override
    {
        DataFolderTest::SetUp();
        family.emplace();
        ada = family->save(
            {{"name", "Ada"}, {"medications", {medicine("Zinc", "5 mg"), medicine("Iron", "")}}});
        const Json member = family->members()[0];
        Json times = Json::object();
        // medicine_key takes the index and the stored record, so the keys are built from what
        // members() returns rather than from the input.
        for (size_t i = 0; i < 2; ++i)
            times[u8(medicine_key(member, qsizetype(i), member["medications"][i]))] = {"08:00"};
        PreferencesStore(*family).save({{"medication_enabled", true}, {"medication_times", times}});
        auto db = family->connect();
        // Every saved time's start stamp is set to yesterday 07:00, so the 08:00 time already
        // applies to today's dose.
        PreferencesStore::update(db, [&](Json& fields) {
            for (auto& [key, list] : fields[TIME_SINCE_KEY].items())
                list["08:00"] = u8(iso_timestamp(QDateTime(today.addDays(-1), {7, 0})));
        });
        now = QDateTime(today, {8, 0});
        // The clock lambda reads the fixture's now through this, so later assignments move the
        // service's time without building a new service.
        service = std::make_unique<ReminderService>(nullptr, *family, [this] { return now; });
        // One tick at exactly 08:00 makes today's dose due and opens the window; the ASSERT stops
        // every test if it does not.
        service->tick();
        ASSERT_NE(service->window(), nullptr);
        // Answers given after this are stamped 08:04, which is why the expected labels read "at
        // 08:04".
        now = QDateTime(today, {8, 4});
    }
    void TearDown() override
    {
        service.reset();
        // Resetting the service can leave widgets queued with deleteLater; delivering
        // DeferredDelete destroys them before the data folder goes away.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        DataFolderTest::TearDown();
    }

    template <typename W> W* in_window(const QString& name) const
    {
        return service->window()->findChild<W*>(name);
    }

    const QDate today = QDate::currentDate();
    std::optional<FamilyStore> family;
    qint64 ada = 0;
    QDateTime now;
    std::unique_ptr<ReminderService> service;
};

TEST_F(DoseAnswersTest, AnAnswerShowsInPlaceInTheMedicationDetailsAndInTheHistory)
{
    const struct
    {
        const char* button;
        const char* shown;
        const char* counts;
    } cases[] = {
        {"doseTaken0", "Taken at 08:04", "1 of 2 doses taken \u00b7 0 skipped \u00b7 1 no answer"},
        {"doseSkip0", "Skipped at 08:04", "0 of 2 doses taken \u00b7 1 skipped \u00b7 1 no answer"},
    };
    // Both cases answer the same Zinc dose in one fixture, Taken first and then Skip, so the
    // second click must replace the first answer.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        QTest::mouseClick(in_window<QPushButton>(QString::fromLatin1(c.button)), Qt::LeftButton);
        EXPECT_EQ(in_window<QLabel>("doseAnswer0")->text(), QString::fromUtf8(c.shown));
        EXPECT_EQ(in_window<QLabel>("doseAnswer1")->text(), QString());

        SectionContext context{"Medications", "Medications", family};
        MedicationsPage page(context);
        page.resize(1280, 800);
        page.show();
        page.table()->selectRow(0); // Zinc
        const QString details = page.details()->text();
        // Before 08:00, today's dose is not due yet.
        if (QTime::currentTime() >= QTime(8, 0)) {
            EXPECT_TRUE(
                details.contains(QStringLiteral("Last 7 days: ") + QString::fromUtf8(c.counts)))
                << details.toStdString();
        }
        EXPECT_TRUE(details.contains(format_date(today) + " 08:00  " + c.shown))
            << details.toStdString();

        page.open_dose_history();
        DoseHistoryWindow* history = page.dose_history();
        ASSERT_NE(history, nullptr);
        QStringList answers;
        for (int i = 0; i < history->table()->topLevelItemCount(); ++i) {
            const QTreeWidgetItem* item = history->table()->topLevelItem(i);
            // History columns used here are 0 for the date, 2 for the medicine and 4 for the
            // answer; exactly one matching row is expected.
            if (item->text(0) == format_date(today) && item->text(2) == u"Zinc")
                answers << item->text(4);
        }
        EXPECT_EQ(answers, QStringList{QString::fromUtf8(c.shown)});
        history->close();
    }
    // One row after two answers shows the Skip replaced the Taken rather than adding a second
    // entry.
    const auto rows = answered_doses(*family, ada, today, today);
    ASSERT_EQ(rows.size(), 1u) << "answering again replaces the answer";
    EXPECT_EQ(rows[0].answer, QStringLiteral("Skipped"));
}

TEST_F(DoseAnswersTest, AFailedWriteSaysSoAndKeepsTheButtons)
{
    {
        auto db = family->connect();
        // The scoped block closes this connection before the click, so the answer's write meets a
        // missing table and fails.
        db.exec("DROP TABLE dose_log");
    }
    auto* taken = in_window<QPushButton>("doseTaken1");
    QTest::mouseClick(taken, Qt::LeftButton);
    auto* error = in_window<QLabel>("doseError");
    EXPECT_TRUE(error->isVisible());
    EXPECT_EQ(error->text(),
              QStringLiteral("Your answer could not be saved. Please try again in a moment."));
    EXPECT_TRUE(taken->isVisible() && taken->isEnabled());
    EXPECT_EQ(in_window<QLabel>("doseAnswer1")->text(), QString());

    {
        FamilyStore reopened; // opening puts the missing table back
    }
    // The same button pointer is clicked again, since a failed write must leave it in place and
    // usable.
    QTest::mouseClick(taken, Qt::LeftButton);
    EXPECT_FALSE(error->isVisible());
    EXPECT_EQ(in_window<QLabel>("doseAnswer1")->text(), QStringLiteral("Taken at 08:04"));
}

TEST_F(DoseAnswersTest, TheAnswerButtonsAreNamedReachedByTabAndAnswerOnReturn)
{
    RemindersWindow* window = service->window();
    ASSERT_EQ(window->doses().size(), 2u);
    EXPECT_EQ(in_window<QPushButton>("doseTaken0")->accessibleName(),
              QStringLiteral("Taken: Zinc 5 mg at 08:00 for Ada"));
    EXPECT_EQ(in_window<QPushButton>("doseSkip1")->accessibleName(),
              QStringLiteral("Skip: Iron at 08:00 for Ada"));

    window->activateWindow();
    // Focus arrives asynchronously after activation, so it is polled rather than checked once.
    ASSERT_TRUE(eventually([&] { return window->text()->hasFocus(); }, "the text has the focus"));
    QStringList names;
    // The expected order is each dose's Taken then Skip, in dose order, ending on the Close
    // button.
    tab_round(window, [&](QWidget* w) { names << w->objectName(); });
    EXPECT_EQ(names, (QStringList{"doseTaken0", "doseSkip0", "doseTaken1", "doseSkip1",
                                  "remindersClose"}));

    auto* skip = in_window<QPushButton>("doseSkip1");
    skip->setFocus();
    QTest::keyClick(skip, Qt::Key_Return);
    EXPECT_EQ(in_window<QLabel>("doseAnswer1")->text(), QStringLiteral("Skipped at 08:04"));
}
