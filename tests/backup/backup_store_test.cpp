/*
 * Tests BackupStore against a FamilyStore in a fresh data folder that holds two members, Ada and
 * Grace. The tests cover creating and inspecting archives, the temporary checked copy, refusing
 * malformed, damaged or foreign archives, restoring under open connections, and the backup
 * history. Each test builds its stores from the fixture's `family`; expect_restore_refused
 * snapshots the live file and the history length, runs the restore, and then demands the exact
 * message with nothing changed or left behind. Helpers in the anonymous namespace craft databases
 * and byte patterns. Archives go to the "out" folder, and TearDown copies them away only when an
 * environment variable names a folder.
 */
#include <functional>

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#ifdef Q_OS_LINUX
#include <sys/mount.h>
#include <sys/resource.h>
#endif

#include "archive_fixture.h"
#include "backup/backup_store.h"
#include "common/text.h"
#include "store/family_store.h"
#include "store/schema.h"
#include "support/test_support.h"

namespace {

// The store's messages are compared as whole strings, so any change to their wording in the store
// must be made here as well.
const char* const NOT_VALID = "This file is not a valid Tillbrook backup.";
const char* const NOT_SUPPORTED = "This is not a supported Tillbrook backup.";
const char* const TOO_LARGE_TO_RESTORE = "This backup is too large to restore with this version.";
const char* const FORMAT_NOT_SUPPORTED = "This backup format is not supported.";
const char* const CHECKSUM = "The backup is damaged: its contents do not match its checksum.";

// These are the smallest family tables the check accepts. The members table carries contacts,
// allergies and medications, and the "old member columns" case lacks them and is refused as not
// compatible. The drafts key must be the primary key, because the damaged-index case swaps its
// column order.
const char* const FAMILY_TABLES =
    "CREATE TABLE family_drafts (draft_key TEXT PRIMARY KEY, fields TEXT NOT NULL);"
    "CREATE TABLE family_members (id INTEGER PRIMARY KEY, name TEXT, birth_date TEXT, "
    "contacts TEXT, allergies TEXT, medications TEXT);";

// The values of a member with only a name set. FamilyStore::save takes them and returns the new
// row's id, which SetUp keeps for Ada.
Json person(const char* name)
{
    Json values = Json::object();
    values["name"] = name;
    return values;
}

// Names come in the order members() yields them, and the tests compare ordered lists, so they
// depend on that order too.
QStringList member_names(const FamilyStore& store)
{
    QStringList names;
    for (const auto& member : store.members())
        names << qs(member["name"].get<std::string>());
    return names;
}

// Inserts a document row straight through the store's connection with fixed metadata. The content
// is bound as a blob with its explicit length, so zero bytes inside it, as in the patterned scans,
// are kept.
void add_document(const FamilyStore& store, qint64 member_id, const QByteArray& content)
{
    auto db = store.connect();
    SQLite::Statement insert(db, "INSERT INTO medical_documents (member_id, title, record_date, "
                                 "provider, notes, filename, content, added_at) VALUES (?, 'Scan', "
                                 "'2025-01-02', '', '', 'scan.pdf', ?, '2025-01-02T10:00:00')");
    // The cast selects the 64-bit bind overload for the row id.
    insert.bind(1, static_cast<int64_t>(member_id));
    insert.bind(2, content.constData(), int(content.size()));
    insert.exec();
}

// Names in a folder other than the ones a finished operation leaves behind.
QStringList leftovers(const QString& folder, const QStringList& expected)
{
    // Hidden and system entries are listed too, so dot-prefixed working names such as ".backup-*"
    // folders and ".tillbrook-*.tmp" files are counted.
    QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                               QDir::NoDotAndDotDot);
    // removeAll ignores a missing name. The check therefore finds extra entries only and does not
    // require the expected ones to exist.
    for (const auto& name : expected)
        names.removeAll(name);
    return names;
}

// Bytes deflate cannot shrink, like those of a scan or a photo.
QByteArray incompressible(qsizetype size)
{
    // A xorshift32 generator from a fixed nonzero seed, so every run yields the same bytes. A zero
    // state would stay zero for ever.
    QByteArray bytes(size, '\0');
    quint32 state = 2463534242u;
    for (char& byte : bytes) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        // Each step keeps only the state's top byte.
        byte = char(state >> 24);
    }
    return bytes;
}

// The database `bytes` rebuilt with pages of `page_size` bytes.
QByteArray with_page_size(const QByteArray& bytes, int page_size)
{
    // The temporary folder and the file in it are removed when the function returns; only the
    // returned bytes survive.
    QTemporaryDir folder;
    const QString path = folder.filePath("paged.db");
    write_bytes(path, bytes);
    // The journal mode is set to DELETE first, because a database in WAL mode cannot take another
    // page size. The new page size takes effect only through VACUUM.
    return database_bytes(path, "PRAGMA journal_mode=DELETE; PRAGMA page_size=" +
                                    std::to_string(page_size) + "; VACUUM;");
}

} // namespace

// Each test starts from a data folder prepared by DataFolderTest, a FamilyStore holding Ada and
// Grace, and an empty "out" folder for the archives the test writes.
class BackupStoreTest : public DataFolderTest
{
protected:
    void SetUp() override
    {
        DataFolderTest::SetUp();
        family = std::make_unique<FamilyStore>();
        // Ada's id is kept so documents can be attached to her.
        ada = family->save(person("Ada"));
        family->save(person("Grace"));
        // The out folder must exist, because create fails when the destination's folder is
        // missing.
        QDir().mkpath(temp_path("out"));
    }

