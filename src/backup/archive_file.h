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

// Moves `from` to `to` unless something already exists at `to`; returns 0 or an errno value.
int rename_no_replace(const QString& from, const QString& to);

// Writes the whole block. A short write is tried again for the rest, so that the failing
// write is the one that carries the system's reason ("No space left on device").
void write_all(QFile& out, const char* data, qint64 size);

// Removes a temporary archive and the ZIP library's own temporary beside it
// ("<archive>.XXXXXX"), which a failed write can leave behind.
void remove_temporary_archive(const QString& temporary);

// A new, empty, owner-only file ".tillbrook-<process id>-<random>.tmp" in `folder`. The
// process id tells a later run whether the file is still being written.
QString create_temporary_archive(const QString& folder);

// Whether the process with this id is running. Unsure answers say yes.
bool process_alive(qint64 pid);

// Whether a temporary of ours named `name` (an archive being written, or a working folder
// ".backup-<process id>-<random>") belongs to a process that still runs. Names of earlier
// versions, without a process id, belong to nobody.
bool held_by_running_process(const QString& name);

// Removes the temporaries of ours in `folder` whose writer no longer runs: archives that an
// interrupted backup left beside its destination, and the ZIP library's own beside them.
void remove_stale_temporaries(const QString& folder);

std::string zip_error_text(int code);

// Whether deflate would save little on the file. A family's database is mostly document
// copies (PDF, JPEG, PNG) that are compressed already, and deflate spends most of a backup's
// time failing to shrink them; a few samples tell.
bool mostly_incompressible(const QString& path);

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

// The deflate level: libzip's default (the highest) took twice as long for a size within 2%.
inline constexpr int DEFLATE_LEVEL = 6;

// Writes the two members; libzip streams family.db from disk while it closes the archive.
// Both are deflated, except a database that would hardly shrink or that `deflate_database`
// says to keep as it is (a safety copy, made for speed beside the live file): that one is
// stored (any ZIP reader takes both).
void write_archive(const QString& archive, const QString& database, LateManifest& manifest,
                   bool deflate_database = true);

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
