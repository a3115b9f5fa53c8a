#include "exports/export_file.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryFile>

#include <cstdio>

#include "common/errors.h"
#include "common/text.h"
#include "store/database.h"

namespace export_file {

void check_destination(const QString& path, const QString& data_folder)
{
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
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw std::runtime_error(u8(QStringLiteral("Could not write the export to %1: %2")
                                        .arg(QDir::toNativeSeparators(path), file.errorString())));
    // The temporary file is made owner-only before the first byte of health data goes in.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    write(file);
    if (!file.commit())
        throw std::runtime_error(u8(QStringLiteral("Could not write the export to %1: %2")
                                        .arg(QDir::toNativeSeparators(path), file.errorString())));
}

void save_private_by_name(const QString& path, const std::function<void(const QString&)>& write)
{
    const QFileInfo target(path);
    // QTemporaryFile makes its file owner-only (0600).
    QTemporaryFile temporary(
        target.absoluteDir().filePath(QStringLiteral(".tillbrook-export-XXXXXX")));
    if (!temporary.open())
        throw std::runtime_error(
            u8(QStringLiteral("Could not write the export to %1: %2")
                   .arg(QDir::toNativeSeparators(path), temporary.errorString())));
    temporary.close();
    write(temporary.fileName());
    QFile::setPermissions(temporary.fileName(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // rename() replaces an older export of the same name in one step.
    if (std::rename(QFile::encodeName(temporary.fileName()).constData(),
                    QFile::encodeName(target.absoluteFilePath()).constData()) != 0)
        throw std::runtime_error(u8(QStringLiteral("Could not write the export to %1.")
                                        .arg(QDir::toNativeSeparators(path))));
    temporary.setAutoRemove(false);
}

} // namespace export_file
