/*
 * Runs the built program as a child process with every display variable removed, and checks its
 * headless backup, check, restore and export commands by exit status, standard output and standard
 * error. SetUp finds the executable beside the test binary and prepares the environment once.
 * run() starts the program with that environment, waits for it and gathers the result into an
 * Outcome. Each test prepares records through FamilyStore in the shared data folder, runs
 * commands, then inspects the archive, the live records and any files left behind. In these tests
 * status 0 is success, 1 a refused or failed operation, and 2 a command line the program will not
 * act on.
 */
#include <csignal>

#include <cstring>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>
#include <gtest/gtest.h>

#include "archive_fixture.h"
#include "backup_store_fixture.h"
#include "common/json.h"
#include "store/family_store.h"
#include "support/test_support.h"

namespace {

// Result of one run: the exit code in status, and both output streams decoded from the local 8-bit
// encoding.
struct Outcome
{
    int status = -1;
    QString out;
    QString err;
};

} // namespace

// The headless commands as cron runs them: the built program, no display of any kind.
class BackupCommandTest : public DataFolderTest
{
protected:
    void SetUp() override
    {
        DataFolderTest::SetUp();
        // The executable must sit in the same folder as the test binary; a build without it skips
        // each test rather than failing it.
        program = QDir(QCoreApplication::applicationDirPath()).filePath("tillbrook");
        if (!QFileInfo(program).isExecutable())
            GTEST_SKIP() << "the program is not built beside the tests";
        env = QProcessEnvironment::systemEnvironment();
        // Removing these three variables leaves the child no display server or platform plugin
        // named, as under cron.
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            env.remove(QString::fromLatin1(name));
        // Gives the child the test process's own LOCALAPPDATA, so it looks for its data where this
        // process does. Tests that later change env send the child elsewhere.
        env.insert("LOCALAPPDATA", qEnvironmentVariable("LOCALAPPDATA"));
    }

    // Sends standard output to output_file when one is given, which leaves out empty. Waits up to
    // 60 seconds. A timeout or an abnormal exit is recorded as a test failure, but the Outcome is
    // still returned so the test can go on.
    Outcome run(const QStringList& arguments, const QString& output_file = {})
    {
        QProcess process;
        process.setProcessEnvironment(env);
        if (!output_file.isEmpty())
            process.setStandardOutputFile(output_file);
        process.start(program, arguments);
        // Standard input reaches end-of-file at once, so a command that wanted to read a
        // confirmation or passphrase gets nothing instead of blocking.
        process.closeWriteChannel(); // no terminal and nothing to read
        EXPECT_TRUE(process.waitForFinished(60000));
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit) << "crashed or aborted";
        return {process.exitCode(), QString::fromLocal8Bit(process.readAllStandardOutput()),
                QString::fromLocal8Bit(process.readAllStandardError())};
    }

    // The live database the commands back up and restore.
    QString family_db() const { return QDir(data_folder()).filePath("family.db"); }

    QString program;
    QProcessEnvironment env;
};

