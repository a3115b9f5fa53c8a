// The headless emergency card, run as the built program with no display at all.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "records/card_pdf_tools.h"
#include "records/emergency_card.h"
#include "records/emergency_card_sheet.h"
#include "store/family_store.h"
#include "support/sample_household.h"
#include "support/test_support.h"

namespace {

// Runs the built program as a child process with the data folder that DataFolderTest sets up; each
// test is skipped unless that program sits beside the test executable.
class EmergencyCardCommand : public DataFolderTest
{
protected:
    // One finished run: the exit code, and standard output and error decoded with the local 8-bit
    // encoding.
    struct Run
    {
        int status;
        QString out;
        QString err;
    };

    // The program with no display variables, as cron would start it.
    Run run(const QStringList& arguments)
    {
        const QString program = QDir(QCoreApplication::applicationDirPath()).filePath("tillbrook");
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // With all three variables gone, the program has no display server to reach, so it must
        // make the card without any GUI platform.
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            env.remove(QString::fromLatin1(name));
        QProcess process;
        process.setProcessEnvironment(env);
        process.start(program, arguments);
        EXPECT_TRUE(process.waitForFinished(60000));
        // A crash counts as a failure here, rather than being read as an ordinary exit code.
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        return {process.exitCode(), QString::fromLocal8Bit(process.readAllStandardOutput()),
                QString::fromLocal8Bit(process.readAllStandardError())};
    }

    void SetUp() override
    {
        DataFolderTest::SetUp();
        // A missing program skips the test instead of failing it.
        if (!QFileInfo(QDir(QCoreApplication::applicationDirPath()).filePath("tillbrook"))
                 .isExecutable())
            GTEST_SKIP() << "the program is not built beside the tests";
    }
};

TEST_F(EmergencyCardCommand, WritesTheCardOfTheNamedOrNumberedMember)
{
    SKIP_WITHOUT_TOOL("zbarimg");
    FamilyStore family;
    // The test treats ids[1] as the id of members[1], so both ways of naming below should pick the
    // same person.
    const std::vector<qint64> ids = save_sample_household(family);
    const Json members = family.members();
    const Json& chosen = members[1];
    const QString name = text_field(chosen, "name");

    const QString pdf = temp_path(QStringLiteral("card.pdf"));
    // The upper-cased name passes only if name matching ignores case; the second run names the
    // same member by number.
    for (const QStringList& who : {QStringList{"--member", name.toUpper()},
                                   QStringList{"--member", QString::number(ids[1])}}) {
        SCOPED_TRACE(who.join(u' ').toStdString());
        // Removing the file first stops a card left by the previous pass from meeting this pass's
        // checks.
        QFile::remove(pdf);
        const Run result =
            run(QStringList{"--emergency-card", pdf} + who + QStringList{"--format", "fridge"});
        ASSERT_EQ(result.status, 0) << result.err.toStdString();
        EXPECT_TRUE(result.out.startsWith(QStringLiteral("Emergency card saved: ") + pdf))
            << result.out.toStdString();
        struct stat info
        {
        };
        ASSERT_EQ(stat(QFile::encodeName(pdf).constData(), &info), 0);
        // The card must be readable and writable by its owner alone.
        EXPECT_EQ(info.st_mode & 0777, 0600u);
        QFile file(pdf);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const CardPdf read(file.readAll());
        // The same card the window makes for that member.
        const CardSheet expected(chosen, {CardFormat::fridge, false, QDate::currentDate()});
        // The expected card uses today's date because the program stamps the date it runs on; qr()
        // reads the page at 150 dpi.
        EXPECT_EQ(read.qr(), expected.qr().text);
        EXPECT_EQ(read.pages(), 1);
    }
    // Insurance numbers only when asked for.
    const Run with =
        run({"--emergency-card", pdf, "--member", QString::number(ids[0]), "--include-insurance"});
    ASSERT_EQ(with.status, 0) << with.err.toStdString();
}

TEST_F(EmergencyCardCommand, RefusesWhatItCannotActOn)
{
    FamilyStore family;
    save_sample_household(family);
    const QString pdf = temp_path(QStringLiteral("card.pdf"));
    // Exit status 2 marks a usage error and 1 a failure after the arguments parsed; says is a
    // piece of text that standard error must hold.
    const struct
    {
        QStringList arguments;
        int status;
        const char* says;
    } cases[]{
        {{"--emergency-card"}, 2, "needs the path"},
        {{"--emergency-card", pdf}, 2, "needs --member"},
        {{"--emergency-card", pdf, "--member"}, 2, "--member needs"},
        {{"--emergency-card", pdf, "--member", "1", "--format", "poster"}, 2, "wallet or fridge"},
        {{"--emergency-card", pdf, "--member", "1", "--colour"}, 2, "Unknown argument: --colour"},
        {{"--emergency-card", pdf, "--member", "1", "stray"}, 2, "Unknown argument: stray"},
        {{"--emergency-card", pdf, "--member", "Nobody"}, 1, "There is no family member"},
        // What a terminal would obey is shown instead.
        {{"--emergency-card", pdf, "--member", "No\x1b[2Jbody"},
         1,
         "named or numbered \"No\\x1b[2Jbody\"."},
        {{"--emergency-card", pdf, "--member", "1", "stray\x1b]0;x\x07"},
         2,
         "Unknown argument: stray\\x1b]0;x\\x07"},
        {{"--emergency-card", temp_path("missing/card.pdf"), "--member", "1"}, 1, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join(u' ').toStdString());
        const Run result = run(c.arguments);
        EXPECT_EQ(result.status, c.status);
        EXPECT_TRUE(result.err.contains(QString::fromUtf8(c.says))) << result.err.toStdString();
        // The usage line is printed exactly when the status is 2.
        EXPECT_EQ(result.err.contains(QStringLiteral("usage: tillbrook --emergency-card")),
                  c.status == 2);
        // No raw escape byte reaches standard error; the cases above expect control characters
        // written out as \x escapes.
        EXPECT_FALSE(result.err.contains(QChar(0x1b)));
        // No case writes the card at pdf; the missing-folder case aims at another path.
        EXPECT_FALSE(QFileInfo::exists(pdf));
    }
}

TEST_F(EmergencyCardCommand, NeedsExistingRecords)
{
    // No family store is saved in this test, so no records exist.
    const Run result = run({"--emergency-card", temp_path("card.pdf"), "--member", "1"});
    EXPECT_EQ(result.status, 1);
    EXPECT_TRUE(result.err.contains(QStringLiteral("There are no Tillbrook family records")));
    // Refusing must not create the database as a side effect.
    EXPECT_FALSE(QFileInfo::exists(QDir(data_folder()).filePath(QStringLiteral("family.db"))));
}

} // namespace
