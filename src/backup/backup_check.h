#pragma once

// The database side of checking a backup: what the extracted copy must be before it may
// replace the live records, and making it fit to be copied in.

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>

#include <QDeadlineTimer>
#include <QString>
#include <QtGlobal>
#include <SQLiteCpp/Database.h>
#include <sqlite3.h>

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

// Bounds on a connection reading a file from outside, so no archive can make the check cost
// more than its size warrants, whatever route it finds: no value longer than LENGTH_LIMIT (one
// function call can otherwise take seconds and hundreds of MB), a small page cache, and the
// `Bounds`, watched beside the work. Within `with_step_budget` also a budget of virtual
// machine steps. (SQLite's hard heap limit would do for memory, but it holds for the whole
// process, the live records included.) A statement stopped by a bound fails with
// SQLITE_INTERRUPT.
class CheckGuard
{
public:
    static constexpr int LENGTH_LIMIT = 32 * 1024 * 1024; // above the largest document

    CheckGuard(SQLite::Database& db, qint64 file_size, Bounds bounds);
    ~CheckGuard();
    CheckGuard(const CheckGuard&) = delete;
    CheckGuard& operator=(const CheckGuard&) = delete;

    // Between the steps of the check: throws ValidationError once a bound has been passed, so a
    // statement that finished before the watch saw it does not let the check go on.
    void hold_bounds() const;

    // Runs `work` with at most `budget` hundred steps.
    template <typename Work> void with_step_budget(qint64 budget, Work work)
    {
        m_steps_left = budget;
        struct Unlimited
        {
            qint64& steps;
            ~Unlimited() { steps = -1; }
        } unlimited{m_steps_left};
        work();
    }

private:
    bool within_bounds() const;
    static int tick(void* state);

    SQLite::Database& m_db;
    sqlite3_int64 m_memory_limit;
    QDeadlineTimer m_deadline;
    sqlite3_int64 m_memory_baseline = 0;
    qint64 m_steps_left = -1; // no step budget
    std::atomic<bool> m_passed = false;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stopping = false;
    std::thread m_watch;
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
