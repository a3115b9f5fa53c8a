/*
 * Tests BackupStore directly against the fixture's family store. create writes a ZIP of the
 * database and a one-line manifest, inspect and checked read it back, restore replaces the
 * records, and a successful create or restore adds to the history. The tests check member order,
 * manifest text and compression through the fixture's ZIP helpers and libzip. They also cover the
 * refusal of bad destinations, the cleanup of temporaries left beside a destination or in the data
 * folder, and that a failed write leaves no file, no history entry and no working files. The
 * fixture supplies family, the member ada, out() paths in the "out" temporary folder, and the
 * leftovers and failure_of helpers.
 */
#include "backup_store_fixture.h"
#include <QCoreApplication>
#include <QProcess>

#include <csignal>
#include <cstring>
#ifdef Q_OS_LINUX
#include <sys/mount.h>
#include <sys/resource.h>
#endif

TEST_F(BackupStoreTest, CreateThenInspectRoundTrip)
{
    const BackupStore store(*family);
    // The created time has whole seconds only, so one second of slack keeps a truncated stamp from
    // falling before this moment.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    const QString archive = store.create(out("family backup.zip"));
    EXPECT_EQ(archive, QFileInfo(out("family backup.zip")).absoluteFilePath());

    // Members in order, both deflated; the manifest is one separator-form line.
    const auto members = read_zip(archive);
    ASSERT_EQ(members.size(), 2u);
    EXPECT_EQ(members[0].name, "family.db");
    EXPECT_EQ(members[1].name, "manifest.json");
    // The manifest fields must come in this order, with ", " and ": " separators, on one line with
    // no trailing newline. created carries no fraction or zone, and sha256 is 64 lowercase hex
    // digits.
    EXPECT_TRUE(QRegularExpression(R"(^\{"format": "Tillbrook-PHR-backup", "version": 1, )"
                                   R"("created": "\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d", )"
                                   R"("sha256": "[0-9a-f]{64}"\}$)")
                    .match(qs(members[1].data.toStdString()))
                    .hasMatch())
        << members[1].data.toStdString();
    // The manifest's digest covers the stored database bytes, so any change to that member no
    // longer matches it.
    EXPECT_EQ(parse_json(members[1].data.toStdString())["sha256"], sha256_hex(members[0].data));
    zip_t* zip = zip_open(QFile::encodeName(archive).constData(), ZIP_RDONLY, nullptr);
    for (zip_uint64_t i = 0; i < 2; ++i) {
        zip_stat_t stat;
        zip_stat_index(zip, i, 0, &stat);
        EXPECT_EQ(stat.comp_method, ZIP_CM_DEFLATE);
    }
    zip_discard(zip);
#ifndef Q_OS_WIN
    // 0x0077 selects the group and other bits of QFile's permission flags; none may be set on a
    // backup.
    EXPECT_EQ(QFile::permissions(archive) & 0x0077, 0) << "backup is readable by others";
#endif

    const Json manifest = store.inspect(archive);
    EXPECT_EQ(manifest["format"], "Tillbrook-PHR-backup");
    EXPECT_EQ(manifest["version"], 1);
    const QDateTime created = QDateTime::fromString(qs(manifest["created"].get<std::string>()),
                                                    QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
    EXPECT_GE(created, before);
    EXPECT_LE(created, QDateTime::currentDateTime());
    // inspect reports counts beyond the manifest's fields: the two member records the fixture's
    // store holds, and no documents.
    EXPECT_EQ(manifest["members"], 2);
    EXPECT_EQ(manifest["documents"], 0);
    expect_no_working_files();

    const Json history = store.history();
    ASSERT_EQ(history.size(), 1u);
    EXPECT_EQ(history[0]["path"], u8(archive));
    // The history keeps the archive path as UTF-8, and the default kind when none is passed.
    EXPECT_EQ(history[0]["kind"], "Manual backup");
}

TEST_F(BackupStoreTest, DocumentsAreCountedAndTheirBytesKept)
{
    // Each byte is (i * 7919) % 251; for example, i = 1 gives 138. The pattern repeats every 251
    // bytes, so the exact values are checked after the round trip.
    QByteArray scan(300000, '\0');
    for (qsizetype i = 0; i < scan.size(); ++i)
        scan[i] = char((i * 7919) % 251);
    add_document(*family, ada, scan);
    add_document(*family, ada, "short");
    const BackupStore store(*family);
    const QString archive = store.create(out("docs.zip"));

    const CheckedBackup checked = store.checked(archive);
    EXPECT_EQ(checked.manifest()["documents"], 2);
    // Opening the checked copy read-only shows the first document's blob came through byte for
    // byte.
    SQLite::Database copy(u8(checked.database_path()), SQLite::OPEN_READONLY);
    const auto content = copy.execAndGet("SELECT content FROM medical_documents WHERE id = 1");
    EXPECT_EQ(QByteArray(static_cast<const char*>(content.getBlob()), content.getBytes()), scan);
}

TEST_F(BackupStoreTest, CheckedCopyLivesExactlyAsLongAsTheCallersBlock)
{
    const BackupStore store(*family);
    const QString archive = store.create(out("scoped.zip"));
    QString copy;
    {
        // checked extracts the database into a working folder under the data folder. Destroying
        // the CheckedBackup removes both the file and the folder.
        const CheckedBackup checked = store.checked(archive);
        copy = checked.database_path();
        EXPECT_TRUE(QFileInfo::exists(copy));
        EXPECT_TRUE(copy.startsWith(data_folder()));
    }
    EXPECT_FALSE(QFileInfo::exists(copy));
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(copy).absolutePath()));

    // The copy must also go when the block is left by an exception, through the destructor during
    // unwinding.
    try {
        const CheckedBackup checked = store.checked(archive);
        copy = checked.database_path();
        throw std::runtime_error("caller failed");
    } catch (const std::runtime_error&) {
    }
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(copy).absolutePath()));
}

