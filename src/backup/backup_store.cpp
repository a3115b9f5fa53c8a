#include "backup/backup_store.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <future>
#include <vector>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <openssl/evp.h>
#include <sqlite3.h>
#include <zip.h>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>
#endif

#include "common/dates.h"
#include "common/progress.h"
#include "common/text.h"
#include "store/schema.h"

namespace {

const char* const NOT_VALID = "This file is not a valid Tillbrook backup.";
const char* const NOT_SUPPORTED = "This is not a supported Tillbrook backup.";
const char* const TOO_LARGE_TO_RESTORE = "This backup is too large to restore with this version.";
const char* const FORMAT_NOT_SUPPORTED = "This backup format is not supported.";
const char* const NO_SPACE_TO_CHECK = "There is not enough free space to check this backup.";
const char* const CHECKSUM_MISMATCH =
    "The backup is damaged: its contents do not match its checksum.";
const char* const DATABASE_DAMAGED = "The backup database is damaged.";
const char* const NO_FAMILY_RECORDS = "This backup does not contain Tillbrook family records.";
const char* const NOT_COMPATIBLE = "The family records are not compatible with this version.";
const char* const TOO_MANY_MEMBERS = "The backup exceeds the seven-member family limit.";
const char* const NEWER_BACKUP = "This backup was made by a newer version of Tillbrook.";
const char* const LIVE_DATABASE = "Choose a backup ZIP file, not the live database.";
const char* const ALREADY_EXISTS = "That backup already exists. Please choose a new filename.";
const char* const OWN_FILE =
    "Choose another name or folder: Tillbrook uses this file for its own data.";

// Whether a backup written at `target` would sit where the program keeps its own files, which
// would later overwrite or delete it: the database and its journals, the backup history and its
// twin, and (for backups the user asks for) the safety and preview folders.
bool is_own_file(const QString& target, const QString& data_folder, bool safety_copy)
{
    const QString data = QDir(data_folder).canonicalPath();
    if (data.isEmpty())
        return false;
    QString folder = QFileInfo(target).absoluteDir().canonicalPath();
    const QString name = QFileInfo(target).fileName();
    if (folder == data) {
        static const QStringList OWN{"family.db",     "family.db-journal",   "family.db-wal",
                                     "family.db-shm", "backup_history.json", "backup_history.tmp"};
        return OWN.contains(name);
    }
    if (safety_copy)
        return false;
    for (const char* own : {"safety_backups", "document_previews"}) {
        const QString inside = QDir(data).filePath(QString::fromLatin1(own));
        if (folder == inside || folder.startsWith(inside + u'/'))
            return true;
    }
    return false;
}

const char* const DATABASE_MEMBER = "family.db";
const char* const MANIFEST_MEMBER = "manifest.json";
const std::array<const char*, 6> REQUIRED_MEMBER_COLUMNS{"id",        "name",       "contacts",
                                                         "allergies", "birth_date", "medications"};

// SHA-256 through the system's crypto library, which uses the processor's SHA instructions
// where it has them: hashing was most of the time a backup took with Qt's own.
class Sha256
{
public:
    Sha256() : m_context(EVP_MD_CTX_new())
    {
        if (!m_context || EVP_DigestInit_ex(m_context, EVP_sha256(), nullptr) != 1)
            throw std::runtime_error("SHA-256 is not available.");
    }
    ~Sha256() { EVP_MD_CTX_free(m_context); }
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;