TEST_F(BackupCommandTest, BackupCheckAndRestoreWithoutAnyDisplay)
{
    {
        // Leaving the block destroys the store, so this process releases the database before the
        // child opens the same file.
        FamilyStore family;
        family.save({{"name", "Ada"}});
    }
    const QString archive = temp_path("nightly.zip");
    // --kind sets the label recorded for this backup. Success prints "Backup saved: " first and
    // writes nothing to standard error.
    const Outcome made = run({"--backup", archive, "--kind", "Nightly"});
    EXPECT_EQ(made.status, 0) << made.err.toStdString();
    EXPECT_TRUE(made.out.startsWith("Backup saved: "));
    EXPECT_TRUE(made.err.isEmpty()) << made.err.toStdString();
    ASSERT_TRUE(QFileInfo::exists(archive));

    const Outcome checked = run({"--check-backup", archive});
    EXPECT_EQ(checked.status, 0) << checked.err.toStdString();
    // The check prints one fact per line, so "members: 1" between newlines shows the archive holds
    // exactly the one saved member.
    EXPECT_TRUE(checked.out.contains("\nmembers: 1\n")) << checked.out.toStdString();

    {
        FamilyStore family;
        family.save({{"name", "Later"}});
    }
    // No one can answer at a terminal: a restore needs --yes.
    const Outcome unconfirmed = run({"--restore", archive});
    EXPECT_EQ(unconfirmed.status, 2);
    EXPECT_TRUE(unconfirmed.err.contains("--yes")) << unconfirmed.err.toStdString();
    // The refused restore changed nothing: Ada and Later are both still live.
    EXPECT_EQ(FamilyStore().members().size(), 2u);

    const Outcome restored = run({"--restore", archive, "--yes"});
    EXPECT_EQ(restored.status, 0) << restored.err.toStdString();
    // With --yes the records are replaced, and the run reports a safety copy of what it replaced.
    // Only Ada remains.
    EXPECT_TRUE(restored.out.contains("Safety copy: ")) << restored.out.toStdString();
    const Json members = FamilyStore().members();
    ASSERT_EQ(members.size(), 1u);
    EXPECT_EQ(members[0]["name"], "Ada");

    // A damaged archive fails with the check's sentence, and nothing on standard output.
    QFile damaged(archive);
    ASSERT_TRUE(damaged.open(QIODevice::ReadWrite));
    // A ZIP keeps its central directory at the end, so cutting the file to half its length leaves
    // an archive the check cannot read.
    damaged.resize(damaged.size() / 2);
    damaged.close();
    const Outcome refused = run({"--check-backup", archive});
    EXPECT_EQ(refused.status, 1);
    EXPECT_TRUE(refused.out.isEmpty());
    EXPECT_EQ(refused.err.trimmed(), "This file is not a valid Tillbrook backup.");
}

// A command line it cannot act on does nothing: status 2 and the usage line.
TEST_F(BackupCommandTest, UnknownOptionsAndStrayArgumentsAreRefused)
{
    // Every case must fail before any work: status 2, a usage line on standard error, nothing on
    // standard output and no archive. The cases cover an unknown option, a stray word, missing
    // values, an option of another mode, two modes at once, a repeated --yes, passphrase options
    // other than --passphrase-file, and encryption options where they do not belong.
    FamilyStore().save({{"name", "Ada"}});
    const QString archive = temp_path("b.zip");
    const QStringList cases[] = {
        {"--backup", archive, "--anything"},
        {"--backup", archive, "stray"},
        {"--backup"},
        {"--backup", archive, "--kind"},
        {"--backup", archive, "--yes"},
        {"--check-backup", archive, "--kind", "Nightly"},
        {"--backup", archive, "--check-backup", archive},
        {"--restore", archive, "--yes", "--yes", "extra"},
        {"--backup", archive, "--encrypt", "--passphrase", "a secret on the command line"},
        {"--check-backup", archive, "--password=secret"},
        {"--check-backup", archive, "--encrypt"},
        {"--backup", archive, "--passphrase-file", temp_path("pass")},
        {"--backup", archive, "--encrypt", "--passphrase-file"},
    };
    for (const QStringList& arguments : cases) {
        SCOPED_TRACE(arguments.join(' ').toStdString());
        const Outcome refused = run(arguments);
        EXPECT_EQ(refused.status, 2);
        // The usage line of the mode named, or of the program when two are.
        EXPECT_TRUE(refused.err.contains("\nusage: tillbrook " + arguments.front()) ||
                    refused.err.contains("\nusage: tillbrook [--backup|"))
            << refused.err.toStdString();
        EXPECT_TRUE(refused.out.isEmpty());
        // No case may create the archive, so checking after each one also catches a run that wrote
        // it and then reported a usage error.
        EXPECT_FALSE(QFileInfo::exists(archive));
    }
}

