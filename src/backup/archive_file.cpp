/*
 * File-level helpers for backups: error texts, ZIP file names, same-file checks, complete writes,
 * removal of temporaries keyed by process id, a compressibility sample, streaming an archive out,
 * and reading one member with its size checked. write_archive chooses a sink (the file itself, or
 * an encryptor laid over it), writes the database member and then the manifest through zip_writer,
 * and finishes in order: the writer, then the encryptor, then the file. Temporaries whose names
 * carry the id of a process that still runs are left alone.
 */
#include "backup/archive_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <memory>
#include <optional>
#include <vector>

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <cstdio>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>
#endif

#include "backup/backup_sentences.h"
#include "backup/zip_writer.h"
#include "common/errors.h"
#include "common/progress.h"
#include "common/text.h"

namespace archive_file {

using backup_sentences::NOT_VALID;

void fail_with_system_error(const QString& what, int error)
{
    // `error` is the errno the caller captured, before any later call could change it.
    throw std::runtime_error(u8(what) + ": " + std::strerror(error));
}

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
    // Comparing cleaned paths first matches equal paths written differently even when the file
    // does not exist yet. A canonical path is empty for a missing file, so two missing files are
    // not counted as the same.
    if (QDir::cleanPath(a) == QDir::cleanPath(b))
        return true;
    const QString ca = QFileInfo(a).canonicalFilePath();
    return !ca.isEmpty() && ca == QFileInfo(b).canonicalFilePath();
}

void write_all(QFile& out, const char* data, qint64 size)
{
    while (size > 0) {
        const qint64 written = out.write(data, size);
        if (written <= 0) {
            // errno is read at once, before errorString runs. An empty or "Unknown error" reason
            // is replaced by the system's text.
            const int code = errno;
            const QString reason = out.errorString();
            throw std::runtime_error(u8(reason.isEmpty() || reason == u"Unknown error"
                                            ? QString::fromLocal8Bit(std::strerror(code))
                                            : reason));
        }
        // After a short write, the loop tries again with the rest of the block.
        data += written;
        size -= written;
    }
}

void remove_temporary_archive(const QString& temporary)
{
    QFile::remove(temporary);
    const QFileInfo info(temporary);
    QDir folder = info.absoluteDir();
    // The pattern "<name>.*" matches the ZIP library's temporaries. Hidden is needed because the
    // names start with a dot.
    for (const QString& name :
         folder.entryList({info.fileName() + QStringLiteral(".*")}, QDir::Files | QDir::Hidden))
        folder.remove(name);
}

bool process_alive(qint64 pid)
{
    if (pid <= 0)
        return false;
    // This process is counted as running without asking the system.
    if (pid == QCoreApplication::applicationPid())
        return true;
#ifdef Q_OS_WIN
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, DWORD(pid));
    if (!process)
        return GetLastError() != ERROR_INVALID_PARAMETER;
    DWORD code = 0;
    const bool running = GetExitCodeProcess(process, &code) && code == STILL_ACTIVE;
    CloseHandle(process);
    return running;
#else
    // Signal 0 only checks. EPERM (the process exists but belongs to another user) counts as
    // running; only ESRCH counts as gone.
    return ::kill(pid_t(pid), 0) == 0 || errno != ESRCH;
#endif
}

bool held_by_running_process(const QString& name)
{
    // Captures the process id. For example, ".backup-4242-ab12cd34" yields 4242. A name without a
    // numeric id does not match and counts as held by nobody.
    static const QRegularExpression MARKED(
        QStringLiteral(R"(^\.(?:tillbrook|backup)-(\d{1,10})-)"));
    const QRegularExpressionMatch match = MARKED.match(name);
    return match.hasMatch() && process_alive(match.captured(1).toLongLong());
}

void remove_stale_temporaries(const QString& folder)
{
    static const QRegularExpression OURS(
        QStringLiteral(R"(^\.tillbrook-(\d{1,10}-)?[a-z0-9_]{8}\.tmp(\.[A-Za-z0-9]{6})?$)"));
    QDir dir(folder);
    for (const QFileInfo& entry : dir.entryInfoList({QStringLiteral(".tillbrook-*.tmp*")},
                                                    QDir::Files | QDir::Dirs | QDir::Hidden |
                                                        QDir::System | QDir::NoDotAndDotDot)) {
        if (!OURS.match(entry.fileName()).hasMatch() || held_by_running_process(entry.fileName()))
            continue;
        // A link is removed as a name, never followed into what it points at.
        if (entry.isDir() && !entry.isSymLink())
            QDir(entry.filePath()).removeRecursively();
        else
            dir.remove(entry.fileName());
    }
}

