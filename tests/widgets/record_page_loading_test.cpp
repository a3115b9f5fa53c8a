/*
 * Tests how a list section behaves while its rows are read on a background worker. SlowPage hands
 * load_in_background a read that blocks on a HeldRead semaphore, so each test decides when the
 * worker returns, whether it throws, and in what order two reads finish. The shared counter
 * `shown` counts each delivery to show_rows, which tells a dropped result from a delivered one.
 * Every test ends in finish_workers, so no worker is still blocked or still delivering once the
 * test is over.
 */
#include <QLabel>
#include <QLineEdit>
#include <QSemaphore>
#include <QTest>
#include <QThreadPool>
#include <QTimer>
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <stdexcept>

#include "support/waits.h"
#include "support/widget_test_support.h"

#include "widgets/message_boxes.h"
#include "widgets/record_page.h"

namespace {

// One column, so each row's single cell is its key; the count texts are suffixes, so one shown row
// reads "1 reading shown".
RecordPageTexts loading_page_texts()
{
    RecordPageTexts texts;
    texts.title = "Readings";
    texts.description = "Every reading.";
    texts.controls.add_text = "+ Add Reading";
    texts.controls.filter_label = "Member";
    texts.columns = {{"name", "Name", 200}};
    texts.details_title = "Reading details";
    texts.no_selection = "Choose a reading.";
    texts.count_one = " reading shown";
    texts.count_many = " readings shown";
    return texts;
}

// A worker that holds its result until the test lets it go, as a slow disk or a database
// locked by another program would.
struct HeldRead
{
    // Starts with no permits, so the worker's acquire blocks until release is called; releasing
    // before load lets the read finish at once.
    QSemaphore released;
    std::vector<QString> keys;
    // When set, the worker throws after it is released instead of building rows; the error box
    // then carries the load's title and the exception's text.
    bool fails = false;

    void release() { released.release(); }
};

// A list section whose reads are the test's held reads.
class SlowPage : public RecordListPage
{
public:
    SlowPage() : RecordListPage(loading_page_texts()) {}

    // Does nothing, so the only reads are the ones a test starts through load.
    void refresh() override {}
    // Starts a read that delivers `read`'s keys once it is released.
    void load(std::shared_ptr<HeldRead> read, std::shared_ptr<std::atomic<int>> shown)
    {
        // The first lambda captures only the shared HeldRead, never the page; the second receives
        // the rows the first returned.
        load_in_background(
            QStringLiteral("Cannot load readings"),
            [read] {
                read->released.acquire();
                if (read->fails)
                    throw std::runtime_error("The records are locked.");
                std::vector<RecordRow> rows;
                // Each key becomes a row whose key, single cell and search text are all that key,
                // with an empty filter key; so typing "fi" keeps "first" and hides "second".
                for (const QString& key : read->keys)
                    rows.push_back({key, {key}, {}, key});
                return rows;
            },
            [this, shown](std::vector<RecordRow> rows) {
                // Counted before show_rows, so the counter records every result that reached the
                // page, whatever show_rows then does with it.
                ++*shown;
                show_rows(std::move(rows));
            });
    }

protected:
    // Details are the key itself; these tests never read them.
    QString details_for(const QString& key) const override { return key; }
};

// May return null; the tests treat a missing label like a hidden one.
QLabel* empty_line(const SlowPage& page)
{
    return page.table()->findChild<QLabel*>(QStringLiteral("emptyTableLine"));
}

// The page must have a label named countLine; the result is used without a null check.
QString count_line(const SlowPage& page)
{
    return page.findChild<QLabel*>(QStringLiteral("countLine"))->text();
}

// Lets every held read go and waits for the workers, so none outlives the test.
void finish_workers(std::initializer_list<std::shared_ptr<HeldRead>> reads)
{
    // A semaphore with no permit left is either unreleased or already taken by its worker; an
    // extra release is unused in the second case and frees the worker in the first.
    for (const auto& read : reads)
        if (read->released.available() == 0)
            read->release();
    // Blocks until every pool task has returned, then lets the event loop handle what they sent
    // back, so late deliveries happen before the test's last checks.
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
}

class RecordPageLoadingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Held on the heap so the leaving test can destroy the page while its read is still
        // blocked.
        page = std::make_unique<SlowPage>();
        page->resize(900, 600);
        page->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(page.get()));
    }

    std::unique_ptr<SlowPage> page;
    // Shared with the delivery lambda, so it can still be read after the page is gone.
    std::shared_ptr<std::atomic<int>> shown = std::make_shared<std::atomic<int>>(0);
};

} // namespace

