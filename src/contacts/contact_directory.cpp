/*
 * Builds the contact directory from the family store. contact_records lays each member's
 * unfinished profile over the saved member key by key and adds the unfinished new member. It then
 * hands every profile to Gatherer::add once per contact, family doctor, specialist and pharmacy.
 * The FieldSource tables pick each kind's labels and keys, either from a list item or from the
 * profile itself, and add drops entries with no name and no value. The list, search and details
 * views read the resulting entries through contact_phone, contact_search_text and contact_details.
 */
#include "contacts/contact_directory.h"

#include "common/text.h"

namespace {

const char* const NOT_ENTERED = "Not entered";
// Matched against field labels, so it must stay equal to the "Phone number" labels in the tables
// below.
const char* const PHONE = "Phone number";

struct FieldSource
{
    const char* label;
    const char* key;
};

// Keys of a contact list item; the doctor and pharmacy tables read prefixed keys of the profile
// itself, while the specialist table reads a specialists item.
constexpr std::array<FieldSource, 7> CONTACT_SOURCE{{
    {"Relationship", "relationship"},
    {"Phone number", "phone"},
    {"Email", "email"},
    {"Address", "address"},
    {"City", "city"},
    {"Province / State", "province_state"},
    {"Postal / ZIP code", "postal_code"},
}};
constexpr std::array<FieldSource, 6> DOCTOR_SOURCE{{
    {"Clinic / Practice", "doctor_clinic"},
    {"Phone number", "doctor_phone"},
    {"Address", "doctor_address"},
    {"City", "doctor_city"},
    {"Province / State", "doctor_province_state"},
    {"Postal / ZIP code", "doctor_postal_code"},
}};
constexpr std::array<FieldSource, 7> SPECIALIST_SOURCE{{
    {"Specialty", "specialty"},
    {"Clinic / Practice", "clinic"},
    {"Phone number", "phone"},
    {"Address", "address"},
    {"City", "city"},
    {"Province / State", "province_state"},
    {"Postal / ZIP code", "postal_code"},
}};
constexpr std::array<FieldSource, 2> PHARMACY_SOURCE{{
    {"Location", "pharmacy_location"},
    {"Phone number", "pharmacy_phone"},
}};

constexpr std::array<std::pair<const char*, const char*>, 5> CATEGORY_GROUPS{{
    {"Emergency contact", "Emergency contacts"},
    {"Doctor", "Doctors"},
    {"Specialist", "Specialists"},
    {"Caregiver", "Caregivers"},
    {"Pharmacy", "Pharmacies"},
}};

struct Profile
{
    QString key; // "member:<id>" or "new"
    // The saved member with the draft's top-level values laid over it.
    Json values;
    bool unfinished;
};

class Gatherer
{
public:
    explicit Gatherer(std::vector<ContactEntry>& out) : m_out(out) {}

    template <size_t N>
    void add(const Profile& profile, const QString& kind, const QString& group, const Json& source,
             const char* name_key, const std::array<FieldSource, N>& fields)
    {
        ContactEntry entry;
        // Gives keys like "member:7/contact/2" or "new/pharmacy".
        entry.key = profile.key + u'/' + kind;
        entry.group = group;
        const QString name = text_field(source, name_key).trimmed();
        bool any = !name.isEmpty();
        // Every label is kept, empty or not, so fields always list the table's labels in its
        // order.
        for (const FieldSource& field : fields) {
            const QString value = text_field(source, field.key).trimmed();
            any = any || !value.isEmpty();
            entry.fields.emplace_back(QString::fromUtf8(field.label), value);
        }
        // Dropped only when the name and every field are empty after trimming.
        if (!any)
            return;
        entry.name = name.isEmpty() ? QStringLiteral("Not named yet") : name;
        // Read from the overlaid values, so an unfinished rename already shows.
        const QString member = text_field(profile.values, "name").trimmed();
        entry.member = member.isEmpty() ? QStringLiteral("Unfinished family member") : member;
        entry.unfinished = profile.unfinished;
        m_out.push_back(std::move(entry));
    }

private:
    std::vector<ContactEntry>& m_out;
};

} // namespace