    void add(const char* data, qint64 size) { EVP_DigestUpdate(m_context, data, size_t(size)); }
    // The digest in lower-case hexadecimal; ends the hashing.
    std::string hex()
    {
        unsigned char digest[EVP_MAX_MD_SIZE];
        unsigned int length = 0;
        EVP_DigestFinal_ex(m_context, digest, &length);
        return QByteArray(reinterpret_cast<const char*>(digest), length).toHex().toStdString();
    }

private:
    EVP_MD_CTX* m_context;
};

// Runs `action` when the scope ends, however it ends.
class AtScopeEnd
{
public:
    explicit AtScopeEnd(std::function<void()> action) : m_action(std::move(action)) {}
    ~AtScopeEnd() { m_action(); }
    AtScopeEnd(const AtScopeEnd&) = delete;
    AtScopeEnd& operator=(const AtScopeEnd&) = delete;

private:
    std::function<void()> m_action;
};

[[noreturn]] void fail_with_system_error(const QString& what, int error)
{
    throw std::runtime_error(u8(what) + ": " + std::strerror(error));
}

// A private working folder inside the data folder, removed with its contents on destruction.
std::unique_ptr<QTemporaryDir> working_folder(const FamilyStore& family)
{
    auto folder =
        std::make_unique<QTemporaryDir>(QDir(family.data_folder()).filePath(".backup-XXXXXX"));
    if (!folder->isValid())
        throw std::runtime_error(u8(
            QStringLiteral("Could not create a temporary folder: %1").arg(folder->errorString())));
    make_private_folder(folder->path());
    return folder;
}

// libzip takes file names in UTF-8 on Windows, in the system's 8-bit form elsewhere.
QByteArray zip_file_name(const QString& path)
{
#ifdef Q_OS_WIN
    return QDir::toNativeSeparators(path).toUtf8();
#else
    return QFile::encodeName(path);
#endif
}

bool same_file(const QString& a, const QString& b)
{
    if (QDir::cleanPath(a) == QDir::cleanPath(b))
        return true;
    const QString ca = QFileInfo(a).canonicalFilePath();
    return !ca.isEmpty() && ca == QFileInfo(b).canonicalFilePath();
}

// Moves `from` to `to` unless something already exists at `to`; returns 0 or an errno value.
int rename_no_replace(const QString& from, const QString& to)
{
#ifdef Q_OS_WIN
    const QString f = QDir::toNativeSeparators(from), t = QDir::toNativeSeparators(to);
    if (MoveFileExW(reinterpret_cast<LPCWSTR>(f.utf16()), reinterpret_cast<LPCWSTR>(t.utf16()),
                    MOVEFILE_WRITE_THROUGH))
        return 0;
    const DWORD error = GetLastError();
    return error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS ? EEXIST : EIO;
#else
    const QByteArray f = QFile::encodeName(from), t = QFile::encodeName(to);
#ifdef RENAME_NOREPLACE
    if (::renameat2(AT_FDCWD, f.constData(), AT_FDCWD, t.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP)
        return errno;
#endif
    // A hard link never replaces an existing name either.
    if (::link(f.constData(), t.constData()) == 0) {
        ::unlink(f.constData());
        return 0;
    }
    if (errno == EEXIST)
        return EEXIST;
    // File systems without links (some removable drives): last resort, check then move.
    if (QFileInfo::exists(to))
        return EEXIST;
    return ::rename(f.constData(), t.constData()) == 0 ? 0 : errno;
#endif
}

// A new, empty, owner-only file ".tillbrook-<random>.tmp" in `folder`.
// Writes the whole block. A short write is tried again for the rest, so that the failing
// write is the one that carries the system's reason ("No space left on device").
void write_all(QFile& out, const char* data, qint64 size)
{
    while (size > 0) {
        const qint64 written = out.write(data, size);
        if (written <= 0) {
            const int code = errno;
            const QString reason = out.errorString();
            throw std::runtime_error(u8(reason.isEmpty() || reason == u"Unknown error"
                                            ? QString::fromLocal8Bit(std::strerror(code))
                                            : reason));
        }
        data += written;
        size -= written;
    }
}

// Removes a temporary archive and the ZIP library's own temporary beside it
// ("<archive>.XXXXXX"), which a failed write can leave behind.
void remove_temporary_archive(const QString& temporary)
{
    QFile::remove(temporary);
    const QFileInfo info(temporary);
    QDir folder = info.absoluteDir();
    for (const QString& name :
         folder.entryList({info.fileName() + QStringLiteral(".*")}, QDir::Files | QDir::Hidden))
        folder.remove(name);
}

QString create_temporary_archive(const QString& folder)
{
    static const char ALPHABET[] = "abcdefghijklmnopqrstuvwxyz0123456789_";
    for (int attempt = 0; attempt < 100; ++attempt) {
        QString name = QStringLiteral(".tillbrook-");
        for (int i = 0; i < 8; ++i)
            name += QLatin1Char(ALPHABET[QRandomGenerator::global()->bounded(37)]);
        name += QStringLiteral(".tmp");
        const QString path = QDir(folder).filePath(name);
        QFile file(path);
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly,
                      QFileDevice::ReadOwner | QFileDevice::WriteOwner))
            return path;
        if (!file.exists())
            throw std::runtime_error(
                u8(QStringLiteral("Could not create the backup file: %1").arg(file.errorString())));
    }
    throw std::runtime_error("Could not create the backup file: no free temporary name.");
}

