#include "medications/medication_editor_store.h"

#include "common/errors.h"
#include "common/text.h"
#include "medications/medication_refills.h"
#include "store/contact_format.h"
#include "store/member_fields.h"
#include "store/member_lists.h"
#include "store/schema.h"

namespace {

// The medication as the member rules leave it: exactly the medication fields, trimmed.
Json normalised_medication(const Json& values)
{
    Json medication = Json::object();
    for (const auto& field : MEDICATION_FIELDS)
        medication[field.key] = u8(text_field(values, field.key));
    if (text_field(medication, "refill_date").trimmed().isEmpty()) {
        try {
            medication["refill_date"] = u8(estimate_refill(medication));
        } catch (const ValidationError&) {
            // As-needed medicines and missing supply details keep an empty refill date.
        }
    }
    const Json checked =
        validate_member({{"name", "Medication owner"}, {"medications", Json::array({medication})}});
    return checked["medications"][0];
}

} // namespace

bool same_medication(const Json& a, const Json& b)
{
    return nlohmann::json::parse(a.dump()) == nlohmann::json::parse(b.dump());
}

MedicationEditorStore::MedicationEditorStore(FamilyStore family) : m_family(std::move(family))
{}

Json MedicationEditorStore::drafts() const
{
    Json drafts = Json::object();
    auto db = m_family.connect();
    SQLite::Statement query(db, "SELECT draft_key, fields FROM medication_editor_drafts "
                                "ORDER BY rowid");
    while (query.executeStep()) {
        const Json payload = parse_json(query.getColumn(1).getString());
        drafts[query.getColumn(0).getString()] = payload.is_object() ? payload : Json::object();
    }
    return drafts;
}

void MedicationEditorStore::save_draft(const QString& key, const Json& payload) const
{
    static const std::array<const char*, 2> columns{"draft_key", "fields"};
    auto db = m_family.connect();
    SQLite::Statement upsert(db, sql::upsert("medication_editor_drafts", columns, "draft_key"));
    upsert.bind(1, u8(key));
    upsert.bind(2, to_escaped_json(payload));
    upsert.exec();
}

void MedicationEditorStore::discard_draft(const QString& key) const
{
    auto db = m_family.connect();
    SQLite::Statement erase(db, "DELETE FROM medication_editor_drafts WHERE draft_key = ?");
    erase.bind(1, u8(key));
    erase.exec();
}

int MedicationEditorStore::save(const QString& key, const Json& payload) const
{
    const Json values = payload.contains("values") && payload["values"].is_object()
                            ? payload["values"]
                            : Json::object();
    if (text_field(values, "name").trimmed().isEmpty())
        throw ValidationError("Please enter a medication name.");
    const Json medication = normalised_medication(values);

    const Json member_id = payload.contains("member_id") ? payload["member_id"] : Json();
    const bool new_member = member_id.is_null();

    auto db = m_family.connect();
    SQLite::Transaction transaction(db, SQLite::TransactionBehavior::IMMEDIATE);

    std::optional<qint64> saved_id;
    if (!new_member)
        saved_id = text_field(payload, "member_id").toLongLong();
    MemberListEdit lists(db, saved_id, "medications");
    if (!new_member && !lists.member_exists())
        throw ValidationError("This family member could not be found.");
    if (new_member && !lists.profile_exists())
        throw ValidationError("This unfinished family member could not be found.");
    Json list = lists.profile_list().value_or(lists.member_list());

    const Json index = payload.contains("index") ? payload["index"] : Json();
    if (index.is_null()) {
        list.push_back(medication);
    } else {
        const qint64 position = index.is_number_integer() ? index.get<qint64>() : -1;
        const Json original = payload.contains("original") ? payload["original"] : Json();
        if (position < 0 || position >= static_cast<qint64>(list.size()) ||
            !same_medication(list[static_cast<size_t>(position)], original))
            throw StaleMedicationEdit("This medication changed since it was opened. Close this "
                                      "window and refresh before editing it again.");
        list[static_cast<size_t>(position)] = medication;
    }

    Json pharmacy = Json::object();
    for (const char* field : PHARMACY_FIELDS)
        pharmacy[field] = u8(text_field(values, field).trimmed());
    pharmacy["pharmacy_phone"] = u8(format_phone(text_field(pharmacy, "pharmacy_phone")));

    // Editing the saved list, this store knows the moves: every entry stays in its place (one
    // edited there, or one added after them). Over the unfinished profile's list, they are
    // guessed.
    std::optional<EntryMoves> moves;
    if (!lists.profile_list()) {
        moves.emplace();
        for (size_t i = 0; i < lists.member_list().size(); ++i)
            moves->push_back(i);
    }
    const int moved = lists.store(list, list, pharmacy, moves);
    SQLite::Statement erase(db, "DELETE FROM medication_editor_drafts WHERE draft_key = ?");
    erase.bind(1, u8(key));
    erase.exec();
    transaction.commit();
    return moved;
}
