#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include <QHash>
#include <QString>
#include <SQLiteCpp/SQLiteCpp.h>

#include "common/json.h"
#include "store/family_store.h"

// Shared plumbing of the stores that keep dated entries of family members (appointments,
// readings): one table of finished entries with a member_id column, and one table of
// unfinished editor entries keyed by "new" or the entry's id.
struct EntryTables
{
    const char* table;
    const char* drafts_table;
    // Columns after id, in the order of every insert and update; the first is member_id.
    std::span<const char* const> fields;
    // What each section says of a date or a time it cannot read.
    const char* date_sentence = "";
    const char* time_sentence = "";
};

// Every entry whose member still exists, with the member's name as member_name, in the given
// ORDER BY clause (a constant of the calling store).
// A condition on the entries (`e`), written by the program, with its values bound in order.
struct EntryFilter
{
    const char* where = nullptr;
    std::vector<std::string> values;
};
Json entry_records(const FamilyStore& store, const EntryTables& tables, const char* order_by,
                   const EntryFilter& filter = {});

// Unfinished entries as an object from key to decoded fields, in first-stored order.
Json entry_drafts(const FamilyStore& store, const EntryTables& tables);

// The key of the first unfinished entry in stored order ("new", an entry's id, or the key of
// an entry whose row is gone), or empty when there is none.
QString first_unfinished_key(const Json& drafts);

// What continuing an unfinished entry opens: the entry with this id when it is listed, a new
// entry for "new", and for a key whose row is gone a new entry kept under that key.
struct UnfinishedTarget
{
    std::optional<qint64> id;
    QString draft_key;
};
UnfinishedTarget unfinished_target(const QString& key, bool listed);

// The key an editor stores its unfinished entry under: the left-behind entry's key when it
// continues one, else the entry's id, else "new".
QString editor_key(std::optional<qint64> id, const QString& draft_key);

// The entries a list page shows and their unfinished changes, found by id as text.
class EntryList
{
public:
    void assign(Json records, Json drafts);
    const Json& records() const { return m_records; }
    const Json& drafts() const { return m_drafts; }
    // The record with this id, or null when it is not listed.
    const Json* record_of(const QString& id) const;
    // What "Continue unfinished …" opens; none without an unfinished entry.
    std::optional<UnfinishedTarget> continue_target() const;

private:
    Json m_records = Json::array();
    Json m_drafts = Json::object();
    QHash<QString, qsizetype> m_positions;
};

// Inserts the unfinished entry or replaces its fields, keeping its place in the order.
void save_entry_draft(const FamilyStore& store, const EntryTables& tables, const QString& key,
                      const Json& fields);

// The trimmed text of each field of an editor's values; missing reads as empty.
Json trimmed_fields(const Json& values, const EntryTables& tables);

// The member id typed into a form, checked against the family: throws ValidationError with
// "Please choose a family member." or "Please choose an existing family member.".
qint64 existing_member_id(SQLite::Database& db, const QString& member_id);

// A time as typed in an editor, "8:30 AM" or "14:30" in any case, as zero-padded 24-hour
// "HH:MM"; nothing when neither form reads the whole text.
std::optional<QString> read_entry_time(const QString& text);

// An editor's values as a dated entry: the tables' fields trimmed, member_id an existing
// member's, date a real YYYY-MM-DD and time, when given, read as above. Throws ValidationError
// with the member sentences above or the tables' own date and time sentences.
Json dated_entry(SQLite::Database& db, const Json& values, const EntryTables& tables);

// In one transaction: inserts the values (the tables' fields, member_id an integer) or
// updates the row with the given id, then deletes the unfinished entry "new" or keyed by the
// id (or under `draft_key` when one is given: an entry left behind by a deleted row is saved
// as a new one). Throws ValidationError(not_found) when the row to update is gone, writing
// nothing.
qint64 write_entry(SQLite::Database& db, const EntryTables& tables, const Json& values,
                   std::optional<qint64> id, const char* not_found, const QString& draft_key = {});

// In one transaction: deletes the entry and its unfinished changes.
void delete_entry(const FamilyStore& store, const EntryTables& tables, qint64 id);