// Checking needs the archive only: the live records may be damaged, locked or missing.
TEST_F(BackupCommandTest, CheckingNeedsNoLiveDatabaseAndNoDataFolder)
{
    FamilyStore().save({{"name", "Ada"}});
    const QString archive = temp_path("b.zip");
    // The archive is made while the records are intact; everything below only reads it.
    ASSERT_EQ(run({"--backup", archive}).status, 0);

    // Replaces the live database with 8192 bytes of 'x'. The check still succeeds because it reads
    // the archive alone.
    write_bytes(family_db(), QByteArray(8192, 'x')); // damaged
    const Outcome damaged = run({"--check-backup", archive});
    EXPECT_EQ(damaged.status, 0) << damaged.err.toStdString();

    const QString elsewhere = temp_path("nobody");
    // Points the child at a location that does not exist, as on a machine with no data folder.
    // This also holds for the runs further down in this test.
    env.insert("LOCALAPPDATA", elsewhere);
    const Outcome missing = run({"--check-backup", archive});
    EXPECT_EQ(missing.status, 0) << missing.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(elsewhere)) << "a data folder was made";

    // Backing up nobody's records is refused, and makes no folder either.
    const Outcome nobody = run({"--backup", temp_path("nobody.zip")});
    EXPECT_EQ(nobody.status, 1);
    EXPECT_TRUE(nobody.err.contains("There are no Tillbrook family records"))
        << nobody.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(elsewhere));
    EXPECT_FALSE(QFileInfo::exists(temp_path("nobody.zip")));

    // A check of a file that is not there says so.
    const Outcome absent = run({"--check-backup", temp_path("absent.zip")});
    EXPECT_EQ(absent.status, 1);
    EXPECT_EQ(absent.err.trimmed(), "There is no backup file at this location.");
}

