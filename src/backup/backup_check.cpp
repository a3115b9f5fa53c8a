#include "backup/backup_check.h"

#include <array>
#include <chrono>

#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <SQLiteCpp/SQLiteCpp.h>
#include <sqlite3.h>

#include "backup/backup_sentences.h"
#include "common/errors.h"
#include "common/text.h"
#include "store/family_store.h"
#include "store/member_fields.h"
#include "store/schema.h"

namespace backup_check {

using namespace backup_sentences;

namespace {

const std::array<const char*, 6> REQUIRED_MEMBER_COLUMNS{"id",        "name",       "contacts",
                                                         "allergies", "birth_date", "medications"};

QStringList trigger_names_of_program()
{
    QStringList names;
    for (const TriggerInfo& trigger : TRIGGERS)
        names << QString::fromLatin1(trigger.name);
    return names;
}

// SQLite's integrity check.
void check_integrity(SQLite::Database& db)
{
    SQLite::Statement check(db, "PRAGMA integrity_check");
    if (!check.executeStep() || check.getColumn(0).getString() != "ok" || check.executeStep())
        throw ValidationError(DATABASE_DAMAGED);
}

// The file header's version numbers and text encoding: a write version other than the two
// SQLite knows makes the file read-only for it, so a restore of it would fail after the check.
void check_header(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw ValidationError(NOT_VALID);
    const QByteArray header = file.read(100);
    if (header.size() < 100 || !header.startsWith(QByteArray("SQLite format 3\0", 16)))
        throw ValidationError(NOT_VALID);
    for (const int at : {18, 19}) {
        if (header[at] != 1 && header[at] != 2)
            throw ValidationError(DATABASE_DAMAGED);
    }
    // The program only ever writes UTF-8 text; the restore cannot attach a file in another
    // encoding to the live one.
    if (header.mid(56, 4) != QByteArray("\0\0\0\1", 4))
        throw ValidationError(DATABASE_DAMAGED);
}

// Names of the automatic key indexes the program's own tables have.
QStringList program_automatic_indexes()
{
    SQLite::Database reference(":memory:", SQLite::OPEN_READWRITE);
    ensure_schema(reference);
    QStringList names;
    SQLite::Statement query(reference,
                            "SELECT name FROM sqlite_master WHERE type = 'index' AND sql IS NULL");
    while (query.executeStep())
        names << qs(query.getColumn(0).getString());
    return names;
}

// The program's readers name each column exactly as the program spells it, always in lower
// case; to SQLite, and so to the comparison of definitions, "Name" would be "name".
bool spelled_as_ours(SQLite::Database& db, const char* table)
{
    for (const QString& column : table_columns(db, table))
        if (column != column.toLower())
            return false;
    return true;
}

// Only what this program creates, each table exactly as it defines it, before anything reads
// the data: a foreign index or a generated column could make the integrity check run for hours,
// a foreign trigger act on every later change, a table of our name with other columns or
// constraints break a section after the restore.
void check_schema_objects(SQLite::Database& db)
{
    const QStringList triggers = trigger_names_of_program();
    // The program's schema is the same on every check: made once.
    static const QStringList indexes = program_automatic_indexes();
    SQLite::Statement objects(db, "SELECT type, name, sql FROM sqlite_master");
    bool foreign_definition = false;
    while (objects.executeStep()) {
        const std::string type = objects.getColumn(0).getString();
        const std::string name = objects.getColumn(1).getString();
        const bool has_sql = !objects.getColumn(2).isNull();
        const std::string sql = objects.getColumn(2).getString();
        if (type == "table") {
            if (name == "sqlite_sequence") {
                if (normalised_sql(sql) != normalised_sql("CREATE TABLE sqlite_sequence(name,seq)"))
                    throw ValidationError(NOT_SUPPORTED);
                continue;
            }
            const TableInfo* table = find_table(name);
            if (!table)
                throw ValidationError(NOT_SUPPORTED);
            if (!is_program_definition(*table, sql) || !spelled_as_ours(db, table->name))
                foreign_definition = true;
        } else if (type == "index") {
            // SQLite's own key indexes have no SQL; one with SQL only wears their name.
            if (has_sql || !indexes.contains(qs(name)))
                throw ValidationError(NOT_SUPPORTED);
        } else if (type != "trigger" || !triggers.contains(qs(name))) {
            throw ValidationError(NOT_SUPPORTED);
        }
    }
    // Objects of other names and kinds first: they are refused as not ours at all.
    if (foreign_definition)
        throw ValidationError(NOT_COMPATIBLE);
}

// Reads every member and unfinished profile the way the program does, so a row the program
// could not read is refused now rather than breaking the member list after the restore.
void check_family_rows(SQLite::Database& db)
{
    try {
        SQLite::Statement members(db, "SELECT * FROM family_members ORDER BY id");
        while (members.executeStep())
            read_member_row(members);
        SQLite::Statement drafts(db, "SELECT draft_key, fields FROM family_drafts");
        while (drafts.executeStep()) {
            if (!parse_json(drafts.getColumn(1).getString()).is_object())
                throw ValidationError(DATABASE_DAMAGED);
        }
    } catch (const SQLite::Exception&) {
        throw;
    } catch (const ValidationError&) {
        throw;
    } catch (const std::exception&) {
        throw ValidationError(DATABASE_DAMAGED);
    }
}

} // namespace

CheckGuard::CheckGuard(SQLite::Database& db, qint64 file_size, Bounds bounds)
    : m_db(db), m_memory_limit(bounds.memory)
{
    sqlite3_limit(db.getHandle(), SQLITE_LIMIT_LENGTH, LENGTH_LIMIT);
    db.exec("PRAGMA cache_size = -8192");
    m_memory_baseline = sqlite3_memory_used();
    m_deadline.setRemainingTime(bounds.milliseconds +
                                file_size / 1024 / 1024 * bounds.milliseconds_per_mib);
    sqlite3_progress_handler(db.getHandle(), 100, &CheckGuard::tick, this);
    // Some of SQLite's work runs no steps of its virtual machine (the integrity check's walk
    // of the pages), so a watch beside it interrupts the connection when a bound is passed.
    m_watch = std::thread([this] {
        std::unique_lock lock(m_mutex);
        while (!m_stopping) {
            if (!within_bounds()) {
                m_passed = true;
                sqlite3_interrupt(m_db.getHandle());
            }
            m_wake.wait_for(lock, std::chrono::milliseconds(10));
        }
    });
}

CheckGuard::~CheckGuard()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    m_watch.join();
    sqlite3_progress_handler(m_db.getHandle(), 0, nullptr, nullptr);
}

