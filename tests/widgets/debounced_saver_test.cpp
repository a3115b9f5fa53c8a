#include <QTest>
#include <gtest/gtest.h>

#include "support/waits.h"
#include "widgets/debounced_saver.h"

namespace {

// A wait on a clock the test moves by hand.
class ManualWait : public SaverWait
{
public:
    void start(int delay_ms, std::function<void()> done) override
    {
        m_deadline = m_now + delay_ms;
        m_done = std::move(done);
        m_active = true;
    }
    void stop() override { m_active = false; }
    bool active() const override { return m_active; }

    void advance(int ms)
    {
        m_now += ms;
        if (m_active && m_now >= m_deadline) {
            m_active = false;
            m_done();
        }
    }

private:
    long long m_now = 0;
    long long m_deadline = 0;
    bool m_active = false;
    std::function<void()> m_done;
};

// A saver on a manual clock whose store counts its runs and answers `succeed`.
struct CountingSaver
{
    CountingSaver()
        : wait(new ManualWait),
          saver(
              [this] {
                  ++stores;
                  return succeed;
              },
              nullptr, DebouncedSaver::DEFAULT_DELAY_MS, std::unique_ptr<SaverWait>(wait))
    {}

    int stores = 0;
    bool succeed = true;
    ManualWait* wait; // owned by the saver
    DebouncedSaver saver;
};

constexpr int DELAY = DebouncedSaver::DEFAULT_DELAY_MS;

} // namespace

TEST(DebouncedSaver, StoresOnceTheDelayAfterTheLastOfManyChanges)
{
    CountingSaver counting;
    for (int i = 0; i < 3; ++i) {
        counting.saver.schedule();
        counting.wait->advance(100);
    }
    // Without the restart on each change it would have stored 300 ms after the first.
    EXPECT_EQ(counting.stores, 0);
    EXPECT_TRUE(counting.saver.pending());
    counting.wait->advance(DELAY - 100 - 1);
    EXPECT_EQ(counting.stores, 0);
    counting.wait->advance(1);
    EXPECT_EQ(counting.stores, 1);
    EXPECT_FALSE(counting.saver.pending());
    counting.wait->advance(10 * DELAY);
    EXPECT_EQ(counting.stores, 1);
}

TEST(DebouncedSaver, FlushStoresAtOnceAndEndsTheWait)
{
    for (const bool succeed : {true, false}) {
        SCOPED_TRACE(succeed ? "store succeeds" : "store fails");
        CountingSaver counting;
        counting.succeed = succeed;
        counting.saver.schedule();
        EXPECT_EQ(counting.saver.flush(), succeed);
        EXPECT_EQ(counting.stores, 1);
        EXPECT_FALSE(counting.saver.pending());
        counting.wait->advance(10 * DELAY);
        EXPECT_EQ(counting.stores, 1);
    }
}

TEST(DebouncedSaver, FlushWithNothingWaitingStillStores)
{
    CountingSaver counting;
    EXPECT_TRUE(counting.saver.flush());
    EXPECT_TRUE(counting.saver.flush());
    EXPECT_EQ(counting.stores, 2);
}

TEST(DebouncedSaver, CancelDropsTheWaitAndALaterChangeStartsAnew)
{
    CountingSaver counting;
    counting.saver.schedule();
    counting.wait->advance(DELAY - 1);
    counting.saver.cancel();
    EXPECT_FALSE(counting.saver.pending());
    counting.wait->advance(10 * DELAY);
    EXPECT_EQ(counting.stores, 0);

    counting.saver.schedule();
    counting.wait->advance(DELAY);
    EXPECT_EQ(counting.stores, 1);
}

TEST(DebouncedSaver, AFailedStoreDoesNotRetryByItself)
{
    CountingSaver counting;
    counting.succeed = false;
    counting.saver.schedule();
    counting.wait->advance(DELAY);
    EXPECT_EQ(counting.stores, 1);
    EXPECT_FALSE(counting.saver.pending());
    counting.wait->advance(10 * DELAY);
    EXPECT_EQ(counting.stores, 1);
}

// The program's own wait: the event loop's timer.
TEST(DebouncedSaver, TheEventLoopTimerStoresOnceAfterItsDelay)
{
    int stores = 0;
    DebouncedSaver saver(
        [&] {
            ++stores;
            return true;
        },
        nullptr, 20);
    saver.schedule();
    EXPECT_TRUE(saver.pending());
    ASSERT_TRUE(eventually([&] { return stores == 1; }, "the saver to store"));
    EXPECT_FALSE(saver.pending());
    saver.schedule();
    saver.cancel();
    QTest::qWait(100); // well past the delay: a cancelled wait never stores
    EXPECT_EQ(stores, 1);
}
