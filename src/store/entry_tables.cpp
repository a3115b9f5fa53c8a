/*
 * Helpers shared by the stores of dated entries: reading finished entries joined to their member,
 * keeping unfinished editor entries in a drafts table, turning editor values into a checked dated
 * entry, and writing or deleting an entry together with its draft in one transaction. The draft
 * key follows one rule throughout: editor_key and write_entry both take the given draft key, else
 * the id as text, else "new", and delete_entry removes the draft keyed by the id, so saving or
 * deleting an entry clears the draft its editor left. EntryList indexes the listed records by id
 * text so continue_target can tell whether the first draft belongs to a listed entry.
 */
#include "store/entry_tables.h"

#include <QRegularExpression>

#include <vector>

#include "common/dates.h"
#include "common/errors.h"
#include "common/text.h"
#include "store/schema.h"

namespace {

constexpr std::array<const char*, 2> DRAFT_COLUMNS{"draft_key", "fields"};

// The table name is pasted into the SQL, so it must come from EntryTables and never from input;
// only the key is bound.
void delete_draft(SQLite::Database& db, const EntryTables& tables, const QString& key)
{
    SQLite::Statement remove(db, std::string("DELETE FROM ") + tables.drafts_table +
                                     " WHERE draft_key = ?");
    remove.bind(1, u8(key));
    remove.exec();
}

} // namespace

Json entry_records(const FamilyStore& store, const EntryTables& tables, const char* order_by,
                   const EntryFilter& filter)
{
    auto db = store.connect();
    // The inner JOIN leaves out entries whose member_id matches no family member; the where
    // clause, when present, goes between the join and ORDER BY.
    SQLite::Statement query(
        db, std::string("SELECT e.*, m.name AS member_name FROM ") + tables.table +
                " AS e JOIN family_members AS m ON m.id = e.member_id " +
                (filter.where ? std::string("WHERE ") + filter.where + ' ' : std::string()) +
                "ORDER BY " + order_by);
    // SQLite placeholders count from 1, so values[0] fills the first '?' of the where clause.
    for (size_t i = 0; i < filter.values.size(); ++i)
        query.bind(static_cast<int>(i + 1), filter.values[i]);
    std::vector<std::string> names;
    // Column names are read once before stepping and become the keys of every record, member_name
    // included.
    for (int i = 0; i < query.getColumnCount(); ++i)
        names.emplace_back(query.getColumnName(i));
    Json list = Json::array();
    while (query.executeStep()) {
        Json record = Json::object();
        for (size_t i = 0; i < names.size(); ++i) {
            const auto column = query.getColumn(static_cast<int>(i));
            // Integer columns become JSON numbers; every other column, NULL included, is stored as
            // its text.
            if (column.isInteger())
                record[names[i]] = column.getInt64();
            else
                record[names[i]] = column.getString();
        }
        list.push_back(std::move(record));
    }
    return list;
}

Json entry_drafts(const FamilyStore& store, const EntryTables& tables)
{
    auto db = store.connect();
    // An upsert keeps the row, so rowid order is the order of first storing.
    SQLite::Statement query(db, std::string("SELECT draft_key, fields FROM ") +
                                    tables.drafts_table + " ORDER BY rowid");
    // A later row with the same draft_key would overwrite an earlier one, but draft_key is the
    // upsert's conflict column, so each key appears once.
    Json drafts = Json::object();
    while (query.executeStep())
        drafts[query.getColumn(0).getString()] = parse_json(query.getColumn(1).getString());
    return drafts;
}

void save_entry_draft(const FamilyStore& store, const EntryTables& tables, const QString& key,
                      const Json& fields)
{
    auto db = store.connect();
    // The upsert's conflict column is draft_key, so saving under an existing key replaces its
    // fields instead of adding a row.
    SQLite::Statement upsert(db, sql::upsert(tables.drafts_table, DRAFT_COLUMNS, "draft_key"));
    upsert.bind(1, u8(key));
    upsert.bind(2, to_separator_json(fields));
    upsert.exec();
}