TEST_F(BackupStoreTest, CreateRefusesExistingFileAndTheLiveDatabase)
{
    const BackupStore store(*family);
    write_bytes(out("taken.zip"), "keep me");
    const QByteArray live = read_bytes(family->path());

    // The last two cases name the live database by its own path and by a path that leaves the data
    // folder through ".." and comes back in.
    const struct
    {
        QString destination;
        const char* message;
    } cases[] = {
        {out("taken.zip"), "That backup already exists. Please choose a new filename."},
        {temp_path("out"), "That is a folder. Please choose a name for the backup file."},
        {family->path(), "Choose a backup ZIP file, not the live database."},
        {data_folder() + "/../TillbrookPHRData/family.db",
         "Choose a backup ZIP file, not the live database."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.destination.toStdString());
        // failure_of returns the message create threw, and each case has its own sentence.
        EXPECT_EQ(failure_of([&] { store.create(c.destination); }), c.message);
    }
    // Neither the existing file nor the live database changed, and no refused case reached the
    // history.
    EXPECT_EQ(read_bytes(out("taken.zip")), "keep me");
    EXPECT_EQ(read_bytes(family->path()), live);
    EXPECT_TRUE(store.history().empty());
    expect_no_working_files();
}

// The program replaces and removes files of its own everywhere in its data folder (the lock of
// the running window, previews, leftovers): a backup there would be lost. Only its own safety
// copies go there, into their folder.
TEST_F(BackupStoreTest, CreateRefusesEveryPlaceInsideTheDataFolder)
{
    const BackupStore store(*family);
    // The history file now exists with one entry, and that count must not grow through the
    // refusals below.
    store.create(out("first.zip")); // writes the history
    const QByteArray live = read_bytes(family->path());
    const QDir data(data_folder());
    QDir().mkpath(data.filePath("safety_backups/old"));
    QDir().mkpath(data.filePath("document_previews"));
    QDir().mkpath(data.filePath("my backups"));
    // A symbolic link outside the data folder that leads into it; a destination through it must
    // still be refused.
    ASSERT_TRUE(QFile::link(data_folder(), temp_path("link to data")));
    // The cases include names of the program's own files, folders not yet made, and a path through
    // "..". They also include safety_backups with a kind other than a safety copy, a subfolder of
    // safety_backups even with a safety kind, and a safety kind outside that folder.
    const struct
    {
        QString destination;
        const char* kind;
    } cases[] = {
        {data.filePath(".running.lock"), BackupStore::MANUAL_BACKUP},
        {data.filePath("family.db-journal"), BackupStore::MANUAL_BACKUP},
        {data.filePath("backup_history.tmp"), BackupStore::MANUAL_BACKUP},
        {data.filePath("my backup.zip"), BackupStore::MANUAL_BACKUP},
        {data.filePath("my backups/one.zip"), BackupStore::MANUAL_BACKUP},
        {data.filePath("document_previews/x.zip"), "Nightly"},
        {data.filePath("safety_backups/mine.zip"), BackupStore::MANUAL_BACKUP},
        {data.filePath("safety_backups/old/mine.zip"), BackupStore::BEFORE_DELETE},
        {data.filePath("not yet/made/x.zip"), BackupStore::MANUAL_BACKUP},
        {data.filePath("before.zip"), BackupStore::BEFORE_RESTORE},
        {temp_path("link to data/x.zip"), BackupStore::MANUAL_BACKUP},
        {temp_path("out/../local/TillbrookPHRData/x.zip"), BackupStore::MANUAL_BACKUP},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.destination.toStdString());
        EXPECT_EQ(failure_of([&] { store.create(c.destination, c.kind); }),
                  "Please save backups outside Tillbrook's data folder, for example on a USB "
                  "drive or in your Documents folder.");
        EXPECT_FALSE(QFileInfo::exists(c.destination));
    }
    EXPECT_EQ(read_bytes(family->path()), live);
    EXPECT_EQ(store.history().size(), 1u);

    // The program's own safety copies still go to their folder.
    EXPECT_NO_THROW(
        store.create(data.filePath("safety_backups/before.zip"), BackupStore::BEFORE_DELETE));
    for (const char* folder : {"document_previews", "safety_backups/old", "my backups"})
        QDir(data.filePath(folder)).removeRecursively();
}