TEST_F(BackupCommandTest, ABackupOfNoMembersWarnsAndAFolderOfWiderRightsIsTightened)
{
    {
        // Opening and closing a store with nothing saved leaves a database with no members.
        FamilyStore family;
    }
    // Mode 0755: group and others may list and enter the data folder.
    QFile::setPermissions(data_folder(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                             QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther |
                                             QFile::ExeOther);
    // A backup with no members still succeeds, but warns about it on standard error.
    const Outcome empty = run({"--backup", temp_path("empty.zip")});
    EXPECT_EQ(empty.status, 0) << empty.err.toStdString();
    EXPECT_TRUE(empty.err.contains("hold no family members")) << empty.err.toStdString();
    EXPECT_TRUE(QFileInfo::exists(temp_path("empty.zip")));
#ifndef Q_OS_WIN
    // 0x0077 selects the group bits (0x0070) and other bits (0x0007) of QFile's permission flags.
    // Zero means the run narrowed the folder to its owner.
    EXPECT_EQ(QFile::permissions(data_folder()) & 0x0077, 0);
#endif

    // The destination is the name of a file inside the data folder. It is refused with status 1
    // before anything is written.
    const Outcome inside = run({"--backup", QDir(data_folder()).filePath(".running.lock")});
    EXPECT_EQ(inside.status, 1);
    EXPECT_TRUE(inside.err.startsWith("Please save backups outside Tillbrook's data folder"));
}

// Text from an archive is printed with its control characters shown, one fact per line, so a
// crafted manifest cannot clear the screen or forge a line.
TEST_F(BackupCommandTest, ArchiveTextIsPrintedWithControlCharactersEscaped)
{
    FamilyStore().save({{"name", "Ada"}});
    const QString archive = temp_path("b.zip");
    ASSERT_EQ(run({"--backup", archive}).status, 0);
    // The backup's two members are the database and then the manifest, so members[1] is the
    // manifest to edit.
    auto members = read_zip(archive);
    ASSERT_EQ(members.size(), 2u);
    Json manifest = Json::parse(members[1].data.toStdString());
    // The forged value holds a terminal escape sequence, a newline followed by a fake count line,
    // and a carriage return.
    manifest["created"] = "2025-01-01\x1b[2J\nmembers: 7\r";
    members[1].data = QByteArray::fromStdString(manifest.dump());
    const QString forged = temp_path("forged.zip");
    // The database member is unchanged, so the digest in the manifest still matches and the check
    // passes with the forged field printed.
    write_zip(forged, members);

    const Outcome checked = run({"--check-backup", forged});
    EXPECT_EQ(checked.status, 0) << checked.err.toStdString();
    EXPECT_FALSE(checked.out.contains(QChar(0x1b)));
    EXPECT_FALSE(checked.out.contains(u'\r'));
    // Each control character appears as \x followed by two lowercase hex digits; for example,
    // newline 0x0a becomes "\x0a". The field's line still ends with one real newline.
    EXPECT_TRUE(checked.out.contains("created: 2025-01-01\\x1b[2J\\x0amembers: 7\\x0d\n"))
        << checked.out.toStdString();
    // No real line begins with the forged count.
    EXPECT_FALSE(checked.out.contains("\nmembers: 7")) << checked.out.toStdString();
}

#ifdef Q_OS_LINUX
// A full standard output is a failure, not a silent success.
TEST_F(BackupCommandTest, AFullStandardOutputFails)
{
    FamilyStore().save({{"name", "Ada"}});
    const QString archive = temp_path("b.zip");
    ASSERT_EQ(run({"--backup", archive}).status, 0);
    // Every write to /dev/full fails with ENOSPC, so the check's report cannot be written. The run
    // must exit 1 and say so on standard error.
    const Outcome full = run({"--check-backup", archive}, "/dev/full");
    EXPECT_EQ(full.status, 1);
    EXPECT_TRUE(full.err.contains("could not write")) << full.err.toStdString();
}
#endif

// Encrypted backups from a script: the passphrase comes from a file, never from the command
// line, and without a file or a terminal the command stops before doing anything.
TEST_F(BackupCommandTest, EncryptedBackupWithAPassphraseFile)
{
    FamilyStore().save({{"name", "Ada"}});
    const QString pass = temp_path("pass");
    // The file ends with a newline, and the runs below that succeed show it is not part of the
    // passphrase. The wrong file adds a word and ends in CR LF.
    write_bytes(pass, "correct horse battery\n");
    const QString wrong = temp_path("wrong");
    write_bytes(wrong, "correct horse battery staple\r\n");
    const QString archive = temp_path("nightly.tbackup");

    // With no passphrase file, and standard input closed by run(), there is no source for a
    // passphrase. The backup stops with status 2, names the option it needs, and creates no
    // archive.
    const Outcome unasked = run({"--backup", archive, "--encrypt"});
    EXPECT_EQ(unasked.status, 2);
    EXPECT_TRUE(unasked.err.contains("--passphrase-file FILE")) << unasked.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(archive));

    const Outcome made = run({"--backup", archive, "--encrypt", "--passphrase-file", pass});
    ASSERT_EQ(made.status, 0) << made.err.toStdString();
    // An encrypted archive begins with this ASCII marker instead of a ZIP signature.
    EXPECT_TRUE(read_bytes(archive).startsWith("TBKCRYPT"));

    const Outcome checked = run({"--check-backup", archive, "--passphrase-file", pass});
    EXPECT_EQ(checked.status, 0) << checked.err.toStdString();
    EXPECT_TRUE(checked.out.contains("\nmembers: 1\n")) << checked.out.toStdString();
    EXPECT_TRUE(checked.out.contains("\nencrypted: yes\n")) << checked.out.toStdString();

    // Checking an encrypted archive without a passphrase file is a command-line error (status 2),
    // not a failed check.
    const Outcome no_file = run({"--check-backup", archive});
    EXPECT_EQ(no_file.status, 2);
    EXPECT_TRUE(no_file.err.contains("this backup is encrypted")) << no_file.err.toStdString();

    FamilyStore().save({{"name", "Later"}});
    // A wrong passphrase fails with status 1 and leaves both live members in place.
    const Outcome refused = run({"--restore", archive, "--yes", "--passphrase-file", wrong});
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.err.trimmed(),
              "The passphrase does not open this backup, or the backup is damaged.");
    EXPECT_EQ(FamilyStore().members().size(), 2u);

    const Outcome restored = run({"--restore", archive, "--yes", "--passphrase-file", pass});
    EXPECT_EQ(restored.status, 0) << restored.err.toStdString();
    EXPECT_EQ(FamilyStore().members().size(), 1u);
    // Nothing decrypted stays in the data folder.
    EXPECT_EQ(QDir(data_folder()).entryList({".backup-*"}, QDir::AllEntries | QDir::Hidden),
              QStringList());

    // A passphrase file that no typed passphrase would match stops the backup before anything
    // is written, and a named pipe as the file does not keep the command waiting.
    const QString latin1 = temp_path("latin1");
    // This file holds single high bytes that do not form valid UTF-8.
    write_bytes(latin1, "p\xE4ssw\xF6rd lang genug\n");
    const QString pipe = temp_path("pipe");
    // The FIFO has no writer, so a plain open for reading would block. The test expects a quick
    // refusal instead.
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    // Each case expects status 1, its own sentence at the start of standard error, and no archive
    // at the shared name.
    for (const auto& [file, sentence] :
         {std::pair{latin1, "The passphrase file is not UTF-8 text."},
          std::pair{pipe, "The passphrase file is not a regular file."}}) {
        const QString refused_archive = temp_path("refused.tbackup");
        const Outcome refused_file =
            run({"--backup", refused_archive, "--encrypt", "--passphrase-file", file});
        EXPECT_EQ(refused_file.status, 1);
        EXPECT_TRUE(refused_file.err.startsWith(sentence)) << refused_file.err.toStdString();
        EXPECT_FALSE(QFileInfo::exists(refused_archive));
    }

    // A passphrase given on the command line is a usage error (status 2), and the message says
    // why.
    const Outcome on_line = run({"--check-backup", archive, "--passphrase", "secret"});
    EXPECT_EQ(on_line.status, 2);
    EXPECT_TRUE(on_line.err.contains("never taken from the command line"))
        << on_line.err.toStdString();
}