Json trimmed_fields(const Json& values, const EntryTables& tables)
{
    Json clean = Json::object();
    // Only the tables' own fields are kept; any other key in values is dropped.
    for (const char* field : tables.fields)
        clean[field] = u8(text_field(values, field).trimmed());
    return clean;
}

qint64 existing_member_id(SQLite::Database& db, const QString& member_id)
{
    static const QRegularExpression whole_number(QStringLiteral("^[+-]?[0-9]+$"));
    // Empty or non-numeric text gets the first sentence; a signed number that matches is then
    // looked up.
    if (!whole_number.match(member_id).hasMatch())
        throw ValidationError("Please choose a family member.");
    bool fits = false;
    // fits is false when the digits overflow a 64-bit integer, for example twenty nines, which
    // then gets the "existing member" sentence like an unknown id.
    const qint64 id = member_id.toLongLong(&fits);
    if (fits) {
        SQLite::Statement query(db, "SELECT 1 FROM family_members WHERE id = ?");
        query.bind(1, static_cast<int64_t>(id));
        if (query.executeStep())
            return id;
    }
    throw ValidationError("Please choose an existing family member.");
}

std::optional<QString> read_entry_time(const QString& text)
{
    // Any white space between the time and the marker, also a no-break space. \z, not $: the
    // whole text must be the time, without even a trailing line break.
    static const QRegularExpression twelve_hour(
        QStringLiteral("^([0-9]{1,2}):([0-9]{1,2})\\s+(AM|PM)\\z"),
        QRegularExpression::UseUnicodePropertiesOption);
    static const QRegularExpression twenty_four_hour(
        QStringLiteral("^([0-9]{1,2}):([0-9]{1,2})\\z"));
    // Upper-casing lets "pm" and "Am" match the marker.
    const QString upper = text.toUpper();
    int hour = -1;
    int minute = -1;
    if (const auto m = twelve_hour.match(upper); m.hasMatch()) {
        const int h = m.captured(1).toInt();
        // Example: "12:05 AM" gives 12 % 12 + 0 = 0, so "00:05"; "12:30 PM" gives 0 + 12 = 12;
        // "0:30 AM" fails here and also fails the 24-hour form, because of the marker.
        if (h >= 1 && h <= 12) {
            hour = h % 12 + (m.captured(3) == u"PM" ? 12 : 0);
            minute = m.captured(2).toInt();
        }
    }
    // Only tried when the 12-hour form did not give an hour, so "13:00 PM" is rejected rather than
    // read as 13:00.
    if (hour < 0) {
        if (const auto m = twenty_four_hour.match(upper); m.hasMatch()) {
            hour = m.captured(1).toInt();
            minute = m.captured(2).toInt();
        }
    }
    // The minute is checked only here for both forms, so "8:75" is refused while "7:5" becomes
    // "07:05".
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59)
        return std::nullopt;
    return QStringLiteral("%1:%2")
        .arg(hour, 2, 10, QLatin1Char('0'))
        .arg(minute, 2, 10, QLatin1Char('0'));
}

qint64 write_entry(SQLite::Database& db, const EntryTables& tables, const Json& values,
                   std::optional<qint64> id, const char* not_found, const QString& draft_key)
{
    SQLite::Transaction transaction(db);
    SQLite::Statement write(db, id ? sql::update(tables.table, tables.fields)
                                   : sql::insert(tables.table, tables.fields));
    int index = 1;
    for (const char* field : tables.fields) {
        // at() throws when a field is missing, and a value that is neither an integer nor a string
        // throws in get, both before anything is written.
        const Json& value = values.at(field);
        if (value.is_number_integer())
            write.bind(index++, value.get<int64_t>());
        else
            write.bind(index++, value.get<std::string>());
    }
    qint64 result = 0;
    if (!id) {
        write.exec();
        result = db.getLastInsertRowid();
    } else {
        // The id fills the placeholder after the fields, which the update statement built from
        // tables.fields places last.
        write.bind(index, static_cast<int64_t>(*id));
        // exec returns the number of changed rows; anything other than 1 throws, and the
        // uncommitted transaction rolls back when it goes out of scope.
        if (write.exec() != 1)
            throw ValidationError(not_found);
        result = *id;
    }
    // Same rule as editor_key, so the draft removed is the one the editor saved under.
    delete_draft(db, tables,
                 !draft_key.isEmpty() ? draft_key
                 : id                 ? QString::number(*id)
                                      : QStringLiteral("new"));
    transaction.commit();
    return result;
}