std::string zip_error_text(int code)
{
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    std::string text = zip_error_strerror(&error);
    zip_error_fini(&error);
    return text;
}

// Whether deflate would save little on the file. A family's database is mostly document
// copies (PDF, JPEG, PNG) that are compressed already, and deflate spends most of a backup's
// time failing to shrink them; a few samples tell.
bool mostly_incompressible(const QString& path)
{
    constexpr int SAMPLES = 16;
    constexpr qint64 SAMPLE = 65536;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() < SAMPLES * SAMPLE)
        return false;
    qint64 raw = 0, packed = 0;
    for (int i = 0; i < SAMPLES; ++i) {
        if (!file.seek(file.size() / SAMPLES * i))
            return false;
        const QByteArray sample = file.read(SAMPLE);
        raw += sample.size();
        packed += qCompress(sample, 1).size();
    }
    return packed * 10 > raw * 9;
}

// The manifest member, whose text is made only when libzip reaches it, after the database:
// so the database's digest can be taken on another core while libzip writes the database,
// instead of in a pass of its own before. Its length is known from the start.
class LateManifest
{
public:
    LateManifest(std::function<std::string()> make, size_t size)
        : m_make(std::move(make)), m_size(size)
    {
        zip_error_init(&m_error);
    }
    ~LateManifest() { zip_error_fini(&m_error); }
    LateManifest(const LateManifest&) = delete;
    LateManifest& operator=(const LateManifest&) = delete;

    // What made the text fail, rethrown once libzip has given up.
    std::exception_ptr failure;

    static zip_int64_t callback(void* state, void* data, zip_uint64_t length,
                                zip_source_cmd_t command)
    {
        auto& self = *static_cast<LateManifest*>(state);
        switch (command) {
        case ZIP_SOURCE_OPEN:
            try {
                self.m_text = self.m_make();
                self.m_at = 0;
            } catch (...) {
                self.failure = std::current_exception();
            }
            if (self.failure || self.m_text.size() != self.m_size) {
                zip_error_set(&self.m_error, ZIP_ER_READ, 0);
                return -1;
            }
            return 0;
        case ZIP_SOURCE_READ: {
            const size_t count = std::min(size_t(length), self.m_text.size() - self.m_at);
            std::memcpy(data, self.m_text.data() + self.m_at, count);
            self.m_at += count;
            return zip_int64_t(count);
        }
        case ZIP_SOURCE_STAT: {
            auto* stat = static_cast<zip_stat_t*>(data);
            zip_stat_init(stat);
            stat->size = self.m_size;
            stat->mtime = std::time(nullptr);
            stat->valid |= ZIP_STAT_SIZE | ZIP_STAT_MTIME;
            return sizeof(zip_stat_t);
        }
        case ZIP_SOURCE_ERROR:
            return zip_error_to_data(&self.m_error, data, length);
        case ZIP_SOURCE_CLOSE:
        case ZIP_SOURCE_FREE:
            return 0;
        case ZIP_SOURCE_SUPPORTS:
            return ZIP_SOURCE_SUPPORTS_READABLE;
        default:
            zip_error_set(&self.m_error, ZIP_ER_OPNOTSUPP, 0);
            return -1;
        }
    }

private:
    std::function<std::string()> m_make;
    size_t m_size;
    std::string m_text;
    size_t m_at = 0;
    zip_error_t m_error;
};