#ifdef Q_OS_LINUX
// A run killed part-way leaves its temporary beside the destination (an export) or its working
// folder in the data folder (a backup); the next headless run removes them, but never what a
// run still going is writing.
TEST_F(BackupCommandTest, TheNextHeadlessRunRemovesWhatAKilledRunLeft)
{
    {
        FamilyStore family;
        const qint64 ada = family.save({{"name", "Ada"}});
        // 48 MiB of incompressible bytes keep each command running long enough for its temporary
        // to be seen on disk before it finishes.
        add_document(family, ada, incompressible(48 * 1024 * 1024));
    }
    const QString out = temp_path("out");
    ASSERT_TRUE(QDir().mkpath(out));
    struct Case
    {
        const char* what;
        QStringList arguments;
        QString folder;  // where the run's temporary appears
        QString pattern; // its name
    };
    // An export writes a ".tillbrook-*" temporary beside its destination. A backup makes a
    // ".backup-*" working folder in the data folder.
    const std::vector<Case> cases{
        {"export", {"--export", out + "/family.zip", "--format", "csv"}, out, ".tillbrook-*"},
        {"backup", {"--backup", out + "/family.zip"}, data_folder(), ".backup-*"},
    };
    auto temporaries = [](const Case& c) {
        return QDir(c.folder).entryList({c.pattern}, QDir::AllEntries | QDir::Hidden);
    };
    // Starts the command and returns once its temporary is there.
    auto start = [&](QProcess& process, const Case& c) {
        const QStringList before = temporaries(c);
        process.setProcessEnvironment(env);
        process.start(program, c.arguments);
        for (int i = 0; i < 20000 && temporaries(c) == before; ++i)
            QThread::usleep(500);
        QStringList made = temporaries(c);
        for (const QString& name : before)
            made.removeAll(name);
        EXPECT_EQ(made.size(), 1) << "no temporary appeared";
        return made.value(0);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(out + "/family.zip");
        QProcess running;
        const QString running_one = start(running, c);
        ::kill(pid_t(running.processId()), SIGSTOP);
        QProcess killed;
        const QString killed_one = start(killed, c);
        // The second run is killed outright, so its temporary stays behind with no living writer.
        killed.kill();
        killed.waitForFinished();
        ASSERT_TRUE(QFileInfo::exists(QDir(c.folder).filePath(killed_one)));

        // An unrelated export's start-up cleanup must remove the killed run's temporary and keep
        // the stopped run's. The store tests show the two are told apart by the process id in the
        // name.
        const Outcome next = run({"--export", out + "/next.json", "--format", "fhir"});
        EXPECT_EQ(next.status, 0) << next.err.toStdString();
        EXPECT_FALSE(QFileInfo::exists(QDir(c.folder).filePath(killed_one)));
        EXPECT_TRUE(QFileInfo::exists(QDir(c.folder).filePath(running_one)));

        ::kill(pid_t(running.processId()), SIGCONT);
        EXPECT_TRUE(running.waitForFinished(60000));
        EXPECT_EQ(running.exitCode(), 0) << running.readAllStandardError().toStdString();
        EXPECT_EQ(temporaries(c), QStringList());
    }
}
#endif

