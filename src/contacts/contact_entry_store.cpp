#include "contacts/contact_entry_store.h"

#include "common/errors.h"
#include "common/text.h"
#include "store/contact_format.h"
#include "store/schema.h"

namespace {

// The keys of a saved contact, in stored order.
constexpr std::array<const char*, 6> CONTACT_KEYS{"name",  "category", "relationship",
                                                  "phone", "email",    "address"};

// Stored with non-ASCII characters escaped, as the other single-column rewrites are.
std::string escaped(const Json& value)
{
    return value.dump(-1, ' ', true);
}

} // namespace

ContactEntryStore::ContactEntryStore(FamilyStore family) : m_family(std::move(family))
{}

Json ContactEntryStore::draft() const
{
    auto db = m_family.connect();
    SQLite::Statement query(db, "SELECT fields FROM contact_entry_draft WHERE id = 1");
    if (!query.executeStep())
        return Json::object();
    const Json fields = parse_json(query.getColumn(0).getString());
    return fields.is_object() ? fields : Json::object();
}

void ContactEntryStore::save_draft(const Json& values) const
{
    Json fields = Json::object();
    for (const char* key : CONTACT_ENTRY_KEYS)
        fields[key] = u8(text_field(values, key));
    static const std::array<const char*, 2> columns{"id", "fields"};
    auto db = m_family.connect();
    SQLite::Statement upsert(db, sql::upsert("contact_entry_draft", columns, "id"));
    upsert.bind(1, 1);
    upsert.bind(2, escaped(fields));
    upsert.exec();
}

void ContactEntryStore::save(const Json& values) const
{
    if (text_field(values, "name").trimmed().isEmpty())
        throw ValidationError("Please enter a contact name.");
    const QString member_text = text_field(values, "member_id").trimmed();
    bool fits = false;
    const qint64 member_id = member_text.toLongLong(&fits);
    if (!is_ascii_digits(member_text) || !fits)
        throw ValidationError("Please choose a family member.");

    Json contact = Json::object();
    for (const char* key : CONTACT_KEYS)
        contact[key] = u8(text_field(values, key).trimmed());
    if (!is_one_of(text_field(contact, "category"), CONTACT_TYPES))
        throw ValidationError("Please choose a contact type.");
    contact["phone"] = u8(format_phone(text_field(contact, "phone")));

    auto db = m_family.connect();
    SQLite::Transaction transaction(db, SQLite::TransactionBehavior::IMMEDIATE);
    Json contacts;
    {
        SQLite::Statement read(db, "SELECT contacts FROM family_members WHERE id = ?");
        read.bind(1, static_cast<int64_t>(member_id));
        if (!read.executeStep())
            throw ValidationError("Please choose an existing family member.");
        contacts = parse_json(read.getColumn(0).getString());
    }
    if (!contacts.is_array())
        contacts = Json::array();
    contacts.push_back(contact);
    {
        SQLite::Statement write(db, "UPDATE family_members SET contacts = ? WHERE id = ?");
        write.bind(1, escaped(contacts));
        write.bind(2, static_cast<int64_t>(member_id));
        write.exec();
    }

    const std::string profile_key = "member:" + std::to_string(member_id);
    SQLite::Statement read_profile(db, "SELECT fields FROM family_drafts WHERE draft_key = ?");
    read_profile.bind(1, profile_key);
    if (read_profile.executeStep()) {
        Json profile = parse_json(read_profile.getColumn(0).getString());
        read_profile.reset();
        if (profile.is_object()) {
            // An unfinished profile without a list of its own takes the member's whole list,
            // so the wizard shows the new contact too.
            auto it = profile.find("contacts");
            if (it != profile.end() && it->is_array())
                it->push_back(contact);
            else
                profile["contacts"] = contacts;
            SQLite::Statement write(db, "UPDATE family_drafts SET fields = ? WHERE draft_key = ?");
            write.bind(1, escaped(profile));
            write.bind(2, profile_key);
            write.exec();
        }
    }
    db.exec("DELETE FROM contact_entry_draft WHERE id = 1");
    transaction.commit();
}
