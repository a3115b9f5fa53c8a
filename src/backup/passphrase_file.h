#pragma once

#include <QString>

#include "backup/encrypted_archive.h"

// The passphrase of an encrypted backup, read from a file for runs with no one at a terminal.
namespace passphrase_file {

// The longest passphrase, in bytes.
inline constexpr std::size_t LIMIT = 1024;

inline constexpr const char* NOT_A_FILE =
    "The passphrase file is not a regular file. Please give a file that holds the passphrase "
    "on its first line.";
inline constexpr const char* UTF16 =
    "The passphrase file is saved as UTF-16. Please save it as UTF-8, the passphrase on its "
    "first line.";
inline constexpr const char* HOLDS_NUL =
    "The passphrase file holds a NUL byte. Please save it as UTF-8 text, the passphrase on its "
    "first line.";
inline constexpr const char* NOT_UTF8 =
    "The passphrase file is not UTF-8 text. Please save it as UTF-8, the passphrase on its "
    "first line.";
inline constexpr const char* TOO_LONG = "The passphrase on the file's first line is longer than "
                                        "1024 bytes.";
inline constexpr const char* EMPTY = "The passphrase file is empty.";

// The first line of the file at `path` (without its line end and without a UTF-8 byte-order
// mark), in guarded memory. The key is made from the passphrase as UTF-8, so a file in
// another encoding, which typing the same passphrase would never match, is refused; so is
// anything but a regular file (a named pipe would wait for ever). Throws ValidationError with
// the sentence that says why.
encrypted_archive::Passphrase read(const QString& path);

} // namespace passphrase_file
