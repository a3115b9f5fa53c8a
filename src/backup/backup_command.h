#pragma once

#include <vector>

#include "common/command_line.h"

// The headless backup commands, for backups kept on a schedule (cron, a systemd timer) and for
// recovering on a new machine or from a script:
//   tillbrook --backup PATH [--kind KIND]   makes an archive of the family records at PATH;
//   tillbrook --check-backup PATH           runs every check and prints the archive's facts;
//   tillbrook --restore PATH [--yes]        checks, saves a safety copy and restores.
// `--backup PATH --encrypt` makes a passphrase-encrypted backup; an encrypted one is recognised
// by the other two. The passphrase comes from `--passphrase-file FILE` or the terminal (no
// echo), never from the command line or the environment.
// No window, no tray, no window toolkit: they need only Qt Core. Each exits 0 on success and 1
// with the reason otherwise. Without --yes a restore asks on the console's input when that is
// a terminal.
std::vector<const command_line::Command*> backup_commands();
