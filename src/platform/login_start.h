#pragma once

#include <QString>
#include <QStringList>

// Starting the program quietly (with --windows-startup) when the user signs in: the per-user
// Run value of the registry on Windows, an XDG autostart entry elsewhere.

inline constexpr const char* STARTUP_FLAG = "--windows-startup";
inline constexpr const char* STARTUP_TOO_LONG =
    "The Tillbrook folder path is too long for Windows automatic startup.";
inline constexpr int WINDOWS_COMMAND_LIMIT = 260;

// Arguments joined by the Windows command-line quoting rules.
QString windows_command_line(const QStringList& arguments);
// The Run value for a program: its quoted path and the flag; throws ValidationError with
// STARTUP_TOO_LONG past 260 characters.
QString windows_startup_command(const QString& program);

// One argument of a desktop entry's Exec line, quoted by the desktop-entry rules (and with
// the entry file's own escapes applied).
QString desktop_exec_argument(const QString& argument);
// The whole autostart entry for a program.
QString autostart_entry(const QString& program);
// $XDG_CONFIG_HOME/autostart/tillbrook.desktop (~/.config when the variable is unset).
QString autostart_entry_path();

// The program's own path (on Linux an AppImage's path when it runs from one).
QString program_path();
// The command the login entry runs on this system. On Windows it fails with
// STARTUP_TOO_LONG as above.
QString startup_command();
// Writes or removes the login entry. Removing one that is not there is no error; other
// failures throw with the system's message.
void set_startup_enabled(bool enabled);
