/*
 * Writes files so they survive a power cut. save creates an owner-only temporary beside the target
 * and lets the caller write it; place then flushes it, renames it onto the target and flushes the
 * containing folder. The Temporary guard removes the file if any step throws before the rename
 * succeeds. Callers that assemble a whole folder use create_temporary_folder and write_flushed,
 * then place it, where Replace::No goes through rename_no_replace. Failures of flush and save
 * throw std::runtime_error with the system's reason, while place and rename_no_replace return
 * errno values.
 */
#include "common/durable_file.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#ifdef Q_OS_WIN
#include <io.h>
#include <windows.h>
#else
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>
#endif

#include "common/errors.h"
#include "common/text.h"

namespace durable_file {

namespace {

QString system_reason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

[[noreturn]] void fail(const QString& what, const QString& reason)
{
    // With an empty what, the message is the reason alone; otherwise it is "what: reason".
    throw std::runtime_error(u8(what.isEmpty() ? reason : what + QStringLiteral(": ") + reason));
}

QString temporary_name()
{
    static const char ALPHABET[] = "abcdefghijklmnopqrstuvwxyz0123456789_";
    QString name = QStringLiteral(".tillbrook-%1-").arg(QCoreApplication::applicationPid());
    // bounded(37) picks from the 37 symbols of ALPHABET and never reaches its terminating NUL.
    for (int i = 0; i < 8; ++i)
        name += QLatin1Char(ALPHABET[QRandomGenerator::global()->bounded(37)]);
    return name + QStringLiteral(".tmp");
}

// Flushes an open file; false with errno set when the disk refused.
bool flush_handle(int handle)
{
#ifdef Q_OS_WIN
    // _get_osfhandle turns the C runtime descriptor from QFile::handle into the Win32 handle
    // FlushFileBuffers needs.
    return FlushFileBuffers(reinterpret_cast<HANDLE>(_get_osfhandle(handle))) != 0;
#else
    // fdatasync writes the size too, which is all a new file's reader needs besides the data.
    return ::fdatasync(handle) == 0;
#endif
}

// Removes a temporary that did not make it into place, unless told it did.
struct Temporary
{
    QString path;
    bool placed = false;
    // Runs on every exit from save, including an exception thrown by the caller's write function.
    ~Temporary()
    {
        if (!placed && !path.isEmpty())
            QFile::remove(path);
    }
};

} // namespace

QString create_temporary(const QString& folder, const QString& what)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString path = QDir(folder).filePath(temporary_name());
        QFile file(path);
        // NewOnly fails when the name is taken, so a collision only leads to another random name.
        // Any other failure, such as a missing folder or no permission, throws at once. After 100
        // collisions it gives up.
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly,
                      QFileDevice::ReadOwner | QFileDevice::WriteOwner))
            return path;
        if (!file.exists())
            fail(what, file.errorString());
    }
    fail(what, QStringLiteral("no free temporary name."));
}

QString create_temporary_folder(const QString& folder, const QString& what)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString path = QDir(folder).filePath(temporary_name());
        // A taken name is skipped. A failing mkdir throws with errno instead of trying another
        // name.
        if (QFileInfo::exists(path))
            continue;
        if (!QDir().mkdir(path,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner))
            fail(what, system_reason(errno));
        return path;
    }
    fail(what, QStringLiteral("no free temporary name."));
}

// Flushes a file or a folder; 0 or an errno value.
static int flush_error(const QString& path)
{
#ifdef Q_OS_WIN
    // Windows flushes a file's name with the file; folders cannot be opened for flushing.
    if (QFileInfo(path).isDir())
        return 0;
    QFile file(path);
    return file.open(QIODevice::ReadWrite) && flush_handle(file.handle()) ? 0 : EIO;
#else
    // Opened read-only so the same call serves folders as well as files.
    const int handle = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (handle < 0)
        return errno;
    // A folder's names are flushed by fsync; a file's data by fdatasync.
    const bool flushed = QFileInfo(path).isDir() ? ::fsync(handle) == 0 : flush_handle(handle);
    // errno is read before close, which may overwrite it.
    const int error = flushed ? 0 : errno;
    ::close(handle);
    return error;
#endif
}

void flush(const QString& path)
{
    if (const int error = flush_error(path))
        fail(QDir::toNativeSeparators(path), system_reason(error));
}