#ifdef Q_OS_LINUX
// A name taken by a named pipe or a socket is refused, and it stays what it was: nothing is
// written through it and no file takes its place. (Not a device: a build with this fault,
// run as root, would replace the real device.)
TEST_F(BackupCommandTest, ANonRegularDestinationIsRefused)
{
    FamilyStore().save({{"name", "Ada"}});
    const QString pipe = temp_path("pipe");
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const QString socket_path = temp_path("socket");
    // Binding creates a socket file at the path. The descriptor stays open until the checks below
    // are done.
    const int listening = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray encoded = QFile::encodeName(socket_path);
    // sun_path needs room for the name plus a terminating zero, which the zeroed address supplies,
    // so the name must be strictly shorter.
    ASSERT_LT(size_t(encoded.size()), sizeof(address.sun_path));
    std::memcpy(address.sun_path, encoded.constData(), size_t(encoded.size()));
    ASSERT_EQ(::bind(listening, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    struct Case
    {
        QStringList arguments;
        const char* sentence;
    };
    // Every export format and the emergency card give this refusal. The backup refuses a pipe or
    // socket with its sentence for an existing file.
    const char* not_a_file = "That name belongs to a device, a pipe or a socket, not a file.";
    for (const QString& path : {pipe, socket_path}) {
        const std::vector<Case> cases{
            {{"--export", path, "--format", "pdf"}, not_a_file},
            {{"--export", path, "--format", "fhir"}, not_a_file},
            {{"--export", path, "--format", "csv"}, not_a_file},
            {{"--emergency-card", path, "--member", "Ada"}, not_a_file},
            {{"--backup", path}, "That backup already exists."},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.arguments.join(' ').toStdString());
            const Outcome refused = run(c.arguments);
            EXPECT_EQ(refused.status, 1);
            EXPECT_TRUE(refused.err.contains(c.sentence)) << refused.err.toStdString();
        }
    }
    struct stat info;
    // After all cases the pipe is still a FIFO and the socket still a socket; nothing took their
    // place.
    EXPECT_TRUE(::stat(QFile::encodeName(pipe).constData(), &info) == 0 && S_ISFIFO(info.st_mode));
    EXPECT_TRUE(::stat(encoded.constData(), &info) == 0 && S_ISSOCK(info.st_mode));
    ::close(listening);
    // No export temporary was left in the temporary folder either.
    EXPECT_EQ(QDir(temp_path("")).entryList({".tillbrook-*"}, QDir::AllEntries | QDir::Hidden),
              QStringList());
}
#endif
