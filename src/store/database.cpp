/*
 * Finds and opens the SQLite family database, keeps its folder and file owner-only where POSIX
 * permissions apply, and turns SQLite error text into messages for the user. Both DatabaseFile
 * constructors settle an absolute path and call open(). open() makes the folder, creates the file
 * through a first connection and applies the schema; later connections come from connect() or
 * connect_read_only(). inside_data_folder checks whether a target path resolves to a place under
 * the data folder.
 */
#include "store/database.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include "common/text.h"
#include "store/schema.h"

namespace {
const char* const DATA_FOLDER_NAME = "TillbrookPHRData";
} // namespace

void make_private_folder(const QString& folder)
{
    QDir dir;
    // Made owner-only from the start, never open to others for a moment; its parents are
    // the system's.
    const QString clean = QDir::cleanPath(QDir(folder).absolutePath());
    // Either the folder already exists, or its parents are made and then the folder itself with
    // owner-only rights. A folder that appears between the two steps still counts.
    const bool made = QFileInfo(clean).isDir() ||
                      (dir.mkpath(QFileInfo(clean).absolutePath()) &&
                       (dir.mkdir(clean, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner) ||
                        QFileInfo(clean).isDir()));
    if (!made)
        throw std::runtime_error(u8(QStringLiteral("Could not create the folder %1.").arg(folder)));
#ifndef Q_OS_WIN
    // Applied again even to a folder that already existed, which narrows any looser rights it had.
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
#endif
}

void make_private_file(const QString& file)
{
#ifndef Q_OS_WIN
    QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
#else
    Q_UNUSED(file);
#endif
}

bool inside_data_folder(const QString& target, const QString& data_folder)
{
    const QString data = QDir(data_folder).canonicalPath();
    if (data.isEmpty())
        return false;
    // The nearest folder that exists, resolved, so links and ".." cannot hide the place.
    QFileInfo folder(QFileInfo(target).absolutePath());
    // Climbs to the nearest existing ancestor and stops at the root. canonicalFilePath() is empty
    // for a missing path, which would never match.
    while (!folder.exists() && !folder.isRoot() && folder.absolutePath() != folder.filePath())
        folder = QFileInfo(folder.absolutePath());
    const QString resolved = folder.canonicalFilePath();
    // The '/' suffix keeps a sibling folder whose name merely begins with the data folder's name
    // from matching.
    return resolved == data || resolved.startsWith(data + u'/');
}

QString DatabaseFile::default_data_folder()
{
    // LOCALAPPDATA is used on every platform when it is set; elsewhere the generic data location
    // is the fallback.
    const QString local = qEnvironmentVariable("LOCALAPPDATA");
    if (!local.isEmpty())
        return QDir(local).filePath(DATA_FOLDER_NAME);
#ifdef Q_OS_WIN
    throw std::runtime_error("The local application data folder (LOCALAPPDATA) is not set.");
#else
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (base.isEmpty())
        throw std::runtime_error("No folder for application data was found on this computer.");
    return QDir(base).filePath(DATA_FOLDER_NAME);
#endif
}

// The default is family.db in the data folder; default_data_folder() can throw, so construction
// can fail.
DatabaseFile::DatabaseFile() : m_path(QDir(default_data_folder()).filePath("family.db"))
{
    open();
}

DatabaseFile::DatabaseFile(const QString& path) : m_path(QFileInfo(path).absoluteFilePath())
{
    open();
}

QString DatabaseFile::data_folder() const
{
    return QFileInfo(m_path).absolutePath();
}

SQLite::Database DatabaseFile::connect() const
{
    return SQLite::Database(u8(m_path), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE,
                            BUSY_TIMEOUT_MS);
}

SQLite::Database DatabaseFile::connect_read_only() const
{
    return SQLite::Database(u8(m_path), SQLite::OPEN_READONLY, BUSY_TIMEOUT_MS);
}

void DatabaseFile::open()
{
    const QFileInfo info(m_path);
    // Only a folder that does not exist yet is created owner-only; an existing one keeps its
    // rights.
    if (info.absoluteDir().exists()) {
        QDir().mkpath(info.absolutePath());
    } else {
        make_private_folder(info.absolutePath());
    }
    // Checked before connecting, because OPEN_CREATE makes the file. Only a file created by this
    // call is then made private.
    const bool existed = info.exists();
    auto db = connect();
    if (!existed)
        make_private_file(m_path);
    ensure_schema(db);
}

QString database_problem(const QString& error, const QString& path)
{
    const QString details = QStringLiteral("\n\nDetails: ") + error;
    const QString lower = error.toLower();
    // Matched on lowercased text. Lock and busy are checked first, so a message holding both
    // "busy" and "corrupt" is reported as the file being in use.
    if (lower.contains(u"locked") || lower.contains(u"busy"))
        return QStringLiteral("Another program is using %1. Close it and try again.").arg(path) +
               details;
    if (lower.contains(u"not a database") || lower.contains(u"malformed") ||
        lower.contains(u"corrupt"))
        return QStringLiteral("%1 is damaged and cannot be read. The family records can be "
                              "restored from a backup in Backup & Restore; the safety backups "
                              "made before each restore are in %2.")
                   .arg(path, QDir(QFileInfo(path).absolutePath()).filePath("safety_backups")) +
               details;
    // An error that matches neither case is returned as it is, without the details prefix.
    return error;
}
