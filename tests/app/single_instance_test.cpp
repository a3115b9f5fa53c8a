#include <QSignalSpy>
#include <QtConcurrent/QtConcurrentRun>
#include <gtest/gtest.h>

#include "app/single_instance.h"
#include "support/test_support.h"

class SingleInstanceTest : public DataFolderTest
{
};

TEST_F(SingleInstanceTest, ASecondStartHandsOverToTheFirst)
{
    const QString folder = data_folder();
    auto first = std::make_unique<SingleInstance>(folder);
    ASSERT_TRUE(first->acquire());
    QSignalSpy raised(first.get(), &SingleInstance::raise_requested);

    SingleInstance second(folder);
    EXPECT_FALSE(second.acquire());
    // The running copy answers on its own event loop, so the later start asks from a thread.
    auto answered = QtConcurrent::run([folder] { return SingleInstance::notify_running(folder); });
    EXPECT_TRUE(raised.wait(5000));
    answered.waitForFinished();
    EXPECT_TRUE(answered.result());

    // Once the first copy ends, a new start runs.
    first.reset();
    SingleInstance third(folder);
    EXPECT_TRUE(third.acquire());
}

TEST_F(SingleInstanceTest, OtherDataFoldersRunSideBySide)
{
    SingleInstance one(temp_path("one"));
    SingleInstance two(temp_path("two"));
    EXPECT_TRUE(one.acquire());
    EXPECT_TRUE(two.acquire());
    EXPECT_NE(SingleInstance::server_name(temp_path("one")),
              SingleInstance::server_name(temp_path("two")));
    EXPECT_FALSE(SingleInstance::notify_running(temp_path("three")))
        << "nobody answers for a folder without a running copy";
}
