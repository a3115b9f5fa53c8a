#pragma once

// The data folder with two members that every backup store test starts from, and the
// checks shared by them.

#include <functional>

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include "archive_fixture.h"
#include "backup/backup_store.h"
#include "common/text.h"
#include "store/family_store.h"
#include "store/schema.h"
#include "support/test_support.h"

inline constexpr const char* NOT_VALID = "This file is not a valid Tillbrook backup.";
inline constexpr const char* NOT_SUPPORTED = "This is not a supported Tillbrook backup.";
inline constexpr const char* TOO_LARGE_TO_RESTORE =
    "This backup is too large to restore with this version.";
inline constexpr const char* FORMAT_NOT_SUPPORTED = "This backup format is not supported.";
inline constexpr const char* CHECKSUM =
    "The backup is damaged: its contents do not match its checksum.";

// CREATE TABLE of one of the program's tables, exactly as the program defines it.
inline std::string program_table(const char* name)
{
    const TableInfo* table = find_table(name);
    EXPECT_NE(table, nullptr) << name;
    return table ? std::string("CREATE TABLE ") + name + " " + table->definition + ";" : "";
}

// The family tables of an early backup: the member table of the first version with the columns
// the check requires added the way the program adds them, and the unfinished profiles.
inline std::string family_tables()
{
    return program_table("family_drafts") + program_table("family_members") +
           "ALTER TABLE family_members ADD COLUMN contacts TEXT NOT NULL DEFAULT '[]';"
           "ALTER TABLE family_members ADD COLUMN allergies TEXT NOT NULL DEFAULT '[]';"
           "ALTER TABLE family_members ADD COLUMN medications TEXT NOT NULL DEFAULT '[]';";
}

inline Json person(const char* name)
{
    Json values = Json::object();
    values["name"] = name;
    return values;
}

inline QStringList member_names(const FamilyStore& store)
{
    QStringList names;
    for (const auto& member : store.members())
        names << qs(member["name"].get<std::string>());
    return names;
}

inline void add_document(const FamilyStore& store, qint64 member_id, const QByteArray& content)
{
    auto db = store.connect();
    SQLite::Statement insert(db, "INSERT INTO medical_documents (member_id, title, record_date, "
                                 "provider, notes, filename, content, added_at) VALUES (?, 'Scan', "
                                 "'2025-01-02', '', '', 'scan.pdf', ?, '2025-01-02T10:00:00')");
    insert.bind(1, static_cast<int64_t>(member_id));
    insert.bind(2, content.constData(), int(content.size()));
    insert.exec();
}

// Names in a folder other than the ones a finished operation leaves behind.
inline QStringList leftovers(const QString& folder, const QStringList& expected)
{
    QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                               QDir::NoDotAndDotDot);
    for (const auto& name : expected)
        names.removeAll(name);
    return names;
}

// Bytes deflate cannot shrink, like those of a scan or a photo.
inline QByteArray incompressible(qsizetype size)
{
    QByteArray bytes(size, '\0');
    quint32 state = 2463534242u;
    for (char& byte : bytes) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        byte = char(state >> 24);
    }
    return bytes;
}

// The database `bytes` rebuilt with pages of `page_size` bytes.
inline QByteArray with_page_size(const QByteArray& bytes, int page_size)
{
    QTemporaryDir folder;
    const QString path = folder.filePath("paged.db");
    write_bytes(path, bytes);
    return database_bytes(path, "PRAGMA journal_mode=DELETE; PRAGMA page_size=" +
                                    std::to_string(page_size) + "; VACUUM;");
}

class BackupStoreTest : public DataFolderTest
{
protected:
    void SetUp() override
    {
        DataFolderTest::SetUp();
        family = std::make_unique<FamilyStore>();
        ada = family->save(person("Ada"));
        family->save(person("Grace"));
        QDir().mkpath(temp_path("out"));
    }

    // scripts/fuzz-backup-check seeds its corpus with every archive the tests made, real and
    // crafted: it names a folder to keep them in.
    void TearDown() override
    {
        const QString keep = qEnvironmentVariable("TILLBROOK_KEEP_TEST_ARCHIVES");
        if (!keep.isEmpty()) {
            const QString test = QString::fromLatin1(
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
            for (const QString& folder : {temp_path("out"), store_safety_folder()}) {
                for (const QFileInfo& archive :
                     QDir(folder).entryInfoList({"*.zip", "*.tbackup"}, QDir::Files))
                    QFile::copy(archive.filePath(),
                                QDir(keep).filePath(test + "-" + archive.fileName()));
            }
        }
        DataFolderTest::TearDown();
    }

    QString store_safety_folder() const { return QDir(data_folder()).filePath("safety_backups"); }

    QString out(const QString& name) const { return temp_path("out/" + name); }

    // The data folder holds nothing but what belongs there between operations.
    void expect_no_working_files() const
    {
        EXPECT_EQ(leftovers(data_folder(), {"family.db", "backup_history.json", "safety_backups"}),
                  QStringList());
        EXPECT_EQ(leftovers(temp_path("out"), {}).filter(".tmp"), QStringList());
    }

    // A refused restore says why and changes nothing: the live file stays byte for byte, no
    // safety copy is made and no working file is left.
    void expect_restore_refused(const BackupStore& store, const QString& archive,
                                const std::string& message) const
    {
        const QByteArray live = read_bytes(family->path());
        const auto history = store.history().size();
        EXPECT_EQ(failure_of([&] { store.restore(archive); }), message);
        EXPECT_EQ(read_bytes(family->path()), live);
        EXPECT_FALSE(QFileInfo::exists(family->path() + "-journal"));
        EXPECT_EQ(store.history().size(), history) << "a safety copy was made";
        expect_no_working_files();
    }

    std::unique_ptr<FamilyStore> family;
    qint64 ada = 0;
};
