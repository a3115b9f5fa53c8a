/*
 * Holds the wizard's editable copy of one profile. ProfileDraft builds one ObservedText per
 * PROFILE_TEXT_KEYS entry, one DraftEntry per stored list item, and one DraftEntry for care
 * support, reading each value from the unfinished entry before the saved member. Every text's
 * change is forwarded upward as changed, and allergy and condition name edits also raise
 * names_changed. List edits go through append, first_blank, remove and put_back. snapshot turns
 * the whole copy back into JSON, and take_normalised writes the review's cleaned values back in.
 */
#include "profiles/profile_draft.h"

#include <span>

#include "common/text.h"
#include "profiles/profile_fields.h"

namespace {

std::vector<std::string> keys_of(std::span<const FieldSpec> fields)
{
    std::vector<std::string> keys;
    for (const FieldSpec& field : fields)
        keys.emplace_back(field.key);
    return keys;
}

QString maybe_trimmed(const QString& text, bool trim)
{
    return trim ? text.trimmed() : text;
}

// A stored value of the unfinished entry when it has the key, else of the member.
const Json* source_of(const Json& unfinished, const Json& member, const char* key)
{
    // The unfinished entry wins whenever it has the key, even with an empty value or a value of
    // another type; the member is read only when the key is absent there.
    if (unfinished.is_object() && unfinished.contains(key))
        return &unfinished;
    if (member.is_object() && member.contains(key))
        return &member;
    return nullptr;
}

// A list is taken from where it is an array; anything else there counts as absent.
const Json* list_source(const Json& unfinished, const Json& member, const char* key)
{
    // Unlike source_of, a non-array value in the unfinished entry falls through. For example,
    // unfinished {"contacts": null} with a member contacts array takes the member's array.
    if (unfinished.is_object() && unfinished.contains(key) && unfinished[key].is_array())
        return &unfinished[key];
    if (member.is_object() && member.contains(key) && member[key].is_array())
        return &member[key];
    return nullptr;
}

} // namespace

// Keys follow the list's field table in table order, and each DraftEntry's texts are built in that
// order.
std::vector<std::string> entry_keys(ProfileDraft::List list)
{
    switch (list) {
    case ProfileDraft::List::Specialists:
        return keys_of(SPECIALIST_FIELDS);
    case ProfileDraft::List::Contacts:
        return keys_of(CONTACT_FIELDS);
    case ProfileDraft::List::Allergies:
        return keys_of(ALLERGY_FIELDS);
    case ProfileDraft::List::Conditions:
        return keys_of(CONDITION_FIELDS);
    case ProfileDraft::List::Medications:
        return keys_of(MEDICATION_FIELDS);
    }
    // Reached only for a value outside the enumeration, which yields an entry with no keys.
    return {};
}

std::vector<std::string> care_support_keys()
{
    // notes is not part of CARE_SUPPORT_FIELDS but is stored with them, so it is appended last.
    std::vector<std::string> keys = keys_of(CARE_SUPPORT_FIELDS);
    keys.emplace_back("notes");
    return keys;
}

DraftEntry::DraftEntry(std::vector<std::string> keys, const Json& stored, QObject* parent)
    : QObject(parent), m_keys(std::move(keys))
{
    // Each text is a child of the entry and dies with it. m_texts stays index-parallel to m_keys.
    for (const std::string& key : m_keys) {
        auto* text = new ObservedText(text_field(stored, key), this);
        connect(text, &ObservedText::changed, this, &DraftEntry::changed);
        m_texts.push_back(text);
    }
}

ObservedText* DraftEntry::text(const char* key) const
{
    // Linear search by key; a key that is not in the list gives null.
    for (size_t i = 0; i < m_keys.size(); ++i) {
        if (m_keys[i] == key)
            return m_texts[i];
    }
    return nullptr;
}

QString DraftEntry::value(const char* key) const
{
    const ObservedText* held = text(key);
    return held ? held->value() : QString();
}

bool DraftEntry::blank() const
{
    // Whitespace-only text counts as empty, so an entry holding only "  " is treated as blank:
    // first_blank reuses it and render lists skip it.
    for (const ObservedText* text : m_texts) {
        if (!text->value().trimmed().isEmpty())
            return false;
    }
    return true;
}

Json DraftEntry::to_json(bool trim) const
{
    Json object = Json::object();
    // Every key is written, empty ones as "", so the object always has exactly the entry's keys.
    for (size_t i = 0; i < m_keys.size(); ++i)
        object[m_keys[i]] = u8(maybe_trimmed(m_texts[i]->value(), trim));
    return object;
}

const char* ProfileDraft::json_key(List list)
{
    switch (list) {
    case List::Specialists:
        return "specialists";
    case List::Contacts:
        return "contacts";
    case List::Allergies:
        return "allergies";
    case List::Conditions:
        return "conditions";
    case List::Medications:
        return "medications";
    }
    return "";
}