// Writes the two members; libzip streams family.db from disk while it closes the archive.
// Both are deflated, except a database that would hardly shrink, which is stored as it is
// (any ZIP reader takes both).
void write_archive(const QString& archive, const QString& database, LateManifest& manifest)
{
    int code = 0;
    zip_t* zip = zip_open(zip_file_name(archive).constData(), ZIP_TRUNCATE, &code);
    if (!zip)
        throw std::runtime_error("Could not write the backup: " + zip_error_text(code));
    auto fail = [&] {
        const std::string text = zip_strerror(zip);
        zip_discard(zip);
        if (manifest.failure)
            std::rethrow_exception(manifest.failure);
        throw std::runtime_error("Could not write the backup: " + text);
    };
    auto add = [&](const char* name, zip_source_t* source, zip_int32_t method) {
        if (!source)
            fail();
        const zip_int64_t index = zip_file_add(zip, name, source, 0);
        if (index < 0) {
            zip_source_free(source);
            fail();
        }
        if (zip_set_file_compression(zip, zip_uint64_t(index), method, 0) < 0)
            fail();
    };
    add(DATABASE_MEMBER, zip_source_file(zip, zip_file_name(database).constData(), 0, 0),
        mostly_incompressible(database) ? ZIP_CM_STORE : ZIP_CM_DEFLATE);
    add(MANIFEST_MEMBER, zip_source_function(zip, &LateManifest::callback, &manifest),
        ZIP_CM_DEFLATE);
    // Writing the archive is most of the work; libzip tells how far it has come.
    zip_register_progress_callback_with_state(
        zip, 0.01, [](zip_t*, double done, void*) { progress::report(done); }, nullptr, nullptr);
    if (zip_close(zip) < 0)
        fail();
}

// An archive opened for reading, discarded on destruction.
struct ZipReader
{
    zip_t* zip = nullptr;
    ~ZipReader()
    {
        if (zip)
            zip_discard(zip);
    }
};

// Reads one member to its end in BLOCK-sized pieces, handing each to `take` only after
// counting it against the size its header `declared` (which was checked against the limits;
// a member that yields more is damaged). libzip verifies a member's
// CRC only when a read reaches its end, so the member is always read until zip_fread returns
// 0 and a failing close counts as damage.
void read_member(zip_t* zip, zip_uint64_t index, qint64 declared,
                 const std::function<void(const char*, qint64)>& take)
{
    zip_file_t* file = zip_fopen_index(zip, index, 0);
    if (!file)
        throw ValidationError(NOT_VALID);
    AtScopeEnd close_on_error([&] {
        if (file)
            zip_fclose(file);
    });
    std::vector<char> block(BackupStore::BLOCK);
    qint64 count = 0;
    for (;;) {
        const zip_int64_t read = zip_fread(file, block.data(), block.size());
        if (read < 0)
            throw ValidationError(NOT_VALID);
        if (read == 0)
            break;
        count += read;
        // More than the header declared is damage: the read stops there.
        if (count > declared)
            throw ValidationError(NOT_VALID);
        take(block.data(), read);
    }
    const int closed = zip_fclose(file);
    file = nullptr;
    if (closed != 0)
        throw ValidationError(NOT_VALID);
}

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
    const AtScopeEnd no_handler(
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

// Steps 7 to 10 of the check on the extracted copy; returns (members, documents).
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

// Makes the checked copy what the live database may hold before it is copied in, so the live
// file changes in one transaction: the rollback journal whatever mode the backup was made in
// (a WAL header copied into the live file would switch it to WAL behind our back), this
// version's tables, and the program's own triggers in place of whatever versions of them the
// backup brought.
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

QString restore_safety_name()
{
    const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(
                            std::chrono::system_clock::now().time_since_epoch())
                            .count();
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(micros / 1000);
    return QStringLiteral("Before_Restore_%1-%2.zip")
        .arg(local.toString(QStringLiteral("yyyy-MM-dd_HH-mm-ss")))
        .arg(micros % 1000000, 6, 10, QLatin1Char('0'));
}

} // namespace

