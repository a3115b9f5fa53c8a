/*
 * Tests BackupStore::restore against archives of several database shapes and failure points.
 * Archives are built from raw database bytes with fixture helpers such as database_bytes and
 * write_backup_of, then restored into the live family database. Results are checked through
 * family->connect(), member_names and the history. The cases cover older schemas brought up to
 * SCHEMA_VERSION, WAL-marked databases and other page sizes, a failure after the safety copy,
 * replacement under an open connection, and archives that fail the check.
 */
#include "backup_store_fixture.h"

TEST_F(BackupStoreTest, RestoringABackupOfAnEarlierShapeCompletesItsTables)
{
    // A backup taken before the tables were numbered: members and their drafts only.
    const QString raw = temp_path("early.db");
    // The database has only the family tables, so the restore must create every table in TABLES
    // and set SCHEMA_VERSION.
    const QByteArray early = database_bytes(
        raw, family_tables() + "INSERT INTO family_members (name, contacts, allergies, medications)"
                               " VALUES ('Edith', '[]', '[]', '[]');");
    write_backup_of(out("early.zip"), early);

    BackupStore(*family).restore(out("early.zip"));
    auto db = family->connect();
    EXPECT_EQ(schema_version(db), SCHEMA_VERSION);
    EXPECT_EQ(member_names(*family), QStringList({"Edith"}));
    const QStringList tables = table_names(db);
    for (const TableInfo& table : TABLES)
        EXPECT_TRUE(tables.contains(QLatin1String(table.name))) << table.name;
    // The section stores work on it at once.
    family->save(person("Frank"));
    // Saving a member adds one profile_activity row, which shows that table is usable straight
    // after the restore.
    EXPECT_EQ(db.execAndGet("SELECT COUNT(*) FROM profile_activity").getInt(), 1);
}

TEST_F(BackupStoreTest, TheDoseLogComesBackWithItsRowsOrEmptyFromABackupMadeBeforeIt)
{
    {
        auto db = family->connect();
        // One dose_log row for Ada gives the first archive a log that is not empty.
        SQLite::Statement insert(
            db, "INSERT INTO dose_log (member_id, medicine_key, follows_key, name, scheduled_date, "
                "scheduled_time, answer, answered_at) VALUES (?, 'k', 'k', 'Zinc', '2026-12-01', "
                "'08:00', 'Taken', '2026-12-01T08:04:00')");
        insert.bind(1, static_cast<int64_t>(ada));
        insert.exec();
    }
    const QString with_log = BackupStore(*family).create(out("with-log.zip"));

    // Made by the version before the dose log: no table, an older version number.
    const QString raw = temp_path("before.db");
    const QByteArray before = database_bytes(
        raw, family_tables() + "INSERT INTO family_members (name, contacts, allergies, medications)"
                               " VALUES ('Edith', '[]', '[]', '[]'); PRAGMA user_version = 1;");
    write_backup_of(out("before.zip"), before);
    BackupStore(*family).restore(out("before.zip"));
    {
        auto db = family->connect();
        EXPECT_EQ(schema_version(db), SCHEMA_VERSION);
        // The upgrade adds dose_log as an empty table.
        EXPECT_EQ(db.execAndGet("SELECT COUNT(*) FROM dose_log").getInt(), 0);
    }

    BackupStore(*family).restore(with_log);
    auto db = family->connect();
    EXPECT_EQ(db.execAndGet("SELECT name || ' ' || answer FROM dose_log").getString(),
              "Zinc Taken");
}

