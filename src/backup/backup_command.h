#pragma once

#include <QStringList>

#include <cstdio>
#include <optional>

// The headless backup commands, for backups kept on a schedule (cron, a systemd timer):
//   tillbrook --backup PATH [--kind KIND]   makes an archive of the family records at PATH;
//   tillbrook --check-backup PATH           runs every check and prints the archive's facts.
// No window and no tray. Returns the exit status (0 on success; 1 with the check's sentence
// on `err` otherwise; 2 for a command line it cannot read), or nothing when the arguments
// hold no backup command.
std::optional<int> run_backup_command(const QStringList& arguments, std::FILE* out, std::FILE* err);
