#pragma once

#include <memory>

#include <QString>
#include <QTemporaryDir>
#include <SQLiteCpp/Backup.h>

#include "backup/archive_file.h"
#include "backup/encrypted_archive.h"
#include "common/json.h"
#include "store/family_store.h"

// A backup archive that passed every check, extracted into a private temporary folder.
// The folder and the copy in it are removed when this object goes, however the caller's
// block ends.
class CheckedBackup
{
public:
    CheckedBackup(std::unique_ptr<QTemporaryDir> folder, QString database, Json manifest);
    CheckedBackup(CheckedBackup&&) noexcept = default;
    CheckedBackup& operator=(CheckedBackup&&) noexcept = default;

    // The extracted, checked copy of the database.
    const QString& database_path() const { return m_database; }
    // The manifest's keys plus `members` and `documents`.
    const Json& manifest() const { return m_manifest; }
    // Adds "encrypted": "yes" to the facts: the archive came out of an encrypted file.
    void mark_encrypted() { m_manifest["encrypted"] = "yes"; }

private:
    std::unique_ptr<QTemporaryDir> m_folder;
    QString m_database;
    Json m_manifest;
};

// Checked ZIP snapshots of family.db ("family.db" + "manifest.json"), their history and
// restore. Every operation opens its own connections, so it may run on a worker thread.
class BackupStore
{
public:
    static constexpr const char* FORMAT = "Tillbrook-PHR-backup";
    static constexpr qint64 LIMIT = 4294967296; // largest database accepted
    static constexpr qint64 MANIFEST_LIMIT = 65536;
    static constexpr qint64 BLOCK = archive_file::BLOCK; // hashing and extraction block
    static constexpr int HISTORY_SIZE = 100;
    // The integrity check's budget in SQLite virtual machine steps per byte of the database.
    // A real family database needs well under one; an archive crafted to keep the check busy
    // is stopped instead of running for hours.
    static constexpr qint64 CHECK_STEPS_PER_BYTE = 64;

    static constexpr const char* MANUAL_BACKUP = "Manual backup";
    static constexpr const char* BEFORE_RESTORE = "Before-restore safety copy";
    static constexpr const char* BEFORE_DELETE = "Before deleting a member profile";

    // The limits exist as parameters so tests can reach them without gigabytes of data or
    // hours of checking.
    explicit BackupStore(FamilyStore family, qint64 size_limit = LIMIT,
                         qint64 check_steps_per_byte = CHECK_STEPS_PER_BYTE);

    const FamilyStore& family() const { return m_family; }
    const QString& safety_backups() const { return m_safety_backups; }
    const QString& history_path() const { return m_history; }
    // The key derivation's cost for new encrypted backups; tests make it small.
    void set_kdf(encrypted_archive::KdfSettings kdf) { m_kdf = kdf; }

    // Entries newest first; empty when the file is missing or unreadable.
    Json history() const;
    // Removes what an interrupted earlier run left behind: its working folders in the data
    // folder and its partial archives there and among the safety backups, but not those of a
    // command still running. Only while no other window of the program runs on the same data
    // folder.
    static void remove_leftovers(const QString& data_folder);
    // Records one entry, best effort: a backup never fails because of its history.
    void remember(const QString& path, const QString& kind, bool encrypted = false) const;
    // SHA-256 of a file in lower-case hex, streamed in BLOCK-sized reads.
    static QString digest(const QString& path);

    // Writes a new archive at `destination` (never over an existing file); returns its
    // absolute path. With a passphrase the archive is encrypted on its way to the destination
    // (a ".tbackup" name): the plain archive exists only in a private working folder.
    QString create(const QString& destination, const QString& kind = MANUAL_BACKUP,
                   const encrypted_archive::Passphrase* passphrase = nullptr) const;
    // Runs every check; throws ValidationError with the user's sentence on the first failure.
    // An encrypted backup needs its passphrase; it is decrypted into a private working folder
    // that goes with the check.
    CheckedBackup checked(const QString& path,
                          const encrypted_archive::Passphrase* passphrase = nullptr) const;
    // The same check with nothing but the archive: no family records, no data folder. The
    // working copy goes to a private folder inside `work_folder`.
    static CheckedBackup check_archive(const QString& path, const QString& work_folder,
                                       qint64 size_limit = LIMIT,
                                       qint64 check_steps_per_byte = CHECK_STEPS_PER_BYTE,
                                       const encrypted_archive::Passphrase* passphrase = nullptr);
    Json inspect(const QString& path,
                 const encrypted_archive::Passphrase* passphrase = nullptr) const;
    // Checks, makes a safety backup, then replaces the live contents inside SQLite in one
    // transaction; returns the safety backup's path. A failure after the safety backup names it.
    QString restore(const QString& path,
                    const encrypted_archive::Passphrase* passphrase = nullptr) const;

private:
    static CheckedBackup check_zip(const QString& path, const QString& work_folder,
                                   qint64 size_limit, qint64 check_steps_per_byte);

    FamilyStore m_family;
    qint64 m_limit;
    qint64 m_check_steps_per_byte;
    QString m_safety_backups;
    QString m_history;
    encrypted_archive::KdfSettings m_kdf;
};

// Copies every page of `source`'s main database into `destination` in one step, so the
// destination changes as one transaction. Throws SQLite::Exception on failure.
void copy_database(SQLite::Database& source, SQLite::Database& destination);