// A backup interrupted beside an outside destination leaves its temporary there; the next
// backup to that folder removes those of ours whose writer is gone, and nothing else.
TEST_F(BackupStoreTest, StaleTemporariesBesideTheDestinationGoWithTheNextBackup)
{
    const QString dead = QString::number(2000000000); // above any process id in use
    const QString alive = QString::number(QCoreApplication::applicationPid());
    // Ours and abandoned: the writer's pid is one no process uses, and the second name adds the
    // six-character dot suffix the ZIP library gives its own temporary.
    const QStringList stale{".tillbrook-" + dead + "-abcdefgh.tmp",
                            ".tillbrook-" + dead + "-abcdefgh.tmp.Xy12Zq"};
    // Kept: a living writer's pid, a name with no pid, a suffix that is not the library's form,
    // and a file that is not ours.
    const QStringList kept{".tillbrook-" + alive + "-abcdefgh.tmp", ".tillbrook-notes.tmp",
                           ".tillbrook-" + dead + "-abcdefgh.tmp.old copy", "mine.tmp"};
    for (const QString& name : stale + kept)
        write_bytes(out(name), "partial");
    BackupStore(*family).create(out("next.zip"));
    QStringList expected = kept;
    expected << "next.zip";
    expected.sort();
    QStringList found = leftovers(temp_path("out"), {});
    found.sort();
    EXPECT_EQ(found, expected);
}