int rename_no_replace(const QString& from, const QString& to)
{
#ifdef Q_OS_WIN
    const QString f = QDir::toNativeSeparators(from), t = QDir::toNativeSeparators(to);
    // Without MOVEFILE_REPLACE_EXISTING the move fails when the target exists. Both "exists" codes
    // map to EEXIST and any other failure to EIO.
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
    // EINVAL, ENOSYS or ENOTSUP are taken to mean that this kernel or file system lacks
    // RENAME_NOREPLACE, so the hard-link route below is tried instead.
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP)
        return errno;
#endif
    // A hard link never replaces an existing name either.
    if (::link(f.constData(), t.constData()) == 0) {
        ::unlink(f.constData());
        return 0;
    }
    // EEXIST from link is final. Other link failures fall through to the check-then-rename, and
    // there the exists check is the only guard, because rename replaces.
    if (errno == EEXIST)
        return EEXIST;
    // File systems without links (some removable drives): last resort, check then move.
    if (QFileInfo::exists(to))
        return EEXIST;
    return ::rename(f.constData(), t.constData()) == 0 ? 0 : errno;
#endif
}

int place(const QString& temporary, const QString& target, Replace replace)
{
    // The temporary is flushed first, so the rename never puts a name on data that is not yet on
    // the disk.
    int error = flush_error(temporary);
    if (error != 0)
        return error;
    if (replace == Replace::No) {
        error = rename_no_replace(temporary, target);
    } else {
#ifdef Q_OS_WIN
        if (!MoveFileExW(reinterpret_cast<LPCWSTR>(QDir::toNativeSeparators(temporary).utf16()),
                         reinterpret_cast<LPCWSTR>(QDir::toNativeSeparators(target).utf16()),
                         MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
            error = EIO;
#else
        // rename() replaces an older file of the same name in one step.
        if (std::rename(QFile::encodeName(temporary).constData(),
                        QFile::encodeName(target).constData()) != 0)
            error = errno;
#endif
    }
    if (error != 0)
        return error;
    // Flushing the target's folder makes the new name itself durable, not just the data.
    return flush_error(QFileInfo(target).absolutePath());
}

void save(const QString& path, const std::function<void(QIODevice&)>& write, const QString& what,
          QIODevice::OpenMode extra)
{
    const QFileInfo target(path);
    // Pipes, devices and sockets are refused before any temporary exists; a folder is not refused
    // by this check.
    if (target.exists() && !target.isFile() && !target.isDir())
        throw ValidationError(NOT_A_FILE);
    Temporary temporary{create_temporary(target.absolutePath(), what)};
    QFile out(temporary.path);
    // Opened again because create_temporary's QFile closed when it went out of scope; extra adds
    // caller flags such as QIODevice::Text.
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate | extra))
        fail(what, out.errorString());
    write(out);
    // This only hands Qt's buffer to the system; the flush to the disk happens inside place.
    if (!out.flush())
        fail(what, out.errorString());
    out.close();
    // Flushed to the disk on its way into place.
    const int error = place(temporary.path, target.absoluteFilePath(), Replace::Yes);
    if (error != 0)
        fail(what, system_reason(error));
    // Set only after place succeeded, so any earlier failure still removes the temporary.
    temporary.placed = true;
}

void save(const QString& path, const QByteArray& bytes, const QString& what)
{
    save(
        path,
        [&](QIODevice& out) {
            // A short write counts as a failure of the file itself and throws with the device's
            // reason.
            if (out.write(bytes) != bytes.size())
                fail(what, out.errorString());
        },
        what);
}

void write_flushed(const QString& path, const QByteArray& bytes, const QString& what)
{
    QFile out(path);
    // NewOnly refuses an existing path. No temporary or folder flush is used here; the enclosing
    // temporary folder is flushed when place moves it.
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly,
                  QFileDevice::ReadOwner | QFileDevice::WriteOwner) ||
        out.write(bytes) != bytes.size() || !out.flush())
        fail(what, out.errorString());
    // QFile::flush only empties Qt's buffer; flush_handle pushes the data to the disk while the
    // file is still open.
    if (!flush_handle(out.handle()))
        fail(what, system_reason(errno));
}

} // namespace durable_file
