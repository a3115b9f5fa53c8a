#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include <string>
#include <vector>

#include "common/json.h"
#include "common/observed_text.h"

// One entry of a profile's list (a contact, an allergy, ...) or its care-support map: an
// observed text per key of its field list, in that order.
class DraftEntry : public QObject
{
    Q_OBJECT
public:
    // Values of `stored` for the keys; missing keys start empty, other keys are dropped.
    DraftEntry(std::vector<std::string> keys, const Json& stored, QObject* parent);

    ObservedText* text(const char* key) const;
    QString value(const char* key) const;
    // Every text empty after trimming.
    bool blank() const;
    Json to_json(bool trim) const;
    const std::vector<std::string>& keys() const { return m_keys; }

Q_SIGNALS:
    // Any text of the entry was written.
    void changed();

private:
    std::vector<std::string> m_keys;
    std::vector<ObservedText*> m_texts;
};

// The working copy of the profile open in the wizard: its texts and lists as the user is
// typing them, and the snapshot stored as its unfinished entry.
class ProfileDraft : public QObject
{
    Q_OBJECT
public:
    enum class List { Specialists, Contacts, Allergies, Conditions, Medications };

    // Each value from the unfinished entry when it has the key, else from the saved member,
    // else empty. Lists that come out empty start with one blank entry, except conditions.
    ProfileDraft(const Json& unfinished, const Json& member, QObject* parent = nullptr);

    ObservedText* text(const char* key) const;
    QString value(const char* key) const;
    const QList<DraftEntry*>& entries(List list) const;
    DraftEntry* care_support() const { return m_care; }

    // A new blank entry at the end of the list.
    DraftEntry* append(List list);
    // The first blank entry, or a new one at the end.
    DraftEntry* first_blank(List list);
    // Takes an entry out of its list; true when it was there. The entry itself lives on with
    // the working copy, so a window still showing it stays sound and it can be put back.
    bool remove(List list, DraftEntry* entry);
    // Puts back an entry that remove() took out, at the end of the list.
    void put_back(List list, DraftEntry* entry);

    // The unfinished-entry form: texts, the five lists, care support; trimmed when asked.
    Json snapshot(bool trim = false) const;
    // Writes back what the review normalised: every text and every specialist and contact
    // field, position by position.
    void take_normalised(const Json& clean);

    static const char* json_key(List list);

Q_SIGNALS:
    // Any text of the working copy was written.
    void changed();
    // An allergy's or condition's name was written, or such an entry came or went.
    void names_changed(ProfileDraft::List list);

private:
    DraftEntry* add_entry(List list, const Json& stored);
    QList<DraftEntry*>& entry_list(List list);

    std::vector<ObservedText*> m_texts; // PROFILE_TEXT_KEYS order
    QList<DraftEntry*> m_lists[5];
    DraftEntry* m_care = nullptr;
};

// The keys of a list's entries (its field table), and of the care-support map.
std::vector<std::string> entry_keys(ProfileDraft::List list);
std::vector<std::string> care_support_keys();
