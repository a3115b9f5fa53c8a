#pragma once

// Passphrase-encrypted backups: the ordinary checked archive, encrypted whole, so that a lost
// USB stick or a breached cloud folder does not expose the family's records.
//
// File layout (all integers little-endian):
//   8 bytes   magic "TBKCRYPT"
//   2 bytes   format version (1)
//   8 bytes   Argon2id ops limit
//   8 bytes   Argon2id memory limit in bytes
//   16 bytes  salt
//   24 bytes  secretstream header
// then a crypto_secretstream_xchacha20poly1305 stream keyed by Argon2id(passphrase, salt): one
// empty message whose additional data is the 42 bytes before the stream header (so a wrong
// passphrase or a changed header is told at once), the archive in 64 KiB messages, the last
// one tagged final (so a shortened file is told from a complete one).

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

class QFile;

namespace encrypted_archive {

inline constexpr char MAGIC[] = "TBKCRYPT";
inline constexpr int MAGIC_SIZE = 8;
inline constexpr quint16 VERSION = 1;
inline constexpr qint64 CHUNK = 65536;
inline constexpr const char* EXTENSION = "tbackup";
// Shorter passphrases are refused when a backup is made.
inline constexpr int MIN_PASSPHRASE_LENGTH = 10;

struct KdfSettings
{
    std::uint64_t ops = 3;
    std::uint64_t memory = std::uint64_t(256) << 20;
};
// A header may ask for at most the memory this program's own backups use and twice their
// passes, so a damaged or crafted header costs at most about twice a real backup's key.
inline constexpr std::uint64_t MAX_OPS = 2 * KdfSettings{}.ops;
inline constexpr std::uint64_t MAX_MEMORY = KdfSettings{}.memory;

// Bytes in libsodium's guarded memory (never swapped out, zeroed when freed). Move-only.
class SecretBytes
{
public:
    explicit SecretBytes(std::size_t size);
    ~SecretBytes();
    SecretBytes(SecretBytes&& other) noexcept;
    SecretBytes& operator=(SecretBytes&& other) noexcept;
    SecretBytes(const SecretBytes&) = delete;
    SecretBytes& operator=(const SecretBytes&) = delete;

    unsigned char* data() { return m_data; }
    const unsigned char* data() const { return m_data; }
    std::size_t size() const { return m_size; }
    // Shortens the used part; the rest is zeroed.
    void truncate(std::size_t size);

private:
    unsigned char* m_data = nullptr;
    std::size_t m_size = 0;
};

// A passphrase as UTF-8 in guarded memory.
class Passphrase
{
public:
    explicit Passphrase(SecretBytes utf8) : m_bytes(std::move(utf8)) {}
    // Copies the text and overwrites `text` (the caller's copy) with zeros.
    static Passphrase take(QString& text);

    const char* data() const { return reinterpret_cast<const char*>(m_bytes.data()); }
    std::size_t size() const { return m_bytes.size(); }
    // Characters (code points), for the length rule.
    int length() const;

    // The stream key for a file's salt and settings. The last one is kept, beside the
    // passphrase in guarded memory, so the check before a restore's question and the restore
    // itself derive it once. Not for two threads at a time.
    const SecretBytes& key_for(const unsigned char* salt, KdfSettings settings) const;

private:
    SecretBytes m_bytes;
    mutable std::optional<SecretBytes> m_key;
    mutable QByteArray m_key_salt;
    mutable KdfSettings m_key_settings;
};

// How many keys this process has derived from passphrases: each costs about a second, so
// tests and benchmarks count them.
std::uint64_t key_derivations();

// The rules for a new passphrase, typed twice; throws ValidationError with the sentence.
void check_new_passphrase(const QString& passphrase, const QString& repeated);

// The strength hint shown while a passphrase is typed: length and variety.
QString strength_hint(const QString& passphrase);

// Whether the file begins with the magic bytes.
bool is_encrypted(const QString& path);

// Whether opening `path` needs a passphrase. Throws ValidationError for a file whose name
// claims the other kind (an encrypted file named .zip, a plain one named .tbackup).
bool needs_passphrase(const QString& path);

// Whether the name ends in ".tbackup".
bool has_encrypted_extension(const QString& path);

// Encrypts what is written to it, as it comes, into `out` (open and empty): the header at
// once, then the content in CHUNK messages; finish() seals the last one as final. Nothing plain
// is kept but the chunk being filled.
class Encryptor
{
public:
    Encryptor(QFile& out, const Passphrase& passphrase, KdfSettings settings = {});
    void write(const char* data, qint64 size);
    void finish();

private:
    void seal(unsigned char tag);

    QFile& m_out;
    SecretBytes m_state;
    SecretBytes m_chunk;
    std::size_t m_used = 0;
    std::vector<unsigned char> m_sealed;
};

// Encrypts the whole of `plain` into the existing, empty file `destination`.
void encrypt_file(const QString& plain, const QString& destination, const Passphrase& passphrase,
                  KdfSettings settings = {});

// Decrypts `encrypted` into a new owner-only file `plain`. Throws ValidationError with the
// user's sentence for a wrong passphrase, a damaged or shortened file, a newer format or a
// header that asks for more than the caps; `plain` is then removed. The header is checked
// before any key is derived.
void decrypt_file(const QString& encrypted, const QString& plain, const Passphrase& passphrase);

// The header's fields, for tests and tools that build files by hand.
QByteArray header_bytes(quint16 version, KdfSettings settings, const QByteArray& salt,
                        const QByteArray& stream_header);
inline constexpr int HEADER_SIZE = MAGIC_SIZE + 2 + 8 + 8 + 16 + 24;

} // namespace encrypted_archive
