#include "store/schema.h"

#include <algorithm>
#include <cctype>
#include <functional>
#include <vector>

#include "common/text.h"
#include "store/member_fields.h"
#include "store/preferences_store.h"

const std::array<TableInfo, 15> TABLES{{
    {"family_members", "id", MemberLink::Self, false, true, nullptr,
     R"sql((
    id INTEGER PRIMARY KEY,
    name TEXT NOT NULL CHECK(length(trim(name)) > 0),
    birth_date TEXT NOT NULL DEFAULT '',
    relationship TEXT NOT NULL DEFAULT ''
))sql"},
    {"family_drafts", "draft_key", MemberLink::ProfileKey, true, true, nullptr,
     R"sql((
    draft_key TEXT PRIMARY KEY,
    fields TEXT NOT NULL
))sql"},
    {"app_preferences", "id", MemberLink::None, true, false, nullptr,
     R"sql((
    id INTEGER PRIMARY KEY CHECK(id = 1),
    fields TEXT NOT NULL
))sql"},
    {"reminder_receipts", "reminder_key", MemberLink::None, false, false, nullptr,
     R"sql((
    reminder_key TEXT PRIMARY KEY,
    shown_at TEXT NOT NULL
))sql"},
    {"appointments", "id", MemberLink::Column, false, false, "Appointments",
     R"sql((
    id INTEGER PRIMARY KEY,
    member_id INTEGER NOT NULL,
    date TEXT NOT NULL,
    time TEXT NOT NULL DEFAULT '',
    reason TEXT NOT NULL,
    provider TEXT NOT NULL DEFAULT '',
    location TEXT NOT NULL DEFAULT '',
    status TEXT NOT NULL DEFAULT 'Scheduled',
    notes TEXT NOT NULL DEFAULT ''
))sql"},
    {"appointment_drafts", "draft_key", MemberLink::Fields, true, false, nullptr,
     R"sql((
    draft_key TEXT PRIMARY KEY,
    fields TEXT NOT NULL
))sql"},
    {"vital_readings", "id", MemberLink::Column, false, false, "Vitals & Tracking",
     R"sql((
    id INTEGER PRIMARY KEY,
    member_id INTEGER NOT NULL,
    date TEXT NOT NULL,
    time TEXT NOT NULL DEFAULT '',
    type TEXT NOT NULL,
    reading TEXT NOT NULL,
    unit TEXT NOT NULL,
    context TEXT NOT NULL DEFAULT '',
    notes TEXT NOT NULL DEFAULT ''
))sql"},
    {"vital_drafts", "draft_key", MemberLink::Fields, true, false, nullptr,
     R"sql((
    draft_key TEXT PRIMARY KEY,
    fields TEXT NOT NULL
))sql"},
    {"medication_editor_drafts", "draft_key", MemberLink::Fields, true, false, nullptr,
     R"sql((
    draft_key TEXT PRIMARY KEY,
    fields TEXT NOT NULL
))sql"},
    {"medical_documents", "id", MemberLink::Column, false, false, "Imported Records",
     R"sql((
    id INTEGER PRIMARY KEY,
    member_id INTEGER NOT NULL,
    title TEXT NOT NULL,
    record_date TEXT NOT NULL,
    provider TEXT NOT NULL,
    notes TEXT NOT NULL,
    filename TEXT NOT NULL,
    content BLOB NOT NULL,
    added_at TEXT NOT NULL
))sql"},
    {"medical_document_drafts", "draft_key", MemberLink::Fields, true, false, nullptr,
     R"sql((
    draft_key TEXT PRIMARY KEY,
    fields TEXT NOT NULL
))sql"},
    {"profile_activity", "id", MemberLink::Column, false, false, nullptr,
     R"sql((
    id INTEGER PRIMARY KEY,
    member_id INTEGER NOT NULL,
    happened_at TEXT NOT NULL
))sql"},
    {"hidden_medical_activity", "activity_key", MemberLink::None, false, false, nullptr,
     R"sql((
    activity_key TEXT PRIMARY KEY
))sql"},
    {"contact_entry_draft", "id", MemberLink::Fields, true, false, nullptr,
     R"sql((
    id INTEGER PRIMARY KEY CHECK(id = 1),
    fields TEXT NOT NULL
))sql"},
    // One answered dose each. medicine_key is the key it was answered under; follows_key the
    // key of the entry it belongs to now (it follows edits and moves of the entry, and is null
    // once the entry is gone). At most one answer per dose of an entry.
    {"dose_log", "id", MemberLink::Column, false, false, "Dose log",
     R"sql((
    id INTEGER PRIMARY KEY,
    member_id INTEGER NOT NULL,
    medicine_key TEXT NOT NULL,
    follows_key TEXT,
    name TEXT NOT NULL,
    dose TEXT NOT NULL DEFAULT '',
    schedule TEXT NOT NULL DEFAULT '',
    scheduled_date TEXT NOT NULL,
    scheduled_time TEXT NOT NULL,
    answer TEXT NOT NULL CHECK(answer IN ('Taken', 'Skipped')),
    answered_at TEXT NOT NULL,
    note TEXT NOT NULL DEFAULT '',
    UNIQUE(member_id, follows_key, scheduled_date, scheduled_time)
))sql"},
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

