#pragma once

#include <QStringList>

#include <cstdio>
#include <optional>

// The headless backup commands, for backups kept on a schedule (cron, a systemd timer) and for
// recovering on a new machine or from a script:
//   tillbrook --backup PATH [--kind KIND]   makes an archive of the family records at PATH;
//   tillbrook --check-backup PATH           runs every check and prints the archive's facts;
//   tillbrook --restore PATH [--yes]        checks, saves a safety copy and restores.
// `--backup PATH --encrypt` makes a passphrase-encrypted backup; an encrypted one is recognised
// by the other two. The passphrase comes from `--passphrase-file FILE` or the terminal (no
// echo), never from the command line or the environment.
// No window, no tray, no window toolkit: they need only Qt Core. Returns the exit status (0 on
// success; 1 with the reason on `err` otherwise; 2 for a command line it cannot act on), or
// nothing when the arguments (the program's name first) hold no backup command. Without --yes
// a restore asks on `in` when that is a terminal.
std::optional<int> run_backup_command(const QStringList& arguments, std::FILE* out, std::FILE* err,
                                      std::FILE* in = stdin);

// Whether the raw command line names a backup command, before any application object exists.
bool is_backup_command(int argc, char* argv[]);