std::string zip_error_text(int code)
{
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    // The text is copied into a std::string before zip_error_fini releases the error.
    std::string text = zip_error_strerror(&error);
    zip_error_fini(&error);
    return text;
}

bool mostly_incompressible(const QString& path)
{
    constexpr int SAMPLES = 16;
    constexpr qint64 SAMPLE = 65536;
    QFile file(path);
    // Files shorter than 16 × 64 KiB (1 MiB) are not sampled and count as compressible, so deflate
    // is tried on them.
    if (!file.open(QIODevice::ReadOnly) || file.size() < SAMPLES * SAMPLE)
        return false;
    qint64 raw = 0, packed = 0;
    for (int i = 0; i < SAMPLES; ++i) {
        // The samples start at evenly spaced offsets. For a 32 MiB file, they start every 2 MiB.
        if (!file.seek(file.size() / SAMPLES * i))
            return false;
        const QByteArray sample = file.read(SAMPLE);
        raw += sample.size();
        // Level 1 is the fastest compression and is enough to judge the file.
        packed += qCompress(sample, 1).size();
    }
    // True when the samples shrink to no less than 90% of their size. For example, raw 1,048,576
    // and packed 950,000 give 9,500,000 > 9,437,184, so the database is stored uncompressed.
    return packed * 10 > raw * 9;
}

void write_archive(const QString& archive, const QString& database,
                   const std::function<std::string()>& manifest, bool deflate_database,
                   const encrypted_archive::Passphrase* passphrase,
                   encrypted_archive::KdfSettings settings)
{
    // Unbuffered: a full disk is told by the write that failed, with the system's reason.
    QFile out(archive);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
        fail_with_system_error(QStringLiteral("Could not write the backup"), errno);
    std::optional<encrypted_archive::Encryptor> encryptor;
    // Both sinks capture by reference; `out` and `encryptor` outlive the writer within this
    // function.
    zip_writer::Sink sink = [&](const char* data, std::int64_t size) {
        write_all(out, data, size);
    };
    if (passphrase) {
        encryptor.emplace(out, *passphrase, settings);
        // With a passphrase, the ZIP bytes go through the encryptor, which was built on `out`, so
        // only encrypted bytes reach the file.
        sink = [&](const char* data, std::int64_t size) { encryptor->write(data, size); };
    }
    zip_writer::Writer writer(sink);
    // Progress is reported for the database member only.
    writer.add_file(DATABASE_MEMBER, database, deflate_database && !mostly_incompressible(database),
                    [](double done) { progress::report(done); });
    // The manifest text is made only after the database member has been written.
    writer.add_bytes(MANIFEST_MEMBER, manifest());
    // The writer must finish first, so that its last bytes pass through the encryptor before the
    // encryptor finishes.
    writer.finish();
    if (encryptor)
        encryptor->finish();
    out.close();
}

void read_member(zip_t* zip, zip_uint64_t index, qint64 declared,
                 const std::function<void(const char*, qint64)>& take)
{
    zip_file_t* file = zip_fopen_index(zip, index, 0);
    if (!file)
        throw ValidationError(NOT_VALID);
    // The guard closes the member only if it is still open, that is, when a throw left the
    // function early. After the explicit close below, `file` is null.
    AtScopeEnd close_on_error([&] {
        if (file)
            zip_fclose(file);
    });
    // Uninitialised and no larger than the member: zeroing a megabyte for every small member
    // read cost more than the reading.
    const auto size = std::size_t(std::clamp<qint64>(declared + 1, 1, BLOCK));
    const auto block = std::make_unique_for_overwrite<char[]>(size);
    qint64 count = 0;
    for (;;) {
        const zip_int64_t read = zip_fread(file, block.get(), size);
        if (read < 0)
            throw ValidationError(NOT_VALID);
        if (read == 0)
            break;
        count += read;
        // More than the header declared is damage: the read stops there.
        if (count > declared)
            throw ValidationError(NOT_VALID);
        take(block.get(), read);
    }
    // The CRC check that ran when the read reached the end shows up in this result.
    const int closed = zip_fclose(file);
    file = nullptr;
    if (closed != 0)
        throw ValidationError(NOT_VALID);
}

} // namespace archive_file
