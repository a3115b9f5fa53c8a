#pragma once

#include <QString>
#include <SQLiteCpp/SQLiteCpp.h>

inline constexpr int BUSY_TIMEOUT_MS = 10000;

// The file family.db: where it lives and how to reach it. Holds only the path; every
// operation opens its own connection, so a copy may be used from any thread.
class DatabaseFile
{
public:
    // family.db in the data folder. Creates the folder (owner-only) and the file when missing
    // and brings its tables up to this version of the program.
    DatabaseFile();
    explicit DatabaseFile(const QString& path);

    // The data folder: $LOCALAPPDATA/TillbrookPHRData, or the platform's data location.
    static QString default_data_folder();

    const QString& path() const { return m_path; }
    // The folder that holds the database and the files kept beside it.
    QString data_folder() const;

    // A new read-write connection with a 10 s busy wait. The caller owns and closes it.
    SQLite::Database connect() const;
    // A new read-only connection with the same busy wait.
    SQLite::Database connect_read_only() const;

private:
    void open();
    QString m_path;
};

// The text shown when the family records at `path` cannot be opened: what the user can do
// about a locked or damaged file, with the database's own message kept at the end; any other
// error's message as it is.
QString database_problem(const QString& error, const QString& path);

// Creates a folder and its parents; owner-only (0700) on POSIX because it holds health data.
void make_private_folder(const QString& folder);
// Restricts a file to its owner (0600) on POSIX.
void make_private_file(const QString& file);

// Whether `target` lies in the data folder or below it, where the program replaces and removes
// files of its own (the lock, previews, leftovers): no place for a file the user keeps, such as
// a backup or an export.
bool inside_data_folder(const QString& target, const QString& data_folder);
