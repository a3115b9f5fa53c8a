#include "backup/backup_check.h"

#include <array>

#include <QFileInfo>
#include <QStringList>
#include <SQLiteCpp/SQLiteCpp.h>
#include <sqlite3.h>

#include "backup/archive_file.h"
#include "backup/backup_sentences.h"
#include "common/errors.h"
#include "common/text.h"
#include "store/member_fields.h"
#include "store/schema.h"

namespace backup_check {

using namespace backup_sentences;

namespace {

const std::array<const char*, 6> REQUIRED_MEMBER_COLUMNS{"id",        "name",       "contacts",
                                                         "allergies", "birth_date", "medications"};

QStringList table_names_of_program()
{
    QStringList names;
    for (const TableInfo& table : TABLES)
        names << QString::fromLatin1(table.name);
    return names;
}

QStringList trigger_names_of_program()
{
    QStringList names;
    for (const TriggerInfo& trigger : TRIGGERS)
        names << QString::fromLatin1(trigger.name);
    return names;
}

// SQLite's integrity check, stopped as damage once it has used `budget` hundred steps of
// SQLite's virtual machine.
void check_integrity(SQLite::Database& db, qint64 budget)
{
    sqlite3_progress_handler(
        db.getHandle(), 100, [](void* left) { return --*static_cast<qint64*>(left) < 0 ? 1 : 0; },
        &budget);
    const archive_file::AtScopeEnd no_handler(
        [&] { sqlite3_progress_handler(db.getHandle(), 0, nullptr, nullptr); });
    try {
        SQLite::Statement check(db, "PRAGMA integrity_check");
        if (!check.executeStep() || check.getColumn(0).getString() != "ok" || check.executeStep())
            throw ValidationError(DATABASE_DAMAGED);
    } catch (const SQLite::Exception& error) {
        if (error.getErrorCode() == SQLITE_INTERRUPT)
            throw ValidationError(DATABASE_DAMAGED);
        throw;
    }
}

} // namespace

std::pair<qint64, qint64> check_database(const QString& path, qint64 steps_per_byte)
{
    try {
        SQLite::Database db(u8(path), SQLite::OPEN_READONLY);
        // The file comes from outside: never let its schema run functions with side effects.
        db.exec("PRAGMA trusted_schema=OFF");
        // Only what this program creates, by name and kind, before anything reads the data: a
        // foreign index could make the integrity check run for hours, a foreign trigger act on
        // every later change.
        {
            const QStringList tables = table_names_of_program();
            const QStringList triggers = trigger_names_of_program();
            SQLite::Statement objects(db, "SELECT type, name, sql IS NULL FROM sqlite_master");
            while (objects.executeStep()) {
                const std::string type = objects.getColumn(0).getString();
                const QString name = QString::fromStdString(objects.getColumn(1).getString());
                // SQLite's own key indexes have no SQL; one with SQL only wears their name.
                const bool automatic = objects.getColumn(2).getInt() == 1;
                const bool own =
                    (type == "table" && (tables.contains(name) || name == u"sqlite_sequence")) ||
                    (type == "index" && automatic &&
                     name.startsWith(QStringLiteral("sqlite_autoindex_"))) ||
                    (type == "trigger" && triggers.contains(name));
                if (!own)
                    throw ValidationError(NOT_SUPPORTED);
            }
        }
        // A file from a newer program may hold what this one would misread or drop.
        if (schema_version(db) > SCHEMA_VERSION)
            throw ValidationError(NEWER_BACKUP);
        check_integrity(db, steps_per_byte * QFileInfo(path).size() / 100);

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
        const qint64 documents =
            tables.contains("medical_documents")
                ? db.execAndGet("SELECT COUNT(*) FROM medical_documents").getInt64()
                : 0;
        return {members, documents};
    } catch (const SQLite::Exception&) {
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
