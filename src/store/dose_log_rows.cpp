/*
 * Reads and writes dose_log rows with SQLiteCpp. put_dose_row stores one answer on its own
 * connection and transaction, dose_rows selects one member's rows over a date range through
 * read_dose_rows, and rekey_dose_rows rewrites follows_key inside a transaction the caller already
 * holds. DOSE_ROW_COLUMNS fixes the column order that read_dose_rows reads by position, so the two
 * must change together.
 */
#include "store/dose_log_rows.h"

#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>

#include "common/text.h"

namespace {

constexpr const char* DOSE_ROW_COLUMNS =
    "id, member_id, medicine_key, follows_key, name, dose, schedule, scheduled_date, "
    "scheduled_time, answer, answered_at, note";

std::vector<DoseLogRow> read_dose_rows(SQLite::Statement& query)
{
    std::vector<DoseLogRow> rows;
    while (query.executeStep()) {
        DoseLogRow row;
        row.id = query.getColumn(0).getInt64();
        row.member_id = query.getColumn(1).getInt64();
        // Must list the fields in the order of DOSE_ROW_COLUMNS from its third column
        // (medicine_key) to note, because column counts up from 2 through this array.
        QString* texts[] = {&row.medicine_key, &row.follows_key, &row.name, &row.dose,
                            &row.schedule,     &row.date,        &row.time, &row.answer,
                            &row.answered_at,  &row.note};
        int column = 2;
        for (QString* text : texts) // null reads as empty
            *text = qs(query.getColumn(column++).getString());
        rows.push_back(std::move(row));
    }
    return rows;
}

} // namespace

void put_dose_row(const FamilyStore& family, const DoseLogRow& row)
{
    auto db = family.connect();
    // IMMEDIATE takes the write lock before the insert runs, so a competing writer is met at the
    // start, under the connection's busy wait.
    SQLite::Transaction transaction(db, SQLite::TransactionBehavior::IMMEDIATE);
    // INSERT OR REPLACE removes any existing row that clashes with a unique constraint of dose_log
    // and then inserts, which is how an earlier answer is replaced; id is left for SQLite to
    // assign.
    SQLite::Statement write(
        db, "INSERT OR REPLACE INTO dose_log (member_id, medicine_key, follows_key, name, dose, "
            "schedule, scheduled_date, scheduled_time, answer, answered_at, note) "
            "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    int i = 1;
    write.bind(i++, static_cast<int64_t>(row.member_id));
    write.bind(i++, u8(row.medicine_key));
    // follows_key gets medicine_key too: a fresh answer belongs to the entry it was answered under
    // until rekey_dose_rows moves it.
    write.bind(i++, u8(row.medicine_key));
    for (const QString* text : {&row.name, &row.dose, &row.schedule, &row.date, &row.time,
                                &row.answer, &row.answered_at, &row.note})
        write.bind(i++, u8(*text));
    write.exec();
    transaction.commit();
}

std::vector<DoseLogRow> dose_rows(const FamilyStore& family, qint64 member_id, const QString& from,
                                  const QString& to, const std::optional<QString>& follows_key)
{
    auto db = family.connect();
    // Dates are YYYY-MM-DD text, so BETWEEN compares them in calendar order, both ends included;
    // the optional clause adds a fourth placeholder, bound only when follows_key is given.
    SQLite::Statement query(db, std::string("SELECT ") + DOSE_ROW_COLUMNS +
                                    " FROM dose_log WHERE member_id = ? AND scheduled_date "
                                    "BETWEEN ? AND ?" +
                                    (follows_key ? " AND follows_key = ?" : "") +
                                    " ORDER BY scheduled_date, scheduled_time, id");
    query.bind(1, static_cast<int64_t>(member_id));
    query.bind(2, u8(from));
    query.bind(3, u8(to));
    if (follows_key)
        query.bind(4, u8(*follows_key));
    return read_dose_rows(query);
}

void rekey_dose_rows(SQLite::Database& db, const Json& member_id,
                     const std::vector<std::pair<QString, std::optional<QString>>>& moves)
{
    // An integer id is bound as a number; any other JSON value is bound as the text text_field
    // reads from it.
    const auto bind_member = [&](SQLite::Statement& statement, int index) {
        if (member_id.is_number_integer())
            statement.bind(index, member_id.get<int64_t>());
        else
            statement.bind(index, u8(text_field(Json::object({{"id", member_id}}), "id")));
    };
    // Two passes: first marked with a '~' (which no key holds), then settled, so an entry
    // moving onto a key another one leaves does not take that one's rows along.
    SQLite::Statement mark(db, "UPDATE dose_log SET follows_key = ? WHERE member_id = ? AND "
                               "follows_key = ?");
    // Example: moves (A→B) and (B→C). The first pass turns A's rows into "~B" and B's into "~C";
    // since "~B" is not "B", A's rows are not caught by the second update.
    for (const auto& [from, to] : moves) {
        if (to && *to == from)
            continue;
        // A removed entry (no new key) gets NULL, which read_dose_rows reads back as an empty
        // follows_key.
        if (to)
            mark.bind(1, "~" + u8(*to));
        else
            mark.bind(1);
        bind_member(mark, 2);
        mark.bind(3, u8(from));
        mark.exec();
        // reset lets the same prepared statement run again; all three values are bound afresh on
        // each pass.
        mark.reset();
    }
    // Strips the leading '~' from every marked row of this member; OR REPLACE drops an existing
    // row that would clash on a unique constraint instead of failing the update.
    SQLite::Statement settle(db, "UPDATE OR REPLACE dose_log SET follows_key = substr(follows_key, "
                                 "2) WHERE member_id = ? AND substr(follows_key, 1, 1) = '~'");
    bind_member(settle, 1);
    settle.exec();
}
