#include <climits>

#include "backup_store_fixture.h"

namespace {

const char* const DAMAGED = "The backup database is damaged.";
const char* const NOT_COMPATIBLE = "The family records are not compatible with this version.";

} // namespace

// Backups whose database is a real one of the program's, changed by a script: the check must
// judge the schema and the rows the program will read, not only names and kinds.
class BackupSchemaTest : public BackupStoreTest
{
protected:
    void SetUp() override
    {
        BackupStoreTest::SetUp();
        for (const ZipMember& member : read_zip(BackupStore(*family).create(out("real.zip"))))
            if (member.name == "family.db")
                real = member.data;
        ASSERT_GT(real.size(), 100);
    }

    // An archive of the real database after `script`.
    QString altered(const std::string& script, const QString& name = "altered.zip")
    {
        const QString raw = temp_path("altered.db");
        QFile::remove(raw);
        write_bytes(raw, real);
        write_backup_of(out(name), database_bytes(raw, script));
        QFile::remove(raw);
        return out(name);
    }

    // An archive of the real database with `bytes` written at `offset` of its file.
    QString patched(qsizetype offset, const QByteArray& bytes)
    {
        QByteArray database = real;
        database.replace(offset, bytes.size(), bytes);
        write_backup_of(out("patched.zip"), database);
        return out("patched.zip");
    }

    QByteArray real;
};

