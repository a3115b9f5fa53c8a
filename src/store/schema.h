#pragma once

#include <array>
#include <span>
#include <string>
#include <string_view>

#include <QStringList>
#include <SQLiteCpp/SQLiteCpp.h>

// The one owner of family.db's tables: their definitions, the schema version kept in
// PRAGMA user_version with its ordered upgrade steps, and the registry of tables that
// counts, integrity, member deletion and the backup checks read.

// The version this program writes. A file at 0 predates versioning (any earlier shape).
inline constexpr int SCHEMA_VERSION = 2;

// Shown when a file was written by a newer program; the file is left untouched.
inline constexpr const char* NEWER_SCHEMA =
    "These family records were saved by a newer version of Tillbrook PHR. Please update the "
    "program to open them.";

// A version number below zero was never written by any program: the file is damaged. Worded
// so that the start-up's explanation of damaged records applies.
inline constexpr const char* DAMAGED_SCHEMA =
    "The version number stored in the family records is corrupt.";

// Brings an open database up to SCHEMA_VERSION and creates every registered table, member
// column and trigger that is missing, in one write-locked transaction; a complete file at this
// version is not written at all. Throws std::runtime_error(NEWER_SCHEMA) for a newer file and
// std::runtime_error(DAMAGED_SCHEMA) for a negative version, before writing anything.
void ensure_schema(SQLite::Database& db);

// The program's triggers: the name and what follows it in CREATE TRIGGER.
struct TriggerInfo
{
    const char* name;
    const char* definition;
};
extern const std::array<TriggerInfo, 3> TRIGGERS;

// Creates the program's triggers; with `replace`, first drops triggers of the same names, so
// a database from elsewhere keeps none of its own versions of them.
void create_triggers(SQLite::Database& db, bool replace);

// PRAGMA user_version of the database.
int schema_version(SQLite::Database& db);

// How member deletion finds a member's rows in a table.
enum class MemberLink {
    None,       // the table names no member
    Column,     // a member_id column
    Fields,     // the member_id key of the JSON object in the fields column
    ProfileKey, // the row keyed "member:<id>" (unfinished profiles)
    Self,       // the member table itself
};

struct TableInfo
{
    const char* name;
    // The column that identifies a row.
    const char* key_column;
    MemberLink member_link;
    // Its fields column holds one JSON object per row (unfinished entries, preferences).
    bool json_fields;
    // A backup without this table holds no family records.
    bool required;
    // The label of its row count in the settings counts, or null when not counted there.
    const char* count_label;
    // What follows the name in CREATE TABLE: the column list with its constraints.
    const char* definition;
};

// Every table, in the order the program creates them.
extern const std::array<TableInfo, 15> TABLES;

// The tables whose member_id column names the owner, in registry order.
std::span<const TableInfo* const> member_row_tables();

// CREATE statement text reduced to what SQLite reads from it: lower case outside string
// literals, identifier quotes dropped, one blank between tokens, no comments. Two texts that
// normalise alike define the same object.
std::string normalised_sql(std::string_view sql);
// Whether `sql`, a table's text in sqlite_master, defines `table` (a registered name) the way
// this program creates it. family_members may lack later columns, which the program adds when it
// opens the file, but every column it has must be the program's own.
bool is_program_definition(const TableInfo& table, std::string_view sql);
// The registered table of that name, or null.
const TableInfo* find_table(std::string_view name);

// Names of the tables in a database (any database, also a foreign one being checked).
QStringList table_names(SQLite::Database& db);
// Names of a table's columns; empty when it does not exist. `table` is a constant of ours.
QStringList table_columns(SQLite::Database& db, const char* table);

// Statements built from column tables; names come only from constants of the program.
namespace sql {
// INSERT INTO table (a, b) VALUES (?, ?)
std::string insert(const char* table, std::span<const char* const> columns);
// UPDATE table SET a = ?, b = ? WHERE key = ?   (the key is bound last)
std::string update(const char* table, std::span<const char* const> columns, const char* key = "id");
// INSERT ... ON CONFLICT(conflict) DO UPDATE SET every other column = excluded.column
std::string upsert(const char* table, std::span<const char* const> columns, const char* conflict);
} // namespace sql
