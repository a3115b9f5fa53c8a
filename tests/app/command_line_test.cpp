/*
 * Runs the built tillbrook program as a child process and checks what each command-line mode
 * prints, on which stream, and with which exit status. The program is looked for beside the test
 * binary, and each test skips when it is missing. Each test shapes the child's environment: an
 * offscreen platform where the toolkit may start, or no display variables at all to show the modes
 * still answer without one. Records are seeded through FamilyStore before launch, and
 * data_folder() is inspected afterwards to see whether the child created or opened any.
 */
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <gtest/gtest.h>

#include <tuple>

#include "common/json.h"
#include "store/preferences_store.h"
#include "support/test_support.h"

// Adds nothing to DataFolderTest beyond giving these tests their own suite name.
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
            // The inner block closes the store before the child starts; saving windows_startup as
            // false is what makes the login start end at once.
            FamilyStore family;
            PreferencesStore(family).save({{"windows_startup", false}});
        }
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        process.setProcessEnvironment(env);
        // With the preference off, this mode must finish within 30 seconds, exit normally and
        // return 0.
        process.start(program, {QStringLiteral("--windows-startup")});
        ASSERT_TRUE(process.waitForFinished(30000));
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process.exitCode(), 0);
    }
}

// With no display at all: the version, the help and refusals each answer on the right stream
// with the right status, and the window says what it needs instead of the toolkit aborting.
// Nothing of the toolkit's own is printed, and no records are opened.
TEST_F(CommandLineTest, TopLevelAnswersWithoutADisplay)
{
    const QString program = QDir(QCoreApplication::applicationDirPath()).filePath("tillbrook");
    if (!QFileInfo(program).isExecutable())
        GTEST_SKIP() << "the program is not built beside the tests";
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // With no display variables and no platform setting the toolkit has nowhere to draw;
    // TILLBROOK_DEBUG is dropped so a value in the runner's environment cannot change the output.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "TILLBROOK_DEBUG"})
        env.remove(QString::fromLatin1(name));
    // Refusals that have no mode of their own end with this general usage line.
    const QByteArray program_usage =
        "usage: tillbrook [--backup|--check-backup|--restore|"
        "--export|--emergency-card|--version|--verify-package|"
        "--windows-startup] [OPTIONS]  (tillbrook --help lists them)\n";
    const QByteArray backup_usage =
        "usage: tillbrook --backup PATH [--kind KIND] [--encrypt] [--passphrase-file FILE]\n";
    struct Case
    {
        QStringList arguments;
        int status;
        QByteArray out; // exact, or the start of it when it ends in "..."
        QByteArray err;
    };
    // Version and help answer 0 on stdout, malformed arguments answer 2 on stderr, and a mode that
    // needs a window answers 1. The "stray" case shows that an unknown word before a valid mode
    // gets that mode's usage line rather than the general one.
    const Case cases[] = {
        {{"--version"}, 0, "tillbrook " TILLBROOK_VERSION "\n", ""},
        {{"--help"}, 0, "usage: tillbrook [MODE [OPTIONS]]\n...", ""},
        {{"-h"}, 0, "usage: tillbrook [MODE [OPTIONS]]\n...", ""},
        {{"--restore", "--help"},
         0,
         "usage: tillbrook --restore PATH [--yes] [--passphrase-file FILE]\n...",
         ""},
        {{"--bogus"}, 2, "", "tillbrook: Unknown argument: --bogus\n" + program_usage},
        {{"stray", "--version"},
         2,
         "",
         "tillbrook: Unknown argument: stray\nusage: tillbrook --version\n"},
        {{"--version", "--backup", "x.zip"},
         2,
         "",
         "tillbrook: --version and --backup cannot be given together.\n" + program_usage},
        {{"--backup", "x.zip", "--kind", "manual", "--kind", "manual"},
         2,
         "",
         "tillbrook: --kind was given twice.\n" + backup_usage},
        {{}, 1, "", "Tillbrook needs a graphical session. Command-line modes: tillbrook --help\n"},
        {{"--windows-startup"},
         1,
         "",
         "Tillbrook needs a graphical session. Command-line modes: tillbrook --help\n"},
    };
    // Each case runs in a fresh process, so no state carries over between cases.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(u' ').toStdString());
        QProcess process;
        process.setProcessEnvironment(env);
        process.start(program, c.arguments);
        ASSERT_TRUE(process.waitForFinished(30000));
        // NormalExit here means the process was not aborted by the toolkit for lack of a display.
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit) << "aborted";
        EXPECT_EQ(process.exitCode(), c.status);
        const QByteArray out = process.readAllStandardOutput();
        // For an expected text ending in "...", chopped(3) drops the dots and the output only has
        // to start with the rest; the help cases thus fix just their first usage line.
        if (c.out.endsWith("..."))
            EXPECT_TRUE(out.startsWith(c.out.chopped(3))) << out.toStdString();
        else
            EXPECT_EQ(out, c.out);
        EXPECT_EQ(process.readAllStandardError(), c.err);
    }
    // The data folder must not even exist after all ten runs, so none of these modes may create
    // it.
    EXPECT_FALSE(QFileInfo::exists(data_folder())) << "records were opened";
}