void delete_entry(const FamilyStore& store, const EntryTables& tables, qint64 id)
{
    auto db = store.connect();
    SQLite::Transaction transaction(db);
    SQLite::Statement remove(db, std::string("DELETE FROM ") + tables.table + " WHERE id = ?");
    remove.bind(1, static_cast<int64_t>(id));
    remove.exec();
    // Runs in the same transaction as the row's delete, so the entry and its draft go together or
    // not at all.
    delete_draft(db, tables, QString::number(id));
    transaction.commit();
}

QString first_unfinished_key(const Json& drafts)
{
    // Returns on the first iteration, so this is the first key in the Json object's iteration
    // order.
    for (const auto& [key, entry] : drafts.items())
        return QString::fromStdString(key);
    return {};
}

UnfinishedTarget unfinished_target(const QString& key, bool listed)
{
    // A listed key is the id text of a record, so it parses as that id.
    if (listed)
        return {key.toLongLong(), {}};
    // An empty target (no id, no draft key) opens a new entry whose editor_key is "new".
    if (key == u"new")
        return {};
    // Keeping the key as draft_key makes editor_key return it, so saving the new entry deletes
    // this left-behind draft.
    return {std::nullopt, key};
}

QString editor_key(std::optional<qint64> id, const QString& draft_key)
{
    if (!draft_key.isEmpty())
        return draft_key;
    return id ? QString::number(*id) : QStringLiteral("new");
}

void EntryList::assign(Json records, Json drafts)
{
    QHash<QString, qsizetype> positions;
    positions.reserve(static_cast<qsizetype>(records.size()));
    // Ids are keyed by their text; if two records shared an id text, insert would keep the later
    // position.
    for (size_t i = 0; i < records.size(); ++i)
        positions.insert(text_field(records[i], "id"), static_cast<qsizetype>(i));
    // The members are replaced only after the index is built from the incoming records.
    m_records = std::move(records);
    m_drafts = std::move(drafts);
    m_positions = std::move(positions);
}

const Json* EntryList::record_of(const QString& id) const
{
    // A missing id gives -1 and so null; a returned pointer is valid until the next assign
    // replaces m_records.
    const qsizetype position = m_positions.value(id, -1);
    return position < 0 ? nullptr : &m_records[static_cast<size_t>(position)];
}

std::optional<UnfinishedTarget> EntryList::continue_target() const
{
    const QString key = first_unfinished_key(m_drafts);
    if (key.isEmpty())
        return std::nullopt;
    return unfinished_target(key, record_of(key) != nullptr);
}

Json dated_entry(SQLite::Database& db, const Json& values, const EntryTables& tables)
{
    Json clean = trimmed_fields(values, tables);
    // member_id leaves as an integer, which write_entry binds as a number.
    clean["member_id"] = existing_member_id(db, text_field(clean, "member_id"));
    if (!is_iso_date(text_field(clean, "date")))
        throw ValidationError(tables.date_sentence);
    const QString time = text_field(clean, "time");
    // An empty time is allowed and stored empty; any other text must read as a time, and is stored
    // as "HH:MM".
    if (!time.isEmpty()) {
        const auto stored = read_entry_time(time);
        if (!stored)
            throw ValidationError(tables.time_sentence);
        clean["time"] = u8(*stored);
    }
    return clean;
}