// A program table of ours defined otherwise would break its section after the restore, or cost
// hours in the check (a generated column is computed for every row by the integrity check).
TEST_F(BackupSchemaTest, ProgramTablesWithForeignDefinitionsAreRefused)
{
    const BackupStore store(*family);
    const struct
    {
        const char* label;
        std::string script;
    } cases[] = {
        {"a generated column", "ALTER TABLE appointments ADD COLUMN slow TEXT GENERATED ALWAYS AS "
                               "(length(hex(zeroblob(member_id)))) VIRTUAL NOT NULL;"},
        {"a table that refuses every row",
         "DROP TABLE profile_activity; CREATE TABLE profile_activity (id INTEGER PRIMARY KEY, "
         "member_id INTEGER NOT NULL, happened_at TEXT NOT NULL, CHECK(0));"},
        {"an extra CHECK",
         "DROP TABLE appointments; CREATE TABLE appointments (id INTEGER PRIMARY KEY, member_id "
         "INTEGER NOT NULL, date TEXT NOT NULL, time TEXT NOT NULL DEFAULT '', reason TEXT NOT "
         "NULL CHECK(length(reason) < 3), provider TEXT NOT NULL DEFAULT '', location TEXT NOT "
         "NULL DEFAULT '', status TEXT NOT NULL DEFAULT 'Scheduled', notes TEXT NOT NULL DEFAULT "
         "'');"},
        {"fewer columns",
         "DROP TABLE vital_readings; CREATE TABLE vital_readings (id INTEGER PRIMARY KEY, "
         "member_id INTEGER NOT NULL, date TEXT NOT NULL);"},
        {"a dropped column", "ALTER TABLE medical_documents DROP COLUMN notes;"},
        {"a member column of its own", "ALTER TABLE family_members ADD COLUMN extra TEXT;"},
        // The same to SQLite, but the restore's upgrade would add the column again, and every
        // reader that names it would miss it.
        {"a column in other capitals",
         "DROP TABLE appointments; CREATE TABLE appointments (id INTEGER PRIMARY KEY, member_id "
         "INTEGER NOT NULL, date TEXT NOT NULL, time TEXT NOT NULL DEFAULT '', Reason TEXT NOT "
         "NULL, provider TEXT NOT NULL DEFAULT '', location TEXT NOT NULL DEFAULT '', status "
         "TEXT NOT NULL DEFAULT 'Scheduled', notes TEXT NOT NULL DEFAULT '');"},
        // As the fuzzer found it, in an older file the restore upgrades.
        {"a member column in other capitals",
         "ALTER TABLE family_members RENAME COLUMN relationship TO relatioNship;"
         "PRAGMA user_version = 1;"},
        {"a member column defined otherwise",
         "ALTER TABLE family_members DROP COLUMN care_support;"
         "ALTER TABLE family_members ADD COLUMN care_support TEXT CHECK(care_support = 'x');"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        expect_restore_refused(store, altered(c.script), NOT_COMPATIBLE);
    }
    // A foreign index is not ours at all.
    expect_restore_refused(
        store, altered("CREATE INDEX slow ON appointments (length(hex(zeroblob(member_id))));"),
        NOT_SUPPORTED);
}

// Only what SQLite reads counts: quotes, the case of keywords and types, spacing and comments of
// the same definition pass.
TEST_F(BackupSchemaTest, TheSameDefinitionWrittenDifferentlyIsAccepted)
{
    const QString archive =
        altered("DROP TABLE hidden_medical_activity; CREATE TABLE \"hidden_medical_activity\"(\n"
                "  [activity_key]   text   primary key -- hidden rows\n);");
    EXPECT_EQ(BackupStore(*family).inspect(archive)["members"], 2);
}

// A backup from before a section existed lacks its table; the restore creates it, whatever
// version the file states.
TEST_F(BackupSchemaTest, AMissingTableIsCreatedByTheRestore)
{
    const BackupStore store(*family);
    const QString archive =
        altered("DROP TABLE medical_documents; DROP TABLE profile_activity; DROP TABLE "
                "reminder_receipts;");
    EXPECT_EQ(store.inspect(archive)["documents"], 0);
    store.restore(archive);
    auto db = family->connect();
    const QStringList tables = table_names(db);
    for (const TableInfo& table : TABLES)
        EXPECT_TRUE(tables.contains(QLatin1String(table.name))) << table.name;
    family->save(person("Linus"));
    EXPECT_EQ(db.execAndGet("SELECT COUNT(*) FROM profile_activity").getInt(), 1);
    EXPECT_EQ(db.execAndGet("SELECT COUNT(*) FROM medical_documents").getInt(), 0);
}

// The schema version in the header (bytes 60 to 63, big-endian): a negative one was never
// written by any program and is damage; it must never reach the upgrade steps.
TEST_F(BackupSchemaTest, AVersionBelowZeroIsRefusedAsDamage)
{
    const BackupStore store(*family);
    for (const qint32 version : {-1, -5, INT_MIN}) {
        SCOPED_TRACE(version);
        QByteArray bytes(4, '\0');
        for (int i = 0; i < 4; ++i)
            bytes[i] = char((quint32(version) >> (24 - 8 * i)) & 0xFF);
        expect_restore_refused(store, patched(60, bytes), DAMAGED);
    }
}

// What the check accepts must restore and read: a write version SQLite does not know makes the
// file read-only to it, and a member row the program cannot parse breaks every member list.
TEST_F(BackupSchemaTest, WhatTheProgramCouldNotWriteOrReadIsRefusedAsDamage)
{
    const BackupStore store(*family);
    // Bytes 18 and 19: the write and read versions; 59: the text encoding, UTF-16 or none.
    for (const auto& [offset, value] :
         {std::pair{18, 3}, {18, 255}, {19, 0}, {19, 3}, {59, 2}, {59, 3}, {59, 0}}) {
        SCOPED_TRACE(std::to_string(offset) + " = " + std::to_string(value));
        expect_restore_refused(store, patched(offset, QByteArray(1, char(value))), DAMAGED);
    }
    const struct
    {
        const char* label;
        std::string script;
    } rows[] = {
        {"a member list that is not JSON",
         "UPDATE family_members SET allergies = '[{' WHERE id = 1;"},
        {"an unfinished profile that is not JSON",
         "INSERT INTO family_drafts VALUES ('member:1', '{\"name\": ');"},
        {"an unfinished profile that is a list",
         "INSERT INTO family_drafts VALUES ('new', '[1, 2]');"},
    };
    for (const auto& c : rows) {
        SCOPED_TRACE(c.label);
        expect_restore_refused(store, altered(c.script), DAMAGED);
    }
}

// The check's connection takes no value longer than any the program writes (documents are at
// most 25 MiB): one such value could otherwise cost seconds and hundreds of MB in one call.
TEST_F(BackupSchemaTest, AValueLongerThanAnyTheProgramWritesIsRefusedAsDamage)
{
    const QString archive =
        altered("UPDATE family_members SET relationship = printf('%.*c', 33 * 1024 * 1024, 'x') "
                "WHERE id = 1;",
                "long.zip");
    expect_restore_refused(BackupStore(*family), archive, DAMAGED);
}