// A mode that draws prints its own lines and nothing else, even where the toolkit has plenty
// to say (no session bus, a runtime folder others can read).
TEST_F(CommandLineTest, DrawingModesPrintOnlyTheirOwnLines)
{
    const QString program = QDir(QCoreApplication::applicationDirPath()).filePath("tillbrook");
    if (!QFileInfo(program).isExecutable())
        GTEST_SKIP() << "the program is not built beside the tests";
    {
        FamilyStore family;
        // A family with a name is saved so the two drawing modes have records to draw.
        family.save({{"name", "Ada"}});
    }
    const QString runtime = temp_path(QStringLiteral("runtime"));
    ASSERT_TRUE(QDir().mkpath(runtime));
    // A runtime folder that others can read and a missing session bus address are both set up
    // here; standard error must still stay empty.
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                       QFile::ReadOther | QFile::ExeOther);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "TILLBROOK_DEBUG",
                             "DBUS_SESSION_BUS_ADDRESS"})
        env.remove(QString::fromLatin1(name));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    const QString card = temp_path(QStringLiteral("card.pdf"));
    const QString summary = temp_path(QStringLiteral("summary.pdf"));
    const struct
    {
        QStringList arguments;
        QString out;
    } cases[] = {
        {{"--emergency-card", card, "--member", "ada"}, "Emergency card saved: " + card + "\n"},
        {{"--export", summary, "--format", "pdf"}, "Export saved: " + summary + "\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join(u' ').toStdString());
        QProcess process;
        process.setProcessEnvironment(env);
        process.start(program, c.arguments);
        // Drawing a PDF gets 60 seconds rather than the 30 used elsewhere.
        ASSERT_TRUE(process.waitForFinished(60000));
        EXPECT_EQ(process.exitCode(), 0);
        // The expected lines are built from the QString paths, so stdout is decoded with the local
        // 8-bit codec before comparing.
        EXPECT_EQ(QString::fromLocal8Bit(process.readAllStandardOutput()), c.out);
        EXPECT_EQ(process.readAllStandardError(), "");
    }
}

