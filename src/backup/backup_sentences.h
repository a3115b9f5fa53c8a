/*
 * The sentences shown to the user when a backup step fails, one constant per failure. Code throws
 * them as the message of a ValidationError, as backup_check and backup_command do, instead of
 * composing text where the failure happens. Each is a string literal with static storage.
 */
#pragma once

// What the backup store tells the user, one sentence per failure; shared by the archive
// reader, the database checks and the store.
namespace backup_sentences {

// In check_database: a file without the SQLite header, or one SQLite fails to read for any reason
// other than an interrupt or an over-long value.
inline constexpr const char* NOT_VALID = "This file is not a valid Tillbrook backup.";
// Any schema object the program does not create: an unknown table, an index with SQL or an unknown
// name, or a trigger not in TRIGGERS.
inline constexpr const char* NOT_SUPPORTED = "This is not a supported Tillbrook backup.";
inline constexpr const char* TOO_LARGE_TO_RESTORE =
    "This backup is too large to restore with this version.";
inline constexpr const char* FORMAT_NOT_SUPPORTED = "This backup format is not supported.";
inline constexpr const char* NO_SPACE_TO_CHECK =
    "There is not enough free space to check this backup.";
inline constexpr const char* CHECKSUM_MISMATCH =
    "The backup is damaged: its contents do not match its checksum.";
// Also used when the check passes its time, memory or step bounds, so a file too costly to check
// reads the same as a damaged one.
inline constexpr const char* DATABASE_DAMAGED = "The backup database is damaged.";
// A table marked required is missing from the backup.
inline constexpr const char* NO_FAMILY_RECORDS =
    "This backup does not contain Tillbrook family records.";
// The program's tables are defined differently or spelled otherwise, or a required member column
// is missing; raised only after the whole schema scan, so NOT_SUPPORTED wins.
inline constexpr const char* NOT_COMPATIBLE =
    "The family records are not compatible with this version.";
// Thrown when the member count exceeds MAX_MEMBERS; the number in the sentence is written out, not
// taken from that constant.
inline constexpr const char* TOO_MANY_MEMBERS = "The backup exceeds the seven-member family limit.";
// The stored schema version is above SCHEMA_VERSION; a negative version is DATABASE_DAMAGED
// instead.
inline constexpr const char* NEWER_BACKUP = "This backup was made by a newer version of Tillbrook.";
inline constexpr const char* LIVE_DATABASE = "Choose a backup ZIP file, not the live database.";
inline constexpr const char* ALREADY_EXISTS =
    "That backup already exists. Please choose a new filename.";

inline constexpr const char* INSIDE_DATA_FOLDER =
    "Please save backups outside Tillbrook's data folder, for example on a USB drive or in your "
    "Documents folder.";
inline constexpr const char* IS_A_FOLDER =
    "That is a folder. Please choose a name for the backup file.";
inline constexpr const char* NO_SUCH_BACKUP = "There is no backup file at this location.";

// Encrypted backups.
inline constexpr const char* WRONG_PASSPHRASE =
    "The passphrase does not open this backup, or the backup is damaged.";
inline constexpr const char* ENCRYPTED_DAMAGED = "The encrypted backup is damaged.";
inline constexpr const char* ENCRYPTED_TRUNCATED =
    "The encrypted backup is incomplete: the file ends too early.";
inline constexpr const char* ENCRYPTION_OUT_OF_RANGE =
    "This encrypted backup asks for more memory or time than Tillbrook allows; it is damaged or "
    "was not made by Tillbrook.";
inline constexpr const char* ENCRYPTION_BELOW_MINIMUM =
    "This encrypted backup asks for less key work than its format allows; it is damaged or was "
    "not made by Tillbrook.";
inline constexpr const char* ENCRYPTED_NAMED_ZIP =
    "This backup is encrypted, but its name ends in .zip. Rename it to end in .tbackup, then "
    "choose it again.";
inline constexpr const char* PLAIN_NAMED_TBACKUP =
    "This file's name ends in .tbackup, but it is not an encrypted Tillbrook backup.";
inline constexpr const char* ENCRYPTED_NEEDS_EXTENSION =
    "The name of an encrypted backup must end in .tbackup, so that no program takes it for a "
    "ZIP file.";
inline constexpr const char* PLAIN_NOT_TBACKUP =
    "Only an encrypted backup may have a name ending in .tbackup. Please use .zip.";
inline constexpr const char* PASSPHRASE_NEEDED =
    "This backup is encrypted: its passphrase is needed to open it.";
inline constexpr const char* PASSPHRASE_TOO_SHORT =
    "Please choose a passphrase of at least 10 characters.";
// Thrown by ask_passphrase when the repeated line differs in length or in any byte.
inline constexpr const char* PASSPHRASES_DIFFER = "The two passphrases are not the same.";
inline constexpr const char* KDF_OUT_OF_MEMORY =
    "There is not enough free memory to open the encrypted backup.";

} // namespace backup_sentences
