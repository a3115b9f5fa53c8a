/*
 * Checks how BackupStore records the archives it makes. remember() adds an entry, history()
 * returns the entries newest first, and history_path() names the JSON file that holds them; the
 * tests read and overwrite that file directly. A history that cannot be parsed or written reads as
 * empty and does not make a backup fail. digest() is checked against a fixed hex value for a tiny
 * file, and against sha256_hex for a file longer than two BLOCKs.
 */
#include "backup_store_fixture.h"

TEST_F(BackupStoreTest, HistoryKeepsTheHundredNewest)
{
    const BackupStore store(*family);
    // This adds 101 entries, one more than the 100 kept, so 1.zip must be dropped and 101.zip
    // comes first.
    for (int i = 1; i <= 101; ++i)
        store.remember(QStringLiteral("/backups/%1.zip").arg(i), "Manual backup");
    const Json history = store.history();
    ASSERT_EQ(history.size(), 100u);
    EXPECT_EQ(history.front()["path"], "/backups/101.zip");
    EXPECT_EQ(history.back()["path"], "/backups/2.zip");
    // Each entry holds exactly three fields; path and kind are two of them.
    EXPECT_EQ(history.front().size(), 3u);
    const std::string text = read_bytes(store.history_path()).toStdString();
    // rfind at position 0 acts as a starts-with test. It requires a pretty-printed list with
    // two-space indentation, and path written before kind.
    EXPECT_EQ(text.rfind("[\n  {\n    \"path\": \"/backups/101.zip\",\n    \"kind\": ", 0), 0u)
        << text.substr(0, 80);
    // The backup_history.tmp working file must be gone once the write has finished.
    EXPECT_FALSE(QFileInfo::exists(QDir(data_folder()).filePath("backup_history.tmp")));
}

TEST_F(BackupStoreTest, UnreadableHistoryReadsEmptyAndIsReplaced)
{
    const BackupStore store(*family);
    // Both broken JSON and valid JSON that is not a list count as unreadable.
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
    EXPECT_EQ(BackupStore::digest(small),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");

    // The file is two full blocks plus a remainder, filled with a repeating pattern, so a block
    // that is skipped or read twice changes the digest.
    QByteArray large(qsizetype(BackupStore::BLOCK * 2 + 12345), '\0');
    for (qsizetype i = 0; i < large.size(); ++i)
        large[i] = char(i % 253);
    const QString big = folder.filePath("big");
    write_bytes(big, large);
    EXPECT_EQ(BackupStore::digest(big).toStdString(), sha256_hex(large));
    EXPECT_THROW(BackupStore::digest(folder.filePath("absent")), std::runtime_error);
}