TEST_F(BackupStoreTest, LeftoversOfAnInterruptedRunAreRemovedAtStart)
{
    const QDir data(data_folder());
    QDir().mkpath(data.filePath(".backup-a1b2c3/inner"));
    write_bytes(data.filePath(".backup-a1b2c3/inner/family.db"), "half");
    // Names with no pid are removed whatever their age, in the data folder and in safety_backups.
    write_bytes(data.filePath(".tillbrook-abcdefgh.tmp"), "partial");
    write_bytes(data.filePath(".tillbrook-abcdefgh.tmp.Xy12Zq"), "the zip library's own");
    QDir().mkpath(data.filePath("safety_backups"));
    write_bytes(data.filePath("safety_backups/.tillbrook-zzzzzzzz.tmp"), "partial");
    write_bytes(data.filePath("safety_backups/Before_Restore_2026.zip"), "keep");
    write_bytes(data.filePath("notes.tmp"), "keep");

    // What a command still running is writing stays; what a finished one left goes.
    const QString alive = QString::number(QCoreApplication::applicationPid());
    QDir().mkpath(data.filePath(".backup-" + alive + "-q1w2e3"));
    write_bytes(data.filePath(".tillbrook-" + alive + "-abcdefgh.tmp"), "being written");
    QDir().mkpath(data.filePath(".backup-2000000000-q1w2e3"));
    write_bytes(data.filePath(".tillbrook-2000000000-abcdefgh.tmp"), "partial");

    // remove_leftovers is static and takes the folder to clean, so it needs no store.
    BackupStore::remove_leftovers(data_folder());
    QStringList left =
        leftovers(data_folder(), {"family.db", "backup_history.json", "safety_backups"});
    left.sort();
    EXPECT_EQ(left, QStringList({".backup-" + alive + "-q1w2e3",
                                 ".tillbrook-" + alive + "-abcdefgh.tmp", "notes.tmp"}));
    // Removes what survived the cleanup so the data folder is left as the test found it.
    QDir(data.filePath(".backup-" + alive + "-q1w2e3")).removeRecursively();
    QFile::remove(data.filePath(".tillbrook-" + alive + "-abcdefgh.tmp"));
    EXPECT_EQ(leftovers(data.filePath("safety_backups"), {}),
              QStringList({"Before_Restore_2026.zip"}));
    EXPECT_EQ(read_bytes(data.filePath("safety_backups/Before_Restore_2026.zip")), "keep");
    QFile::remove(data.filePath("notes.tmp"));
}

#ifndef Q_OS_WIN
TEST_F(BackupStoreTest, TheHistoryIsWrittenThroughAFreshOwnerOnlyTemporary)
{
    // Whatever was in the history before, readable by everyone, it is replaced by a new
    // owner-only file, and no temporary is left beside it.
    const QString history = QDir(data_folder()).filePath("backup_history.json");
    write_bytes(history, "[]");
    // Mode 0644 on the history before the backup replaces it.
    QFile::setPermissions(history, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther |
                                       QFile::ReadGroup);
    const BackupStore store(*family);
    store.create(out("one.zip"));
    EXPECT_EQ(store.history().size(), 1u);
    // 0x0077 selects the group and other bits; the new history must have none set.
    EXPECT_EQ(QFile::permissions(history) & 0x0077, 0);
    EXPECT_EQ(QDir(data_folder()).entryList({".tillbrook-*"}, QDir::Files | QDir::Hidden),
              QStringList());
}
#endif

