#pragma once

// The file side of a backup: hashing, atomic placement of a finished archive, and streaming
// the ZIP members in and out with libzip. Knows nothing of databases.

#include <algorithm>
#include <cstring>
#include <ctime>
#include <exception>
#include <functional>
#include <string>

#include <QFile>
#include <QString>
#include <openssl/evp.h>
#include <stdexcept>
#include <zip.h>

#include "backup/encrypted_archive.h"

namespace archive_file {

inline constexpr const char* DATABASE_MEMBER = "family.db";
inline constexpr const char* MANIFEST_MEMBER = "manifest.json";
// Hashing, extraction and compression block.
inline constexpr qint64 BLOCK = 1048576;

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

[[noreturn]] void fail_with_system_error(const QString& what, int error);

// libzip takes file names in UTF-8 on Windows, in the system's 8-bit form elsewhere.
QByteArray zip_file_name(const QString& path);

bool same_file(const QString& a, const QString& b);

// Writes the whole block. A short write is tried again for the rest, so that the failing
// write is the one that carries the system's reason ("No space left on device").
void write_all(QFile& out, const char* data, qint64 size);

// Removes a temporary archive and the ZIP library's own temporary beside it
// ("<archive>.XXXXXX"), which a failed write can leave behind.
void remove_temporary_archive(const QString& temporary);

// Whether the process with this id is running. Unsure answers say yes.
bool process_alive(qint64 pid);

// Whether a temporary of ours named `name` (an archive being written, or a working folder
// ".backup-<process id>-<random>") belongs to a process that still runs. Names of earlier
// versions, without a process id, belong to nobody.
bool held_by_running_process(const QString& name);

// Removes the temporaries of ours in `folder` whose writer no longer runs: archives and
// exports that an interrupted run left beside its destination (the ZIP library's own beside
// them included), and folders of an interrupted folder export.
void remove_stale_temporaries(const QString& folder);

std::string zip_error_text(int code);

// Whether deflate would save little on the file. A family's database is mostly document
// copies (PDF, JPEG, PNG) that are compressed already, and deflate spends most of a backup's
// time failing to shrink them; a few samples tell.
bool mostly_incompressible(const QString& path);

// Writes the archive into `archive`, an existing empty owner-only file, front to back: the
// database member, then the manifest, whose text `manifest` makes only once the database is
// written (so its digest can be taken on another core meanwhile). The database is deflated on
// every core, unless it would hardly shrink or `deflate_database` says to keep it as it is (a
// safety copy, made for speed beside the live file): that one is stored. With a passphrase the
// archive is encrypted as it is written: no plain archive is ever on the disk.
void write_archive(const QString& archive, const QString& database,
                   const std::function<std::string()>& manifest, bool deflate_database = true,
                   const encrypted_archive::Passphrase* passphrase = nullptr,
                   encrypted_archive::KdfSettings settings = {});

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
// 0 and a failing close counts as damage. Damage throws ValidationError.
void read_member(zip_t* zip, zip_uint64_t index, qint64 declared,
                 const std::function<void(const char*, qint64)>& take);

} // namespace archive_file
