#pragma once

#include <QString>

// The non-interactive self-check of an installed package: the window toolkit starts, the
// tray image draws, a PDF report renders and the login command can be worked out. Writes
// the four answers as JSON to `path`. Opens no family records. Returns false (with the
// reason in `error`) only when the answers could not be written.
namespace package_check {

bool run(const QString& path, QString* error = nullptr);

} // namespace package_check