    // scripts/fuzz-backup-check seeds its corpus with every archive the tests made, real and
    // crafted: it names a folder to keep them in.
    void TearDown() override
    {
        // Archives from out and from the safety folder are copied before the base TearDown runs.
        // Each copy is prefixed with the test's name, so equal file names from different tests do
        // not collide.
        const QString keep = qEnvironmentVariable("TILLBROOK_KEEP_TEST_ARCHIVES");
        if (!keep.isEmpty()) {
            const QString test = QString::fromLatin1(
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
            for (const QString& folder : {temp_path("out"), store_safety_folder()}) {
                for (const QFileInfo& archive : QDir(folder).entryInfoList({"*.zip"}, QDir::Files))
                    QFile::copy(archive.filePath(),
                                QDir(keep).filePath(test + "-" + archive.fileName()));
            }
        }
        DataFolderTest::TearDown();
    }

    // Restores place their Before_Restore safety copies in this folder.
    QString store_safety_folder() const { return QDir(data_folder()).filePath("safety_backups"); }

    // The destination for every archive a test writes.
    QString out(const QString& name) const { return temp_path("out/" + name); }

    // The data folder holds nothing but what belongs there between operations.
    void expect_no_working_files() const
    {
        // Between operations the data folder may hold only the live database, the history and the
        // safety folder. A ".backup-*" folder, a temporary or a journal counts as a leftover.
        EXPECT_EQ(leftovers(data_folder(), {"family.db", "backup_history.json", "safety_backups"}),
                  QStringList());
        // The out folder keeps archives by design, so only names containing ".tmp" count here;
        // filter matches substrings.
        EXPECT_EQ(leftovers(temp_path("out"), {}).filter(".tmp"), QStringList());
    }

    // A refused restore says why and changes nothing: the live file stays byte for byte, no
    // safety copy is made and no working file is left.
    void expect_restore_refused(const BackupStore& store, const QString& archive,
                                const std::string& message) const
    {
        // The live bytes and the history length are taken before the restore, so any write or
        // safety copy made by the failed attempt shows as a difference.
        const QByteArray live = read_bytes(family->path());
        const auto history = store.history().size();
        // The message must match exactly, which also pins down which stage of the check refused
        // the archive.
        EXPECT_EQ(failure_of([&] { store.restore(archive); }), message);
        EXPECT_EQ(read_bytes(family->path()), live);
        // A leftover rollback journal would mean that a write to the live file had begun.
        EXPECT_FALSE(QFileInfo::exists(family->path() + "-journal"));
        EXPECT_EQ(store.history().size(), history) << "a safety copy was made";
        expect_no_working_files();
    }

    std::unique_ptr<FamilyStore> family;
    qint64 ada = 0;
};

TEST_F(BackupStoreTest, CreateThenInspectRoundTrip)
{
    const BackupStore store(*family);
    // The manifest stamp has whole seconds, so the lower bound is set one second back. At
    // 10:00:00.700 the stamp reads 10:00:00, which is earlier than now but not earlier than
    // 09:59:59.700.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    const QString archive = store.create(out("family backup.zip"));
    // The returned path is absolute even when the name contains a space.
    EXPECT_EQ(archive, QFileInfo(out("family backup.zip")).absoluteFilePath());

    // Members in order, both deflated; the manifest is one separator-form line.
    const auto members = read_zip(archive);
    ASSERT_EQ(members.size(), 2u);
    EXPECT_EQ(members[0].name, "family.db");
    EXPECT_EQ(members[1].name, "manifest.json");
    EXPECT_TRUE(QRegularExpression(R"(^\{"format": "Tillbrook-PHR-backup", "version": 1, )"
                                   R"("created": "\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d", )"
                                   R"("sha256": "[0-9a-f]{64}"\}$)")
                    .match(qs(members[1].data.toStdString()))
                    .hasMatch())
        << members[1].data.toStdString();
    // The manifest's sha256 field must equal the hash of the database member's bytes exactly as
    // stored in the archive.
    EXPECT_EQ(parse_json(members[1].data.toStdString())["sha256"], sha256_hex(members[0].data));
    // libzip is opened directly to read each member's compression method, which read_zip does not
    // report.
    zip_t* zip = zip_open(QFile::encodeName(archive).constData(), ZIP_RDONLY, nullptr);
    for (zip_uint64_t i = 0; i < 2; ++i) {
        zip_stat_t stat;
        zip_stat_index(zip, i, 0, &stat);
        EXPECT_EQ(stat.comp_method, ZIP_CM_DEFLATE);
    }
    zip_discard(zip);
#ifndef Q_OS_WIN
    // The mask 0x0077 selects the group and other bits of Qt's permission flags, so any of them
    // being set fails the test.
    EXPECT_EQ(QFile::permissions(archive) & 0x0077, 0) << "backup is readable by others";
#endif

    const Json manifest = store.inspect(archive);
    EXPECT_EQ(manifest["format"], "Tillbrook-PHR-backup");
    EXPECT_EQ(manifest["version"], 1);
    // The format matches the manifest pattern above, so a stamp that does not parse yields an
    // invalid QDateTime, and the comparisons below then fail.
    const QDateTime created = QDateTime::fromString(qs(manifest["created"].get<std::string>()),
                                                    QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
    EXPECT_GE(created, before);
    EXPECT_LE(created, QDateTime::currentDateTime());
    // "members" counts family members, Ada and Grace, not archive members; the accented-folder
    // test with one person gets 1.
    EXPECT_EQ(manifest["members"], 2);
    EXPECT_EQ(manifest["documents"], 0);
    expect_no_working_files();

    // Each create is remembered with the kind "Manual backup".
    const Json history = store.history();
    ASSERT_EQ(history.size(), 1u);
    EXPECT_EQ(history[0]["path"], u8(archive));
    EXPECT_EQ(history[0]["kind"], "Manual backup");
}

TEST_F(BackupStoreTest, DocumentsAreCountedAndTheirBytesKept)
{
    // A 300000-byte repeating pattern, larger than a page, so a copy that lost or reordered any
    // part would differ.
    QByteArray scan(300000, '\0');
    for (qsizetype i = 0; i < scan.size(); ++i)
        scan[i] = char((i * 7919) % 251);
    add_document(*family, ada, scan);
    add_document(*family, ada, "short");
    const BackupStore store(*family);
    const QString archive = store.create(out("docs.zip"));

    // The CheckedBackup owns an extracted copy of the database, which can be read while the object
    // lives.
    const CheckedBackup checked = store.checked(archive);
    EXPECT_EQ(checked.manifest()["documents"], 2);
    SQLite::Database copy(u8(checked.database_path()), SQLite::OPEN_READONLY);
    const auto content = copy.execAndGet("SELECT content FROM medical_documents WHERE id = 1");
    // The blob is compared byte for byte with what was inserted.
    EXPECT_EQ(QByteArray(static_cast<const char*>(content.getBlob()), content.getBytes()), scan);
}

TEST_F(BackupStoreTest, CheckedCopyLivesExactlyAsLongAsTheCallersBlock)
{
    const BackupStore store(*family);
    const QString archive = store.create(out("scoped.zip"));
    QString copy;
    {
        const CheckedBackup checked = store.checked(archive);
        copy = checked.database_path();
        EXPECT_TRUE(QFileInfo::exists(copy));
        // The copy is placed under the data folder, not in the system's temporary folder.
        EXPECT_TRUE(copy.startsWith(data_folder()));
    }
    EXPECT_FALSE(QFileInfo::exists(copy));
    // Destroying the CheckedBackup removes its folder along with the file.
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(copy).absolutePath()));

