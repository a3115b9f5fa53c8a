#include "store/schema.h"

#include <functional>
#include <vector>

#include "common/text.h"
#include "store/member_fields.h"

const std::array<TableInfo, 14> TABLES{{
    {"family_members", "id", MemberLink::Self, false, true, nullptr},
    {"family_drafts", "draft_key", MemberLink::ProfileKey, true, true, nullptr},
    {"app_preferences", "id", MemberLink::None, true, false, nullptr},
    {"reminder_receipts", "reminder_key", MemberLink::None, false, false, nullptr},
    {"appointments", "id", MemberLink::Column, false, false, "Appointments"},
    {"appointment_drafts", "draft_key", MemberLink::Fields, true, false, nullptr},
    {"vital_readings", "id", MemberLink::Column, false, false, "Vitals & Tracking"},
    {"vital_drafts", "draft_key", MemberLink::Fields, true, false, nullptr},
    {"medication_editor_drafts", "draft_key", MemberLink::Fields, true, false, nullptr},
    {"medical_documents", "id", MemberLink::Column, false, false, "Imported Records"},
    {"medical_document_drafts", "draft_key", MemberLink::Fields, true, false, nullptr},
    {"profile_activity", "id", MemberLink::Column, false, false, nullptr},
    {"hidden_medical_activity", "activity_key", MemberLink::None, false, false, nullptr},
    {"contact_entry_draft", "id", MemberLink::Fields, true, false, nullptr},
}};

const std::array<TriggerInfo, 3> TRIGGERS{{
    {"limit_family_members", R"sql(
BEFORE INSERT ON family_members
WHEN (SELECT COUNT(*) FROM family_members) >= 7
BEGIN
    SELECT RAISE(ABORT, 'Your family already has seven members.');
END)sql"},
    {"medical_profile_insert", R"sql(
AFTER INSERT ON family_members
BEGIN
    INSERT INTO profile_activity (member_id, happened_at)
    VALUES (NEW.id, datetime('now', 'localtime'));
END)sql"},
    {"medical_profile_update", R"sql(
AFTER UPDATE ON family_members
BEGIN
    INSERT INTO profile_activity (member_id, happened_at)
    VALUES (NEW.id, datetime('now', 'localtime'));
END)sql"},
}};

void create_triggers(SQLite::Database& db, bool replace)
{
    for (const TriggerInfo& trigger : TRIGGERS) {
        if (replace)
            db.exec(std::string("DROP TRIGGER IF EXISTS ") + trigger.name);
        db.exec(std::string("CREATE TRIGGER IF NOT EXISTS ") + trigger.name + trigger.definition);
    }
}

