/*
 * Guards and writes export files. check_destination refuses a path inside the data folder or one
 * that names a folder. write_all turns a short write into an exception. save_private passes the
 * write callback to durable_file::save along with a failure message naming the path.
 */
#include "exports/export_file.h"

#include <QDir>
#include <QFileInfo>

#include "common/durable_file.h"
#include "common/errors.h"
#include "common/text.h"
#include "store/database.h"

namespace export_file {

void check_destination(const QString& path, const QString& data_folder)
{
    // The absolute form makes a relative name compare correctly against the data folder.
    if (inside_data_folder(QFileInfo(path).absoluteFilePath(), data_folder))
        throw ValidationError(INSIDE_DATA_FOLDER);
    if (QFileInfo(path).isDir())
        throw ValidationError("That is a folder. Please choose a name for the export file.");
}

void write_all(QIODevice& out, const QByteArray& bytes)
{
    if (out.write(bytes) != bytes.size())
        throw std::runtime_error(
            u8(QStringLiteral("Could not write the export: %1").arg(out.errorString())));
}

void save_private(const QString& path, const std::function<void(QIODevice&)>& write)
{
    durable_file::save(
        path, write,
        QStringLiteral("Could not write the export to %1").arg(QDir::toNativeSeparators(path)));
}

} // namespace export_file
