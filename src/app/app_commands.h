#pragma once

#include "common/command_line.h"

// The modes of the program itself, beside the window:
//   tillbrook --version                 the version, with nothing started at all;
//   tillbrook --verify-package FILE     the installed copy's self-check, as JSON;
//   tillbrook --windows-startup         the sign-in start: the tray and reminders only.
const command_line::Command& version_command();
const command_line::Command& verify_package_command();
const command_line::Command& login_start_command();

// Opens the window on the family records (a QApplication must exist); returns the exit
// status. A login start stays in the tray, or ends at once when the user switched it off.
int run_window(bool login_start);