    try {
        const CheckedBackup checked = store.checked(archive);
        copy = checked.database_path();
        // The throw destroys `checked` during unwinding, before the catch runs, so the copy must
        // be gone by then as well.
        throw std::runtime_error("caller failed");
    } catch (const std::runtime_error&) {
    }
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(copy).absolutePath()));
}

// Covers an existing file, an existing folder, and the live database named directly or by a path
// that leaves the data folder through ".." and returns by its folder name. The store must
// therefore compare resolved paths rather than the text.
TEST_F(BackupStoreTest, CreateRefusesExistingFileAndTheLiveDatabase)
{
    const BackupStore store(*family);
    write_bytes(out("taken.zip"), "keep me");
    const QByteArray live = read_bytes(family->path());

    const struct
    {
        QString destination;
        const char* message;
    } cases[] = {
        {out("taken.zip"), "That backup already exists. Please choose a new filename."},
        {temp_path("out"), "That backup already exists. Please choose a new filename."},
        {family->path(), "Choose a backup ZIP file, not the live database."},
        {data_folder() + "/../TillbrookPHRData/family.db",
         "Choose a backup ZIP file, not the live database."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.destination.toStdString());
        EXPECT_EQ(failure_of([&] { store.create(c.destination); }), c.message);
    }
    // The refused create must not touch the taken file, the live database or the history.
    EXPECT_EQ(read_bytes(out("taken.zip")), "keep me");
    EXPECT_EQ(read_bytes(family->path()), live);
    EXPECT_TRUE(store.history().empty());
    expect_no_working_files();
}

// A backup written where the program keeps its own files would later be overwritten or
// deleted by it; such names are refused before any work.
TEST_F(BackupStoreTest, CreateRefusesThePlacesOfTheProgramsOwnFiles)
{
    const BackupStore store(*family);
    store.create(out("first.zip")); // writes the history
    const QByteArray live = read_bytes(family->path());
    const QDir data(data_folder());
    // The nested folder exists, so the refusal below can come only from the name rule and not from
    // a missing folder.
    QDir().mkpath(data.filePath("safety_backups/old"));
    for (const char* name : {"family.db-journal", "family.db-wal", "family.db-shm",
                             "backup_history.json", "backup_history.tmp", "safety_backups/mine.zip",
                             "safety_backups/old/mine.zip", "document_previews/mine.zip"}) {
        SCOPED_TRACE(name);
        // Each name's parent folder is made first for the same reason.
        QDir().mkpath(QFileInfo(data.filePath(name)).absolutePath());
        EXPECT_EQ(failure_of([&] { store.create(data.filePath(name)); }),
                  "Choose another name or folder: Tillbrook uses this file for its own data.");
    }
    EXPECT_EQ(read_bytes(family->path()), live);
    EXPECT_EQ(store.history().size(), 1u);
    // No journal appeared, so the refusal came before any database work.
    EXPECT_FALSE(QFileInfo::exists(data.filePath("family.db-journal")));

    // Other names in the data folder are the user's choice; the program's own safety copies
    // still go to their folder.
    EXPECT_NO_THROW(store.create(data.filePath("my backup.zip")));
    EXPECT_NO_THROW(
        store.create(data.filePath("safety_backups/before.zip"), BackupStore::BEFORE_DELETE));
    // What this test created is removed, so the data folder holds only its usual names when the
    // test ends.
    QDir(data.filePath("document_previews")).removeRecursively();
    QDir(data.filePath("safety_backups/old")).removeRecursively();
    QFile::remove(data.filePath("my backup.zip"));
}

TEST_F(BackupStoreTest, LeftoversOfAnInterruptedRunAreRemovedAtStart)
{
    const QDir data(data_folder());
    // A ".backup-*" folder with contents, as an interrupted check leaves it.
    QDir().mkpath(data.filePath(".backup-a1b2c3/inner"));
    write_bytes(data.filePath(".backup-a1b2c3/inner/family.db"), "half");
    write_bytes(data.filePath(".tillbrook-abcdefgh.tmp"), "partial");
    // A temporary with an extra suffix, as the comment's text names the zip library's own
    // temporaries.
    write_bytes(data.filePath(".tillbrook-abcdefgh.tmp.Xy12Zq"), "the zip library's own");
    QDir().mkpath(data.filePath("safety_backups"));
    write_bytes(data.filePath("safety_backups/.tillbrook-zzzzzzzz.tmp"), "partial");
    write_bytes(data.filePath("safety_backups/Before_Restore_2026.zip"), "keep");
    write_bytes(data.filePath("notes.tmp"), "keep");

    // remove_leftovers runs on the data folder and, as the checks below show, also clears the
    // safety folder.
    BackupStore::remove_leftovers(data_folder());
    // Only notes.tmp remains beyond the usual names, so removal goes by the program's prefixes,
    // not by the ".tmp" extension.
    EXPECT_EQ(leftovers(data_folder(), {"family.db", "backup_history.json", "safety_backups"}),
              QStringList({"notes.tmp"}));
    // The safety archive is kept and only the partial temporary beside it is removed.
    EXPECT_EQ(leftovers(data.filePath("safety_backups"), {}),
              QStringList({"Before_Restore_2026.zip"}));
    EXPECT_EQ(read_bytes(data.filePath("safety_backups/Before_Restore_2026.zip")), "keep");
    // The kept file is removed, so the data folder ends the test with its usual names.
    QFile::remove(data.filePath("notes.tmp"));
}

#ifndef Q_OS_WIN
TEST_F(BackupStoreTest, TheHistoryIsWrittenThroughAFreshOwnerOnlyTwin)
{
    // A twin left by an interrupted run, readable by everyone, is not reused.
    const QString twin = QDir(data_folder()).filePath("backup_history.tmp");
    // A stale twin of the history, readable by group and others.
    write_bytes(twin, "[]");
    QFile::setPermissions(twin, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther |
                                    QFile::ReadGroup);
    const BackupStore store(*family);
    store.create(out("one.zip"));
    // The stale twin must be gone after the history write, not reused as it was.
    EXPECT_FALSE(QFileInfo::exists(twin));
    EXPECT_EQ(store.history().size(), 1u);
    // The final history file carries only owner permissions, whatever the stale twin had.
    EXPECT_EQ(QFile::permissions(QDir(data_folder()).filePath("backup_history.json")) & 0x0077, 0);
}
#endif