ProfileDraft::ProfileDraft(const Json& unfinished, const Json& member, QObject* parent)
    : QObject(parent)
{
    // Texts are pushed in PROFILE_TEXT_KEYS order, and text(), snapshot() and take_normalised all
    // rely on index i matching that array.
    for (const char* key : PROFILE_TEXT_KEYS) {
        const Json* source = source_of(unfinished, member, key);
        auto* text = new ObservedText(source ? text_field(*source, key) : QString(), this);
        connect(text, &ObservedText::changed, this, &ProfileDraft::changed);
        m_texts.push_back(text);
    }
    for (List list : {List::Specialists, List::Contacts, List::Allergies, List::Conditions,
                      List::Medications}) {
        // Items in a stored list that are not objects are skipped.
        if (const Json* stored = list_source(unfinished, member, json_key(list))) {
            for (const Json& item : *stored) {
                if (item.is_object())
                    add_entry(list, item);
            }
        }
        // Conditions may start with no entries; every other list gets one blank entry to edit.
        if (entry_list(list).isEmpty() && list != List::Conditions)
            add_entry(list, Json::object());
    }
    const Json* care = source_of(unfinished, member, "care_support");
    // The care_support value from whichever source holds the key is handed to DraftEntry, which
    // keeps only the care-support keys.
    m_care =
        new DraftEntry(care_support_keys(), care ? (*care)["care_support"] : Json::object(), this);
    connect(m_care, &DraftEntry::changed, this, &ProfileDraft::changed);
}

QList<DraftEntry*>& ProfileDraft::entry_list(List list)
{
    // The enum value indexes m_lists directly, so the five values must stay 0 to 4, matching
    // m_lists[5].
    return m_lists[static_cast<int>(list)];
}

const QList<DraftEntry*>& ProfileDraft::entries(List list) const
{
    return m_lists[static_cast<int>(list)];
}

ObservedText* ProfileDraft::text(const char* key) const
{
    for (size_t i = 0; i < PROFILE_TEXT_KEYS.size(); ++i) {
        if (std::string_view(PROFILE_TEXT_KEYS[i]) == key)
            return m_texts[i];
    }
    return nullptr;
}

QString ProfileDraft::value(const char* key) const
{
    const ObservedText* held = text(key);
    return held ? held->value() : QString();
}

DraftEntry* ProfileDraft::add_entry(List list, const Json& stored)
{
    auto* entry = new DraftEntry(entry_keys(list), stored, this);
    connect(entry, &DraftEntry::changed, this, &ProfileDraft::changed);
    // Only allergy and condition entries report name edits separately. This relies on those lists'
    // field tables having a "name" key.
    if (list == List::Allergies || list == List::Conditions) {
        connect(entry->text("name"), &ObservedText::changed, this,
                [this, list] { Q_EMIT names_changed(list); });
    }
    entry_list(list).append(entry);
    return entry;
}

DraftEntry* ProfileDraft::append(List list)
{
    // Unlike add_entry during construction, append announces both changes.
    DraftEntry* entry = add_entry(list, Json::object());
    Q_EMIT changed();
    Q_EMIT names_changed(list);
    return entry;
}

DraftEntry* ProfileDraft::first_blank(List list)
{
    for (DraftEntry* entry : entry_list(list)) {
        if (entry->blank())
            return entry;
    }
    // When no entry is blank, a new one is appended, which also emits changed and names_changed.
    return append(list);
}

bool ProfileDraft::remove(List list, DraftEntry* entry)
{
    // The entry is only unlinked, not deleted. It stays a child of the draft, so a dialog holding
    // its pointer still works and put_back can restore it.
    if (!entry_list(list).removeOne(entry))
        return false;
    Q_EMIT changed();
    Q_EMIT names_changed(list);
    return true;
}

void ProfileDraft::put_back(List list, DraftEntry* entry)
{
    // The original position is not kept; an entry taken from the middle comes back at the end.
    entry_list(list).append(entry);
    Q_EMIT changed();
    Q_EMIT names_changed(list);
}

Json ProfileDraft::snapshot(bool trim) const
{
    Json object = Json::object();
    // trim applies to every text and to every list field alike; lists are written even when empty.
    for (size_t i = 0; i < PROFILE_TEXT_KEYS.size(); ++i)
        object[PROFILE_TEXT_KEYS[i]] = u8(maybe_trimmed(m_texts[i]->value(), trim));
    for (List list : {List::Specialists, List::Contacts, List::Allergies, List::Conditions,
                      List::Medications}) {
        Json items = Json::array();
        for (const DraftEntry* entry : entries(list))
            items.push_back(entry->to_json(trim));
        object[json_key(list)] = std::move(items);
    }
    object["care_support"] = m_care->to_json(trim);
    return object;
}

void ProfileDraft::take_normalised(const Json& clean)
{
    for (size_t i = 0; i < PROFILE_TEXT_KEYS.size(); ++i) {
        // Keys absent from `clean` leave the typed text unchanged.
        if (clean.contains(PROFILE_TEXT_KEYS[i]))
            m_texts[i]->set(text_field(clean, PROFILE_TEXT_KEYS[i]));
    }
    // Only specialists and contacts are taken back; the other lists keep what was typed.
    for (List list : {List::Specialists, List::Contacts}) {
        const char* key = json_key(list);
        if (!clean.contains(key) || !clean[key].is_array())
            continue;
        const Json& items = clean[key];
        const QList<DraftEntry*>& held = entries(list);
        // Items are matched by position up to the shorter of the two lists; extras on either side
        // are ignored.
        for (qsizetype i = 0; i < held.size() && i < qsizetype(items.size()); ++i) {
            for (const std::string& field : held[i]->keys())
                held[i]->text(field.c_str())->set(text_field(items[i], field));
        }
    }
}
