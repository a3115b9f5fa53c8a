#include <QElapsedTimer>
#include <QTest>
#include <gtest/gtest.h>

#include "widgets/debounced_saver.h"

namespace {

// A saver whose store counts its runs and answers `succeed`.
struct CountingSaver
{
    explicit CountingSaver(int delay_ms)
        : saver(
              [this] {
                  ++stores;
                  return succeed;
              },
              nullptr, delay_ms)
    {}

    int stores = 0;
    bool succeed = true;
    DebouncedSaver saver;
};

// Longer than a short saver's wait, with room for a busy machine.
constexpr int SHORT_DELAY_MS = 40;
constexpr int WELL_PAST_MS = 250;

} // namespace

TEST(DebouncedSaver, StoresOnceAfterTheLastOfManyChanges)
{
    CountingSaver counting(DebouncedSaver::DEFAULT_DELAY_MS);
    QElapsedTimer since_last;
    for (int i = 0; i < 3; ++i) {
        counting.saver.schedule();
        since_last.start();
        QTest::qWait(100);
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return counting.stores > 0; }, 3000));
    // Each change restarted the wait: without that, storing would come about 100 ms after the
    // last change. The bound leaves room for coarse timers (up to 5 % early) and for the clock
    // starting just after the change.
    EXPECT_GE(since_last.elapsed(), DebouncedSaver::DEFAULT_DELAY_MS * 80 / 100);
    EXPECT_FALSE(counting.saver.pending());
    QTest::qWait(DebouncedSaver::DEFAULT_DELAY_MS + 100);
    EXPECT_EQ(counting.stores, 1);
}

TEST(DebouncedSaver, FlushStoresAtOnceAndEndsTheWait)
{
    for (const bool succeed : {true, false}) {
        SCOPED_TRACE(succeed ? "store succeeds" : "store fails");
        CountingSaver counting(SHORT_DELAY_MS);
        counting.succeed = succeed;
        counting.saver.schedule();
        EXPECT_EQ(counting.saver.flush(), succeed);
        EXPECT_EQ(counting.stores, 1);
        EXPECT_FALSE(counting.saver.pending());
        QTest::qWait(WELL_PAST_MS);
        EXPECT_EQ(counting.stores, 1);
    }
}

TEST(DebouncedSaver, FlushWithNothingWaitingStillStores)
{
    CountingSaver counting(SHORT_DELAY_MS);
    EXPECT_TRUE(counting.saver.flush());
    EXPECT_TRUE(counting.saver.flush());
    EXPECT_EQ(counting.stores, 2);
}

TEST(DebouncedSaver, CancelDropsTheWaitAndALaterChangeStartsAnew)
{
    CountingSaver counting(SHORT_DELAY_MS);
    counting.saver.schedule();
    counting.saver.cancel();
    EXPECT_FALSE(counting.saver.pending());
    QTest::qWait(WELL_PAST_MS);
    EXPECT_EQ(counting.stores, 0);

    counting.saver.schedule();
    EXPECT_TRUE(QTest::qWaitFor([&] { return counting.stores == 1; }, 3000));
}

TEST(DebouncedSaver, AFailedStoreDoesNotRetryByItself)
{
    CountingSaver counting(SHORT_DELAY_MS);
    counting.succeed = false;
    counting.saver.schedule();
    ASSERT_TRUE(QTest::qWaitFor([&] { return counting.stores == 1; }, 3000));
    QTest::qWait(WELL_PAST_MS);
    EXPECT_EQ(counting.stores, 1);
    EXPECT_FALSE(counting.saver.pending());
}
