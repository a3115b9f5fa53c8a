#pragma once

// The database side of checking a backup: what the extracted copy must be before it may
// replace the live records, and making it fit to be copied in.

#include <utility>

#include <QString>
#include <QtGlobal>

namespace backup_check {

// What the check may cost besides its step budget, whatever route an archive finds: a
// wall-clock deadline that grows with the file, and memory SQLite may take beyond what it held
// when the check began. Past either, the file is refused as damaged.
struct Bounds
{
    qint64 milliseconds = 10000;
    qint64 milliseconds_per_mib = 1000;
    qint64 memory = qint64(64) << 20;
};

// The checks of the extracted copy at `path`, in order: only the program's own schema
// objects, a version this program reads, SQLite's integrity check within a budget of
// `steps_per_byte` virtual machine steps per byte of the file, the family tables and
// columns, the member limit. Returns (members, documents); throws ValidationError.
std::pair<qint64, qint64> check_database(const QString& path, qint64 steps_per_byte,
                                         Bounds bounds = {});

// Makes the checked copy what the live database may hold before it is copied in, so the live
// file changes in one transaction: the rollback journal whatever mode the backup was made in
// (a WAL header copied into the live file would switch it to WAL behind our back), this
// version's tables, and the program's own triggers in place of whatever versions of them the
// backup brought.
void prepare_for_restore(const QString& path);

} // namespace backup_check