TEST_F(BackupStoreTest, ABackupInWriteAheadModeIsRestoredWithTheRollbackJournal)
{
    const BackupStore store(*family);
    const QString archive = store.create(out("plain.zip"));
    QByteArray database;
    for (const ZipMember& member : read_zip(archive))
        if (member.name == "family.db")
            database = member.data;
    // The database must be long enough to contain the header bytes changed below.
    ASSERT_GT(database.size(), 100);
    database[18] = 2; // the header's file format numbers ask for WAL
    database[19] = 2;
    write_backup_of(out("wal.zip"), database);

    store.restore(out("wal.zip"));
    auto live = family->connect();
    // After restoring a WAL-marked database, the live file uses the rollback journal (delete mode)
    // and leaves no -wal file.
    EXPECT_EQ(live.execAndGet("PRAGMA journal_mode").getString(), "delete");
    EXPECT_EQ(member_names(*family), QStringList({"Ada", "Grace"}));
    EXPECT_FALSE(QFileInfo::exists(family->path() + "-wal"));

    // A database in WAL mode cannot take another page size; the restored one can.
    write_backup_of(out("large pages.zip"), with_page_size(database, 16384));
    family->save(person("Linus"));
    // The restore removes Linus again and keeps the archive's page size of 16384.
    store.restore(out("large pages.zip"));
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
        db.exec("PRAGMA journal_mode=WAL");
    }

    // The history holds the archive made above plus the safety copy, newest first. The message
    // must name that copy with native separators.
    const std::string failure = failure_of([&] { store.restore(out("large pages.zip")); });
    ASSERT_EQ(store.history().size(), 2u);
    const QString safety = qs(store.history()[0]["path"].get<std::string>());
    EXPECT_EQ(failure.rfind("The backup could not be restored: ", 0), 0u) << failure;
    EXPECT_NE(failure.find(u8(QDir::toNativeSeparators(safety))), std::string::npos) << failure;
    EXPECT_TRUE(QFileInfo::exists(safety));
    EXPECT_EQ(member_names(*family), QStringList({"Ada", "Grace", "Linus"}));
    // No rollback journal is left beside the live file.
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
    // A second connection, opened apart from the store, stays open across the restore and must see
    // the new contents.
    SQLite::Database other(u8(family->path()), SQLite::OPEN_READWRITE, BUSY_TIMEOUT_MS);
    EXPECT_EQ(other.execAndGet("SELECT COUNT(*) FROM family_members").getInt(), 3);

    const QString safety = store.restore(archive);

    EXPECT_EQ(member_names(*family), QStringList({"Ada", "Grace"}));
    EXPECT_EQ(other.execAndGet("SELECT COUNT(*) FROM family_members").getInt(), 2);
    EXPECT_EQ(other.execAndGet("SELECT COUNT(*) FROM medical_documents").getInt(), 0);

    // Safety copies go into safety_backups under the data folder. Their names carry the date, the
    // time and six further digits.
    EXPECT_EQ(QFileInfo(safety).absolutePath(), QDir(data_folder()).filePath("safety_backups"));
    EXPECT_TRUE(QRegularExpression(R"(^Before_Restore_\d{4}-\d\d-\d\d_\d\d-\d\d-\d\d-\d{6}\.zip$)")
                    .match(QFileInfo(safety).fileName())
                    .hasMatch())
        << safety.toStdString();
#ifndef Q_OS_WIN
    // 0x0077 covers the group and other permission bits of QFileDevice::Permissions, so both the
    // folder and the file must be owner-only.
    EXPECT_EQ(QFileInfo(store.safety_backups()).permissions() & 0x0077, 0);
    EXPECT_EQ(QFile::permissions(safety) & 0x0077, 0);
#endif
    const Json history = store.history();
    ASSERT_EQ(history.size(), 2u);
    EXPECT_EQ(history[0]["path"], u8(safety));
    EXPECT_EQ(history[0]["kind"], "Before-restore safety copy");
    // The safety copy is stored, not deflated: a restore does not wait for compression. A
    // backup the user keeps is deflated.
    for (const auto& [path, method] :
         {std::pair{safety, ZIP_CM_STORE}, std::pair{archive, ZIP_CM_DEFLATE}}) {
        // Reads the compression method of family.db in each archive through libzip; zip_discard
        // closes without writing anything.
        zip_t* zip = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, nullptr);
        ASSERT_NE(zip, nullptr);
        zip_stat_t stat;
        ASSERT_EQ(zip_stat(zip, "family.db", 0, &stat), 0);
        EXPECT_EQ(stat.comp_method, method) << path.toStdString();
        zip_discard(zip);
    }

    // The safety copy brings back exactly what was there before the restore.
    store.restore(safety);
    EXPECT_EQ(member_names(*family), QStringList({"Ada", "Grace", "Linus"}));
    EXPECT_EQ(other.execAndGet("SELECT title FROM medical_documents").getString(), "Scan");
    expect_no_working_files();
}

TEST_F(BackupStoreTest, FailedCheckRestoresNothingAndMakesNoSafetyCopy)
{
    const BackupStore store(*family);
    write_bytes(out("bad.zip"), "not an archive");
    const QByteArray live = read_bytes(family->path());
    // NOT_VALID is the message for an archive that fails the check. The live bytes, the safety
    // folder and the history must stay as they were.
    EXPECT_EQ(failure_of([&] { store.restore(out("bad.zip")); }), NOT_VALID);
    EXPECT_EQ(read_bytes(family->path()), live);
    EXPECT_FALSE(QFileInfo::exists(store.safety_backups()));
    EXPECT_TRUE(store.history().empty());
}