std::string added_column_default(const char* column)
{
    if (std::string_view(column) == "care_support")
        return "{}";
    return is_member_json_column(column) ? "[]" : "";
}

// How a member column after the first four is added to an older file.
std::string added_column_definition(const char* column)
{
    return std::string(column) + " TEXT NOT NULL DEFAULT '" + added_column_default(column) + "'";
}

void check_version_range(int version)
{
    if (version < 0)
        throw std::runtime_error(DAMAGED_SCHEMA);
    if (version > SCHEMA_VERSION)
        throw std::runtime_error(NEWER_SCHEMA);
}

bool object_exists(SQLite::Database& db, const char* type, const char* name)
{
    SQLite::Statement query(db, "SELECT 1 FROM sqlite_master WHERE type = ? AND name = ?");
    query.bind(1, type);
    query.bind(2, name);
    return query.executeStep();
}

// Every registered table, member column and trigger is there.
bool schema_complete(SQLite::Database& db)
{
    for (const TableInfo& table : TABLES) {
        if (!object_exists(db, "table", table.name))
            return false;
    }
    for (const TriggerInfo& trigger : TRIGGERS) {
        if (!object_exists(db, "trigger", trigger.name))
            return false;
    }
    const QStringList columns = table_columns(db, "family_members");
    for (const char* column : MEMBER_COLUMNS) {
        if (!columns.contains(QLatin1String(column)))
            return false;
    }
    return true;
}

// The tokens of a statement, normalised; see normalised_sql.
std::vector<std::string> sql_tokens(std::string_view sql)
{
    std::vector<std::string> tokens;
    size_t at = 0;
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    while (at < sql.size()) {
        const char c = sql[at];
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v') {
            ++at;
        } else if (sql.substr(at, 2) == "--") {
            const size_t end = sql.find('\n', at);
            at = end == std::string_view::npos ? sql.size() : end + 1;
        } else if (sql.substr(at, 2) == "/*") {
            const size_t end = sql.find("*/", at + 2);
            at = end == std::string_view::npos ? sql.size() : end + 2;
        } else if (c == '\'' || c == '"' || c == '`' || c == '[') {
            // A literal keeps its text; a quoted identifier loses its quotes and its case.
            const char close = c == '[' ? ']' : c;
            std::string text;
            size_t i = at + 1;
            for (; i < sql.size(); ++i) {
                if (sql[i] == close) {
                    if (close != ']' && i + 1 < sql.size() && sql[i + 1] == close) {
                        text += close;
                        ++i;
                        continue;
                    }
                    break;
                }
                text += sql[i];
            }
            at = i + 1;
            if (c == '\'') {
                tokens.push_back("'" + text + "'");
            } else {
                for (char& ch : text)
                    ch = lower(ch);
                tokens.push_back(text);
            }
        } else if (std::isalnum(static_cast<unsigned char>(c)) || c == '_' ||
                   static_cast<unsigned char>(c) >= 0x80) {
            std::string word;
            while (at < sql.size() &&
                   (std::isalnum(static_cast<unsigned char>(sql[at])) || sql[at] == '_' ||
                    sql[at] == '$' || static_cast<unsigned char>(sql[at]) >= 0x80))
                word += lower(sql[at++]);
            tokens.push_back(word);
        } else {
            // Operators of two characters stay one token; anything else is one character.
            static const std::array<std::string_view, 8> PAIRS{"<=", ">=", "!=", "<>",
                                                               "==", "||", "<<", ">>"};
            const std::string_view pair = sql.substr(at, 2);
            if (std::find(PAIRS.begin(), PAIRS.end(), pair) != PAIRS.end()) {
                tokens.emplace_back(pair);
                at += 2;
            } else {
                tokens.emplace_back(1, c);
                ++at;
            }
        }
    }
    return tokens;
}

std::string joined_tokens(const std::vector<std::string>& tokens, size_t from, size_t to)
{
    std::string out;
    for (size_t i = from; i < to; ++i)
        out += (out.empty() ? "" : " ") + tokens[i];
    return out;
}

