/*
 * Deletes one family member and every stored trace of them. delete_member first resolves the id
 * and finds the member in the family store's list, writes a safety backup, and derives medicine
 * keys from the member's medications. It then opens one IMMEDIATE transaction, rechecks the row,
 * and clears drafts, member rows, profile-keyed and field-linked rows, medication times and
 * reminder receipts, with the member row last. The helpers here each clear one kind of reference
 * inside that transaction, so an exception from any of them reaches delete_member before commit
 * and nothing is kept.
 */
#include "profiles/member_deletion.h"

#include <cmath>

#include <QDateTime>
#include <QDir>
#include <QUuid>

#include "backup/backup_store.h"
#include "common/text.h"
#include "store/medicine_key.h"
#include "store/preferences_store.h"
#include "store/schema.h"

namespace {

// Tables of dated entries and the tables of their unfinished changes, keyed by the entry's id.
constexpr std::pair<const char*, const char*> ENTRY_DRAFTS[]{
    {"appointments", "appointment_drafts"},
    {"vital_readings", "vital_drafts"},
};

const char* const PROFILE_GONE = "This profile no longer exists. Please reopen Family Members.";
const char* const PROFILE_GONE_NOW = "This profile no longer exists.";
const char* const UNREADABLE_ENTRY = "An unfinished entry or preference cannot be read.";

// The id as a whole number: an integer, a whole float, or text of decimal digits.
std::optional<qint64> member_number(const Json& id)
{
    // Integer JSON numbers pass straight through; for example, 7 gives 7.
    if (id.is_number_integer())
        return id.get<qint64>();
    if (id.is_number_float()) {
        const double value = id.get<double>();
        // The 9e18 bound keeps the cast inside qint64's range, which tops out near 9.22e18. The
        // round-trip test rejects fractions, so 3.0 gives 3 and 3.5 gives nothing.
        if (std::abs(value) < 9e18 && value == double(qint64(value)))
            return qint64(value);
    }
    if (id.is_string()) {
        bool ok = false;
        // Surrounding spaces are trimmed before conversion, so " 12 " gives 12, while "12a" or
        // empty text give nothing.
        const qint64 value = qs(id.get_ref<const std::string&>()).trimmed().toLongLong(&ok);
        if (ok)
            return value;
    }
    return std::nullopt;
}

// Parses a stored fields column. Malformed text and valid JSON that is not an object both raise
// the same UNREADABLE_ENTRY error, which stops the whole deletion before commit.
Json fields_object(const std::string& text)
{
    Json fields;
    try {
        fields = parse_json(text);
    } catch (const std::exception&) {
        throw std::runtime_error(UNREADABLE_ENTRY);
    }
    if (!fields.is_object())
        throw std::runtime_error(UNREADABLE_ENTRY);
    return fields;
}

QString safety_backup_name()
{
    // Names come out as before-delete-member-<yyyyMMdd-HHmmss>-<8 lowercase UUID characters>.zip.
    // The random part makes two backups taken in the same second differ.
    const QString random = QUuid::createUuid().toString(QUuid::WithoutBraces).left(8).toLower();
    return QStringLiteral("before-delete-member-%1-%2.zip")
        .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss")), random);
}

// Scans every row, reading member_id from each row's JSON fields with text_field, and collects the
// keys whose value equals member_text. The deletes run only after the scan ends, so the table is
// not changed while the query is still stepping. One unreadable row throws and stops everything.
void delete_drafts_naming(SQLite::Database& db, const char* table, const char* key_column,
                          const QString& member_text)
{
    std::vector<std::string> keys;
    SQLite::Statement query(db, std::string("SELECT ") + key_column + ", fields FROM " + table);
    while (query.executeStep()) {
        const Json fields = fields_object(query.getColumn(1).getString());
        if (text_field(fields, "member_id") == member_text)
            keys.push_back(query.getColumn(0).getString());
    }
    // Text keys compare equal to an INTEGER key column too (numeric affinity).
    SQLite::Statement erase(db,
                            std::string("DELETE FROM ") + table + " WHERE " + key_column + " = ?");
    // A single prepared statement is reused for every key; reset lets it run again with the next
    // bound key.
    for (const auto& key : keys) {
        erase.bind(1, key);
        erase.exec();
        erase.reset();
    }
}

// Inside the preferences update callback, removes each medicine key from the medication_times
// object. A missing medication_times, or one that is not an object, is left as it is.
void forget_medication_times(SQLite::Database& db, const QStringList& medicine_keys)
{
    PreferencesStore::update(db, [&](Json& fields) {
        auto times = fields.find("medication_times");
        if (times == fields.end() || !times->is_object())
            return;
        for (const QString& key : medicine_keys)
            times->erase(u8(key));
    });
}

// Each prefix removes every receipt whose key starts with it. For example, "appointment:12:"
// removes "appointment:12:x" but not "appointment:123:x", because of the trailing colon.
void delete_receipts(SQLite::Database& db, const QStringList& prefixes)
{
    // Exact, case-sensitive prefix test; LIKE would treat _ and % as wildcards.
    SQLite::Statement erase(
        db, "DELETE FROM reminder_receipts WHERE substr(reminder_key, 1, length(?1)) = ?1");
    for (const QString& prefix : prefixes) {
        erase.bind(1, u8(prefix));
        erase.exec();
        erase.reset();
    }
}

} // namespace

