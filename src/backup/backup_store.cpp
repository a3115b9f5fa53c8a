#include "backup/backup_store.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <future>
#include <memory>
#include <vector>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <sqlite3.h>
#include <zip.h>

#include "backup/backup_check.h"
#include "backup/backup_sentences.h"
#include "common/dates.h"
#include "common/durable_file.h"
#include "common/errors.h"
#include "common/progress.h"
#include "common/text.h"

namespace {

using namespace archive_file;
using namespace backup_sentences;

// A private working folder in `parent`, removed with its contents on destruction. Its name
// carries the process id, so the start-up sweep leaves it alone while this process runs.
std::unique_ptr<QTemporaryDir> working_folder(const QString& parent)
{
    auto folder = std::make_unique<QTemporaryDir>(QDir(parent).filePath(
        QStringLiteral(".backup-%1-XXXXXX").arg(QCoreApplication::applicationPid())));
    if (!folder->isValid())
        throw std::runtime_error(u8(
            QStringLiteral("Could not create a temporary folder: %1").arg(folder->errorString())));
    make_private_folder(folder->path());
    return folder;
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
    // What a command still running (a scheduled backup) is writing is not a leftover.
    QDir data(data_folder);
    for (const QString& name :
         data.entryList({QStringLiteral(".backup-*")}, QDir::Dirs | QDir::Hidden)) {
        if (!held_by_running_process(name))
            QDir(data.filePath(name)).removeRecursively();
    }
    for (const QString& folder : {data.path(), data.filePath(QStringLiteral("safety_backups"))})
        remove_stale_temporaries(folder);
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

void BackupStore::remember(const QString& path, const QString& kind, bool encrypted) const
{
    try {
        Json entries = history();
        Json entry = Json::object();
        entry["path"] = u8(path);
        entry["kind"] = u8(kind);
        entry["date"] = u8(iso_timestamp(QDateTime::currentDateTime()));
        if (encrypted)
            entry["encrypted"] = true;
        entries.insert(entries.begin(), entry);
        if (entries.size() > HISTORY_SIZE)
            entries.erase(entries.begin() + HISTORY_SIZE, entries.end());
        const std::string text = to_separator_json(entries, {.indent = 2});
        durable_file::save(m_history, QByteArray::fromStdString(text));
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
    const auto size = std::clamp<qint64>(file.size() + 1, 1, BLOCK);
    const auto block = std::make_unique_for_overwrite<char[]>(std::size_t(size));
    for (;;) {
        const qint64 read = file.read(block.get(), size);
        if (read < 0)
            throw std::runtime_error(u8(file.errorString()));
        if (read == 0)
            break;
        hash.add(block.get(), read);
    }
    return QString::fromStdString(hash.hex());
}

QString BackupStore::create(const QString& destination, const QString& kind,
                            const encrypted_archive::Passphrase* passphrase) const
{
    const QString target = QDir::cleanPath(QFileInfo(destination).absoluteFilePath());
    if (same_file(target, m_family.path()))
        throw ValidationError(LIVE_DATABASE);
    // The program's own safety copies go to their folder; nothing else goes under the data
    // folder.
    const bool safety_copy =
        (kind == QLatin1String(BEFORE_RESTORE) || kind == QLatin1String(BEFORE_DELETE)) &&
        same_file(QFileInfo(target).absolutePath(), m_safety_backups);
    if (!safety_copy && inside_data_folder(target, m_family.data_folder()))
        throw ValidationError(INSIDE_DATA_FOLDER);
    const QFileInfo target_info(target);
    if (target_info.isDir())
        throw ValidationError(IS_A_FOLDER);
    if (target_info.exists() || target_info.isSymLink())
        throw ValidationError(ALREADY_EXISTS);
    // The name tells every program what the file is: no ZIP tool is offered an encrypted one.
    if (passphrase && !encrypted_archive::has_encrypted_extension(target))
        throw ValidationError(ENCRYPTED_NEEDS_EXTENSION);
    if (!passphrase && encrypted_archive::has_encrypted_extension(target))
        throw ValidationError(PLAIN_NOT_TBACKUP);
    if (passphrase && passphrase->length() < encrypted_archive::MIN_PASSPHRASE_LENGTH)
        throw ValidationError(PASSPHRASE_TOO_SHORT);
    // What an interrupted backup to the same folder left there goes now.
    remove_stale_temporaries(target_info.absolutePath());

    const auto folder = working_folder(m_family.data_folder());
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
    auto snapshot_digest = std::async(std::launch::async, [&] { return digest(snapshot); });
    const auto manifest_text = [&] {
        manifest["sha256"] = u8(snapshot_digest.get());
        return to_separator_json(manifest);
    };

    const QString temporary = durable_file::create_temporary(
        target_info.absolutePath(), QStringLiteral("Could not create the backup file"));
    const AtScopeEnd remove_temporary([&] { remove_temporary_archive(temporary); });
    // A safety copy waits beside the live file for a restore that may never be needed: it is
    // stored, not deflated, so a restore or a member deletion does not wait for compression.
    write_archive(temporary, snapshot, manifest_text, !safety_copy, passphrase, m_kdf);
    make_private_file(temporary);
    // On the disk, name and all, before anyone is told it is saved (and, for a safety copy,
    // before the live records are touched).
    const int error = durable_file::place(temporary, target, durable_file::Replace::No);
    if (error == EEXIST)
        throw ValidationError(ALREADY_EXISTS);
    if (error != 0)
        fail_with_system_error(QStringLiteral("Could not save the backup"), error);

    remember(target, kind, passphrase != nullptr);
    return target;
}

CheckedBackup BackupStore::checked(const QString& path,
                                   const encrypted_archive::Passphrase* passphrase) const
{
    return check_archive(path, m_family.data_folder(), m_limit, m_check_steps_per_byte, passphrase);
}

CheckedBackup BackupStore::check_archive(const QString& path, const QString& work_folder,
                                         qint64 size_limit, qint64 check_steps_per_byte,
                                         const encrypted_archive::Passphrase* passphrase)
{
    if (!QFileInfo::exists(path))
        throw ValidationError(NO_SUCH_BACKUP);
    if (!encrypted_archive::needs_passphrase(path))
        return check_zip(path, work_folder, size_limit, check_steps_per_byte);
    if (!passphrase)
        throw ValidationError(PASSPHRASE_NEEDED);
    // The archive inside holds a database of at most `size_limit`, with little besides.
    const qint64 encrypted_size = QFileInfo(path).size();
    if (encrypted_size > size_limit + size_limit / 1024 + MANIFEST_LIMIT + BLOCK)
        throw ValidationError(TOO_LARGE_TO_RESTORE);
    std::error_code unknown;
    const auto space =
        std::filesystem::space(std::filesystem::path(work_folder.toStdU16String()), unknown);
    if (!unknown && space.available < std::uintmax_t(encrypted_size))
        throw ValidationError(NO_SPACE_TO_CHECK);
    // The decrypted archive lives only in this private folder, removed however the check ends.
    const auto folder = working_folder(work_folder);
    const QString plain = QDir(folder->path()).filePath(QStringLiteral("backup.zip"));
    {
        const progress::Span span(0, 0.4);
        encrypted_archive::decrypt_file(path, plain, *passphrase);
    }
    const progress::Span span(0.4, 1);
    CheckedBackup backup = check_zip(plain, work_folder, size_limit, check_steps_per_byte);
    backup.mark_encrypted();
    return backup;
}

CheckedBackup BackupStore::check_zip(const QString& path, const QString& work_folder,
                                     qint64 size_limit, qint64 check_steps_per_byte)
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
    for (const auto& [index, limit, slot] : {std::tuple{manifest_index, MANIFEST_LIMIT, 0},
                                             std::tuple{database_index, size_limit, 1}}) {
        zip_stat_t stat;
        if (zip_stat_index(archive.zip, index, 0, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE))
            throw ValidationError(NOT_VALID);
        if (stat.size > zip_uint64_t(limit))
            throw ValidationError(TOO_LARGE_TO_RESTORE);
        declared[slot] = qint64(stat.size);
    }
    std::error_code unknown;
    const auto space =
        std::filesystem::space(std::filesystem::path(work_folder.toStdU16String()), unknown);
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

    auto folder = working_folder(work_folder);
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

    const auto [members, documents] = backup_check::check_database(database, check_steps_per_byte);
    manifest["members"] = members;
    manifest["documents"] = documents;
    return CheckedBackup(std::move(folder), database, std::move(manifest));
}

Json BackupStore::inspect(const QString& path,
                          const encrypted_archive::Passphrase* passphrase) const
{
    return checked(path, passphrase).manifest();
}

QString BackupStore::restore(const QString& path,
                             const encrypted_archive::Passphrase* passphrase) const
{
    // The check and the safety copy each take about as long as the copy back.
    const CheckedBackup backup = [&] {
        const progress::Span span(0, 0.35);
        return checked(path, passphrase);
    }();
    backup_check::prepare_for_restore(backup.database_path());
    make_private_folder(m_safety_backups);
    // A folder made just now is named in the data folder: that name must outlast a power cut
    // as surely as the copy in it.
    durable_file::flush(m_family.data_folder());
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
        // SQLite commits by removing its journal; until the folder is flushed, a power cut
        // could bring the journal back and undo the restore the user was told of.
        durable_file::flush(m_family.data_folder());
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
