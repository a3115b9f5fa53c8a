/*
 * Encrypts and decrypts backup archives with a passphrase using libsodium. Argon2id turns the
 * passphrase and a random per-file salt into a key, and XChaCha20-Poly1305 secretstream seals the
 * data in CHUNK-sized messages. The file starts with a header: MAGIC, a 2-byte version, 8-byte ops
 * and memory costs, the salt and the stream header, all little-endian. Then comes an empty message
 * that authenticates those fields, then the sealed chunks, the last one tagged FINAL. SecretBytes
 * keeps keys, stream states and passphrases in sodium-guarded memory. Encryptor writes the whole
 * header in its constructor and needs write calls followed by one finish; decrypt_file reads the
 * same layout back in the same order.
 */
#include "backup/encrypted_archive.h"

#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <atomic>
#include <cstring>
#include <stdexcept>
#include <vector>

#include <sodium.h>

#include "backup/archive_file.h"
#include "backup/backup_sentences.h"
#include "common/errors.h"
#include "common/progress.h"
#include "common/text.h"
#include "store/database.h"

namespace encrypted_archive {

namespace {

using namespace backup_sentences;

// The header bytes before the secretstream header: magic, version, both costs and the salt. They
// are the additional data of the first message, and decrypt_file finds the stream header at this
// offset.
constexpr int FIELDS_SIZE = HEADER_SIZE - int(crypto_secretstream_xchacha20poly1305_HEADERBYTES);
// A full chunk once sealed; decrypt_file reads exactly this much per message, so every non-final
// message must be a full chunk.
constexpr std::size_t SEALED_CHUNK = CHUNK + crypto_secretstream_xchacha20poly1305_ABYTES;
// These pin the header layout that header_bytes writes and decrypt_file reads: the salt sits at
// MAGIC_SIZE + 18 and is 16 bytes, followed by the 24-byte stream header.
static_assert(crypto_pwhash_SALTBYTES == 16);
static_assert(crypto_secretstream_xchacha20poly1305_HEADERBYTES == 24);
static_assert(FIELDS_SIZE == 42);

void require_sodium()
{
    // Initialised once per process; a function-local static is thread-safe. If sodium_init fails,
    // `ready` stays false and every later call throws.
    static const bool ready = sodium_init() >= 0;
    if (!ready)
        throw std::runtime_error("The encryption library could not start.");
}

using State = crypto_secretstream_xchacha20poly1305_state;

// The stream state lives in SecretBytes of sizeof(State), so it is wiped when freed like the key.
State* state_of(SecretBytes& bytes)
{
    return reinterpret_cast<State*>(bytes.data());
}

// Counts every derive_key call, including failed ones, since it is incremented before
// crypto_pwhash; key_derivations reads it.
std::atomic<std::uint64_t> g_derivations = 0;

// The stream key from the passphrase, in guarded memory.
SecretBytes derive_key(const Passphrase& passphrase, const unsigned char* salt,
                       KdfSettings settings)
{
    SecretBytes key(crypto_secretstream_xchacha20poly1305_KEYBYTES);
    ++g_derivations;
    // A nonzero result is reported as running out of memory. decrypt_file bounds the memory taken
    // from a file's header before it gets here.
    if (crypto_pwhash(key.data(), key.size(), passphrase.data(), passphrase.size(), salt,
                      settings.ops, std::size_t(settings.memory),
                      crypto_pwhash_ALG_ARGON2ID13) != 0)
        throw std::runtime_error(KDF_OUT_OF_MEMORY);
    return key;
}

// Reads until `size` bytes or the end of the file; the count read.
qint64 read_full(QFile& in, unsigned char* into, qint64 size)
{
    // QFile::read may return fewer bytes than asked, so this loops; a short total means the end of
    // the file, which callers treat as truncation or a changed file.
    qint64 total = 0;
    while (total < size) {
        const qint64 got = in.read(reinterpret_cast<char*>(into) + total, size - total);
        if (got < 0)
            throw std::runtime_error(u8(in.errorString()));
        if (got == 0)
            break;
        total += got;
    }
    return total;
}

void write_bytes(QFile& out, const unsigned char* data, qint64 size)
{
    archive_file::write_all(out, reinterpret_cast<const char*>(data), size);
}

} // namespace

SecretBytes::SecretBytes(std::size_t size) : m_size(size)
{
    require_sodium();
    // At least one byte is allocated so an empty secret still has a valid pointer; m_size stays 0.
    m_data = static_cast<unsigned char*>(sodium_malloc(size ? size : 1));
    if (!m_data)
        throw std::bad_alloc();
}

SecretBytes::~SecretBytes()
{
    sodium_free(m_data); // zeroes before it frees
}

// The moved-from object is left null and empty, so its destructor frees nothing.
SecretBytes::SecretBytes(SecretBytes&& other) noexcept
    : m_data(std::exchange(other.m_data, nullptr)), m_size(std::exchange(other.m_size, 0))
{}

SecretBytes& SecretBytes::operator=(SecretBytes&& other) noexcept
{
    if (this != &other) {
        sodium_free(m_data);
        m_data = std::exchange(other.m_data, nullptr);
        m_size = std::exchange(other.m_size, 0);
    }
    return *this;
}

// Only shrinks: the dropped tail is zeroed in place and the allocation keeps its size. For
// example, 32 bytes truncated to 16 zero bytes 16 to 31; a size of 40 does nothing.
void SecretBytes::truncate(std::size_t size)
{
    if (size >= m_size)
        return;
    sodium_memzero(m_data + size, m_size - size);
    m_size = size;
}

Passphrase Passphrase::take(QString& text)
{
    // The UTF-8 copy and the caller's QString are both overwritten after the bytes move to guarded
    // memory, so the caller's text is empty on return.
    QByteArray utf8 = text.toUtf8();
    SecretBytes bytes(std::size_t(utf8.size()));
    std::memcpy(bytes.data(), utf8.constData(), bytes.size());
    sodium_memzero(utf8.data(), std::size_t(utf8.size()));
    text.fill(QChar(0));
    text.clear();
    return Passphrase(std::move(bytes));
}

std::uint64_t key_derivations()
{
    return g_derivations;
}

// Reuses the cached key while the salt and both costs match. Checking a file and then restoring it
// with the same Passphrase therefore derives only once. The returned reference is valid until a
// call with different parameters.
const SecretBytes& Passphrase::key_for(const unsigned char* salt, KdfSettings settings) const
{
    const QByteArray salt_bytes(reinterpret_cast<const char*>(salt), crypto_pwhash_SALTBYTES);
    if (!m_key || m_key_salt != salt_bytes || m_key_settings.ops != settings.ops ||
        m_key_settings.memory != settings.memory) {
        // The old key is freed first. If derivation throws, the cache stays empty and the next
        // call derives again.
        m_key.reset();
        m_key = derive_key(*this, salt, settings);
        m_key_salt = salt_bytes;
        m_key_settings = settings;
    }
    return *m_key;
}

// Counts UTF-8 code points by skipping continuation bytes (10xxxxxx). For "é", the bytes C3 A9
// count as 1. This matches the toUcs4 count used in check_new_passphrase.
int Passphrase::length() const
{
    int count = 0;
    for (std::size_t i = 0; i < size(); ++i)
        count += (static_cast<unsigned char>(data()[i]) & 0xC0) != 0x80;
    return count;
}

void check_new_passphrase(const QString& passphrase, const QString& repeated)
{
    // toUcs4 counts code points, so a character outside the BMP counts once, as in
    // Passphrase::length.
    if (passphrase.toUcs4().size() < MIN_PASSPHRASE_LENGTH)
        throw ValidationError(PASSPHRASE_TOO_SHORT);
    if (passphrase != repeated)
        throw ValidationError(PASSPHRASES_DIFFER);
}

// The length counts code points, but the kinds are judged per UTF-16 unit. Example: "abcdefghijk1"
// has 12 characters and two kinds (lower, digit), so it gets "Good"; 11 lower-case letters get
// "Fair".
QString strength_hint(const QString& passphrase)
{
    const qsizetype length = passphrase.toUcs4().size();
    bool lower = false, upper = false, digit = false, other = false;
    for (const QChar c : passphrase) {
        lower = lower || c.isLower();
        upper = upper || c.isUpper();
        digit = digit || c.isDigit();
        other = other || !c.isLetterOrNumber();
    }
    const int kinds = int(lower) + int(upper) + int(digit) + int(other);
    if (length == 0)
        return QStringLiteral("Use at least 10 characters; a few unrelated words work well.");
    if (length < MIN_PASSPHRASE_LENGTH)
        return QStringLiteral("Too short: use at least 10 characters.");
    if (length >= 20 || (length >= 14 && kinds >= 3))
        return QStringLiteral("Strong passphrase.");
    if (length >= 12 && kinds >= 2)
        return QStringLiteral("Good passphrase. A longer one is stronger still.");
    return QStringLiteral("Fair passphrase: a longer one, or one that mixes letters, digits and "
                          "signs, is stronger.");
}

// An unreadable or shorter file simply reads as not encrypted.
bool is_encrypted(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    return file.read(MAGIC_SIZE) == QByteArray(MAGIC, MAGIC_SIZE);
}

bool has_encrypted_extension(const QString& path)
{
    return QFileInfo(path).suffix().compare(QLatin1String(EXTENSION), Qt::CaseInsensitive) == 0;
}

// The content decides, and a name that contradicts it is refused either way. A missing path
// returns false so the later check can report it.
bool needs_passphrase(const QString& path)
{
    if (!QFileInfo(path).isFile())
        return false; // the check says what is missing
    const bool encrypted = is_encrypted(path);
    if (encrypted && QFileInfo(path).suffix().compare(u"zip", Qt::CaseInsensitive) == 0)
        throw ValidationError(ENCRYPTED_NAMED_ZIP);
    if (!encrypted && has_encrypted_extension(path))
        throw ValidationError(PLAIN_NAMED_TBACKUP);
    return encrypted;
}

// Fixed-width little-endian fields; the 8-byte buffer is reused, with only 2 bytes taken for the
// version.
QByteArray header_bytes(quint16 version, KdfSettings settings, const QByteArray& salt,
                        const QByteArray& stream_header)
{
    QByteArray header(MAGIC, MAGIC_SIZE);
    char number[8];
    qToLittleEndian(version, number);
    header.append(number, 2);
    qToLittleEndian(quint64(settings.ops), number);
    header.append(number, 8);
    qToLittleEndian(quint64(settings.memory), number);
    header.append(number, 8);
    return header + salt + stream_header;
}

// Each new file gets a fresh salt, so its key is derived here directly, without the Passphrase
// cache. The key is freed when the constructor ends; only the stream state is kept.
Encryptor::Encryptor(QFile& out, const Passphrase& passphrase, KdfSettings settings)
    : m_out(out), m_state(sizeof(State)), m_chunk(CHUNK), m_sealed(SEALED_CHUNK)
{
    QByteArray salt(crypto_pwhash_SALTBYTES, '\0');
    randombytes_buf(salt.data(), std::size_t(salt.size()));
    const SecretBytes key =
        derive_key(passphrase, reinterpret_cast<const unsigned char*>(salt.constData()), settings);
    QByteArray stream_header(crypto_secretstream_xchacha20poly1305_HEADERBYTES, '\0');
    crypto_secretstream_xchacha20poly1305_init_push(
        state_of(m_state), reinterpret_cast<unsigned char*>(stream_header.data()), key.data());
    const QByteArray header = header_bytes(VERSION, settings, salt, stream_header);
    archive_file::write_all(m_out, header.constData(), header.size());
    // The empty first message authenticates the header and tells a wrong passphrase at once.
    crypto_secretstream_xchacha20poly1305_push(
        state_of(m_state), m_sealed.data(), nullptr, nullptr, 0,
        reinterpret_cast<const unsigned char*>(header.constData()), FIELDS_SIZE,
        crypto_secretstream_xchacha20poly1305_TAG_MESSAGE);
    write_bytes(m_out, m_sealed.data(), crypto_secretstream_xchacha20poly1305_ABYTES);
}

// Seals the m_used buffered bytes, which may be none, and empties the buffer.
void Encryptor::seal(unsigned char tag)
{
    unsigned long long sealed_size = 0;
    crypto_secretstream_xchacha20poly1305_push(state_of(m_state), m_sealed.data(), &sealed_size,
                                               m_chunk.data(), m_used, nullptr, 0, tag);
    write_bytes(m_out, m_sealed.data(), qint64(sealed_size));
    m_used = 0;
}

// Only buffers. For example, with 10 bytes free and 25 given, it copies 10; the next pass seals
// the full chunk as a plain message and buffers the other 15.
void Encryptor::write(const char* data, qint64 size)
{
    while (size > 0) {
        // A full chunk is sealed only once more follows: the last one must carry the final tag.
        if (m_used == std::size_t(CHUNK))
            seal(crypto_secretstream_xchacha20poly1305_TAG_MESSAGE);
        const std::size_t count = std::min(std::size_t(CHUNK) - m_used, std::size_t(size));
        std::memcpy(m_chunk.data() + m_used, data, count);
        m_used += count;
        data += count;
        size -= qint64(count);
    }
}

// Must run once after the last write. It seals whatever is buffered, even nothing, with the FINAL
// tag that decrypt_file requires before the end of the file.
void Encryptor::finish()
{
    seal(crypto_secretstream_xchacha20poly1305_TAG_FINAL);
    if (!m_out.flush() || m_out.error() != QFileDevice::NoError)
        throw std::runtime_error(u8(m_out.errorString()));
}

// Reads the plain file in CHUNK steps up to the size it had when opened; a short read means the
// file shrank meanwhile. Progress runs from 0 to 1.
void encrypt_file(const QString& plain, const QString& destination, const Passphrase& passphrase,
                  KdfSettings settings)
{
    QFile in(plain);
    if (!in.open(QIODevice::ReadOnly))
        throw std::runtime_error(u8(in.errorString()));
    QFile out(destination);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw std::runtime_error(u8(out.errorString()));
    Encryptor encryptor(out, passphrase, settings);
    std::vector<char> chunk(CHUNK);
    const qint64 total = in.size();
    for (qint64 done = 0; done < total;) {
        const qint64 size = std::min(CHUNK, total - done);
        if (read_full(in, reinterpret_cast<unsigned char*>(chunk.data()), size) != size)
            throw std::runtime_error("The backup file changed while it was being encrypted.");
        encryptor.write(chunk.data(), size);
        done += size;
        progress::report(double(done) / double(total));
    }
    encryptor.finish();
    out.close();
}

void decrypt_file(const QString& encrypted, const QString& plain, const Passphrase& passphrase)
{
    require_sodium();
    QFile in(encrypted);
    if (!in.open(QIODevice::ReadOnly))
        throw std::runtime_error(u8(in.errorString()));
    unsigned char header[HEADER_SIZE];
    const qint64 header_read = read_full(in, header, HEADER_SIZE);
    // A file without the magic is not an encrypted backup at all; one with the magic but a short
    // header was cut off.
    if (header_read < MAGIC_SIZE || std::memcmp(header, MAGIC, MAGIC_SIZE) != 0)
        throw ValidationError(NOT_VALID);
    if (header_read < HEADER_SIZE)
        throw ValidationError(ENCRYPTED_TRUNCATED);
    const auto version = qFromLittleEndian<quint16>(header + MAGIC_SIZE);
    // Only one version is ever written, so a lower number cannot come from a genuine file.
    if (version > VERSION)
        throw ValidationError(NEWER_BACKUP);
    if (version < VERSION)
        throw ValidationError(ENCRYPTED_DAMAGED);
    const KdfSettings settings{qFromLittleEndian<quint64>(header + MAGIC_SIZE + 2),
                               qFromLittleEndian<quint64>(header + MAGIC_SIZE + 10)};
    // Checked before anything is allocated for the derivation.
    if (settings.ops < crypto_pwhash_OPSLIMIT_MIN || settings.memory < crypto_pwhash_MEMLIMIT_MIN)
        throw ValidationError(ENCRYPTION_BELOW_MINIMUM);
    // Upper bounds stop a crafted header from demanding unbounded memory or time for the
    // derivation.
    if (settings.ops > MAX_OPS || settings.memory > MAX_MEMORY)
        throw ValidationError(ENCRYPTION_OUT_OF_RANGE);

    const unsigned char* salt = header + MAGIC_SIZE + 18;
    const SecretBytes& key = passphrase.key_for(salt, settings);
    SecretBytes state(sizeof(State));
    if (crypto_secretstream_xchacha20poly1305_init_pull(state_of(state), header + FIELDS_SIZE,
                                                        key.data()) != 0)
        throw ValidationError(ENCRYPTED_DAMAGED);

    std::vector<unsigned char> sealed(SEALED_CHUNK);
    std::vector<unsigned char> chunk(CHUNK);
    unsigned char tag = 0;
    unsigned long long size = 0;
    // The first message is empty, so its sealed form is just the ABYTES of authentication.
    if (read_full(in, sealed.data(), crypto_secretstream_xchacha20poly1305_ABYTES) <
        qint64(crypto_secretstream_xchacha20poly1305_ABYTES))
        throw ValidationError(ENCRYPTED_TRUNCATED);
    // This message also authenticates the header fields, so a wrong passphrase or an edited header
    // fails here, before any output file exists.
    if (crypto_secretstream_xchacha20poly1305_pull(
            state_of(state), chunk.data(), &size, &tag, sealed.data(),
            crypto_secretstream_xchacha20poly1305_ABYTES, header, FIELDS_SIZE) != 0)
        throw ValidationError(WRONG_PASSPHRASE);
    if (size != 0 || tag != crypto_secretstream_xchacha20poly1305_TAG_MESSAGE)
        throw ValidationError(ENCRYPTED_DAMAGED);

    QFile out(plain);
    // NewOnly refuses an existing file, and the owner-only permissions apply from creation.
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly,
                  QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        throw std::runtime_error(u8(out.errorString()));
    // Nothing decrypted stays behind from a file that failed part-way.
    bool done = false;
    // Runs however the function ends; `done` becomes true only after a clean close, so any failure
    // closes and deletes the partial output.
    const archive_file::AtScopeEnd remove_unless_done([&] {
        if (!done) {
            out.close();
            QFile::remove(plain);
        }
    });
    make_private_file(plain);
    const qint64 total = in.size();
    for (;;) {
        const qint64 got = read_full(in, sealed.data(), qint64(sealed.size()));
        // The input ended without a FINAL message.
        if (got == 0)
            throw ValidationError(ENCRYPTED_TRUNCATED); // ended at a chunk without the final tag
        if (crypto_secretstream_xchacha20poly1305_pull(state_of(state), chunk.data(), &size, &tag,
                                                       sealed.data(), std::size_t(got), nullptr,
                                                       0) != 0)
            throw ValidationError(ENCRYPTED_DAMAGED);
        const bool final = tag == crypto_secretstream_xchacha20poly1305_TAG_FINAL;
        // Only full messages before the final one, and nothing after it.
        if ((!final && (tag != crypto_secretstream_xchacha20poly1305_TAG_MESSAGE ||
                        got < qint64(sealed.size()))) ||
            (final && !in.atEnd()))
            throw ValidationError(ENCRYPTED_DAMAGED);
        // Written only after the message is authenticated, so unauthenticated bytes never reach
        // the file.
        write_bytes(out, chunk.data(), qint64(size));
        // Progress follows the position in the encrypted input; the guard avoids dividing by zero.
        if (total > 0)
            progress::report(double(in.pos()) / double(total));
        if (final)
            break;
    }
    out.close();
    if (out.error() != QFileDevice::NoError)
        throw std::runtime_error(u8(out.errorString()));
    done = true;
}

} // namespace encrypted_archive