void CheckGuard::hold_bounds() const
{
    if (m_passed || !within_bounds())
        throw ValidationError(DATABASE_DAMAGED);
}

bool CheckGuard::within_bounds() const
{
    return !m_deadline.hasExpired() && sqlite3_memory_used() - m_memory_baseline <= m_memory_limit;
}

int CheckGuard::tick(void* state)
{
    auto& self = *static_cast<CheckGuard*>(state);
    if (self.m_steps_left >= 0 && --self.m_steps_left < 0)
        return 1;
    return self.m_passed ? 1 : 0;
}

std::pair<qint64, qint64> check_database(const QString& path, qint64 steps_per_byte, Bounds bounds)
{
    check_header(path);
    try {
        SQLite::Database db(u8(path), SQLite::OPEN_READONLY);
        // The file comes from outside: never let its schema run functions with side effects.
        db.exec("PRAGMA trusted_schema=OFF");
        const qint64 size = QFileInfo(path).size();
        CheckGuard guard(db, size, bounds);
        // A version this program never wrote: a negative one is damage, a newer program's file
        // may hold what this one would misread or drop.
        const int version = schema_version(db);
        if (version < 0)
            throw ValidationError(DATABASE_DAMAGED);
        if (version > SCHEMA_VERSION)
            throw ValidationError(NEWER_BACKUP);
        check_schema_objects(db);
        guard.hold_bounds();
        guard.with_step_budget(steps_per_byte * size / 100, [&] { check_integrity(db); });
        guard.hold_bounds();

        const QStringList tables = table_names(db);
        for (const TableInfo& table : TABLES) {
            if (table.required && !tables.contains(QLatin1String(table.name)))
                throw ValidationError(NO_FAMILY_RECORDS);
        }
        const QStringList columns = table_columns(db, "family_members");
        for (const char* column : REQUIRED_MEMBER_COLUMNS) {
            if (!columns.contains(column))
                throw ValidationError(NOT_COMPATIBLE);
        }
        const qint64 members = db.execAndGet("SELECT COUNT(*) FROM family_members").getInt64();
        if (members > MAX_MEMBERS)
            throw ValidationError(TOO_MANY_MEMBERS);
        check_family_rows(db);
        guard.hold_bounds();
        const qint64 documents =
            tables.contains("medical_documents")
                ? db.execAndGet("SELECT COUNT(*) FROM medical_documents").getInt64()
                : 0;
        return {members, documents};
    } catch (const SQLite::Exception& error) {
        // Stopped by a bound, or a value longer than any the program writes.
        if (error.getErrorCode() == SQLITE_INTERRUPT || error.getErrorCode() == SQLITE_TOOBIG)
            throw ValidationError(DATABASE_DAMAGED);
        throw ValidationError(NOT_VALID);
    }
}

void prepare_for_restore(const QString& path)
{
    SQLite::Database copy(u8(path), SQLite::OPEN_READWRITE);
    copy.exec("PRAGMA journal_mode=DELETE");
    // The triggers first: completing the tables re-reads the whole schema, theirs included.
    SQLite::Transaction triggers(copy);
    create_triggers(copy, true);
    triggers.commit();
    ensure_schema(copy);
}

} // namespace backup_check