// The package self-check writes its four answers and opens no records.
TEST_F(CommandLineTest, VerifyPackageWritesItsAnswers)
{
    const QString program = QDir(QCoreApplication::applicationDirPath()).filePath("tillbrook");
    if (!QFileInfo(program).isExecutable())
        GTEST_SKIP() << "the program is not built beside the tests";
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));

    const QString result = temp_path(QStringLiteral("check.json"));
    QProcess process;
    process.setProcessEnvironment(env);
    // The answers go to the file named after --verify-package; stderr is shown if the exit code is
    // not 0.
    process.start(program, {QStringLiteral("--verify-package"), result});
    ASSERT_TRUE(process.waitForFinished(30000));
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    QFile file(result);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    const Json answers = Json::parse(text.toStdString());
    QStringList keys;
    for (const auto& [key, value] : answers.items())
        keys << QString::fromStdString(key);
    // The parsed object must hold exactly these four keys in this order; the raw text is then
    // checked for its two-space layout and for the first three answers being true.
    EXPECT_EQ(keys, (QStringList{"toolkit", "icon", "pdf", "startup_command"}));
    EXPECT_TRUE(text.startsWith("{\n  \"toolkit\": true,\n  \"icon\": true,\n  \"pdf\": true,"));
    EXPECT_TRUE(answers["startup_command"].get<std::string>().find("--windows-startup") !=
                std::string::npos);
    // No family.db may appear in the data folder, as the check must not open records.
    EXPECT_FALSE(QFileInfo::exists(QDir(data_folder()).filePath(QStringLiteral("family.db"))))
        << "no records were opened";

    // Without a path it says so and fails.
    QProcess missing;
    missing.setProcessEnvironment(env);
    // Without the path argument the run must fail and name what is missing on stderr.
    missing.start(program, {QStringLiteral("--verify-package")});
    ASSERT_TRUE(missing.waitForFinished(30000));
    EXPECT_NE(missing.exitCode(), 0);
    EXPECT_TRUE(missing.readAllStandardError().contains("--verify-package needs the path"));
}

// Scheduled backups: made and checked without a window; a damaged archive fails with the
// check's sentence.
TEST_F(CommandLineTest, BackupAndCheckFromTheCommandLine)
{
    const QString program = QDir(QCoreApplication::applicationDirPath()).filePath("tillbrook");
    if (!QFileInfo(program).isExecutable())
        GTEST_SKIP() << "the program is not built beside the tests";
    {
        FamilyStore family;
        family.save({{"name", "Ada"}});
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // Each run returns the exit code, stdout and stderr as a tuple; a timeout is recorded with
    // EXPECT, so the later steps still run and report their own failures.
    auto run = [&](const QStringList& arguments) {
        QProcess process;
        process.setProcessEnvironment(env);
        process.start(program, arguments);
        EXPECT_TRUE(process.waitForFinished(60000));
        return std::tuple{process.exitCode(),
                          QString::fromLocal8Bit(process.readAllStandardOutput()),
                          QString::fromLocal8Bit(process.readAllStandardError())};
    };
    const QString archive = temp_path(QStringLiteral("nightly.zip"));
    // A backup made with kind "Nightly" must report "Backup saved: " and leave the archive on disk
    // before it is checked.
    auto [made, made_out, made_err] = run({"--backup", archive, "--kind", "Nightly"});
    EXPECT_EQ(made, 0) << made_err.toStdString();
    EXPECT_TRUE(made_out.startsWith(QStringLiteral("Backup saved: ")));
    ASSERT_TRUE(QFileInfo::exists(archive));

    auto [checked, checked_out, checked_err] = run({"--check-backup", archive});
    EXPECT_EQ(checked, 0) << checked_err.toStdString();
    // A good archive passes the check, and the check's report includes a members count.
    EXPECT_TRUE(checked_out.contains(QStringLiteral("members: ")));

    QFile damaged(archive);
    ASSERT_TRUE(damaged.open(QIODevice::ReadWrite));
    // Cutting the file to half its size damages the archive; the check must then exit with 1,
    // print nothing on stdout and give a non-blank reason on stderr.
    damaged.resize(damaged.size() / 2);
    damaged.close();
    auto [refused, refused_out, refused_err] = run({"--check-backup", archive});
    EXPECT_EQ(refused, 1);
    EXPECT_TRUE(refused_out.isEmpty());
    EXPECT_FALSE(refused_err.trimmed().isEmpty());

    // --backup without a path is a usage error with status 2, like the other malformed-argument
    // cases.
    auto [missing, missing_out, missing_err] = run({"--backup"});
    EXPECT_EQ(missing, 2);
    EXPECT_TRUE(missing_err.contains(QStringLiteral("--backup needs the path")));
}
