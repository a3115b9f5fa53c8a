/*
 * Builds the add-contact dialog on AutosaveEditor. Every value lives in a named ObservedText field
 * seeded from the draft, and each input widget is bound to its field. store_draft and save_record
 * pass the collected values to ContactEntryStore's save_draft and save, so drafts are stored and
 * final checks are made there.
 */
#include "contacts/ui/contact_editor.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

#include "common/observed_text.h"
#include "common/text.h"
#include "store/contact_format.h"
#include "store/member_fields.h"
#include "widgets/choice_combobox.h"
#include "widgets/form_fields.h"

namespace {

AutosaveEditorTexts contact_editor_texts()
{
    AutosaveEditorTexts texts;
    texts.window_title = QStringLiteral("Add Contact");
    texts.saved_status = QStringLiteral("Unfinished contact saved.");
    texts.save_button = QStringLiteral("Save contact");
    texts.check_title = QStringLiteral("Please check the contact");
    texts.status_wrap = 460;
    return texts;
}

} // namespace

ContactEditor::ContactEditor(QWidget* owner, ContactEntryStore store, const Json& members,
                             const Json& draft)
    : AutosaveEditor(owner, contact_editor_texts()), m_store(std::move(store))
{
    setObjectName(QStringLiteral("contactEditor"));
    auto start = [&](const char* key) { return text_field(draft, key); };
    ObservedText* member_id = nullptr;
    // Fields for every entry key are created first, each seeded from the draft's text or left
    // empty; the member_id field is kept for the member box.
    for (const char* key : CONTACT_ENTRY_KEYS) {
        ObservedText* value = field(key, start(key));
        if (std::string_view(key) == "member_id")
            member_id = value;
    }

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(14);
    grid->setVerticalSpacing(10);
    form()->addLayout(grid);
    int row = 0;
    auto add_row = [&](const QString& label, QWidget* input) {
        grid->addWidget(form::label(label, input, this), row, 0);
        grid->addWidget(input, row, 1);
        ++row;
    };

    auto* member_box = form::member_box(members, member_id, this, 32);
    add_row(QStringLiteral("Family member *"), member_box);

    auto* name = form::line_edit(field("name"), this, 34);
    name->setObjectName(QStringLiteral("nameField"));
    add_row(QStringLiteral("Contact name *"), name);

    ChoiceCombobox::Options type_options;
    // Read-only, so only the listed types can be picked; save still checks the category.
    type_options.read_only = true;
    for (const char* type : CONTACT_TYPES)
        type_options.values << QString::fromUtf8(type);
    auto* type_box = new ChoiceCombobox(this, field("category"), type_options);
    type_box->setObjectName(QStringLiteral("typeBox"));
    add_row(QStringLiteral("Contact type *"), type_box);

    ChoiceCombobox::Options relationship_options;
    relationship_options.visible_rows = 14;
    for (const char* relationship : CONTACT_RELATIONSHIPS)
        relationship_options.values << QString::fromUtf8(relationship);
    const QString relationship = field("relationship")->value();
    // A drafted relationship outside the list becomes an extra choice, so opening the dialog keeps
    // it.
    if (!relationship_options.values.contains(relationship))
        relationship_options.values << relationship;
    auto* relationship_box = new ChoiceCombobox(this, field("relationship"), relationship_options);
    relationship_box->setObjectName(QStringLiteral("relationshipBox"));
    add_row(QStringLiteral("Relationship"), relationship_box);

    auto* phone = form::line_edit(field("phone"), this);
    phone->setObjectName(QStringLiteral("phoneField"));
    // Formatted when focus leaves; save formats the phone again, so a value saved without leaving
    // the field is still formatted.
    form::format_on_leaving(phone, format_phone);
    add_row(QStringLiteral("Phone number"), phone);

    auto* email = form::line_edit(field("email"), this);
    email->setObjectName(QStringLiteral("emailField"));
    add_row(QStringLiteral("Email"), email);

    auto* address = form::line_edit(field("address"), this);
    address->setObjectName(QStringLiteral("addressField"));
    add_row(QStringLiteral("Location / Address"), address);
    // Column 1 takes the spare width, so inputs stretch and labels do not.
    grid->setColumnStretch(1, 1);
    // Focus starts on the member box, the first row.
    member_box->setFocus();
}

void ContactEditor::store_draft(const Json& values)
{
    m_store.save_draft(values);
}

void ContactEditor::save_record(const Json& values)
{
    // A ValidationError from the checks passes through unchanged to the caller.
    m_store.save(values);
}
