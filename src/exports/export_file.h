#pragma once

#include <functional>

#include <QByteArray>
#include <QIODevice>
#include <QString>

// Writing an export: it holds health information, so it goes through a temporary file in the
// destination's folder, owner-only from the start, and is renamed into place only when whole.
// A failure leaves nothing under the chosen name.
namespace export_file {

inline constexpr const char* INSIDE_DATA_FOLDER =
    "Please save exports outside Tillbrook's data folder, for example in your Documents folder.";

// Throws ValidationError when `path` lies in the program's data folder or names a folder.
void check_destination(const QString& path, const QString& data_folder);

// Writes the whole block or throws std::runtime_error with the system's reason.
void write_all(QIODevice& out, const QByteArray& bytes);

// Calls `write` with an owner-only temporary file beside `path`, then puts it in place, on the
// disk before this returns.
void save_private(const QString& path, const std::function<void(QIODevice&)>& write);

} // namespace export_file
