#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPointer>
#include <QThreadPool>
#include <QTimer>
#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <thread>

#include "app_window_fixture.h"
#include "common/text.h"
#include "support/waits.h"
#include "widgets/message_boxes.h"
#include "widgets/record_page.h"

// Sections whose records are read on a worker, in the real window, with the read held up by
// another program that has locked the family file.

namespace {

class SectionLoadingTest : public TillbrookAppTest
{
protected:
    // Another program writing the file: every reader waits until the lock goes.
    void lock_records()
    {
        m_lock.emplace(u8(QDir(data_folder()).filePath("family.db")), SQLite::OPEN_READWRITE);
        m_lock->exec("BEGIN EXCLUSIVE");
    }
    void unlock_records()
    {
        m_lock->exec("ROLLBACK");
        m_lock.reset();
    }
    // The other program finishes on its own, while this thread may be waiting for the file.
    void unlock_records_in(int ms)
    {
        m_unlocker = std::thread([this, ms] {
            std::this_thread::sleep_for(std::chrono::milliseconds(ms));
            unlock_records();
        });
    }
    void TearDown() override
    {
        if (m_unlocker.joinable())
            m_unlocker.join();
        if (m_lock)
            unlock_records();
        QThreadPool::globalInstance()->waitForDone();
        TillbrookAppTest::TearDown();
    }

    std::optional<SQLite::Database> m_lock;
    std::thread m_unlocker;
};

RecordListPage* list_page(const TillbrookApp& window)
{
    return qobject_cast<RecordListPage*>(window.current_section());
}

} // namespace

TEST_F(SectionLoadingTest, AHeldReadKeepsTheSectionUsableAndLeavingIsSafe)
{
    FamilyStore family;
    family.save({{"name", "Ada"}});
    TillbrookApp& window = start();
    window.open_page("Medical Records & Reports");
    RecordListPage* page = list_page(window);
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(eventually([&] { return !page->loading(); }, "the first activity rows"));
    EXPECT_EQ(page->table()->shown_count(), 1);

    lock_records();
    MessageBoxScript boxes;
    page->refresh();
    EXPECT_TRUE(page->loading());
    // The window goes on: timers run, and after a moment the list says it is loading.
    bool ticked = false;
    QTimer::singleShot(20, &window, [&] { ticked = true; });
    ASSERT_TRUE(eventually([&] { return ticked; }, "a timer while the read is held"));
    auto* line = page->table()->findChild<QLabel*>("emptyTableLine");
    ASSERT_TRUE(
        eventually([&] { return page->table()->shown_count() == 1 || (line && line->isVisible()); },
                   "the rows shown so far or the loading line"));

    // Leaving while the worker waits: the page goes, and its late rows go nowhere.
    QPointer<RecordListPage> gone = page;
    unlock_records_in(300);
    window.close_section();
    flush_deletions();
    ASSERT_TRUE(gone.isNull());
    m_unlocker.join();
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_EQ(window.current_section(), nullptr);

    // The section opens again and fills.
    window.open_page("Medical Records & Reports");
    page = list_page(window);
    ASSERT_TRUE(eventually([&] { return page && !page->loading(); }, "the activity rows"));
    EXPECT_EQ(page->table()->shown_count(), 1);
}

TEST_F(SectionLoadingTest, EmergencyModeShowsTheReportWithoutReadingTheActivityList)
{
    FamilyStore family;
    family.save({{"name", "Ada"}});
    TillbrookApp& window = start();
    window.open_page("Emergency Mode");
    RecordListPage* page = list_page(window);
    ASSERT_NE(page, nullptr);
    EXPECT_FALSE(page->loading()) << "no activity read starts behind the report";
    ASSERT_TRUE(eventually(
        [&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->objectName() == u"emergencyWindow" && w->isVisible())
                    return true;
            return false;
        },
        "the emergency window"));
    EXPECT_EQ(page->table()->shown_count(), 0);
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == u"emergencyWindow")
            w->close();
    flush_deletions();
    ASSERT_TRUE(eventually([&] { return window.current_section() == nullptr; },
                           "closing the report leaves the section"));
}
