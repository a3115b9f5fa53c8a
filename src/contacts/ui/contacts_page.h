#pragma once

#include <optional>
#include <vector>

#include "contacts/contact_directory.h"
#include "contacts/contact_entry_store.h"
#include "widgets/record_page.h"
#include "widgets/section_page.h"

// The household's contact directory: every member's contacts, doctor, specialists and
// pharmacy, read-only, with the add-contact window.
class ContactsPage : public RecordListPage
{
    Q_OBJECT
public:
    ContactsPage(const SectionContext& context, QWidget* parent = nullptr);

    void refresh() override;
    // The add-contact window, loading the unfinished contact when there is one.
    void open_add_contact();

protected:
    QString details_for(const QString& key) const override;

private:
    std::optional<FamilyStore> m_family;
    std::optional<ContactEntryStore> m_entries;
    std::vector<ContactEntry> m_directory;
};