CheckedBackup::CheckedBackup(std::unique_ptr<QTemporaryDir> folder, QString database, Json manifest)
    : m_folder(std::move(folder)), m_database(std::move(database)), m_manifest(std::move(manifest))
{}

void copy_database(SQLite::Database& source, SQLite::Database& destination)
{
    SQLite::Backup backup(destination, source);
    const int result = backup.executeStep(-1);
    if (result != SQLITE_DONE)
        throw SQLite::Exception(sqlite3_errstr(result), result);
}

BackupStore::BackupStore(FamilyStore family, qint64 size_limit, qint64 check_steps_per_byte)
    : m_family(std::move(family)), m_limit(size_limit),
      m_check_steps_per_byte(check_steps_per_byte),
      m_safety_backups(QDir(m_family.data_folder()).filePath("safety_backups")),
      m_history(QDir(m_family.data_folder()).filePath("backup_history.json"))
{}

void BackupStore::remove_leftovers(const QString& data_folder)
{
    QDir data(data_folder);
    for (const QString& name :
         data.entryList({QStringLiteral(".backup-*")}, QDir::Dirs | QDir::Hidden))
        QDir(data.filePath(name)).removeRecursively();
    for (const QString& folder : {data.path(), data.filePath(QStringLiteral("safety_backups"))}) {
        QDir dir(folder);
        for (const QString& name :
             dir.entryList({QStringLiteral(".tillbrook-*.tmp*")}, QDir::Files | QDir::Hidden))
            dir.remove(name);
    }
}

Json BackupStore::history() const
{
    QFile file(m_history);
    if (!file.open(QIODevice::ReadOnly))
        return Json::array();
    try {
        Json entries = parse_json(file.readAll().toStdString());
        if (entries.is_array())
            return entries;
    } catch (const std::exception&) {
    }
    return Json::array();
}

void BackupStore::remember(const QString& path, const QString& kind) const
{
    try {
        Json entries = history();
        Json entry = Json::object();
        entry["path"] = u8(path);
        entry["kind"] = u8(kind);
        entry["date"] = u8(iso_timestamp(QDateTime::currentDateTime()));
        entries.insert(entries.begin(), entry);
        if (entries.size() > HISTORY_SIZE)
            entries.erase(entries.begin() + HISTORY_SIZE, entries.end());
        const std::string text = to_separator_json(entries, {.indent = 2});

        const QFileInfo info(m_history);
        const QString twin = info.dir().filePath(info.completeBaseName() + QStringLiteral(".tmp"));
        // A fresh owner-only file, never one left readable by others for a moment.
        QFile::remove(twin);
        QFile out(twin);
        if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly,
                      QFile::ReadOwner | QFile::WriteOwner))
            return;
        const bool written = out.write(text.data(), qint64(text.size())) == qint64(text.size());
        out.close();
        make_private_file(twin);
        std::error_code error;
        if (written && out.error() == QFileDevice::NoError)
            std::filesystem::rename(std::filesystem::path(twin.toStdU16String()),
                                    std::filesystem::path(m_history.toStdU16String()), error);
        if (!written || error)
            QFile::remove(twin);
    } catch (const std::exception&) {
        // The history is a convenience; the backup itself already succeeded.
    }
}

