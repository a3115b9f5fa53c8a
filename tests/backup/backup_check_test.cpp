#include "backup_store_fixture.h"

#include <QElapsedTimer>

#include "backup/backup_check.h"
#include "common/errors.h"

#include <csignal>
#include <cstring>
#ifdef Q_OS_LINUX
#include <sys/mount.h>
#include <sys/resource.h>
#endif

#ifdef Q_OS_LINUX
// A write cut short (a full disk; here a file-size limit) names the system's reason.
TEST_F(BackupStoreTest, AShortWriteWhileCheckingSaysWhy)
{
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
    const auto previous = signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = before;
    small.rlim_cur = 512 * 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const QByteArray live = read_bytes(family->path());
    const std::string failure = failure_of([&] { store.restore(archive); });
    setrlimit(RLIMIT_FSIZE, &before);
    signal(SIGXFSZ, previous);

    EXPECT_NE(failure.find(std::strerror(EFBIG)), std::string::npos) << failure;
    EXPECT_EQ(failure.find("Unknown error"), std::string::npos) << failure;
    EXPECT_EQ(read_bytes(family->path()), live);
    EXPECT_FALSE(QFileInfo::exists(store.safety_backups()));
    expect_no_working_files();
}
#endif

#ifdef Q_OS_LINUX
// An archive whose database would not fit beside the live one is refused before a byte is
// extracted, so a small archive cannot fill the disk. Needs a tiny file system of its own.
TEST_F(BackupStoreTest, AnArchiveLargerThanTheFreeSpaceIsRefusedBeforeExtracting)
{
    add_document(*family, ada, incompressible(2 * 1024 * 1024));
    const QString archive = BackupStore(*family).create(out("large.zip"));

    const QString disk = temp_path("small disk");
    QDir().mkpath(disk);
    if (::mount("tmpfs", QFile::encodeName(disk).constData(), "tmpfs", 0, "size=1m,mode=0700") != 0)
        GTEST_SKIP() << "No tiny file system could be mounted here (that needs root): "
                     << std::strerror(errno);
    {
        FamilyStore small(disk + "/data/family.db");
        const BackupStore store(small);
        const QByteArray live = read_bytes(small.path());
        EXPECT_EQ(failure_of([&] { store.restore(archive); }),
                  "There is not enough free space to check this backup.");
        EXPECT_EQ(read_bytes(small.path()), live);
        EXPECT_EQ(QDir(small.data_folder())
                      .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  QStringList{"family.db"});
    }
    EXPECT_EQ(::umount2(QFile::encodeName(disk).constData(), MNT_DETACH), 0);
}
#endif

TEST_F(BackupStoreTest, RefusesMalformedArchivesWithTheirSentences)
{
    const BackupStore store(*family);
    const QString good = store.create(out("good.zip"));
    const auto members = read_zip(good);
    const QByteArray database = members[0].data;
    const QByteArray manifest = members[1].data;

    QByteArray changed = database;
    changed[changed.size() / 2] = char(changed[changed.size() / 2] ^ 0x01);

    const QString raw = temp_path("raw.db");
    // Only the program's own objects, so the damage is what the check finds: a key in the index
    // of family_drafts no longer matches its row.
    QByteArray damaged_index = database_bytes(
        raw, family_tables() + "INSERT INTO family_drafts VALUES ('draft-key-b', '{}'), "
                               "('draft-key-a', '{}'), ('draft-key-c', '{}');");
    {
        SQLite::Database db(u8(raw), SQLite::OPEN_READONLY);
        const int page_size = db.execAndGet("PRAGMA page_size").getInt();
        const int root = db.execAndGet("SELECT rootpage FROM sqlite_master WHERE name = "
                                       "'sqlite_autoindex_family_drafts_1'")
                             .getInt();
        const qsizetype at = damaged_index.indexOf("draft-key-a", qsizetype(root - 1) * page_size);
        ASSERT_GE(at, qsizetype(root - 1) * page_size);
        ASSERT_LT(at, qsizetype(root) * page_size);
        damaged_index[at + 10] = 'z';
    }
    QFile::remove(raw);
    const QByteArray no_family = database_bytes(raw, program_table("reminder_receipts"));
    QFile::remove(raw);
    const QByteArray old_columns =
        database_bytes(raw, program_table("family_members") + program_table("family_drafts"));
    QFile::remove(raw);
    const QByteArray newer = database_bytes(
        raw, family_tables() + "PRAGMA user_version = " + std::to_string(SCHEMA_VERSION + 1) + ";");
    QFile::remove(raw);
    std::string eight = family_tables();
    for (int i = 1; i <= 8; ++i)
        eight += "INSERT INTO family_members (name) VALUES ('Member " + std::to_string(i) + "');";
    const QByteArray eight_members = database_bytes(raw, eight);
    QFile::remove(raw);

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
        const QString archive = out(QString::fromLatin1(c.label) + ".zip");
        write_zip(archive, c.members);
        expect_restore_refused(store, archive, c.message);
    }
}

