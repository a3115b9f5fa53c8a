/*
 * Keeps a saved member's list column and the same list in its unfinished profile in step. The
 * constructor reads both once. store then writes each copy only where it was found, moving
 * medication dose times before the member's row is overwritten, all on the caller's transaction.
 */
#include "store/member_lists.h"

#include <SQLiteCpp/Statement.h>

#include "store/medication_moves.h"

// An unsaved member's profile is the draft under key "new"; member 12's profile is "member:12".
MemberListEdit::MemberListEdit(SQLite::Database& db, std::optional<qint64> member_id,
                               const char* column)
    : m_db(db), m_member_id(member_id), m_column(column),
      m_profile_key(member_id ? "member:" + std::to_string(*member_id) : std::string("new"))
{
    if (m_member_id) {
        // Column names come only from the callers' constants.
        SQLite::Statement read(db, std::string("SELECT ") + column +
                                       " FROM family_members WHERE id = ?");
        read.bind(1, static_cast<int64_t>(*m_member_id));
        // With no row, member_exists stays false and store leaves family_members untouched.
        if (read.executeStep()) {
            m_member_exists = true;
            const Json list = parse_json(read.getColumn(0).getString());
            if (list.is_array())
                m_member_list = list;
        }
    }
    SQLite::Statement read(db, "SELECT fields FROM family_drafts WHERE draft_key = ?");
    read.bind(1, m_profile_key);
    if (read.executeStep()) {
        Json profile = parse_json(read.getColumn(0).getString());
        // A draft whose text decodes to anything but an object becomes an empty profile. It
        // therefore still exists, and store rewrites it.
        m_profile = profile.is_object() ? std::move(profile) : Json::object();
    }
}

std::optional<Json> MemberListEdit::profile_list() const
{
    if (!m_profile.is_object())
        return std::nullopt;
    const auto it = m_profile.find(m_column);
    if (it == m_profile.end() || !it->is_array())
        return std::nullopt;
    return *it;
}

int MemberListEdit::store(const Json& member_list, const Json& profile_list,
                          const Json& member_fields, const std::optional<EntryMoves>& moves)
{
    int moved = 0;
    if (m_member_exists) {
        // Runs before the UPDATE, while m_member_list still holds the list being replaced.
        if (std::string_view(m_column) == "medications")
            moved = follow_medications(m_db, Json(*m_member_id), m_member_list, member_list, moves);
        std::string sql = std::string("UPDATE family_members SET ") + m_column + " = ?";
        // Field names go into the SQL as given, so member_fields may hold only column names. Each
        // value must be a JSON string, since it is bound with get<std::string>.
        for (const auto& [field, value] : member_fields.items())
            sql += ", " + field + " = ?";
        SQLite::Statement write(m_db, sql + " WHERE id = ?");
        int position = 1;
        write.bind(position++, to_escaped_json(member_list));
        for (const auto& [field, value] : member_fields.items())
            write.bind(position++, value.get<std::string>());
        // The binding order matches the SQL: the list, then the fields in the object's iteration
        // order, then the id last.
        write.bind(position, static_cast<int64_t>(*m_member_id));
        write.exec();
    }
    if (m_profile.is_object()) {
        m_profile[m_column] = profile_list;
        for (const auto& [field, value] : member_fields.items())
            m_profile[field] = value;
        SQLite::Statement write(m_db, "UPDATE family_drafts SET fields = ? WHERE draft_key = ?");
        write.bind(1, to_escaped_json(m_profile));
        write.bind(2, m_profile_key);
        write.exec();
    }
    return moved;
}