QString contact_group(const QString& category)
{
    // The comparison is exact and case-sensitive: "doctor" falls to Personal contacts.
    for (const auto& [type, group] : CATEGORY_GROUPS) {
        if (category == QLatin1String(type))
            return QString::fromLatin1(group);
    }
    return QStringLiteral("Personal contacts");
}

std::vector<ContactEntry> contact_records(const FamilyStore& family)
{
    const Json members = family.members();
    const auto drafts = family.drafts();

    std::vector<Profile> profiles;
    for (const Json& member : members) {
        const QString key = QStringLiteral("member:") + text_field(member, "id");
        Profile profile{key, member, false};
        // Drafts are keyed "member:<id>"; a non-object draft is ignored. The overlay is shallow: a
        // drafted "contacts" list replaces the member's whole list.
        if (const auto draft = drafts.find(key);
            draft != drafts.end() && draft->second.is_object()) {
            for (const auto& [name, value] : draft->second.items())
                profile.values[name] = value;
            profile.unfinished = true;
        }
        profiles.push_back(std::move(profile));
    }
    // The unfinished new member comes last; drafts under any other key are not read here.
    if (const auto draft = drafts.find(QStringLiteral("new"));
        draft != drafts.end() && draft->second.is_object())
        profiles.push_back({QStringLiteral("new"), draft->second, true});

    std::vector<ContactEntry> entries;
    Gatherer gather(entries);
    for (const Profile& profile : profiles) {
        const Json& contacts = list_of(profile.values, "contacts");
        // Positions count every item, so skipping a non-object keeps later keys tied to their list
        // index.
        for (size_t i = 0; i < contacts.size(); ++i) {
            // The category as stored, saved or unfinished alike: " Doctor " is no doctor.
            if (contacts[i].is_object())
                gather.add(profile, QStringLiteral("contact/%1").arg(i),
                           contact_group(text_field(contacts[i], "category")), contacts[i], "name",
                           CONTACT_SOURCE);
        }
        // The family doctor and pharmacy come from the profile's own keys, one entry each at most.
        gather.add(profile, QStringLiteral("doctor"), QStringLiteral("Doctors"), profile.values,
                   "doctor_name", DOCTOR_SOURCE);
        const Json& specialists = list_of(profile.values, "specialists");
        for (size_t i = 0; i < specialists.size(); ++i) {
            if (specialists[i].is_object())
                gather.add(profile, QStringLiteral("specialist/%1").arg(i),
                           QStringLiteral("Specialists"), specialists[i], "name",
                           SPECIALIST_SOURCE);
        }
        gather.add(profile, QStringLiteral("pharmacy"), QStringLiteral("Pharmacies"),
                   profile.values, "pharmacy", PHARMACY_SOURCE);
    }
    return entries;
}

QString contact_phone(const ContactEntry& entry)
{
    for (const auto& [label, value] : entry.fields) {
        // An empty phone reads as "Not entered", the same as a missing field.
        if (label == QLatin1String(PHONE))
            return value.isEmpty() ? QString::fromLatin1(NOT_ENTERED) : value;
    }
    return QString::fromLatin1(NOT_ENTERED);
}

QString contact_search_text(const ContactEntry& entry)
{
    QStringList parts{entry.name, entry.member, entry.group};
    for (const auto& field : entry.fields)
        parts << field.second;
    // Values are joined with single spaces and folded in one pass; empty values only add spaces.
    return fold_case(parts.join(u' '));
}

QString contact_details(const ContactEntry* entry)
{
    if (!entry)
        return QStringLiteral("Choose a contact from the list.");
    QStringList blocks{QStringLiteral("Contact name:\n") + entry->name,
                       QStringLiteral("Contact type:\n") + entry->group,
                       QStringLiteral("Family member:\n") + entry->member};
    for (const auto& [label, value] : entry->fields) {
        // The phone block is always shown; other empty fields are left out.
        if (label == QLatin1String(PHONE))
            blocks << label + QStringLiteral(":\n") +
                          (value.isEmpty() ? QString::fromLatin1(NOT_ENTERED) : value);
        else if (!value.isEmpty())
            blocks << label + QStringLiteral(":\n") + value;
    }
    if (entry->unfinished)
        blocks << QStringLiteral("Includes unfinished family-member changes.");
    blocks << QStringLiteral(
        "To change these details, open this family member\u2019s contact information in the "
        "wizard.");
    return blocks.join(QStringLiteral("\n\n"));
}
