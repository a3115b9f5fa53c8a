/*
 * Tests run_in_background, which runs a job away from the calling thread and hands a
 * BackgroundResult to a callback tied to a context object. Each test starts one job and then lets
 * the event loop run, because the result is only seen once the loop processes its delivery. The
 * result carries either a value or, when the job throws, the exception's text as its error.
 */
#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <gtest/gtest.h>

#include <stdexcept>

#include "common/background.h"

TEST(Background, TheResultArrivesOnTheEventLoopThread)
{
    QObject context;
    QThread* worker = nullptr;
    std::optional<int> value;
    QThread* delivered_on = nullptr;
    run_in_background(
        &context,
        [&] {
            worker = QThread::currentThread();
            return 42;
        },
        [&](const BackgroundResult<int>& result) {
            value = result.value;
            delivered_on = QThread::currentThread();
        });
    // qWaitFor keeps the event loop running for up to 5000 ms until the value is set, which is how
    // the queued delivery reaches this thread.
    ASSERT_TRUE(QTest::qWaitFor([&] { return value.has_value(); }, 5000));
    EXPECT_EQ(*value, 42);
    EXPECT_NE(worker, QThread::currentThread());
    EXPECT_EQ(delivered_on, QThread::currentThread());
}

TEST(Background, AnErrorArrivesAsItsSentence)
{
    QObject context;
    std::optional<BackgroundResult<int>> outcome;
    run_in_background(
        &context, []() -> int { throw std::runtime_error("The disk is full."); },
        [&](const BackgroundResult<int>& result) { outcome = result; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return outcome.has_value(); }, 5000));
    // A job that throws gives no value, only the exception's message as the error.
    EXPECT_FALSE(outcome->value.has_value());
    EXPECT_EQ(outcome->error, QStringLiteral("The disk is full."));
}

TEST(Background, NothingArrivesWhenTheContextIsGone)
{
    bool delivered = false;
    {
        QObject context;
        run_in_background(
            &context,
            [] {
                QThread::msleep(50);
                return 1;
            },
            [&](const BackgroundResult<int>&) { delivered = true; });
    }
    // Waiting for the global pool lets the 50 ms job finish after the context is already
    // destroyed, and processEvents then flushes anything queued, so a false flag shows the
    // callback was dropped along with the context.
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    EXPECT_FALSE(delivered);
}
