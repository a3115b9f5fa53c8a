/*
 * Writes copies of stored documents into a private previews folder under random names. Each
 * written path is added to a process-wide list, guarded by a mutex, so remove_own can delete them
 * later. remove_stale separately clears files left by earlier runs, judged by their age.
 */
#include "records/document_previews.h"

#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QRandomGenerator>
#include <QStringList>

#include <algorithm>
#include <stdexcept>

#include "common/durable_file.h"
#include "common/errors.h"
#include "records/medical_records_store.h"
#include "store/database.h"

namespace {

QMutex g_mutex;
QStringList g_written;

QString random_name()
{
    QString name;
    // Four 32-bit values from the system generator, each written as eight zero-padded hex digits,
    // make a 32-character name.
    for (int i = 0; i < 4; ++i)
        name +=
            QStringLiteral("%1").arg(QRandomGenerator::system()->generate(), 8, 16, QChar(u'0'));
    return name;
}

} // namespace

namespace previews {

QString folder_of(const QString& data_folder)
{
    return QDir(data_folder).filePath(QStringLiteral("document_previews"));
}

QString write(const QString& data_folder, const QString& filename, const QByteArray& bytes)
{
    if (!MedicalRecordsStore::allowed_document(filename))
        throw ValidationError("This document could not be opened safely.");
    const QString folder = folder_of(data_folder);
    make_private_folder(folder);
    // Only the lower-cased suffix of the stored name is kept, so none of the stored name reaches
    // the disk: "Scan.PDF" becomes a random name ending in ".pdf".
    const QString path =
        QDir(folder).filePath(random_name() + u'.' + QFileInfo(filename).suffix().toLower());
    durable_file::save(path, bytes);
    // The lock is taken only after saving, so the disk write holds no lock; a save that throws
    // leaves the path unrecorded.
    const QMutexLocker lock(&g_mutex);
    g_written << path;
    return path;
}

void remove_stale(const QString& data_folder, const QDateTime& now)
{
    const QDir folder(folder_of(data_folder));
    if (!folder.exists())
        return;
    for (const QFileInfo& file : folder.entryInfoList(QDir::Files | QDir::Hidden))
        if (file.lastModified().secsTo(now) > 24 * 60 * 60)
            QFile::remove(file.absoluteFilePath());
}

void remove_own()
{
    const QMutexLocker lock(&g_mutex);
    // Failed removals are not retried; the list is cleared regardless.
    for (const QString& path : std::as_const(g_written))
        QFile::remove(path);
    g_written.clear();
}

} // namespace previews
