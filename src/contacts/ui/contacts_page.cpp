/*
 * Builds the contacts directory page on the generic record list page: fixed columns and texts, a
 * category filter made from GROUPS, rows from contact_records, and detail text looked up in a
 * cached copy of the directory. The constructor opens a ContactEntryStore over the family store.
 * When there is no family store or opening fails, the page shows itself unavailable, wires no
 * buttons, and every later method returns early because m_entries stays empty. refresh rebuilds
 * the rows and enables the continue button only while an unfinished contact exists.
 * open_add_contact hands the members and that draft to a ContactEditor.
 */
#include "contacts/ui/contacts_page.h"

#include <QLineEdit>
#include <QPushButton>

#include "contacts/ui/contact_editor.h"
#include "widgets/autosave_editor.h"
#include "widgets/message_boxes.h"

namespace {

// The order here is the order of the four display texts each row supplies in refresh: name, group,
// phone, member.
constexpr RecordColumn CONTACT_COLUMNS[]{
    {"name", "Contact Name", 160, ColumnFit::Rest},
    {"type", "Contact Type", 140},
    {"phone", "Phone Number", 150, ColumnFit::Whole},
    {"member", "Family Member", 140},
};

RecordPageTexts contact_page_texts()
{
    RecordPageTexts t;
    t.title = QStringLiteral("Contacts");
    t.description = QStringLiteral("Find family contacts, doctors, and important phone numbers.");
    t.controls.add_text = QStringLiteral("+ Add Contact");
    t.controls.continue_text = QStringLiteral("Continue unfinished contact");
    t.controls.filter_label = QStringLiteral("Category");
    t.controls.filter_chars = 24;
    t.controls.search_chars = 27;
    t.controls.refresh = true;
    t.hint = QStringLiteral("Select a contact to see full details. Contacts added here also "
                            "appear in the family member’s wizard.");
    t.columns.assign(std::begin(CONTACT_COLUMNS), std::end(CONTACT_COLUMNS));
    t.row_height = 30;
    t.details_title = QStringLiteral("Contact Details");
    // The same text details_for falls back to when a key is not found, so "nothing selected" and
    // "unknown key" look alike.
    t.no_selection = contact_details(nullptr);
    t.no_members =
        QStringLiteral("Save a family member first so this contact can be linked to them.");
    return t;
}

} // namespace

ContactsPage::ContactsPage(const SectionContext& context, QWidget* parent)
    : RecordListPage(contact_page_texts(), parent), m_family(context.family)
{
    setObjectName(QStringLiteral("contactsPage"));
    // Labels and keys run in parallel. Index 0 is "All Contacts" with an empty key, and each group
    // uses its own text as both label and key, so a key's index is its label's index.
    QStringList labels{QStringLiteral("All Contacts")};
    QStringList keys{QString()};
    for (const char* group : GROUPS) {
        labels << QString::fromUtf8(group);
        keys << QString::fromUtf8(group);
    }
    controls()->set_filter_choices(labels, keys);
    // The doctors' card opens the directory at its doctors.
    if (context.title == u"Doctors & Providers")
        controls()->choose_filter(static_cast<int>(keys.indexOf(QStringLiteral("Doctors"))));

    // The page works only when a family store exists and the entry store opened without an
    // exception; otherwise it shows the unavailable state and connects nothing.
    if (!m_family || !boxes::report_errors(this, QStringLiteral("Cannot open contacts"),
                                           [&] { m_entries.emplace(*m_family); })) {
        show_unavailable();
        return;
    }
    // Add and continue open the same window; the draft that open_add_contact reads decides whether
    // the editor starts blank or with the unfinished contact.
    connect(controls()->add_button(), &QPushButton::clicked, this, &ContactsPage::open_add_contact);
    connect(controls()->continue_button(), &QPushButton::clicked, this,
            &ContactsPage::open_add_contact);
    connect(controls()->refresh_button(), &QPushButton::clicked, this, &ContactsPage::refresh);
    refresh();
}

void ContactsPage::refresh()
{
    if (!m_entries)
        return;
    // Everything is loaded before m_directory and the shown rows are replaced, so a failing read
    // leaves the previous list and details intact.
    boxes::report_errors(this, QStringLiteral("Cannot load contacts"), [&] {
        std::vector<ContactEntry> directory = contact_records(*m_family);
        const bool unfinished = !m_entries->draft().empty();
        std::vector<RecordRow> rows;
        rows.reserve(directory.size());
        // Each row carries its key, the four column texts in column order, the group as its filter
        // key (matching the keys built in the constructor) and the search text.
        for (const ContactEntry& entry : directory)
            rows.push_back({entry.key,
                            {entry.name, entry.group, contact_phone(entry), entry.member},
                            entry.group,
                            contact_search_text(entry)});
        m_directory = std::move(directory);
        controls()->continue_button()->setEnabled(unfinished);
        show_rows(std::move(rows));
    });
}

QString ContactsPage::details_for(const QString& key) const
{
    // Linear search over the last loaded directory; a key that is no longer there gives the
    // no-selection text.
    for (const ContactEntry& entry : m_directory)
        if (entry.key == key)
            return contact_details(&entry);
    return contact_details(nullptr);
}

void ContactsPage::open_add_contact()
{
    // Only one editor at a time: when raise_editor returns true nothing new is opened, and an
    // unavailable page opens nothing either.
    if (raise_editor() || !m_entries)
        return;
    Json members;
    Json draft;
    if (!boxes::report_errors(this, QStringLiteral("Cannot open contact"), [&] {
            members = m_family->members();
            draft = m_entries->draft();
        }))
        return;
    // A contact must be linked to a member, so with no members the page stops here.
    if (asks_for_a_member_first(members.empty()))
        return;
    auto* editor = new ContactEditor(this, *m_entries, members, draft);
    // After a save the filter goes back to index 0 (all contacts, empty key) and the search is
    // cleared.
    connect(editor, &AutosaveEditor::record_saved, this, [this] {
        controls()->choose_filter(0);
        controls()->search_field()->clear();
    });
    show_editor(editor);
}