TEST_F(RecordPageLoadingTest, ASlowReadPaintsTheFrameAndKeepsThePageResponsive)
{
    auto read = std::make_shared<HeldRead>();
    read->keys = {"first", "second"};
    page->load(read, shown);
    // Loading starts as soon as load returns, while the worker is still blocked.
    EXPECT_TRUE(page->loading());
    // No "nothing here" claim and no count while the rows are still being read.
    EXPECT_TRUE(!empty_line(*page) || !empty_line(*page)->isVisible());
    EXPECT_EQ(count_line(*page), QString());

    // The event loop keeps running: timers fire, the page paints and takes typing.
    bool ticked = false;
    // Parented to the page, so the timer is dropped if the page goes first.
    QTimer::singleShot(10, page.get(), [&] { ticked = true; });
    ASSERT_TRUE(eventually([&] { return ticked; }, "a timer while the read is held"));
    const QImage painted = page->grab().toImage();
    EXPECT_FALSE(painted.isNull());
    QTest::keyClicks(page->controls()->search_field(), "fi");
    EXPECT_EQ(page->controls()->search_field()->text(), QStringLiteral("fi"));

    // A wait long enough to notice says so, quietly.
    ASSERT_TRUE(eventually([&] { return empty_line(*page) && empty_line(*page)->isVisible(); },
                           "the loading line"));
    EXPECT_EQ(empty_line(*page)->text(), QStringLiteral("Loading…"));

    read->release();
    ASSERT_TRUE(eventually([&] { return !page->loading(); }, "the rows"));
    EXPECT_FALSE(empty_line(*page)->isVisible());
    // The search typed meanwhile applies to the rows that came.
    EXPECT_EQ(page->table()->shown_keys(), QStringList{"first"});
    EXPECT_EQ(count_line(*page), QStringLiteral("1 reading shown"));
    finish_workers({read});
}

TEST_F(RecordPageLoadingTest, AQuickReadNeverShowsTheLoadingLine)
{
    auto read = std::make_shared<HeldRead>();
    // Released before load, so the worker never blocks; the poll below records whether the loading
    // line ever appeared.
    read->release();
    page->load(read, shown);
    bool flashed = false;
    ASSERT_TRUE(eventually(
        [&] {
            flashed |= empty_line(*page) && empty_line(*page)->isVisible() &&
                       empty_line(*page)->text() == QStringLiteral("Loading…");
            return !page->loading();
        },
        "the rows"));
    EXPECT_FALSE(flashed);
    // Nothing came: now the list says so.
    EXPECT_TRUE(empty_line(*page)->isVisible());
    // The empty text is built from the add button's text, "+ Add Reading".
    EXPECT_EQ(empty_line(*page)->text(),
              QStringLiteral("Nothing here yet — use + Add Reading to start."));
    finish_workers({read});
}

TEST_F(RecordPageLoadingTest, ALateResultOfAnEarlierRefreshIsDropped)
{
    auto earlier = std::make_shared<HeldRead>();
    earlier->keys = {"stale"};
    auto later = std::make_shared<HeldRead>();
    later->keys = {"fresh"};
    // Both reads start before either finishes; the second load makes the first one's result stale.
    page->load(earlier, shown);
    page->load(later, shown);
    later->release();
    // The counter covers both reads, so 1 means only the later result was delivered.
    ASSERT_TRUE(eventually([&] { return *shown == 1; }, "the later rows"));
    EXPECT_FALSE(page->loading());
    EXPECT_EQ(page->table()->shown_keys(), QStringList{"fresh"});

    // The earlier read finishes last and changes nothing.
    earlier->release();
    finish_workers({earlier, later});
    EXPECT_EQ(*shown, 1);
    EXPECT_EQ(page->table()->shown_keys(), QStringList{"fresh"});
    EXPECT_FALSE(page->loading());
}

TEST_F(RecordPageLoadingTest, AFailedReadSaysWhyAndStopsLoading)
{
    auto read = std::make_shared<HeldRead>();
    read->fails = true;
    // Created before the load so it records the error box the failed read shows.
    MessageBoxScript boxes;
    page->load(read, shown);
    read->release();
    ASSERT_TRUE(eventually([&] { return !page->loading(); }, "the failed read"));
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].title, QStringLiteral("Cannot load readings"));
    EXPECT_EQ(boxes.shown[0].text, QStringLiteral("The records are locked."));
    EXPECT_EQ(*shown, 0);
    finish_workers({read});
}

TEST_F(RecordPageLoadingTest, LeavingWhileTheReadRunsIsSafe)
{
    auto read = std::make_shared<HeldRead>();
    read->keys = {"orphan"};
    page->load(read, shown);
    // The page is destroyed while its worker is still blocked; the worker holds only the HeldRead,
    // so it can still return.
    page.reset();
    read->release();
    finish_workers({read});
    EXPECT_EQ(*shown, 0) << "nothing is delivered to a page that is gone";
}
