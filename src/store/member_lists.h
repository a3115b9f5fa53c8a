#pragma once

#include <optional>
#include <string>

#include <QtGlobal>
#include <SQLiteCpp/Database.h>

#include "common/json.h"
#include "store/medication_moves.h"

// One of a member's list columns (contacts, medications) together with the copy of it in the
// member's unfinished profile, which the wizard shows instead while the profile is open. Every
// change made outside the wizard goes through here, so the two never drift apart. Reads and
// writes inside the caller's transaction.
class MemberListEdit
{
public:
    // `member_id`: the saved member; none for the profile of a member not yet saved.
    MemberListEdit(SQLite::Database& db, std::optional<qint64> member_id, const char* column);

    bool member_exists() const { return m_member_exists; }
    bool profile_exists() const { return m_profile.is_object(); }
    // The saved member's list; empty when there is no member or its column is not a list.
    const Json& member_list() const { return m_member_list; }
    // The unfinished profile's own list; none when there is no profile or it has no list yet.
    std::optional<Json> profile_list() const;

    // Writes `member_list` (with the member's other text columns in `member_fields`) to the
    // saved member and `profile_list` (with the same fields) to the unfinished profile, each
    // only where it exists. A saved member's medications keep their dose times and dose log
    // through the change; returns how many entries' times moved to a new key.
    // `moves`: where each entry of the saved member's list went, when the caller knows it.
    int store(const Json& member_list, const Json& profile_list,
              const Json& member_fields = Json::object(),
              const std::optional<EntryMoves>& moves = std::nullopt);

private:
    SQLite::Database& m_db;
    std::optional<qint64> m_member_id;
    const char* m_column;
    std::string m_profile_key;
    bool m_member_exists = false;
    Json m_member_list = Json::array();
    Json m_profile; // null when there is no unfinished profile
};