#ifdef Q_OS_LINUX
// A write cut short (a full disk; here a file-size limit) names the system's reason.
TEST_F(BackupStoreTest, AShortWriteWhileCheckingSaysWhy)
{
    // A 2 MiB patterned document makes the live database, and so the extracted copy, far larger
    // than the 512 KiB limit set below.
    QByteArray blob(2 * 1024 * 1024, '\0');
    for (qsizetype i = 0; i < blob.size(); ++i)
        blob[i] = char((i * 2654435761u) >> 13);
    add_document(*family, ada, blob);
    const BackupStore store(*family);
    const QString archive = store.create(out("big.zip"));

    struct rlimit before
    {
    };
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
    // With SIGXFSZ ignored, a write past RLIMIT_FSIZE fails with EFBIG instead of ending the
    // process.
    const auto previous = signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = before;
    // The limit lies below the database's size, so extraction during the check stops partway.
    small.rlim_cur = 512 * 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const QByteArray live = read_bytes(family->path());
    const std::string failure = failure_of([&] { store.restore(archive); });
    // The limit and the handler are put back before any expectation, so the rest of the run writes
    // unbounded.
    setrlimit(RLIMIT_FSIZE, &before);
    signal(SIGXFSZ, previous);

    // The message must carry the system's text for EFBIG.
    EXPECT_NE(failure.find(std::strerror(EFBIG)), std::string::npos) << failure;
    // It must not carry the text for an unknown errno, which would mean the reason was lost before
    // the message was built.
    EXPECT_EQ(failure.find("Unknown error"), std::string::npos) << failure;
    EXPECT_EQ(read_bytes(family->path()), live);
    // No safety folder exists, so the restore failed in the check, before any safety copy was
    // made.
    EXPECT_FALSE(QFileInfo::exists(store.safety_backups()));
    expect_no_working_files();
}
#endif

#ifdef Q_OS_LINUX
// A write cut short at the destination (a full disk; here a file-size limit just above the
// snapshot, which the stored archive passes) names the system's reason and leaves nothing
// there, neither our temporary nor the ZIP library's own.
TEST_F(BackupStoreTest, AShortWriteAtTheDestinationSaysWhyAndLeavesNothing)
{
    // Incompressible content makes deflate gain nothing, so the database member is stored rather
    // than deflated.
    add_document(*family, ada, incompressible(2 * 1024 * 1024));
    const BackupStore store(*family);
    // Documents that are compressed already are stored as they are, and read back intact.
    const QString stored = store.create(out("stored.zip"));
    zip_t* zip = zip_open(QFile::encodeName(stored).constData(), ZIP_RDONLY, nullptr);
    zip_stat_t stat;
    zip_stat_index(zip, 0, 0, &stat);
    EXPECT_EQ(stat.comp_method, ZIP_CM_STORE);
    zip_discard(zip);
    EXPECT_EQ(store.inspect(stored)["documents"], 1);

    struct rlimit before
    {
    };
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
    const auto previous = signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = before;
    // The limit is the live size plus 64 bytes. The stored archive holds the whole database plus
    // its headers and the manifest, so its write passes the limit and fails.
    small.rlim_cur = rlim_t(QFileInfo(family->path()).size() + 64);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const std::string failure = failure_of([&] { store.create(out("full.zip")); });
    setrlimit(RLIMIT_FSIZE, &before);
    signal(SIGXFSZ, previous);

    EXPECT_NE(failure.find(std::strerror(EFBIG)), std::string::npos) << failure;
    // Neither the archive nor any temporary remains in out, and the history still holds only
    // stored.zip.
    EXPECT_FALSE(QFileInfo::exists(out("full.zip")));
    EXPECT_EQ(leftovers(temp_path("out"), {"stored.zip"}), QStringList());
    EXPECT_EQ(store.history().size(), 1u);
    expect_no_working_files();
}
#endif

#ifdef Q_OS_LINUX
// An archive whose database would not fit beside the live one is refused before a byte is
// extracted, so a small archive cannot fill the disk. Needs a tiny file system of its own.
TEST_F(BackupStoreTest, AnArchiveLargerThanTheFreeSpaceIsRefusedBeforeExtracting)
{
    // The 2 MiB of incompressible content cannot fit on the 1 MiB file system mounted below.
    add_document(*family, ada, incompressible(2 * 1024 * 1024));
    const QString archive = BackupStore(*family).create(out("large.zip"));

    const QString disk = temp_path("small disk");
    QDir().mkpath(disk);
    // Mounting needs privileges the run may lack; without them the test is skipped.
    if (::mount("tmpfs", QFile::encodeName(disk).constData(), "tmpfs", 0, "size=1m,mode=0700") != 0)
        GTEST_SKIP() << "No tiny file system could be mounted here (that needs root): "
                     << std::strerror(errno);
    {
        // The store lives in its own block, so its connections are closed before the file system
        // is detached.
        FamilyStore small(disk + "/data/family.db");
        const BackupStore store(small);
        const QByteArray live = read_bytes(small.path());
        EXPECT_EQ(failure_of([&] { store.restore(archive); }),
                  "There is not enough free space to check this backup.");
        EXPECT_EQ(read_bytes(small.path()), live);
        // Only family.db remains on the small disk, so no extraction folder was created.
        EXPECT_EQ(QDir(small.data_folder())
                      .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  QStringList{"family.db"});
    }
    // MNT_DETACH detaches the mount even if something still holds it.
    EXPECT_EQ(::umount2(QFile::encodeName(disk).constData(), MNT_DETACH), 0);
}
#endif

TEST_F(BackupStoreTest, FailedWriteLeavesNothingBehind)
{
    const BackupStore store(*family);
    // The destination's folder does not exist, so create must fail.
    const std::string error = failure_of([&] { store.create(out("missing folder/b.zip")); });
    // Some real reason must be reported.
    EXPECT_NE(error, "(no error)");
    EXPECT_FALSE(QFileInfo::exists(out("missing folder/b.zip")));
    EXPECT_TRUE(store.history().empty());
    expect_no_working_files();
}