namespace {

// Every table but the later member columns. All statements are IF NOT EXISTS, so
// they complete a file of any earlier shape.
constexpr const char* CREATE_TABLES = R"sql(
CREATE TABLE IF NOT EXISTS family_members (
    id INTEGER PRIMARY KEY,
    name TEXT NOT NULL CHECK(length(trim(name)) > 0),
    birth_date TEXT NOT NULL DEFAULT '',
    relationship TEXT NOT NULL DEFAULT ''
);
CREATE TABLE IF NOT EXISTS family_drafts (
    draft_key TEXT PRIMARY KEY,
    fields TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS app_preferences (
    id INTEGER PRIMARY KEY CHECK(id = 1),
    fields TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS reminder_receipts (
    reminder_key TEXT PRIMARY KEY,
    shown_at TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS appointments (
    id INTEGER PRIMARY KEY,
    member_id INTEGER NOT NULL,
    date TEXT NOT NULL,
    time TEXT NOT NULL DEFAULT '',
    reason TEXT NOT NULL,
    provider TEXT NOT NULL DEFAULT '',
    location TEXT NOT NULL DEFAULT '',
    status TEXT NOT NULL DEFAULT 'Scheduled',
    notes TEXT NOT NULL DEFAULT ''
);
CREATE TABLE IF NOT EXISTS appointment_drafts (
    draft_key TEXT PRIMARY KEY,
    fields TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS vital_readings (
    id INTEGER PRIMARY KEY,
    member_id INTEGER NOT NULL,
    date TEXT NOT NULL,
    time TEXT NOT NULL DEFAULT '',
    type TEXT NOT NULL,
    reading TEXT NOT NULL,
    unit TEXT NOT NULL,
    context TEXT NOT NULL DEFAULT '',
    notes TEXT NOT NULL DEFAULT ''
);
CREATE TABLE IF NOT EXISTS vital_drafts (
    draft_key TEXT PRIMARY KEY,
    fields TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS medication_editor_drafts (
    draft_key TEXT PRIMARY KEY,
    fields TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS medical_documents (
    id INTEGER PRIMARY KEY,
    member_id INTEGER NOT NULL,
    title TEXT NOT NULL,
    record_date TEXT NOT NULL,
    provider TEXT NOT NULL,
    notes TEXT NOT NULL,
    filename TEXT NOT NULL,
    content BLOB NOT NULL,
    added_at TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS medical_document_drafts (
    draft_key TEXT PRIMARY KEY,
    fields TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS profile_activity (
    id INTEGER PRIMARY KEY,
    member_id INTEGER NOT NULL,
    happened_at TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS hidden_medical_activity (
    activity_key TEXT PRIMARY KEY
);
CREATE TABLE IF NOT EXISTS contact_entry_draft (
    id INTEGER PRIMARY KEY CHECK(id = 1),
    fields TEXT NOT NULL
);
)sql";

std::string added_column_default(const char* column)
{
    if (std::string_view(column) == "care_support")
        return "{}";
    return is_member_json_column(column) ? "[]" : "";
}

// Step 1: whatever an unversioned file holds (nothing, the four-column member table, or every
// table of the versions before numbering) becomes the full set of tables and columns.
void complete_unversioned(SQLite::Database& db)
{
    db.exec(CREATE_TABLES);
    create_triggers(db, false);
    // A file made by the first version holds only id, name, birth_date and relationship; a
    // restored backup may lack others. Missing columns are added in table order.
    const QStringList columns = table_columns(db, "family_members");
    for (const char* column : MEMBER_COLUMNS) {
        if (!columns.contains(QLatin1String(column)))
            db.exec(std::string("ALTER TABLE family_members ADD COLUMN ") + column +
                    " TEXT NOT NULL DEFAULT '" + added_column_default(column) + "'");
    }
}

// Upgrade steps in order: step N brings a file from version N - 1 to N.
const std::array<std::function<void(SQLite::Database&)>, SCHEMA_VERSION> STEPS{
    complete_unversioned,
};

std::string joined(std::span<const char* const> names, const char* suffix)
{
    std::string out;
    for (const char* name : names)
        out += (out.empty() ? "" : ", ") + std::string(name) + suffix;
    return out;
}

const std::vector<const TableInfo*> MEMBER_ROW_TABLES = [] {
    std::vector<const TableInfo*> list;
    for (const TableInfo& table : TABLES) {
        if (table.member_link == MemberLink::Column)
            list.push_back(&table);
    }
    return list;
}();

} // namespace

int schema_version(SQLite::Database& db)
{
    return db.execAndGet("PRAGMA user_version").getInt();
}

void ensure_schema(SQLite::Database& db)
{
    // Read before locking: a file already current is never written.
    const int found = schema_version(db);
    if (found > SCHEMA_VERSION)
        throw std::runtime_error(NEWER_SCHEMA);
    if (found == SCHEMA_VERSION)
        return;

    SQLite::Transaction transaction(db, SQLite::TransactionBehavior::IMMEDIATE);
    // Another program may have upgraded the file between the first read and the lock.
    const int version = schema_version(db);
    if (version > SCHEMA_VERSION)
        throw std::runtime_error(NEWER_SCHEMA);
    for (int step = version; step < SCHEMA_VERSION; ++step)
        STEPS[size_t(step)](db);
    db.exec("PRAGMA user_version = " + std::to_string(SCHEMA_VERSION));
    transaction.commit();
}

std::span<const TableInfo* const> member_row_tables()
{
    return MEMBER_ROW_TABLES;
}

QStringList table_names(SQLite::Database& db)
{
    QStringList names;
    SQLite::Statement query(db, "SELECT name FROM sqlite_master WHERE type = 'table'");
    while (query.executeStep())
        names << qs(query.getColumn(0).getString());
    return names;
}

QStringList table_columns(SQLite::Database& db, const char* table)
{
    SQLite::Statement query(db, std::string("PRAGMA table_info(") + table + ")");
    QStringList columns;
    while (query.executeStep())
        columns << qs(query.getColumn("name").getString());
    return columns;
}

namespace sql {

std::string insert(const char* table, std::span<const char* const> columns)
{
    std::string marks;
    for (size_t i = 0; i < columns.size(); ++i)
        marks += marks.empty() ? "?" : ", ?";
    return std::string("INSERT INTO ") + table + " (" + joined(columns, "") + ") VALUES (" + marks +
           ")";
}

std::string update(const char* table, std::span<const char* const> columns, const char* key)
{
    return std::string("UPDATE ") + table + " SET " + joined(columns, " = ?") + " WHERE " + key +
           " = ?";
}

std::string upsert(const char* table, std::span<const char* const> columns, const char* conflict)
{
    std::string sets;
    for (const char* column : columns) {
        if (std::string_view(column) == conflict)
            continue;
        sets += (sets.empty() ? "" : ", ") + std::string(column) + " = excluded." + column;
    }
    return insert(table, columns) + " ON CONFLICT(" + conflict + ") DO UPDATE SET " + sets;
}

} // namespace sql
