#pragma once

#include <map>
#include <optional>

#include <QDate>
#include <QString>
#include <SQLiteCpp/SQLiteCpp.h>

#include "common/errors.h"
#include "common/json.h"
#include "store/database.h"
#include "store/member_fields.h"

// The family members and their unfinished profiles, on the database file. A cheap value
// object that every other store is built on.
class FamilyStore : public DatabaseFile
{
public:
    using DatabaseFile::DatabaseFile;

    Json members() const;                   // array of member records, by id
    std::map<QString, Json> drafts() const; // draft_key -> decoded fields
    void save_draft(const QString& key, const Json& fields) const;
    // Validates and inserts (no id) or updates a member; drops the unfinished profile under
    // draft_key in the same transaction. Throws ValidationError with the user's sentence.
    // The member's dose times follow its medicines; `moved_times` learns how many moved.
    qint64 save(const Json& values, std::optional<qint64> member_id = std::nullopt,
                const std::optional<QString>& draft_key = std::nullopt,
                int* moved_times = nullptr) const;
};

// The member a command line names by number, or else by name (any case, spaces around it
// ignored). Throws ValidationError when no member or more than one has that name.
Json member_named(const Json& members, const QString& wanted);

// Checks and normalises a member's values; throws ValidationError with the user's sentence.
Json validate_member(const Json& values, const QDate& today = QDate::currentDate());

// Decodes the JSON columns of one family_members row read by `select *`.
Json read_member_row(SQLite::Statement& row);