QString delete_member(const FamilyStore& family, const Json& member_id)
{
    // An id that cannot be read as a whole number is reported just like a profile that has gone.
    const auto id = member_number(member_id);
    if (!id)
        throw ValidationError(PROFILE_GONE);
    Json member;
    // If several members carry the same id, the last one in the list is used; an id stored as text
    // does not match.
    for (const auto& candidate : family.members()) {
        if (candidate.value("id", Json()) == *id)
            member = candidate;
    }
    if (member.is_null())
        throw ValidationError(PROFILE_GONE);

    // The backup is written before any transaction opens, so a failure here throws with nothing
    // deleted. Its path is what the caller gets back.
    const BackupStore backups(family);
    make_private_folder(backups.safety_backups());
    const QString safety = backups.create(
        QDir(backups.safety_backups()).filePath(safety_backup_name()), BackupStore::BEFORE_DELETE);

    // Keys are derived by position from the member as read through members(), and are needed later
    // for medication times and receipt prefixes.
    QStringList medicine_keys;
    if (const auto medications = member.find("medications");
        medications != member.end() && medications->is_array()) {
        for (qsizetype position = 0; position < qsizetype(medications->size()); ++position)
            medicine_keys << medicine_key(member, position, (*medications)[size_t(position)]);
    }

    auto db = family.connect();
    // IMMEDIATE takes the write lock at the start, so the recheck and every delete see one state.
    // If commit is not reached, the transaction object rolls back as it leaves scope.
    SQLite::Transaction transaction(db, SQLite::TransactionBehavior::IMMEDIATE);
    {
        // Checked again under the lock, because the member may have been removed after members()
        // was read.
        SQLite::Statement exists(db, "SELECT 1 FROM family_members WHERE id = ?");
        exists.bind(1, static_cast<int64_t>(*id));
        if (!exists.executeStep())
            throw ValidationError(PROFILE_GONE_NOW);
    }

    const QString member_text = QString::number(*id);
    QStringList receipt_prefixes;
    {
        // Appointment ids are gathered before the appointment rows go below; for example,
        // appointment 12 gives the prefix "appointment:12:".
        SQLite::Statement query(db, "SELECT id FROM appointments WHERE member_id = ?");
        query.bind(1, static_cast<int64_t>(*id));
        while (query.executeStep())
            receipt_prefixes
                << QStringLiteral("appointment:%1:").arg(qs(query.getColumn(0).getString()));
    }
    // Each medicine key yields two prefixes: refill:<key>: and medication:<key>:.
    for (const QString& key : medicine_keys)
        receipt_prefixes << QStringLiteral("refill:%1:").arg(key)
                         << QStringLiteral("medication:%1:").arg(key);

    // Unfinished changes keyed by the rows that go, whatever member they name now: a later row
    // may reuse the id and must not inherit them.
    for (const auto& [rows, drafts] : ENTRY_DRAFTS) {
        // This must run before the member_row_tables loop, because its subquery still needs the
        // owning rows. Ids are cast to text to compare with draft_key.
        SQLite::Statement erase(db, std::string("DELETE FROM ") + drafts +
                                        " WHERE draft_key IN (SELECT CAST(id AS TEXT) FROM " +
                                        rows + " WHERE member_id = ?)");
        erase.bind(1, static_cast<int64_t>(*id));
        erase.exec();
    }
    for (const TableInfo* table : member_row_tables()) {
        SQLite::Statement erase(db,
                                std::string("DELETE FROM ") + table->name + " WHERE member_id = ?");
        erase.bind(1, static_cast<int64_t>(*id));
        erase.exec();
    }
    for (const TableInfo& table : TABLES) {
        // ProfileKey tables hold the member as a key such as "member:12". Fields tables name the
        // member only inside their JSON, so they are scanned row by row.
        if (table.member_link == MemberLink::ProfileKey) {
            SQLite::Statement erase(db, std::string("DELETE FROM ") + table.name + " WHERE " +
                                            table.key_column + " = ?");
            erase.bind(1, u8(QStringLiteral("member:") + member_text));
            erase.exec();
        } else if (table.member_link == MemberLink::Fields) {
            delete_drafts_naming(db, table.name, table.key_column, member_text);
        }
    }
    forget_medication_times(db, medicine_keys);
    delete_receipts(db, receipt_prefixes);
    {
        // The member row goes last, after every row that refers to it.
        SQLite::Statement erase(db, "DELETE FROM family_members WHERE id = ?");
        erase.bind(1, static_cast<int64_t>(*id));
        erase.exec();
    }
    transaction.commit();
    return safety;
}
