/*
 * Checks the schema that FamilyStore creates and upgrades when it opens a file. New files get
 * every table at SCHEMA_VERSION; earlier shapes are upgraded once; files from a newer program, or
 * with a negative version, are refused and left unchanged; and pieces dropped from a current file
 * are recreated. The fixture writes old-shape files with raw SQL. expect_complete checks the
 * version, the tables, the member columns in order and three triggers, and SHA-256 digests show
 * that a second open writes nothing. database_problem's wording is tested on its own, without a
 * database.
 */
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include "store/database.h"

#include "common/text.h"
#include "store/family_store.h"
#include "store/schema.h"
#include "support/test_support.h"

namespace {

// The shapes a file could have before its tables were numbered.
const char* const FIRST_SHAPE =
    "CREATE TABLE family_members (id INTEGER PRIMARY KEY, name TEXT NOT NULL, "
    "birth_date TEXT NOT NULL DEFAULT '', relationship TEXT NOT NULL DEFAULT '');"
    "INSERT INTO family_members (name, relationship) VALUES ('Grace', 'Mother');";

// Members with every column, their drafts and preferences, an appointment table and no
// other section's tables.
std::string unnumbered_shape()
{
    // Each member column gets an empty default matching its kind: '' for plain text, '{}' for
    // care_support, and '[]' for the other JSON columns.
    std::string columns;
    for (const char* column : MEMBER_COLUMNS) {
        const std::string empty = !is_member_json_column(column)               ? ""
                                  : std::string_view(column) == "care_support" ? "{}"
                                                                               : "[]";
        columns += std::string(", ") + column + " TEXT NOT NULL DEFAULT '" + empty + "'";
    }
    return "CREATE TABLE family_members (id INTEGER PRIMARY KEY" + columns +
           ");"
           "CREATE TABLE family_drafts (draft_key TEXT PRIMARY KEY, fields TEXT NOT NULL);"
           "CREATE TABLE app_preferences (id INTEGER PRIMARY KEY CHECK(id = 1),"
           " fields TEXT NOT NULL);"
           "CREATE TABLE appointments (id INTEGER PRIMARY KEY, member_id INTEGER NOT NULL,"
           " date TEXT NOT NULL, time TEXT NOT NULL DEFAULT '', reason TEXT NOT NULL,"
           " provider TEXT NOT NULL DEFAULT '', location TEXT NOT NULL DEFAULT '',"
           " status TEXT NOT NULL DEFAULT 'Scheduled', notes TEXT NOT NULL DEFAULT '');"
           "INSERT INTO family_members (name, relationship) VALUES ('Grace', 'Mother');"
           "INSERT INTO appointments (member_id, date, reason) VALUES (1, '2027-01-05', 'Eyes');";
}

QByteArray file_digest(const QString& path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    // Equal digests before and after an open show that no byte of the file changed. A failed open
    // is recorded as a test failure.
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

} // namespace

class SchemaTest : public DataFolderTest
{
protected:
    QString make_file(const std::string& script)
    {
        // The old file lives under its own old/ folder in the test's temp area, and that folder is
        // created first.
        const QString path = temp_path("old/family.db");
        QDir().mkpath(QFileInfo(path).absolutePath());
        // This raw connection closes when the function returns, so the store opens a finished
        // file.
        SQLite::Database db(u8(path), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        db.exec(script);
        return path;
    }

    static void expect_complete(SQLite::Database& db)
    {
        EXPECT_EQ(schema_version(db), SCHEMA_VERSION);
        const QStringList tables = table_names(db);
        for (const TableInfo& table : TABLES)
            EXPECT_TRUE(tables.contains(QLatin1String(table.name))) << table.name;
        // family_members must have id followed by exactly MEMBER_COLUMNS, in that order, with no
        // extra columns.
        QStringList expected{"id"};
        for (const char* column : MEMBER_COLUMNS)
            expected << column;
        EXPECT_EQ(table_columns(db, "family_members"), expected);
        for (const char* trigger :
             {"limit_family_members", "medical_profile_insert", "medical_profile_update"}) {
            SQLite::Statement q(db, "SELECT COUNT(*) FROM sqlite_master WHERE type = 'trigger'"
                                    " AND name = ?");
            q.bind(1, trigger);
            q.executeStep();
            EXPECT_EQ(q.getColumn(0).getInt(), 1) << trigger;
        }
    }
};

TEST_F(SchemaTest, ANewFileHasEveryTableAtTheCurrentVersion)
{
    FamilyStore store;
    auto db = store.connect();
    expect_complete(db);
}

TEST_F(SchemaTest, EarlierShapesUpgradeOnceAndASecondOpenWritesNothing)
{
    const struct
    {
        const char* label;
        std::string script;
    } shapes[] = {{"first version", FIRST_SHAPE}, {"before numbering", unnumbered_shape()}};
    for (const auto& shape : shapes) {
        SCOPED_TRACE(shape.label);
        const QString path = make_file(shape.script);
        {
            FamilyStore store(path);
            auto db = store.connect();
            expect_complete(db);
            const Json members = store.members();
            // After the upgrade the single member keeps its name and relationship, and the JSON
            // columns hold their empty defaults.
            ASSERT_EQ(members.size(), 1u);
            EXPECT_EQ(members[0]["name"], "Grace");
            EXPECT_EQ(members[0]["relationship"], "Mother");
            EXPECT_EQ(members[0]["medications"], Json::array());
            EXPECT_EQ(members[0]["care_support"], Json::object());
        }
        // The digest is taken after the first store has closed; opening the now-current file again
        // must leave it identical.
        const QByteArray before = file_digest(path);
        FamilyStore again(path);
        EXPECT_EQ(file_digest(path), before) << "a current file is not written on open";
        // The file is removed so the next shape starts fresh at the same path.
        QFile::remove(path);
    }
}

TEST_F(SchemaTest, AFileFromANewerProgramIsRefusedAndLeftUntouched)
{
    // The version is set one above the current one.
    const QString path = make_file(std::string(FIRST_SHAPE) + "PRAGMA user_version = " +
                                   std::to_string(SCHEMA_VERSION + 1) + ";");
    const QByteArray before = file_digest(path);
    EXPECT_EQ(failure_of([&] { FamilyStore store(path); }), NEWER_SCHEMA);
    EXPECT_EQ(file_digest(path), before);
    SQLite::Database db(u8(path), SQLite::OPEN_READONLY);
    // The file still has its only table, so nothing was created before the refusal.
    EXPECT_EQ(table_names(db), QStringList{"family_members"});
}

// A version below zero was written by no program: refused as damage before anything is written,
// never taken as a step number.
TEST_F(SchemaTest, AVersionBelowZeroIsRefusedAsDamageAndLeftUntouched)
{
    // Small negatives and the 32-bit minimum are all refused with the same failure.
    for (const char* version : {"-1", "-5", "-2147483648"}) {
        SCOPED_TRACE(version);
        const QString path =
            make_file(std::string(FIRST_SHAPE) + "PRAGMA user_version = " + version + ";");
        const QByteArray before = file_digest(path);
        const std::string failure = failure_of([&] { FamilyStore store(path); });
        EXPECT_EQ(failure, DAMAGED_SCHEMA);
        EXPECT_EQ(file_digest(path), before);
        // The start-up explains it as damaged records, with the way back.
        EXPECT_TRUE(database_problem(qs(failure), path).startsWith(path + " is damaged"));
        QFile::remove(path);
    }
}

// Whatever the version says, every table, member column and trigger exists after an open; a
// complete file is still not written.
TEST_F(SchemaTest, MissingTablesAreCreatedOnEveryOpen)
{
    const QString path = temp_path("data/family.db");
    {
        FamilyStore store(path);
        auto db = store.connect();
        db.exec("ALTER TABLE family_members DROP COLUMN contacts;"
                "DROP TRIGGER medical_profile_insert; DROP TRIGGER medical_profile_update;"
                "DROP TABLE medical_documents; DROP TABLE profile_activity;");
        // The version still reads as current, so only the repair done on open can bring the
        // dropped pieces back.
        ASSERT_EQ(schema_version(db), SCHEMA_VERSION);
    }
    FamilyStore store(path);
    auto db = store.connect();
    expect_complete(db);
    // Once repaired, another open must write nothing.
    const QByteArray before = file_digest(path);
    FamilyStore again(path);
    EXPECT_EQ(file_digest(path), before);
}

TEST_F(SchemaTest, TheRegistryDescribesTheTablesAsCreated)
{
    FamilyStore store;
    auto db = store.connect();
    for (const TableInfo& table : TABLES) {
        SCOPED_TRACE(table.name);
        const QStringList columns = table_columns(db, table.name);
        // Each registry entry must agree with the real table: the key column exists, member_id is
        // present exactly when member_link is Column, and fields is present exactly when
        // json_fields is set.
        EXPECT_TRUE(columns.contains(QLatin1String(table.key_column)));
        EXPECT_EQ(columns.contains(QStringLiteral("member_id")),
                  table.member_link == MemberLink::Column);
        EXPECT_EQ(columns.contains(QStringLiteral("fields")), table.json_fields);
    }
    QStringList linked;
    for (const TableInfo* table : member_row_tables())
        linked << QLatin1String(table->name);
    // The order of member_row_tables is part of what is compared.
    EXPECT_EQ(linked, (QStringList{"appointments", "vital_readings", "medical_documents",
                                   "profile_activity", "dose_log"}));
}

TEST_F(SchemaTest, EveryProfileSaveIsLoggedFromTheFirstStart)
{
    FamilyStore store;
    Json ada = Json::object();
    ada["name"] = "Ada";
    // One insert followed by two saves to the same id must leave three activity rows, all for that
    // id.
    const qint64 id = store.save(ada);
    store.save(ada, id);
    store.save(ada, id);
    auto db = store.connect();
    SQLite::Statement q(db, "SELECT member_id, happened_at FROM profile_activity ORDER BY id");
    int rows = 0;
    while (q.executeStep()) {
        ++rows;
        EXPECT_EQ(q.getColumn(0).getInt64(), id);
        EXPECT_EQ(q.getColumn(1).getString().size(), 19u) << "YYYY-MM-DD HH:MM:SS";
    }
    EXPECT_EQ(rows, 3);
}

TEST(DatabaseProblem, SaysWhatTheUserCanDoAndKeepsTheDatabasesWords)
{
    const QString path = QStringLiteral("/home/ada/TillbrookPHRData/family.db");
    const struct
    {
        const char* error;
        const char* starts;
    } cases[] = {
        {"database is locked",
         "Another program is using /home/ada/TillbrookPHRData/family.db. Close it and try again."},
        {"file is not a database",
         "/home/ada/TillbrookPHRData/family.db is damaged and cannot be read. The family records "
         "can be restored from a backup in Backup & Restore; the safety backups made before each "
         "restore are in /home/ada/TillbrookPHRData/safety_backups."},
        {"database disk image is malformed", "/home/ada/TillbrookPHRData/family.db is damaged"},
    };
    for (const auto& c : cases) {
        // Recognised errors get guidance text, and each such text ends with "Details: " followed
        // by the database's own message.
        const QString text = database_problem(QString::fromUtf8(c.error), path);
        EXPECT_TRUE(text.startsWith(QString::fromUtf8(c.starts))) << text.toStdString();
        EXPECT_TRUE(text.endsWith(QStringLiteral("Details: ") + c.error)) << text.toStdString();
    }
    // An error that is not recognised, such as a disk I/O error, is returned unchanged.
    EXPECT_EQ(database_problem(QStringLiteral("disk I/O error"), path),
              QStringLiteral("disk I/O error"));
}

// A file of the version before the dose log gains its table, and the dose times saved then
// count from the upgrade on: nobody could answer a dose before it.
TEST_F(SchemaTest, AnUpgradeAddsTheDoseLogAndDatesTheTimesAlreadySaved)
{
    // A version-1 file that has only the preferences table, holding two saved times under one key.
    const QString path = make_file(
        "CREATE TABLE app_preferences (id INTEGER PRIMARY KEY CHECK(id = 1), fields TEXT NOT "
        "NULL); INSERT INTO app_preferences VALUES (1, '{\"medication_times\": "
        "{\"abc\": [\"08:00\", \"20:00\"]}}'); PRAGMA user_version = 1;");
    // Backdated by one second, because the stamps are parsed from ISO text, which may carry only
    // whole seconds.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    FamilyStore store(path);
    auto db = store.connect();
    expect_complete(db);
    // The fields are read straight from the table, not through load, to see exactly what the
    // upgrade wrote.
    const Json fields = parse_json(db.execAndGet("SELECT fields FROM app_preferences").getString());
    ASSERT_TRUE(fields.contains("medication_time_since"));
    for (const char* time : {"08:00", "20:00"}) {
        const QDateTime since = QDateTime::fromString(
            qs(fields["medication_time_since"]["abc"][time].get<std::string>()), Qt::ISODate);
        EXPECT_GE(since, before) << time;
    }
}
