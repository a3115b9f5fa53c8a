#pragma once

#include "common/json.h"
#include "contacts/contact_entry_store.h"
#include "widgets/autosave_editor.h"

// The add-contact window: one contact for one member, stored as the one unfinished contact
// while it is typed.
class ContactEditor : public AutosaveEditor
{
    Q_OBJECT
public:
    // `members` as read (by id); `draft` the unfinished contact or an empty object.
    ContactEditor(QWidget* owner, ContactEntryStore store, const Json& members, const Json& draft);

protected:
    void store_draft(const Json& values) override;
    void save_record(const Json& values) override;

private:
    ContactEntryStore m_store;
};
