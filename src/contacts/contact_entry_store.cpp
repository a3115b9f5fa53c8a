/*
 * Persists the add-contact entry: one draft row with id 1 in contact_entry_draft, and the finished
 * contact appended to a member's contacts. save_draft can store partial values at any time. save
 * validates first, then appends through MemberListEdit and deletes the draft inside one immediate
 * transaction, so after commit the saved contact and its draft never both exist.
 */
#include "contacts/contact_entry_store.h"

#include "common/errors.h"
#include "common/text.h"
#include "store/contact_format.h"
#include "store/member_lists.h"
#include "store/schema.h"

namespace {

// The keys of a saved contact, in stored order.
constexpr std::array<const char*, 6> CONTACT_KEYS{"name",  "category", "relationship",
                                                  "phone", "email",    "address"};

} // namespace

ContactEntryStore::ContactEntryStore(FamilyStore family) : m_family(std::move(family))
{}

Json ContactEntryStore::draft() const
{
    auto db = m_family.connect();
    SQLite::Statement query(db, "SELECT fields FROM contact_entry_draft WHERE id = 1");
    if (!query.executeStep())
        return Json::object();
    // Invalid stored text throws from parse_json; valid text that is not an object reads as no
    // draft.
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
    upsert.bind(2, to_escaped_json(fields));
    upsert.exec();
}

void ContactEntryStore::save(const Json& values) const
{
    if (text_field(values, "name").trimmed().isEmpty())
        throw ValidationError("Please enter a contact name.");
    const QString member_text = text_field(values, "member_id").trimmed();
    bool fits = false;
    const qint64 member_id = member_text.toLongLong(&fits);
    // Only plain digits that fit in qint64 pass: "12a", "-3", "+3" and a 20-digit number are all
    // refused.
    if (!is_ascii_digits(member_text) || !fits)
        throw ValidationError("Please choose a family member.");

    Json contact = Json::object();
    for (const char* key : CONTACT_KEYS)
        contact[key] = u8(text_field(values, key).trimmed());
    // Checked after trimming, exact and case-sensitive against CONTACT_TYPES.
    if (!is_one_of(text_field(contact, "category"), CONTACT_TYPES))
        throw ValidationError("Please choose a contact type.");
    contact["phone"] = u8(format_phone(text_field(contact, "phone")));

    auto db = m_family.connect();
    // IMMEDIATE takes the write lock before the lists are read, so no other writer can change them
    // between read and store; a thrown error leaves it uncommitted, and it rolls back on
    // destruction.
    SQLite::Transaction transaction(db, SQLite::TransactionBehavior::IMMEDIATE);
    MemberListEdit lists(db, member_id, "contacts");
    if (!lists.member_exists())
        throw ValidationError("Please choose an existing family member.");
    Json contacts = lists.member_list();
    contacts.push_back(contact);
    // An unfinished profile without a list of its own takes the member's whole list, so the
    // wizard shows the new contact too.
    Json profile_contacts = lists.profile_list().value_or(Json::array());
    if (lists.profile_list())
        profile_contacts.push_back(contact);
    else
        profile_contacts = contacts;
    lists.store(contacts, profile_contacts);
    db.exec("DELETE FROM contact_entry_draft WHERE id = 1");
    transaction.commit();
}