// The column definitions between the outer parentheses of CREATE TABLE, each normalised; empty
// when the text is not of that form or has anything after the closing parenthesis.
std::vector<std::string> column_definitions(const std::vector<std::string>& tokens)
{
    std::vector<std::string> columns;
    if (tokens.size() < 5 || tokens[3] != "(" || tokens.back() != ")")
        return {};
    int depth = 0;
    size_t start = 4;
    for (size_t i = 4; i + 1 < tokens.size(); ++i) {
        if (tokens[i] == "(") {
            ++depth;
        } else if (tokens[i] == ")") {
            if (--depth < 0)
                return {};
        } else if (tokens[i] == "," && depth == 0) {
            columns.push_back(joined_tokens(tokens, start, i));
            start = i + 1;
        }
    }
    if (depth != 0)
        return {};
    columns.push_back(joined_tokens(tokens, start, tokens.size() - 1));
    return columns;
}

// Step 1: whatever an unversioned file holds (nothing, the four-column member table, or every
// table of the versions before numbering) becomes the full set of tables and columns.
void complete_unversioned(SQLite::Database& db)
{
    for (const TableInfo& table : TABLES)
        db.exec(std::string("CREATE TABLE IF NOT EXISTS ") + table.name + " " + table.definition);
    create_triggers(db, false);
    // A file made by the first version holds only id, name, birth_date and relationship; a
    // restored backup may lack others. Missing columns are added in table order.
    const QStringList columns = table_columns(db, "family_members");
    for (const char* column : MEMBER_COLUMNS) {
        if (!columns.contains(QLatin1String(column)))
            db.exec(std::string("ALTER TABLE family_members ADD COLUMN ") +
                    added_column_definition(column));
    }
}

// Step 2: the dose log. Times saved before it existed count from now on: nobody could answer
// a dose before, so earlier days are never counted as unanswered.
void add_dose_log(SQLite::Database& db)
{
    const TableInfo* log = find_table("dose_log");
    db.exec(std::string("CREATE TABLE IF NOT EXISTS ") + log->name + " " + log->definition);
    // A restored backup of that version may lack the preferences table; it is created later.
    if (object_exists(db, "table", "app_preferences"))
        PreferencesStore::update(db, [](Json&) {});
}

// Upgrade steps in order: step N brings a file from version N - 1 to N.
const std::array<std::function<void(SQLite::Database&)>, SCHEMA_VERSION> STEPS{
    complete_unversioned,
    add_dose_log,
};

std::string column_list(std::span<const char* const> names, const char* suffix)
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
    // Read before locking: a complete file at this version is never written.
    const int found = schema_version(db);
    check_version_range(found);
    if (found == SCHEMA_VERSION && schema_complete(db))
        return;

    SQLite::Transaction transaction(db, SQLite::TransactionBehavior::IMMEDIATE);
    // Another program may have upgraded the file between the first read and the lock.
    const int version = schema_version(db);
    check_version_range(version);
    for (int step = version; step < SCHEMA_VERSION; ++step)
        STEPS[size_t(step)](db);
    // Whatever the version says, every table the stores read must exist: a backup made before a
    // section existed, restored, lacks its table.
    complete_unversioned(db);
    if (version != SCHEMA_VERSION)
        db.exec("PRAGMA user_version = " + std::to_string(SCHEMA_VERSION));
    transaction.commit();
}

std::string normalised_sql(std::string_view sql)
{
    const std::vector<std::string> tokens = sql_tokens(sql);
    return joined_tokens(tokens, 0, tokens.size());
}

const TableInfo* find_table(std::string_view name)
{
    for (const TableInfo& table : TABLES) {
        if (name == table.name)
            return &table;
    }
    return nullptr;
}

bool is_program_definition(const TableInfo& table, std::string_view sql)
{
    const std::string own = std::string("CREATE TABLE ") + table.name + " " + table.definition;
    if (normalised_sql(sql) == normalised_sql(own))
        return true;
    if (std::string_view(table.name) != "family_members")
        return false;
    // The first four columns as created, then any of the later ones as they are added.
    const std::vector<std::string> tokens = sql_tokens(sql);
    if (tokens.size() < 3 || tokens[0] != "create" || tokens[1] != "table" ||
        tokens[2] != "family_members")
        return false;
    const std::vector<std::string> found = column_definitions(tokens);
    const std::vector<std::string> first = column_definitions(sql_tokens(own));
    if (found.size() < first.size() || !std::equal(first.begin(), first.end(), found.begin()))
        return false;
    std::vector<std::string> later;
    for (const char* column : MEMBER_COLUMNS)
        later.push_back(normalised_sql(added_column_definition(column)));
    for (size_t i = first.size(); i < found.size(); ++i) {
        const auto match = std::find(later.begin(), later.end(), found[i]);
        if (match == later.end())
            return false;
        later.erase(match); // each column once
    }
    return true;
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
    return std::string("INSERT INTO ") + table + " (" + column_list(columns, "") + ") VALUES (" +
           marks + ")";
}

std::string update(const char* table, std::span<const char* const> columns, const char* key)
{
    return std::string("UPDATE ") + table + " SET " + column_list(columns, " = ?") + " WHERE " +
           key + " = ?";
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
