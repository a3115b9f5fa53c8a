// "Saved" must mean on the disk. The built program runs under strace, and the order of its
// flushes, renames and writes is read back from the trace: a file is flushed before it is
// renamed into place, the folder that names it is flushed after the rename, and the "saved"
// line comes only after that. The restore's safety copy is on the disk before the live
// records are written.

#include <map>
#include <optional>
#include <set>
#include <vector>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <gtest/gtest.h>

#include "archive_fixture.h"
#include "store/family_store.h"
#include "support/test_support.h"

namespace {

// A successful rename, or a link of an unnamed file into place. start and end are indices of the
// trace lines where the call began and ended, and they differ only for a call split by another
// thread.
struct Rename
{
    QString from, to;
    int start = 0, end = 0;
};

// A successful fsync or fdatasync of a descriptor whose path was known from its open, with the
// trace lines of its start and end.
struct Flush
{
    QString path;
    int start = 0, end = 0;
};

// A write or ftruncate on a descriptor with a known path, or a write to descriptor 1 or 2, stamped
// with the line where it started.
struct Write
{
    // Empty for writes to standard output or error; otherwise the path the descriptor was opened
    // with.
    QString path;
    int start = 0;
    QByteArray text; // what went to standard output
};

// The calls of one traced run, in the order the kernel saw them. Linking a file that had no
// name yet puts it in place as a rename does. A call interrupted by
// another thread's spans two lines: it starts at the first and ends at the second.
struct Trace
{
    std::vector<Rename> renames;
    std::vector<Flush> flushes;
    std::vector<Write> writes;
};

// Undoes strace's escapes in a quoted string: \n, \t and \xHH become their bytes, any other
// escaped character stands for itself, and the result is read as UTF-8. A backslash that ends the
// string is kept as it is.
QString unescape(const QString& quoted)
{
    QByteArray out;
    const QByteArray in = quoted.toLatin1();
    for (qsizetype i = 0; i < in.size(); ++i) {
        if (in[i] != '\\' || i + 1 == in.size()) {
            out += in[i];
            continue;
        }
        const char c = in[++i];
        if (c == 'n')
            out += '\n';
        else if (c == 't')
            out += '\t';
        else if (c == 'x' && i + 2 < in.size()) {
            // The two characters after \x are read as a hexadecimal byte and then skipped.
            out += char(in.mid(i + 1, 2).toInt(nullptr, 16));
            i += 2;
        } else
            out += c;
    }
    return QString::fromUtf8(out);
}

// Reads an strace -f log whose lines begin with a thread id, joins calls split across two lines,
// tracks which path each descriptor holds, and keeps only the renames, flushes and writes that
// order_faults compares.
Trace parse_trace(const QString& log)
{
    static const QRegularExpression LINE(QStringLiteral(R"(^(\d+)\s+(.*)$)"));
    static const QRegularExpression RESUMED(QStringLiteral(R"(^<\.\.\. (\w+) resumed>(.*)$)"));
    // Name, arguments and numeric result of a finished call; a failed call shows -1, which the
    // branches below reject wherever success matters.
    static const QRegularExpression CALL(QStringLiteral(R"(^(\w+)\((.*)\)\s+=\s+(-?\d+))"));
    static const QRegularExpression STRING(QStringLiteral(R"re("((?:[^"\\]|\\.)*)")re"));
    static const QRegularExpression FIRST_NUMBER(QStringLiteral(R"(^(\d+))"));
    Trace trace;
    std::map<QString, std::pair<QString, int>> pending; // thread → (text so far, start line)
    std::map<int, QString> files;                       // descriptor → path
    const QStringList lines = log.split(u'\n');
    for (int index = 0; index < lines.size(); ++index) {
        const auto line = LINE.match(lines[index]);
        if (!line.hasMatch())
            continue;
        const QString thread = line.captured(1);
        QString text = line.captured(2);
        int start = index;
        // The 16 characters of "<unfinished ...>" are cut off, and the head and its line are kept
        // until the same thread's resumed line arrives.
        if (text.endsWith(QStringLiteral("<unfinished ...>"))) {
            pending[thread] = {text.chopped(16), index};
            continue;
        }
        // A resumed line with no recorded head is dropped; otherwise its tail is appended to the
        // head, so the call parses as one line that started at the earlier index.
        if (const auto resumed = RESUMED.match(text); resumed.hasMatch()) {
            const auto found = pending.find(thread);
            if (found == pending.end())
                continue;
            text = found->second.first + resumed.captured(2);
            start = found->second.second;
            pending.erase(found);
        }
        const auto call = CALL.match(text);
        if (!call.hasMatch())
            continue;
        const QString name = call.captured(1);
        const QString arguments = call.captured(2);
        const long long result = call.captured(3).toLongLong();
        QStringList strings;
        for (auto it = STRING.globalMatch(arguments); it.hasNext();)
            strings << unescape(it.next().captured(1));
        // The leading number of the arguments, which for close, fsync and the write calls is the
        // descriptor; a non-numeric first argument gives 0.
        const int fd = FIRST_NUMBER.match(arguments).captured(1).toInt();
        if ((name == u"openat" || name == u"open" || name == u"creat") && result >= 0 &&
            !strings.isEmpty()) {
            // A file without a name (O_TMPFILE) is known by its descriptor until it is linked.
            files[int(result)] =
                QDir::cleanPath(strings[0]) + (arguments.contains(u"O_TMPFILE")
                                                   ? QStringLiteral("/<unnamed %1>").arg(index)
                                                   : QString());
        } else if (name == u"linkat" && result == 0 && strings.size() == 2 &&
                   strings[0].startsWith(u"/proc/self/fd/")) {
            // Skips the 14 characters of "/proc/self/fd/" to get the descriptor number of the
            // unnamed file.
            const int linked = strings[0].mid(14).toInt();
            if (files.count(linked))
                trace.renames.push_back({files[linked], QDir::cleanPath(strings[1]), start, index});
        } else if (name == u"close" && result == 0) {
            // Forgetting the path on close keeps a reused descriptor number from being credited to
            // the old file.
            files.erase(fd);
        } else if ((name == u"fsync" || name == u"fdatasync") && result == 0) {
            if (files.count(fd))
                trace.flushes.push_back({files[fd], start, index});
        } else if (name.startsWith(u"rename") && result == 0 && strings.size() == 2) {
            // Every call whose name starts with rename counts, so renameat and renameat2 are
            // recorded too.
            trace.renames.push_back(
                {QDir::cleanPath(strings[0]), QDir::cleanPath(strings[1]), start, index});
        } else if (name.contains(u"write") || name == u"ftruncate") {
            // ftruncate changes a file's contents, so it is treated as a write that a later flush
            // must follow.
            if (fd == 1 || fd == 2)
                trace.writes.push_back({QString(), start, strings.value(0).toUtf8()});
            else if (files.count(fd))
                trace.writes.push_back({files[fd], start, {}});
        }
    }
    return trace;
}

// What is wrong with the order of the run's calls; empty when every file was saved right.
QStringList order_faults(const Trace& trace, const QString& saved_line)
{
    QStringList faults;
    // True when some flush of path lies wholly between the two lines: it began after `after` and
    // ended before `before`.
    auto flushed_between = [&](const QString& path, int after, int before) {
        for (const Flush& flush : trace.flushes)
            if (flush.path == path && flush.start > after && flush.end < before)
                return true;
        return false;
    };
    // The latest line at which a folder flush that followed a rename finished; the saved line has
    // to start after it.
    int last_folder_flush = -1;
    for (const Rename& rename : trace.renames) {
        // The file (or a folder's files, and the folder) flushed after its last write.
        std::map<QString, int> last_write;
        // Writes are in trace order, so each path ends up with the start of its last write before
        // the rename began. Paths under the renamed name cover a folder that is moved into place
        // whole.
        for (const Write& write : trace.writes)
            if (write.start < rename.start &&
                (write.path == rename.from || write.path.startsWith(rename.from + u'/')))
                last_write[write.path] = write.start;
        // emplace leaves an existing entry alone, so the renamed path itself needs some flush
        // before the rename even when no write to it was recorded; -1 lets any earlier flush
        // count.
        last_write.emplace(rename.from, -1);
        for (const auto& [path, written] : last_write)
            if (!flushed_between(path, written, rename.start))
                faults << QStringLiteral("%1 renamed to %2 before it was flushed")
                              .arg(path, rename.to);
        const QString folder = QFileInfo(rename.to).absolutePath();
        int folder_flush = -1;
        for (const Flush& flush : trace.flushes)
            if (flush.path == folder && flush.start > rename.end) {
                folder_flush = flush.end;
                break;
            }
        if (folder_flush < 0)
            faults << QStringLiteral("%1 was never flushed after %2 was renamed into it")
                          .arg(folder, QFileInfo(rename.to).fileName());
        // With no renames this stays -1, so the saved line is never too early.
        last_folder_flush = std::max(last_folder_flush, folder_flush);
    }
    bool said = false;
    for (const Write& write : trace.writes) {
        if (!write.text.contains(saved_line.toUtf8()))
            continue;
        said = true;
        if (write.start < last_folder_flush)
            faults
                << QStringLiteral("\"%1\" was said before the folder was flushed").arg(saved_line);
    }
    if (!said)
        faults << QStringLiteral("\"%1\" was never said").arg(saved_line);
    return faults;
}

} // namespace

class SavedOnDiskTest : public DataFolderTest
{
protected:
    void SetUp() override
    {
        DataFolderTest::SetUp();
        // The program is looked for in the test binary's own folder.
        program = QDir(QCoreApplication::applicationDirPath()).filePath("tillbrook");
        if (!QFileInfo(program).isExecutable())
            GTEST_SKIP() << "the program is not built beside the tests";
        strace = QStandardPaths::findExecutable(QStringLiteral("strace"));
        if (strace.isEmpty())
            GTEST_SKIP() << "strace is not installed (scripts/install-deps installs it): the "
                            "order of the flushes cannot be seen";
        // One stored record gives the backups and exports something to hold.
        FamilyStore family;
        family.save({{"name", "Ada"}});
    }

    // Runs the program under strace; the trace of every thread, in order.
    Trace traced(const QStringList& arguments, int expected_status = 0)
    {
        const QString log = temp_path("trace.log");
        // Removed first, so a run where strace writes nothing cannot be mistaken for the previous
        // case's log.
        QFile::remove(log);
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            env.remove(QString::fromLatin1(name));
        process.setProcessEnvironment(env);
        // -f follows every thread, -s 512 keeps longer strings whole so paths and printed lines
        // are not cut, and -e limits the trace to the calls parse_trace reads.
        process.start(strace, QStringList{"-f", "-qq", "-s", "512", "-o", log, "-e",
                                          "trace=open,openat,creat,close,write,pwrite64,writev,"
                                          "pwritev,pwritev2,ftruncate,fsync,fdatasync,rename,"
                                          "renameat,renameat2,linkat",
                                          "--", program} +
                                  arguments);
        process.closeWriteChannel();
        EXPECT_TRUE(process.waitForFinished(120000));
        EXPECT_EQ(process.exitCode(), expected_status)
            << process.readAllStandardError().toStdString();
        QFile file(log);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return parse_trace(QString::fromUtf8(file.readAll()));
    }

    QString program;
    QString strace;
};

TEST_F(SavedOnDiskTest, EveryFileIsOnTheDiskBeforeItIsSaidToBeSaved)
{
    QFile pass(temp_path("pass.txt"));
    ASSERT_TRUE(pass.open(QIODevice::WriteOnly));
    pass.write("correct horse battery staple\n");
    pass.close();
    const QString exports = temp_path("out");
    ASSERT_TRUE(QDir().mkpath(exports));
    struct Case
    {
        const char* what;
        QStringList arguments;
        QString saved;
        QString made;
    };
    const QString out = exports + u'/';
    const std::vector<Case> cases{
        {"backup", {"--backup", out + "b.zip"}, "Backup saved: ", out + "b.zip"},
        {"encrypted backup",
         {"--backup", out + "e.tbackup", "--encrypt", "--passphrase-file", pass.fileName()},
         "Backup saved: ",
         out + "e.tbackup"},
        {"csv zip",
         {"--export", out + "x.zip", "--format", "csv"},
         "Export saved: ",
         out + "x.zip"},
        {"csv folder", {"--export", out + "csv", "--format", "csv"}, "Export saved: ", out + "csv"},
        {"pdf", {"--export", out + "x.pdf", "--format", "pdf"}, "Export saved: ", out + "x.pdf"},
        {"fhir",
         {"--export", out + "x.json", "--format", "fhir"},
         "Export saved: ",
         out + "x.json"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Trace trace = traced(c.arguments);
        // The output must arrive by a rename, which is what order_faults checks; a direct write to
        // the final name would leave no rename to check.
        EXPECT_TRUE(std::any_of(trace.renames.begin(), trace.renames.end(),
                                [&](const Rename& r) { return r.to == c.made; }))
            << "nothing was renamed into place as " << c.made.toStdString();
        const QStringList faults = order_faults(trace, c.saved);
        EXPECT_TRUE(faults.isEmpty()) << faults.join(u'\n').toStdString();
    }
}

TEST_F(SavedOnDiskTest, TheSafetyCopyIsOnTheDiskBeforeTheRecordsAreReplaced)
{
    const QString archive = temp_path("nightly.zip");
    QProcess make;
    // The archive to restore is made without strace, since only the restore's order is checked
    // here.
    make.start(program, {"--backup", archive});
    ASSERT_TRUE(make.waitForFinished(60000));
    ASSERT_EQ(make.exitCode(), 0);

    const Trace trace = traced({"--restore", archive, "--yes"});
    const QStringList faults = order_faults(trace, QStringLiteral("Backup restored: "));
    EXPECT_TRUE(faults.isEmpty()) << faults.join(u'\n').toStdString();

    const QString safety_folder = QDir::cleanPath(QDir(data_folder()).filePath("safety_backups"));
    // The first rename into the safety_backups folder is taken as the safety copy.
    const auto safety =
        std::find_if(trace.renames.begin(), trace.renames.end(), [&](const Rename& r) {
            return QFileInfo(r.to).absolutePath() == safety_folder;
        });
    ASSERT_NE(safety, trace.renames.end()) << "no safety copy was put in place";
    int on_disk = -1;
    // As in order_faults, the first flush of that folder that starts after the rename ended is
    // when the copy counts as on the disk.
    for (const Flush& flush : trace.flushes)
        if (flush.path == safety_folder && flush.start > safety->end) {
            on_disk = flush.end;
            break;
        }
    ASSERT_GE(on_disk, 0) << "the safety copy's folder was never flushed";
    // The safety copy's folder is new on a first restore: its own name must be on the disk too.
    const QString data = QDir::cleanPath(data_folder());
    EXPECT_TRUE(std::any_of(trace.flushes.begin(), trace.flushes.end(), [&](const Flush& f) {
        return f.path == data && f.end < on_disk;
    })) << "the data folder was not flushed before the restore went on";
    const QString live = QDir::cleanPath(QDir(data_folder()).filePath("family.db"));
    int first_live_write = -1;
    for (const Write& write : trace.writes)
        if (write.path == live || write.path == live + "-wal" || write.path == live + "-journal") {
            first_live_write = write.start;
            break;
        }
    ASSERT_GE(first_live_write, 0) << "the restore never wrote the live records";
    EXPECT_LT(on_disk, first_live_write)
        << "the live records were written before the safety copy was on the disk";

    // The restore is committed when SQLite removes its journal: the folder is flushed after
    // that, before the restore is reported.
    int last_live_write = -1, restored = -1;
    // Only writes to the database and its journal set the commit line; -wal writes are left out of
    // it.
    for (const Write& write : trace.writes) {
        if (write.path == live || write.path == live + "-journal")
            last_live_write = write.start;
        if (write.text.startsWith("Backup restored: "))
            restored = write.start;
    }
    EXPECT_TRUE(std::any_of(trace.flushes.begin(), trace.flushes.end(), [&](const Flush& f) {
        return f.path == data && f.start > last_live_write && f.end < restored;
    })) << "the restore was reported before its commit was on the disk";
}
