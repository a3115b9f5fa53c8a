#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

// Copies of stored documents written out so the system's viewer can open them, in the
// owner-only folder "document_previews" beside family.db. Each opening writes a new file
// (owner-only) under a random name; only the allowed document types are ever written.
namespace previews {

QString folder_of(const QString& data_folder);

// Writes the bytes as a new preview of a document stored as `filename` and returns its path.
// Throws ValidationError("This document could not be opened safely.") for a type that is not
// a document type, std::runtime_error with the system's text when writing fails.
QString write(const QString& data_folder, const QString& filename, const QByteArray& bytes);

// Removes previews older than a day (an earlier run that ended abruptly left them).
void remove_stale(const QString& data_folder, const QDateTime& now = QDateTime::currentDateTime());

// Removes every preview this run wrote; called when the program ends normally.
void remove_own();

} // namespace previews