TEST_F(BackupStoreTest, RefusesMalformedArchivesWithTheirSentences)
{
    const BackupStore store(*family);
    const QString good = store.create(out("good.zip"));
    const auto members = read_zip(good);
    const QByteArray database = members[0].data;
    const QByteArray manifest = members[1].data;

    QByteArray changed = database;
    // Flips the lowest bit of the middle byte, so the database's hash no longer matches the
    // manifest.
    changed[changed.size() / 2] = char(changed[changed.size() / 2] ^ 0x01);

    // The raw file is removed after each build, so every script below starts from an empty
    // database.
    const QString raw = temp_path("raw.db");
    // Only the program's own objects, so the damage is what the check finds: the key index
    // of family_drafts was built on draft_key, but the table now names another column.
    const QByteArray damaged_index = database_bytes(
        raw, std::string(FAMILY_TABLES) +
                 "INSERT INTO family_drafts VALUES ('b', 'x'), ('a', 'z'), ('c', 'y');"
                 "PRAGMA writable_schema = ON;"
                 "UPDATE sqlite_master SET sql = 'CREATE TABLE family_drafts (fields TEXT NOT NULL,"
                 " draft_key TEXT PRIMARY KEY)' WHERE name = 'family_drafts';");
    QFile::remove(raw);
    // Only a non-family table, so no family records are found.
    const QByteArray no_family = database_bytes(
        raw, "CREATE TABLE reminder_receipts (reminder_key TEXT PRIMARY KEY, shown_at TEXT);");
    QFile::remove(raw);
    // A members table without the columns the check requires.
    const QByteArray old_columns = database_bytes(
        raw, "CREATE TABLE family_members (id INTEGER PRIMARY KEY, name TEXT);"
             "CREATE TABLE family_drafts (draft_key TEXT PRIMARY KEY, fields TEXT NOT NULL);");
    QFile::remove(raw);
    // user_version one above this program's schema version.
    const QByteArray newer =
        database_bytes(raw, std::string(FAMILY_TABLES) + "PRAGMA user_version = " +
                                std::to_string(SCHEMA_VERSION + 1) + ";");
    QFile::remove(raw);
    // Eight members, one above the seven-member limit.
    std::string eight = FAMILY_TABLES;
    for (int i = 1; i <= 8; ++i)
        eight += "INSERT INTO family_members (name) VALUES ('Member " + std::to_string(i) + "');";
    const QByteArray eight_members = database_bytes(raw, eight);
    QFile::remove(raw);

    // Cases are written with write_zip. manifest_text supplies a manifest whose checksum matches
    // its database, so each case passes the earlier stages and reaches the stage its message
    // names. The oversized manifest drops its closing brace, appends a 70000-byte field and closes
    // again, so it stays valid JSON and is refused for its size alone.
    const struct
    {
        const char* label;
        std::vector<ZipMember> members;
        const char* message;
    } cases[] = {
        {"third member",
         {{"family.db", database}, {"manifest.json", manifest}, {"notes.txt", "hi"}},
         NOT_SUPPORTED},
        {"manifest alone", {{"manifest.json", manifest}}, NOT_SUPPORTED},
        {"folder entry",
         {{"family.db", database}, {"manifest.json", manifest}, {"extra/", ""}},
         NOT_SUPPORTED},
        {"misnamed member", {{"Family.db", database}, {"manifest.json", manifest}}, NOT_SUPPORTED},
        {"empty archive", {}, NOT_SUPPORTED},
        {"oversized manifest",
         {{"family.db", database},
          {"manifest.json",
           manifest.chopped(1) + ", \"pad\": \"" + QByteArray(70000, 'x') + "\"}"}},
         TOO_LARGE_TO_RESTORE},
        {"manifest not JSON", {{"family.db", database}, {"manifest.json", "{format"}}, NOT_VALID},
        {"version 2",
         {{"family.db", database},
          {"manifest.json", manifest_text(database, "Tillbrook-PHR-backup", "2")}},
         FORMAT_NOT_SUPPORTED},
        {"version as text",
         {{"family.db", database},
          {"manifest.json", manifest_text(database, "Tillbrook-PHR-backup", "\"1\"")}},
         FORMAT_NOT_SUPPORTED},
        {"other format",
         {{"family.db", database}, {"manifest.json", manifest_text(database, "Other", "1")}},
         FORMAT_NOT_SUPPORTED},
        {"manifest is a list",
         {{"family.db", database}, {"manifest.json", "[1]"}},
         FORMAT_NOT_SUPPORTED},
        {"one byte of family.db changed",
         {{"family.db", changed}, {"manifest.json", manifest}},
         CHECKSUM},
        {"family.db not a database",
         {{"family.db", "plain text, not SQLite"},
          {"manifest.json", manifest_text("plain text, not SQLite", "Tillbrook-PHR-backup", "1")}},
         NOT_VALID},
        {"damaged database",
         {{"family.db", damaged_index},
          {"manifest.json", manifest_text(damaged_index, "Tillbrook-PHR-backup", "1")}},
         "The backup database is damaged."},
        {"no family tables",
         {{"family.db", no_family},
          {"manifest.json", manifest_text(no_family, "Tillbrook-PHR-backup", "1")}},
         "This backup does not contain Tillbrook family records."},
        {"old member columns",
         {{"family.db", old_columns},
          {"manifest.json", manifest_text(old_columns, "Tillbrook-PHR-backup", "1")}},
         "The family records are not compatible with this version."},
        {"from a newer program",
         {{"family.db", newer},
          {"manifest.json", manifest_text(newer, "Tillbrook-PHR-backup", "1")}},
         "This backup was made by a newer version of Tillbrook."},
        {"eight members",
         {{"family.db", eight_members},
          {"manifest.json", manifest_text(eight_members, "Tillbrook-PHR-backup", "1")}},
         "The backup exceeds the seven-member family limit."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // The archive is named after its case, so a kept corpus file shows what it tests.
        const QString archive = out(QString::fromLatin1(c.label) + ".zip");
        write_zip(archive, c.members);
        expect_restore_refused(store, archive, c.message);
    }
}

TEST_F(BackupStoreTest, RestoringABackupOfAnEarlierShapeCompletesItsTables)
{
    // A backup taken before the tables were numbered: members and their drafts only.
    const QString raw = temp_path("early.db");
    // One member whose list columns hold empty JSON lists, the form the member readers parse.
    const QByteArray early = database_bytes(
        raw, std::string(FAMILY_TABLES) +
                 "INSERT INTO family_members (name, contacts, allergies, medications)"
                 " VALUES ('Edith', '[]', '[]', '[]');");
    write_backup_of(out("early.zip"), early);

    // The restore must upgrade the file to SCHEMA_VERSION and create every table in TABLES.
    BackupStore(*family).restore(out("early.zip"));
    auto db = family->connect();
    EXPECT_EQ(schema_version(db), SCHEMA_VERSION);
    EXPECT_EQ(member_names(*family), QStringList({"Edith"}));
    const QStringList tables = table_names(db);
    for (const TableInfo& table : TABLES)
        EXPECT_TRUE(tables.contains(QLatin1String(table.name))) << table.name;
    // The section stores work on it at once.
    family->save(person("Frank"));
    // Saving a member adds one row to the profile_activity table the restore created.
    EXPECT_EQ(db.execAndGet("SELECT COUNT(*) FROM profile_activity").getInt(), 1);
}

TEST_F(BackupStoreTest, RefusesFilesThatAreNotIntactArchives)
{
    const BackupStore store(*family);
    // The database bytes of a genuine archive, reused below in a stored archive.
    const QByteArray database = read_zip(store.create(out("good.zip")))[0].data;

    write_bytes(out("notes.zip"), "These are my notes, not an archive.\n");

    // Stored uncompressed, a flipped byte is caught only by the member's CRC, which libzip
    // checks when a read reaches the end of the member.
    write_zip(out("stored.zip"),
              {{"family.db", database, true},
               {"manifest.json", manifest_text(database, "Tillbrook-PHR-backup", "1"), true}});
    QByteArray flipped = read_bytes(out("stored.zip"));
    // The SQLite header string marks where the stored database begins inside the archive file.
    const qsizetype data = flipped.indexOf("SQLite format 3");
    ASSERT_GT(data, 0);
    // Flips one bit 2000 bytes into the stored data. NOT_VALID rather than CHECKSUM shows the CRC
    // failure during extraction is reported before the manifest's checksum is compared.
    flipped[data + 2000] = char(flipped[data + 2000] ^ 0x20);
    write_bytes(out("flipped.zip"), flipped);

    QByteArray truncated = read_bytes(out("good.zip"));
    // Cutting the file in half removes the central directory at its end.
    truncated.chop(truncated.size() / 2);
    write_bytes(out("truncated.zip"), truncated);

    // absent.zip is never written, so a missing file is refused with the same message.
    for (const char* name : {"notes.zip", "flipped.zip", "truncated.zip", "absent.zip"}) {
        SCOPED_TRACE(name);
        expect_restore_refused(store, out(name), NOT_VALID);
    }
}

TEST_F(BackupStoreTest, DuplicateMemberNameIsNotSupported)
{
    const BackupStore store(*family);
    const auto members = read_zip(store.create(out("good.zip")));
    // A third member is written under a placeholder name, which is then renamed to family.db in
    // the bytes.
    write_zip(out("dup.zip"), {members[0], members[1], {"xamily.db", members[0].data}});
    QByteArray bytes = read_bytes(out("dup.zip"));
    int renamed = 0;
    // After a match is changed to 'f', the next search from the same offset no longer matches
    // there, so the loop moves on to the next occurrence.
    for (qsizetype at = bytes.indexOf("xamily.db"); at >= 0; at = bytes.indexOf("xamily.db", at)) {
        bytes[at] = 'f';
        ++renamed;
    }
    // Both the local header and the central header must be renamed, or the archive disagrees with
    // itself.
    ASSERT_EQ(renamed, 2); // local and central header
    write_bytes(out("dup.zip"), bytes);
    expect_restore_refused(store, out("dup.zip"), NOT_SUPPORTED);
}

TEST_F(BackupStoreTest, SizeLimitHoldsEvenWhenTheArchiveUnderstatesIt)
{
    // A database of about 3 MiB against a limit of 2 MiB.
    QByteArray blob(3 * 1024 * 1024, '\0');
    for (qsizetype i = 0; i < blob.size(); ++i)
        blob[i] = char((i * 2654435761u) >> 13);
    add_document(*family, ada, blob);
    // About 3 MiB of database against a 2 MiB limit.
    const qint64 limit = 2 * 1024 * 1024;
    // The second constructor argument is the size limit used by the check.
    const BackupStore store(*family, limit);
    const QString archive = store.create(out("big.zip"));

    expect_restore_refused(store, archive, TOO_LARGE_TO_RESTORE);

    // A header that understates the size is damage: extraction stops at the declared size,
    // long before the limit, so a small archive cannot fill the disk.
    QByteArray understated = read_bytes(archive);
    // The header is made to declare 1 MiB for family.db while the data is longer.
    patch_uncompressed_size(understated, "family.db", 1024 * 1024);
    write_bytes(out("understated.zip"), understated);
    expect_restore_refused(store, out("understated.zip"), NOT_VALID);
    SCOPED_TRACE("also far below the limit");
    // With the default limit the understated size is still refused, so the refusal comes from the
    // mismatch and not from the limit.
    expect_restore_refused(BackupStore(*family), out("understated.zip"), NOT_VALID);

    // Up to the limit itself is accepted.
    EXPECT_EQ(BackupStore(*family, QFileInfo(family->path()).size()).inspect(archive)["members"],
              2);
}

// A restored database may hold only what this program creates: anything else in a backup could
// run for hours in the check or act on every later change.
TEST_F(BackupStoreTest, ForeignSchemaObjectsAreRefusedAndOwnTriggersReplaced)
{
    const BackupStore store(*family);
    QByteArray real;
    // The genuine database from a fresh archive, which each script below alters.
    for (const ZipMember& member : read_zip(store.create(out("real.zip"))))
        if (member.name == "family.db")
            real = member.data;
    const QByteArray live = read_bytes(family->path());
    // Each call starts again from the genuine bytes, so the cases do not accumulate.
    auto altered = [&](const std::string& script) {
        const QString raw = temp_path("altered.db");
        QFile::remove(raw);
        write_bytes(raw, real);
        return database_bytes(raw, script);
    };

    const struct
    {
        const char* label;
        std::string script;
    } foreign[] = {
        {"an index", "CREATE INDEX slow ON family_members (length(name || birth_date));"},
        {"a trigger", "CREATE TRIGGER wipe AFTER INSERT ON family_members BEGIN "
                      "DELETE FROM medical_documents; END;"},
        {"a view in place of a table",
         "DROP TABLE hidden_medical_activity; CREATE VIEW hidden_medical_activity AS "
         "SELECT 'x' AS activity_key;"},
        {"a table of its own", "CREATE TABLE extra (x);"},
        {"an index wearing the name of an automatic one",
         "CREATE INDEX slow ON family_members (length(name || birth_date));"
         "PRAGMA writable_schema = ON;"
         "UPDATE sqlite_master SET name = 'sqlite_autoindex_family_members_9', "
         "sql = replace(sql, 'slow', 'sqlite_autoindex_family_members_9') WHERE name = 'slow';"},
    };
    for (const auto& c : foreign) {
        SCOPED_TRACE(c.label);
        write_backup_of(out("foreign.zip"), altered(c.script));
        expect_restore_refused(store, out("foreign.zip"), NOT_SUPPORTED);
    }

    // The program's own trigger, changed: accepted by name, replaced by the program's own.
    write_backup_of(out("lifted.zip"),
                    altered("DROP TRIGGER limit_family_members;"
                            "CREATE TRIGGER limit_family_members BEFORE INSERT ON family_members "
                            "WHEN 0 BEGIN SELECT 1; END;"));
    // The program's trigger was altered to do nothing, yet the restore is accepted.
    store.restore(out("lifted.zip"));
    auto db = family->connect();
    const std::string sql =
        db.execAndGet("SELECT sql FROM sqlite_master WHERE name = 'limit_family_members'")
            .getString();
    // ">= 7" belongs to the program's definition of the member-limit trigger, so the altered one
    // was replaced.
    EXPECT_NE(sql.find(">= 7"), std::string::npos) << sql;
}

// The integrity check runs under a bound of its own, so no backup can keep it busy for ever.
TEST_F(BackupStoreTest, AnIntegrityCheckPastItsBoundIsRefusedAsDamage)
{
    const QString archive = BackupStore(*family).create(out("real.zip"));
    // A bound of zero, the third argument, lets no integrity check finish, so even a genuine
    // archive is refused as damaged.
    expect_restore_refused(BackupStore(*family, BackupStore::LIMIT, 0), archive,
                           "The backup database is damaged.");
    // The bound in use leaves real households ample room.
    EXPECT_EQ(BackupStore(*family).inspect(archive)["members"], 2);
}

TEST_F(BackupStoreTest, ABackupInWriteAheadModeIsRestoredWithTheRollbackJournal)
{
    const BackupStore store(*family);
    const QString archive = store.create(out("plain.zip"));
    QByteArray database;
    for (const ZipMember& member : read_zip(archive))
        if (member.name == "family.db")
            database = member.data;
    ASSERT_GT(database.size(), 100);
    database[18] = 2; // the header's file format numbers ask for WAL
    database[19] = 2;
    write_backup_of(out("wal.zip"), database);

    // The restored live file runs in rollback-journal mode and leaves no -wal file.
    store.restore(out("wal.zip"));
    auto live = family->connect();
    EXPECT_EQ(live.execAndGet("PRAGMA journal_mode").getString(), "delete");
    EXPECT_EQ(member_names(*family), QStringList({"Ada", "Grace"}));
    EXPECT_FALSE(QFileInfo::exists(family->path() + "-wal"));

    // A database in WAL mode cannot take another page size; the restored one can.
    write_backup_of(out("large pages.zip"), with_page_size(database, 16384));
    // Linus is added so the restore's replacement shows in the member list.
    family->save(person("Linus"));
    store.restore(out("large pages.zip"));
    // The live file takes the backup's page size along with its rows.
    EXPECT_EQ(family->connect().execAndGet("PRAGMA page_size").getInt(), 16384);
    EXPECT_EQ(member_names(*family), QStringList({"Ada", "Grace"}));
}

TEST_F(BackupStoreTest, ARestoreFailingAfterTheSafetyCopyNamesItAndChangesNothing)
{
    const BackupStore store(*family);
    QByteArray database;
    for (const ZipMember& member : read_zip(store.create(out("plain.zip"))))
        if (member.name == "family.db")
            database = member.data;
    write_backup_of(out("large pages.zip"), with_page_size(database, 16384));
    family->save(person("Linus"));
    {
        // Something outside the program switched the live file to WAL, where SQLite cannot
        // copy in a database of another page size: the copy fails after the safety copy.
        auto db = family->connect();
        // Switching the live file to WAL makes the page-size copy fail inside the restore.
        db.exec("PRAGMA journal_mode=WAL");
    }

    const std::string failure = failure_of([&] { store.restore(out("large pages.zip")); });
    // Two entries: plain.zip and the safety copy. The history lists the newest first.
    ASSERT_EQ(store.history().size(), 2u);
    const QString safety = qs(store.history()[0]["path"].get<std::string>());
    // rfind at position 0 checks that the message starts with this prefix.
    EXPECT_EQ(failure.rfind("The backup could not be restored: ", 0), 0u) << failure;
    // The message names the safety copy with native separators, so the user can find it.
    EXPECT_NE(failure.find(u8(QDir::toNativeSeparators(safety))), std::string::npos) << failure;
    EXPECT_TRUE(QFileInfo::exists(safety));
    // Linus is still present, so the failed copy left the live data unchanged.
    EXPECT_EQ(member_names(*family), QStringList({"Ada", "Grace", "Linus"}));
    EXPECT_FALSE(QFileInfo::exists(family->path() + "-journal"));
    expect_no_working_files();
}

TEST_F(BackupStoreTest, RestoreReplacesLiveContentsUnderAnOpenConnection)
{
    const BackupStore store(*family);
    const QString archive = store.create(out("before.zip"));

    // Change the live data afterwards, schema included.
    family->save(person("Linus"));
    add_document(*family, ada, "later document");
    // A second connection, opened before the restore, whose view is checked afterwards.
    SQLite::Database other(u8(family->path()), SQLite::OPEN_READWRITE, BUSY_TIMEOUT_MS);
    EXPECT_EQ(other.execAndGet("SELECT COUNT(*) FROM family_members").getInt(), 3);

    const QString safety = store.restore(archive);

    EXPECT_EQ(member_names(*family), QStringList({"Ada", "Grace"}));
    // The connection opened earlier sees the restored rows, so the restore changes the contents of
    // the file it has open.
    EXPECT_EQ(other.execAndGet("SELECT COUNT(*) FROM family_members").getInt(), 2);
    EXPECT_EQ(other.execAndGet("SELECT COUNT(*) FROM medical_documents").getInt(), 0);

    EXPECT_EQ(QFileInfo(safety).absolutePath(), QDir(data_folder()).filePath("safety_backups"));
    // Date, time and six more digits, so two restores within the same second get different names.
    EXPECT_TRUE(QRegularExpression(R"(^Before_Restore_\d{4}-\d\d-\d\d_\d\d-\d\d-\d\d-\d{6}\.zip$)")
                    .match(QFileInfo(safety).fileName())
                    .hasMatch())
        << safety.toStdString();
#ifndef Q_OS_WIN
    EXPECT_EQ(QFileInfo(store.safety_backups()).permissions() & 0x0077, 0);
    EXPECT_EQ(QFile::permissions(safety) & 0x0077, 0);
#endif
    const Json history = store.history();
    ASSERT_EQ(history.size(), 2u);
    EXPECT_EQ(history[0]["path"], u8(safety));
    EXPECT_EQ(history[0]["kind"], "Before-restore safety copy");

    // The safety copy brings back exactly what was there before the restore.
    store.restore(safety);
    EXPECT_EQ(member_names(*family), QStringList({"Ada", "Grace", "Linus"}));
    EXPECT_EQ(other.execAndGet("SELECT title FROM medical_documents").getString(), "Scan");
    expect_no_working_files();
}

// The archive library takes file names as UTF-8 on Windows, not in the system code page.
TEST_F(BackupStoreTest, WorksInFoldersWithAccentedNames)
{
    // The data folder's name has accented letters, which must reach the archive library correctly.
    FamilyStore accented(temp_path(QStringLiteral("Données de Zoë/family.db")));
    accented.save(person("Zoë"));
    const BackupStore store(accented);
    QDir().mkpath(temp_path(QStringLiteral("Sauvegardes été")));
    const QString archive = store.create(temp_path(QStringLiteral("Sauvegardes été/copie ü.zip")));
    // "members" is 1 because one person was saved.
    EXPECT_EQ(store.inspect(archive)["members"], 1);

    accented.save(person("Later"));
    store.restore(archive);
    EXPECT_EQ(member_names(accented), QStringList({QStringLiteral("Zoë")}));
    // The create and the restore's safety copy; index 1 is the older, the create.
    ASSERT_EQ(store.history().size(), 2u);
    EXPECT_EQ(store.history()[1]["path"], u8(archive));
}

TEST_F(BackupStoreTest, FailedCheckRestoresNothingAndMakesNoSafetyCopy)
{
    const BackupStore store(*family);
    write_bytes(out("bad.zip"), "not an archive");
    const QByteArray live = read_bytes(family->path());
    // Even an outright non-archive is refused before any safety folder or history is written.
    EXPECT_EQ(failure_of([&] { store.restore(out("bad.zip")); }), NOT_VALID);
    EXPECT_EQ(read_bytes(family->path()), live);
    EXPECT_FALSE(QFileInfo::exists(store.safety_backups()));
    EXPECT_TRUE(store.history().empty());
}

TEST_F(BackupStoreTest, HistoryKeepsTheHundredNewest)
{
    const BackupStore store(*family);
    // 101 entries are added, one more than the history keeps.
    for (int i = 1; i <= 101; ++i)
        store.remember(QStringLiteral("/backups/%1.zip").arg(i), "Manual backup");
    const Json history = store.history();
    ASSERT_EQ(history.size(), 100u);
    // Newest first, and the oldest, /backups/1.zip, was dropped.
    EXPECT_EQ(history.front()["path"], "/backups/101.zip");
    EXPECT_EQ(history.back()["path"], "/backups/2.zip");
    // Each entry has exactly three fields.
    EXPECT_EQ(history.front().size(), 3u);
    const std::string text = read_bytes(store.history_path()).toStdString();
    // The file is indented JSON with two spaces, and path comes first in each entry.
    EXPECT_EQ(text.rfind("[\n  {\n    \"path\": \"/backups/101.zip\",\n    \"kind\": ", 0), 0u)
        << text.substr(0, 80);
    // The history's twin is gone once the write completes.
    EXPECT_FALSE(QFileInfo::exists(QDir(data_folder()).filePath("backup_history.tmp")));
}

TEST_F(BackupStoreTest, UnreadableHistoryReadsEmptyAndIsReplaced)
{
    const BackupStore store(*family);
    // Both text that is not JSON and a JSON object that is not a list must read as an empty
    // history.
    for (const QByteArray& text : {QByteArray("{not json"), QByteArray("{\"a\": 1}")}) {
        write_bytes(store.history_path(), text);
        EXPECT_TRUE(store.history().empty());
        store.remember("/backups/é.zip", "Manual backup");
        ASSERT_EQ(store.history().size(), 1u);
        EXPECT_EQ(store.history()[0]["path"], "/backups/é.zip");
        EXPECT_NE(read_bytes(store.history_path()).indexOf("\\u00e9"), -1);
    }
}

TEST_F(BackupStoreTest, HistoryFailureNeverFailsTheBackup)
{
    const BackupStore store(*family);
    // A folder in place of the history file makes every history write fail.
    QDir().mkpath(store.history_path()); // a folder where the file should be
    const QString archive = store.create(out("still works.zip"));
    EXPECT_TRUE(QFileInfo::exists(archive));
    EXPECT_TRUE(store.history().empty());
}

TEST(BackupDigest, StreamsWholeFileInBlocks)
{
    QTemporaryDir folder;
    const QString small = folder.filePath("abc");
    write_bytes(small, "abc");
    // The expected value is the SHA-256 of the three bytes "abc".
    EXPECT_EQ(BackupStore::digest(small),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");

    // Two full blocks plus 12345 bytes, so the last block read is partial.
    QByteArray large(qsizetype(BackupStore::BLOCK * 2 + 12345), '\0');
    for (qsizetype i = 0; i < large.size(); ++i)
        large[i] = char(i % 253);
    const QString big = folder.filePath("big");
    write_bytes(big, large);
    EXPECT_EQ(BackupStore::digest(big).toStdString(), sha256_hex(large));
    // A missing file throws runtime_error instead of returning a digest.
    EXPECT_THROW(BackupStore::digest(folder.filePath("absent")), std::runtime_error);
}
