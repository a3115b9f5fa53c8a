#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <gtest/gtest.h>

#include "store/preferences_store.h"
#include "support/test_support.h"

class CommandLineTest : public DataFolderTest
{
};

// A login start the user switched off ends at once with status 0.
TEST_F(CommandLineTest, LoginStartEndsAtOnceWithStatusZero)
{
    const QString program = QDir(QCoreApplication::applicationDirPath()).filePath("tillbrook");
    if (!QFileInfo(program).isExecutable())
        GTEST_SKIP() << "the program is not built beside the tests";

    {
        {
            FamilyStore family;
            PreferencesStore(family).save({{"windows_startup", false}});
        }
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        process.setProcessEnvironment(env);
        process.start(program, {QStringLiteral("--windows-startup")});
        ASSERT_TRUE(process.waitForFinished(30000));
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process.exitCode(), 0);
    }
}