QString BackupStore::digest(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(u8(file.errorString()));
    Sha256 hash;
    std::vector<char> block(BLOCK);
    for (;;) {
        const qint64 read = file.read(block.data(), BLOCK);
        if (read < 0)
            throw std::runtime_error(u8(file.errorString()));
        if (read == 0)
            break;
        hash.add(block.data(), read);
    }
    return QString::fromStdString(hash.hex());
}

QString BackupStore::create(const QString& destination, const QString& kind) const
{
    const QString target = QDir::cleanPath(QFileInfo(destination).absoluteFilePath());
    if (same_file(target, m_family.path()))
        throw ValidationError(LIVE_DATABASE);
    if (is_own_file(target, m_family.data_folder(), kind != QLatin1String(MANUAL_BACKUP)))
        throw ValidationError(OWN_FILE);
    const QFileInfo target_info(target);
    if (target_info.exists() || target_info.isSymLink())
        throw ValidationError(ALREADY_EXISTS);

    const auto folder = working_folder(m_family);
    const QString snapshot = QDir(folder->path()).filePath(DATABASE_MEMBER);
    {
        auto live = m_family.connect();
        SQLite::Database copy(u8(snapshot), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        copy_database(live, copy);
    }
    make_private_file(snapshot);

    Json manifest = Json::object();
    manifest["format"] = FORMAT;
    manifest["version"] = 1;
    manifest["created"] = u8(iso_timestamp(QDateTime::currentDateTime()));
    manifest["sha256"] = std::string(64, '0'); // the digest's length, for the manifest's size
    const size_t manifest_size = to_separator_json(manifest).size();
    auto snapshot_digest = std::async(std::launch::async, [&] { return digest(snapshot); });
    LateManifest late_manifest(
        [&] {
            manifest["sha256"] = u8(snapshot_digest.get());
            return to_separator_json(manifest);
        },
        manifest_size);

    const QString temporary = create_temporary_archive(target_info.absolutePath());
    const AtScopeEnd remove_temporary([&] { remove_temporary_archive(temporary); });
    write_archive(temporary, snapshot, late_manifest);
    // libzip writes through a file of its own; keep the finished archive owner-only.
    make_private_file(temporary);
    const int error = rename_no_replace(temporary, target);
    if (error == EEXIST)
        throw ValidationError(ALREADY_EXISTS);
    if (error != 0)
        fail_with_system_error(QStringLiteral("Could not save the backup"), error);

    remember(target, kind);
    return target;
}

CheckedBackup BackupStore::checked(const QString& path) const
{
    ZipReader archive;
    int code = 0;
    archive.zip = zip_open(zip_file_name(path).constData(), ZIP_RDONLY, &code);
    if (!archive.zip)
        throw ValidationError(NOT_VALID);

    const zip_int64_t count = zip_get_num_entries(archive.zip, 0);
    if (count < 0)
        throw ValidationError(NOT_VALID);
    std::vector<std::string> names;
    zip_uint64_t database_index = 0, manifest_index = 0;
    for (zip_int64_t i = 0; i < count; ++i) {
        const char* name = zip_get_name(archive.zip, zip_uint64_t(i), ZIP_FL_ENC_RAW);
        if (!name)
            throw ValidationError(NOT_VALID);
        names.emplace_back(name);
        if (names.back() == DATABASE_MEMBER)
            database_index = zip_uint64_t(i);
        else if (names.back() == MANIFEST_MEMBER)
            manifest_index = zip_uint64_t(i);
    }
    std::sort(names.begin(), names.end());
    if (names != std::vector<std::string>{DATABASE_MEMBER, MANIFEST_MEMBER})
        throw ValidationError(NOT_SUPPORTED);

    // The declared sizes: a member may never yield more than its header says (a small archive
    // must not fill the disk), and the database must fit beside the live one.
    qint64 declared[2] = {0, 0};
    for (const auto& [index, limit, slot] :
         {std::tuple{manifest_index, MANIFEST_LIMIT, 0}, std::tuple{database_index, m_limit, 1}}) {
        zip_stat_t stat;
        if (zip_stat_index(archive.zip, index, 0, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE))
            throw ValidationError(NOT_VALID);
        if (stat.size > zip_uint64_t(limit))
            throw ValidationError(TOO_LARGE_TO_RESTORE);
        declared[slot] = qint64(stat.size);
    }
    std::error_code unknown;
    const auto space = std::filesystem::space(
        std::filesystem::path(m_family.data_folder().toStdU16String()), unknown);
    if (!unknown && space.available < std::uintmax_t(declared[1]))
        throw ValidationError(NO_SPACE_TO_CHECK);

    std::string manifest_text;
    read_member(archive.zip, manifest_index, declared[0],
                [&](const char* data, qint64 size) { manifest_text.append(data, size_t(size)); });
    Json manifest;
    try {
        manifest = parse_json(manifest_text);
    } catch (const std::exception&) {
        throw ValidationError(NOT_VALID);
    }
    if (!manifest.is_object() || manifest.value("format", Json()) != FORMAT ||
        !manifest.value("version", Json()).is_number() || manifest["version"] != 1)
        throw ValidationError(FORMAT_NOT_SUPPORTED);

    auto folder = working_folder(m_family);
    const QString database = QDir(folder->path()).filePath(DATABASE_MEMBER);
    QFile out(database);
    // Unbuffered: a write cut short (a full disk) fails at once and with the system's reason,
    // instead of later at close as an "Unknown error".
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered,
                  QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        throw std::runtime_error(u8(out.errorString()));
    Sha256 hash;
    qint64 extracted = 0;
    read_member(archive.zip, database_index, declared[1], [&](const char* data, qint64 size) {
        write_all(out, data, size);
        hash.add(data, size);
        extracted += size;
        if (declared[1] > 0)
            progress::report(double(extracted) / double(declared[1]));
    });
    out.close();
    if (out.error() != QFileDevice::NoError)
        throw std::runtime_error(u8(out.errorString()));

    // The digest is taken while extracting: the same bytes as the written file, one pass less.
    const Json& recorded = manifest.value("sha256", Json());
    if (!recorded.is_string() || recorded.get<std::string>() != hash.hex())
        throw ValidationError(CHECKSUM_MISMATCH);

    const auto [members, documents] = check_database(database, m_check_steps_per_byte);
    manifest["members"] = members;
    manifest["documents"] = documents;
    return CheckedBackup(std::move(folder), database, std::move(manifest));
}

Json BackupStore::inspect(const QString& path) const
{
    return checked(path).manifest();
}

QString BackupStore::restore(const QString& path) const
{
    // The check and the safety copy each take about as long as the copy back.
    const CheckedBackup backup = [&] {
        const progress::Span span(0, 0.35);
        return checked(path);
    }();
    prepare_for_restore(backup.database_path());
    make_private_folder(m_safety_backups);
    const QString safety = [&] {
        const progress::Span span(0.35, 0.7);
        return create(QDir(m_safety_backups).filePath(restore_safety_name()), BEFORE_RESTORE);
    }();
    progress::report(0.7);
    try {
        SQLite::Database source(u8(backup.database_path()), SQLite::OPEN_READONLY);
        auto live = m_family.connect();
        // Replaces the whole contents, schema included, as one write transaction of SQLite:
        // other connections see the old or the new database, never a mix or a missing file.
        copy_database(source, live);
    } catch (const std::exception& error) {
        // A failed copy is rolled back; a journal it could not roll back is rolled back here,
        // by the next reader, rather than waiting for the next start.
        try {
            m_family.connect().execAndGet("SELECT COUNT(*) FROM sqlite_master");
        } catch (const std::exception&) {
        }
        throw std::runtime_error(u8(QStringLiteral("The backup could not be restored: %1. A "
                                                   "safety copy of your records as they were "
                                                   "before is saved at %2.")
                                        .arg(qs(error.what()), QDir::toNativeSeparators(safety))));
    }
    return safety;
}