TEST_F(BackupStoreTest, RefusesFilesThatAreNotIntactArchives)
{
    const BackupStore store(*family);
    const QByteArray database = read_zip(store.create(out("good.zip")))[0].data;

    write_bytes(out("notes.zip"), "These are my notes, not an archive.\n");

    // Stored uncompressed, a flipped byte is caught only by the member's CRC, which libzip
    // checks when a read reaches the end of the member.
    write_zip(out("stored.zip"),
              {{"family.db", database, true},
               {"manifest.json", manifest_text(database, "Tillbrook-PHR-backup", "1"), true}});
    QByteArray flipped = read_bytes(out("stored.zip"));
    const qsizetype data = flipped.indexOf("SQLite format 3");
    ASSERT_GT(data, 0);
    flipped[data + 2000] = char(flipped[data + 2000] ^ 0x20);
    write_bytes(out("flipped.zip"), flipped);

    QByteArray truncated = read_bytes(out("good.zip"));
    truncated.chop(truncated.size() / 2);
    write_bytes(out("truncated.zip"), truncated);

    for (const char* name : {"notes.zip", "flipped.zip", "truncated.zip"}) {
        SCOPED_TRACE(name);
        expect_restore_refused(store, out(name), NOT_VALID);
    }
    // A file that is not there is not a damaged one.
    expect_restore_refused(store, out("absent.zip"), "There is no backup file at this location.");
}

TEST_F(BackupStoreTest, DuplicateMemberNameIsNotSupported)
{
    const BackupStore store(*family);
    const auto members = read_zip(store.create(out("good.zip")));
    write_zip(out("dup.zip"), {members[0], members[1], {"xamily.db", members[0].data}});
    QByteArray bytes = read_bytes(out("dup.zip"));
    int renamed = 0;
    for (qsizetype at = bytes.indexOf("xamily.db"); at >= 0; at = bytes.indexOf("xamily.db", at)) {
        bytes[at] = 'f';
        ++renamed;
    }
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
    const qint64 limit = 2 * 1024 * 1024;
    const BackupStore store(*family, limit);
    const QString archive = store.create(out("big.zip"));

    expect_restore_refused(store, archive, TOO_LARGE_TO_RESTORE);

    // A header that understates the size is damage: extraction stops at the declared size,
    // long before the limit, so a small archive cannot fill the disk.
    QByteArray understated = read_bytes(archive);
    patch_uncompressed_size(understated, "family.db", 1024 * 1024);
    write_bytes(out("understated.zip"), understated);
    expect_restore_refused(store, out("understated.zip"), NOT_VALID);
    SCOPED_TRACE("also far below the limit");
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
    for (const ZipMember& member : read_zip(store.create(out("real.zip"))))
        if (member.name == "family.db")
            real = member.data;
    const QByteArray live = read_bytes(family->path());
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
    store.restore(out("lifted.zip"));
    auto db = family->connect();
    const std::string sql =
        db.execAndGet("SELECT sql FROM sqlite_master WHERE name = 'limit_family_members'")
            .getString();
    EXPECT_NE(sql.find(">= 7"), std::string::npos) << sql;
}

// The integrity check runs under a bound of its own, so no backup can keep it busy for ever.
TEST_F(BackupStoreTest, AnIntegrityCheckPastItsBoundIsRefusedAsDamage)
{
    const QString archive = BackupStore(*family).create(out("real.zip"));
    expect_restore_refused(BackupStore(*family, BackupStore::LIMIT, 0), archive,
                           "The backup database is damaged.");
    // The bound in use leaves real households ample room.
    EXPECT_EQ(BackupStore(*family).inspect(archive)["members"], 2);
}

// The check's other bounds, the deadline and the memory, each refuse a file whose check would
// pass them; the bounds in use leave a real household ample room.
TEST_F(BackupStoreTest, ACheckPastItsDeadlineOrMemoryIsRefusedAsDamage)
{
    // Enough pages that the check runs a while and reads into its page cache.
    QByteArray scan(2 << 20, '\0');
    for (qsizetype i = 0; i < scan.size(); ++i)
        scan[i] = char((i * 7919) % 251);
    for (int i = 0; i < 3; ++i)
        add_document(*family, ada, scan);
    const QString database = temp_path("copy.db");
    {
        auto live = family->connect();
        live.backup(u8(database).c_str(), SQLite::Database::Save);
    }
    struct Case
    {
        const char* name;
        backup_check::Bounds bounds;
        bool refused;
    };
    const Case cases[] = {
        {"in use", {}, false},
        {"deadline passed", {0, 0, qint64(64) << 20}, true},
        {"memory spent", {10000, 1000, 1024}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string failure = failure_of([&] {
            backup_check::check_database(database, BackupStore::CHECK_STEPS_PER_BYTE, c.bounds);
        });
        EXPECT_EQ(failure, c.refused ? "The backup database is damaged." : "(no error)");
    }
}

// The watch beside the check stops a statement that runs past the deadline however long it
// would run (this one, hundreds of millions of steps), and the bound stays passed.
TEST(CheckGuard, TheWatchStopsALongStatementAtItsDeadline)
{
    SQLite::Database db(":memory:", SQLite::OPEN_READWRITE);
    const backup_check::CheckGuard guard(db, 0, {200, 0, qint64(64) << 20});
    QElapsedTimer timer;
    timer.start();
    try {
        db.execAndGet("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c LIMIT "
                      "100000000) SELECT count(*) FROM c");
        FAIL() << "the statement ran to its end";
    } catch (const SQLite::Exception& error) {
        EXPECT_EQ(error.getErrorCode(), SQLITE_INTERRUPT);
    }
    EXPECT_LT(timer.elapsed(), 5000);
    EXPECT_THROW(guard.hold_bounds(), ValidationError);
}
