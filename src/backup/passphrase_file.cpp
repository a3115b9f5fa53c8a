/*
 * Reads the first line of a passphrase file into guarded memory and checks it before it becomes a
 * Passphrase. read_start opens the path, refuses anything but a regular file, and reads at most a
 * fixed window of bytes. read then drops a UTF-8 byte-order mark and the line end, and refuses
 * UTF-16, over-long, NUL-holding, non-UTF-8 or empty lines with a ValidationError. The accepted
 * text is moved to the buffer's start and truncated in place, so it stays in the one SecretBytes
 * buffer.
 */
#include "backup/passphrase_file.h"

#include <cerrno>
#include <cstring>

#include <QDir>
#include <QFile>

#ifdef Q_OS_WIN
#include <QFileInfo>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "common/errors.h"

namespace passphrase_file {

namespace {

using encrypted_archive::Passphrase;
using encrypted_archive::SecretBytes;

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool valid_utf8(const unsigned char* text, std::size_t size)
{
    for (std::size_t i = 0; i < size;) {
        const unsigned char lead = text[i];
        std::size_t length = 0;
        // The usual continuation range; only the E0, ED, F0 and F4 leads narrow it below.
        unsigned int low = 0x80, high = 0xBF; // the second byte's range
        if (lead < 0x80) {
            ++i;
            continue;
        }
        // C0 and C1 are left out because they could only start overlong two-byte forms.
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            // After E0 the second byte must be at least A0, or the form is overlong; after ED it
            // must be at most 9F, which keeps out the surrogates.
            low = lead == 0xE0 ? 0xA0 : 0x80;
            high = lead == 0xED ? 0x9F : 0xBF;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            // After F0 the second byte must be at least 90 (overlong otherwise); after F4 at most
            // 8F, so nothing goes above U+10FFFF.
            low = lead == 0xF0 ? 0x90 : 0x80;
            high = lead == 0xF4 ? 0x8F : 0xBF;
        } else {
            return false;
        }
        // The length test comes first, so text[i + 1] is never read past the end; a lone C3 as the
        // last byte fails here.
        if (i + length > size || text[i + 1] < low || text[i + 1] > high)
            return false;
        // The third and fourth bytes need only be plain continuation bytes.
        for (std::size_t k = 2; k < length; ++k)
            if (text[i + k] < 0x80 || text[i + k] > 0xBF)
                return false;
        i += length;
    }
    return true;
}

// Marked noreturn so the readers below can call it where a throw is needed.
[[noreturn]] void unreadable(const QString& path, const QString& reason)
{
    throw ValidationError(QStringLiteral("Could not read the passphrase file %1: %2")
                              .arg(QDir::toNativeSeparators(path), reason));
}

// Up to `size` bytes from the start of the file; how many there were.
std::size_t read_start(const QString& path, unsigned char* into, std::size_t size)
{
#ifdef Q_OS_WIN
    // The type is checked by path before the file is opened.
    if (!QFileInfo(path).isFile())
        throw ValidationError(NOT_A_FILE);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        unreadable(path, file.errorString());
    std::size_t done = 0;
    while (done < size) {
        // A read may return fewer bytes than asked, so this loops until the window is full or the
        // file ends.
        const qint64 got = file.read(reinterpret_cast<char*>(into) + done, qint64(size - done));
        if (got < 0)
            unreadable(path, file.errorString());
        if (got == 0)
            break;
        done += std::size_t(got);
    }
    return done;
#else
    // Opened without waiting, so a named pipe is refused instead of waited on.
    const int handle =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (handle < 0)
        unreadable(path, QString::fromLocal8Bit(std::strerror(errno)));
    // Its destructor closes the handle on every way out, including the throws below.
    struct Close
    {
        int handle;
        ~Close() { ::close(handle); }
    } close_at_end{handle};
    struct stat info;
    if (::fstat(handle, &info) != 0)
        unreadable(path, QString::fromLocal8Bit(std::strerror(errno)));
    // The type is checked on the opened handle, so the file checked is the file read.
    if (!S_ISREG(info.st_mode))
        throw ValidationError(NOT_A_FILE);
    std::size_t done = 0;
    while (done < size) {
        const ssize_t got = ::read(handle, into + done, size - done);
        // A read cut short by a signal is simply tried again.
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            unreadable(path, QString::fromLocal8Bit(std::strerror(errno)));
        if (got == 0)
            break;
        done += std::size_t(got);
    }
    return done;
#endif
}

} // namespace

Passphrase read(const QString& path)
{
    // The longest line and its line end, and a byte-order mark before it.
    constexpr std::size_t BOM = 3, WINDOW = BOM + LIMIT + 2;
    // With LIMIT at 1024 the window is 1029 bytes: a mark, the longest line, and a CR LF.
    SecretBytes bytes(WINDOW);
    unsigned char* text = bytes.data();
    const std::size_t read = read_start(path, text, WINDOW);
    // Tested before the NUL check, which UTF-16 text would also fail, so the sentence names the
    // real cause.
    if (read >= 2 && ((text[0] == 0xFF && text[1] == 0xFE) || (text[0] == 0xFE && text[1] == 0xFF)))
        throw ValidationError(UTF16);
    std::size_t start = 0;
    if (read >= BOM && text[0] == 0xEF && text[1] == 0xBB && text[2] == 0xBF)
        start = BOM;
    std::size_t end = start;
    while (end < read && text[end] != '\n')
        ++end;
    // No line end within the window: the file goes on past the longest passphrase.
    if (end == read && read == WINDOW)
        throw ValidationError(TOO_LONG);
    // Only a CR right before the line end is dropped; "abc\r\n" gives 3 bytes.
    if (end > start && text[end - 1] == '\r')
        --end;
    const std::size_t size = end - start;
    // Catches lines that end inside the window but are still too long; a 1025-byte line followed
    // by a line end stops here.
    if (size > LIMIT)
        throw ValidationError(TOO_LONG);
    if (std::memchr(text + start, 0, size))
        throw ValidationError(HOLDS_NUL);
    if (!valid_utf8(text + start, size))
        throw ValidationError(NOT_UTF8);
    // Tested last, so a file holding only a mark, only a line end, or an empty first line is
    // reported as empty.
    if (size == 0)
        throw ValidationError(EMPTY);
    // memmove because source and target overlap when a mark is skipped.
    std::memmove(text, text + start, size);
    bytes.truncate(size);
    return Passphrase(std::move(bytes));
}

} // namespace passphrase_file