#ifdef Q_OS_LINUX
// A write cut short at the destination (a full disk; here a file-size limit just above the
// snapshot, which the stored archive passes) names the system's reason and leaves nothing
// there, neither our temporary nor the ZIP library's own.
TEST_F(BackupStoreTest, AShortWriteAtTheDestinationSaysWhyAndLeavesNothing)
{
    // 2 MiB of incompressible bytes make the database large enough that a deflated copy is no
    // smaller.
    add_document(*family, ada, incompressible(2 * 1024 * 1024));
    const BackupStore store(*family);
    // Documents that are compressed already are stored as they are, and read back intact.
    const QString stored = store.create(out("stored.zip"));
    zip_t* zip = zip_open(QFile::encodeName(stored).constData(), ZIP_RDONLY, nullptr);
    zip_stat_t stat;
    zip_stat_index(zip, 0, 0, &stat);
    // Member 0 is the database. Its bytes do not shrink, so they are stored rather than deflated.
    EXPECT_EQ(stat.comp_method, ZIP_CM_STORE);
    zip_discard(zip);
    EXPECT_EQ(store.inspect(stored)["documents"], 1);

    struct rlimit before
    {
    };
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
    // With SIGXFSZ ignored, a write past the size limit fails with EFBIG instead of ending the
    // test process.
    const auto previous = signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = before;
    // The limit is the database size plus 64 bytes.
    small.rlim_cur = rlim_t(QFileInfo(family->path()).size() + 64);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const std::string failure = failure_of([&] { store.create(out("full.zip")); });
    // The limit and handler are restored before any assertion, so a failing check cannot leave
    // them in force.
    setrlimit(RLIMIT_FSIZE, &before);
    signal(SIGXFSZ, previous);

    // The message must carry the system's text for EFBIG.
    EXPECT_NE(failure.find(std::strerror(EFBIG)), std::string::npos) << failure;
    EXPECT_FALSE(QFileInfo::exists(out("full.zip")));
    EXPECT_EQ(leftovers(temp_path("out"), {"stored.zip"}), QStringList());
    // Only the stored archive's entry is in the history; the failed create added none.
    EXPECT_EQ(store.history().size(), 1u);
    expect_no_working_files();
}
#endif

TEST_F(BackupStoreTest, FailedWriteLeavesNothingBehind)
{
    const BackupStore store(*family);
    // The destination's folder does not exist. failure_of gives "(no error)" when nothing was
    // thrown, so a differing message shows create failed.
    const std::string error = failure_of([&] { store.create(out("missing folder/b.zip")); });
    EXPECT_NE(error, "(no error)");
    EXPECT_FALSE(QFileInfo::exists(out("missing folder/b.zip")));
    EXPECT_TRUE(store.history().empty());
    expect_no_working_files();
}

// The archive library takes file names as UTF-8 on Windows, not in the system code page.
TEST_F(BackupStoreTest, WorksInFoldersWithAccentedNames)
{
    FamilyStore accented(temp_path(QStringLiteral("Données de Zoë/family.db")));
    accented.save(person("Zoë"));
    const BackupStore store(accented);
    QDir().mkpath(temp_path(QStringLiteral("Sauvegardes été")));
    const QString archive = store.create(temp_path(QStringLiteral("Sauvegardes été/copie ü.zip")));
    EXPECT_EQ(store.inspect(archive)["members"], 1);

    accented.save(person("Later"));
    // The restore reads the archive through its accented path and brings back only Zoë.
    store.restore(archive);
    EXPECT_EQ(member_names(accented), QStringList({QStringLiteral("Zoë")}));
    ASSERT_EQ(store.history().size(), 2u);
    // The second history entry keeps the accented path intact as UTF-8.
    EXPECT_EQ(store.history()[1]["path"], u8(archive));
}

// An archive of compressible records is deflated and reads back with the standard tool.
TEST_F(BackupStoreTest, ACompressibleBackupIsDeflatedAndReadableByUnzip)
{
    QByteArray text;
    // The same line repeated to 3 MiB deflates well, so the archive must be under a quarter of the
    // database size.
    while (text.size() < 3 * 1024 * 1024)
        text += "Blood pressure 120/80 taken after breakfast; dose 500 mg twice daily.\n";
    add_document(*family, ada, text);
    const QString archive = BackupStore(*family).create(out("text.zip"));
    EXPECT_LT(QFileInfo(archive).size(), QFileInfo(family->path()).size() / 4);
    QProcess unzip;
    // unzip -tq tests every member quietly; exit code 0 means each one read back correctly.
    unzip.start("unzip", {"-tq", archive});
    if (!unzip.waitForStarted())
        GTEST_SKIP() << "unzip is not installed";
    ASSERT_TRUE(unzip.waitForFinished(60000));
    EXPECT_EQ(unzip.exitCode(), 0) << unzip.readAllStandardOutput().toStdString();
}
