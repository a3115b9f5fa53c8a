#pragma once

// Files the family relies on (backups, safety copies, exports, reports) must still be there,
// whole, after a power cut that follows the word "saved". Every such file is written as a
// temporary beside its destination, flushed to the disk, renamed into place, and then the
// folder that now names it is flushed too; only then has it been saved.

#include <functional>

#include <QByteArray>
#include <QIODevice>
#include <QString>

namespace durable_file {

inline constexpr const char* NOT_A_FILE =
    "That name belongs to a device, a pipe or a socket, not a file. Please choose another name.";

// A new, empty, owner-only file ".tillbrook-<process id>-<random>.tmp" in `folder`. The
// process id tells a later run whether the file is still being written; `what` begins the
// sentence of a failure ("Could not create the backup file").
QString create_temporary(const QString& folder, const QString& what);
// The same name as a new owner-only folder, for something written as a whole folder.
QString create_temporary_folder(const QString& folder, const QString& what);

// Flushes a file's contents, or a folder's names, to the disk; throws std::runtime_error
// with the system's reason.
void flush(const QString& path);

// Moves `from` to `to` unless something already exists at `to`; returns 0 or an errno value.
int rename_no_replace(const QString& from, const QString& to);

enum class Replace { No, Yes };
// Flushes `temporary` (a file, or a folder whose contents were flushed already), renames it
// to `target` and flushes the folder of `target`. Returns 0 or an errno value (EEXIST when
// `replace` is No and the name is taken).
int place(const QString& temporary, const QString& target, Replace replace);

// Writes a whole file at `path` through an owner-only temporary beside it, replacing what was
// there, and returns only once it is on the disk. What `write` throws goes through as it is;
// failures of the file itself throw std::runtime_error "<what>: <reason>", or the reason
// alone when `what` is empty. A failure leaves nothing new behind. A name that is taken by
// something other than a file or a folder (a named pipe, a device) is refused with a
// ValidationError saying so: it is never replaced by a file.
void save(const QString& path, const std::function<void(QIODevice&)>& write,
          const QString& what = {}, QIODevice::OpenMode extra = {});
void save(const QString& path, const QByteArray& bytes, const QString& what = {});

// Writes a new owner-only file at `path` and flushes it, for a file inside a temporary folder
// that is placed as a whole afterwards.
void write_flushed(const QString& path, const QByteArray& bytes, const QString& what);

} // namespace durable_file
