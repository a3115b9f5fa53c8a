// Pages 3 to 5 of the profile wizard: the allergy and condition twins, and care and support.

#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTimer>
#include <QVBoxLayout>

#include "common/text.h"
#include "profiles/profile_fields.h"
#include "profiles/ui/family_wizard.h"
#include "profiles/ui/wizard_dialog.h"
#include "profiles/ui/wizard_pages.h"
#include "widgets/choice_combobox.h"
#include "widgets/form_fields.h"
#include "widgets/message_boxes.h"
#include "widgets/style.h"
#include "widgets/wrap_button.h"

// Everything in which the allergies page differs from the conditions page.
struct FamilyWizard::TwinLook
{
    // The page this look belongs to. render_twin and refresh_choices compare it with m_page, so
    // work for a page that is not showing is skipped.
    Page page;
    const char* title;
    // Which list of the working copy the page edits and lists.
    ProfileDraft::List list;
    // The treatment dialog's inputs, one per field spec, in this order.
    std::span<const FieldSpec> fields;
    // Names shown as toggle buttons, three per row.
    std::span<const char* const> choices;
    const char* choices_caption;
    const char* not_listed;
    const char* add_button;
    const char* list_heading;
    const char* empty_list;
    // Caption listed for an entry that has details but an empty name.
    const char* unnamed;
    const char* dialog_title;
    const char* remove_button;
    const char* remove_title;
    const char* remove_question;
};

const FamilyWizard::TwinLook& FamilyWizard::look(Twin twin)
{
    // Both looks are built on first call and live for the program's whole run, so the returned
    // reference never dangles.
    static const TwinLook allergies{
        Page::Allergies,
        "Allergies",
        ProfileDraft::List::Allergies,
        ALLERGY_FIELDS,
        COMMON_ALLERGIES,
        "Choose allergies",
        "Add an allergy and enter its treatment in the box that opens.",
        "Add allergy",
        "Selected allergies",
        "Choose an allergy above to open its treatment box.",
        "Unfinished allergy",
        "Allergy treatment",
        "Remove allergy",
        "Remove allergy",
        "Remove this allergy and its details?",
    };
    static const TwinLook conditions{
        Page::Conditions,
        "Medical Conditions",
        ProfileDraft::List::Conditions,
        CONDITION_FIELDS,
        COMMON_CONDITIONS,
        "Choose conditions",
        "Add a condition and enter its treatment in the box that opens.",
        "Add condition",
        "Selected conditions",
        "Choose a condition above to open its treatment box.",
        "Unfinished condition",
        "Condition treatment",
        "Remove condition",
        "Remove condition",
        "Remove this condition and its details?",
    };
    // Any twin other than Allergies gets the conditions look.
    return twin == Twin::Allergies ? allergies : conditions;
}

namespace {

bool name_matches(const QString& name, const QString& choice)
{
    // Only the entered name is trimmed; the choice is compared as listed, with both sides passed
    // through fold_case.
    return fold_case(name.trimmed()) == fold_case(choice);
}

} // namespace

void FamilyWizard::show_twin_page(Twin twin)
{
    const TwinLook& shown = look(twin);
    // Nothing is built when enter_page declines the page.
    if (!enter_page(shown.page, QString::fromUtf8(shown.title), wizard_pages::help(shown.page)))
        return;
    add_profile_actions();
    QVBoxLayout* column = body_column(true);

    auto* row = new QWidget(body());
    auto* grid = new QGridLayout(row);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(16);
    grid->setColumnStretch(1, 1);
    // The choice card's column follows the window width minus 190, kept between 240 and 600. For
    // example, 500 gives 310, 400 gives 240 and 900 gives 600.
    follow_width([grid](int width) {
        grid->setColumnMinimumWidth(0, std::min(600, std::max(240, width - 190)));
    });

    auto* choices = new QFrame(row);
    choices->setObjectName(QStringLiteral("choiceCard"));
    style::set_role(choices, style::role::DETAILS_BOX);
    auto* choices_column = new QVBoxLayout(choices);
    choices_column->setContentsMargins(14, 12, 14, 14);
    auto* caption = new QLabel(QString::fromUtf8(shown.choices_caption), choices);
    style::style_label(caption, 14, true);
    choices_column->addWidget(caption);
    auto* buttons = new QGridLayout;
    buttons->setSpacing(6);
    // Three equally stretched columns hold the choice buttons.
    for (int c = 0; c < 3; ++c)
        buttons->setColumnStretch(c, 1);
    int position = 0;
    for (const char* choice : shown.choices) {
        const QString name = QString::fromUtf8(choice);
        auto* toggle = new WrapButton(name, choices);
        toggle->setObjectName(QStringLiteral("choiceButton"));
        style::style_wizard_button(toggle, style::role::WIZARD_CHOICE, 11);
        toggle->setMinimumWidth(70);
        // With the horizontal size hint ignored, the grid rather than label length decides each
        // button's width; WrapButton wraps long names.
        toggle->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        connect(toggle, &QPushButton::clicked, this,
                [this, twin, name] { toggle_choice(twin, name); });
        buttons->addWidget(toggle, position / 3, position % 3);
        // Keyed by the choice text, which refresh_choices reads back to mark the chosen buttons.
        m_choice_buttons.insert(name, toggle);
        ++position;
    }
    choices_column->addLayout(buttons);
    grid->addWidget(choices, 0, 0, Qt::AlignTop);

    auto* other = new QFrame(row);
    other->setObjectName(QStringLiteral("notListedCard"));
    style::set_role(other, style::role::DETAILS_BOX);
    auto* other_column = new QVBoxLayout(other);
    other_column->setContentsMargins(14, 12, 14, 14);
    other_column->setSpacing(8);
    auto* other_caption = new QLabel(QStringLiteral("Not listed?"), other);
    style::style_label(other_caption, 12, true);
    other_column->addWidget(other_caption);
    auto* explanation = new QLabel(QString::fromUtf8(shown.not_listed), other);
    style::style_label(explanation, 11, false, style::BODY_TEXT);
    style::wrap_label(explanation, 140);
    other_column->addWidget(explanation);
    WrapButton* add = button(
        other, QString::fromUtf8(shown.add_button), [this, twin] { add_unlisted(twin); },
        style::role::WIZARD_ADD);
    add->setObjectName(QStringLiteral("addUnlistedButton"));
    other_column->addWidget(add, 0, Qt::AlignLeft);
    grid->addWidget(other, 0, 1, Qt::AlignTop);
    column->addWidget(row);

    // Kept in m_twin_list so render_twin can empty and refill the list without rebuilding the
    // page.
    m_twin_list = new QVBoxLayout;
    m_twin_list->setSpacing(8);
    column->addSpacing(8);
    column->addLayout(m_twin_list);
    column->addStretch(1);
    // render_twin also calls refresh_choices, so names already in the draft show ticked from the
    // start.
    render_twin(twin);
    // Focus moves to the first choice button when the grid has any.
    if (QLayoutItem* first = buttons->itemAt(0))
        first->widget()->setFocus(Qt::OtherFocusReason);
}

void FamilyWizard::render_twin(Twin twin)
{
    const TwinLook& shown = look(twin);
    // Skipped before the page is built or when another page is showing, for example a deferred
    // render arriving after the user moved on.
    if (!m_twin_list || m_page != shown.page)
        return;
    // The list is rebuilt from scratch: the previous heading, items and empty-list text are
    // removed first.
    wizard_pages::empty_layout(m_twin_list);
    refresh_choices(twin);
    QWidget* content = body();
    auto* heading = new QLabel(QString::fromUtf8(shown.list_heading), content);
    style::style_label(heading, 14, true);
    m_twin_list->addWidget(heading);
    bool any = false;
    for (DraftEntry* entry : m_draft->entries(shown.list)) {
        // Blank entries, such as the one a list may start with, are not shown.
        if (entry->blank())
            continue;
        any = true;
        QString name = entry->value("name").trimmed();
        // An entry with details but no name still appears, under the unnamed caption.
        if (name.isEmpty())
            name = QString::fromUtf8(shown.unnamed);
        auto* item = new WrapButton(name + u'\n' +
                                        wizard_pages::treatment_summary(entry->value("treatment")) +
                                        QStringLiteral("\nClick to view or edit full details"),
                                    content, Qt::AlignLeft, 420);
        item->setObjectName(QStringLiteral("entryButton"));
        style::style_wizard_button(item, style::role::WIZARD_ITEM, 11);
        connect(item, &QPushButton::clicked, this,
                [this, twin, entry] { open_treatment(twin, entry); });
        item->setMaximumWidth(460); // one width for the whole list
        m_twin_list->addWidget(item);
    }
    // any stays false when every entry is blank, so the hint text is shown instead.
    if (!any) {
        auto* empty = new QLabel(QString::fromUtf8(shown.empty_list), content);
        empty->setObjectName(QStringLiteral("emptyListText"));
        style::style_label(empty, 11, false, style::BODY_TEXT);
        style::wrap_label(empty, 420);
        m_twin_list->addWidget(empty);
    }
}

void FamilyWizard::refresh_choices(Twin twin)
{
    // Buttons of a page no longer on show are skipped.
    if (!m_draft || m_page != look(twin).page)
        return;
    const auto& entries = m_draft->entries(look(twin).list);
    for (auto it = m_choice_buttons.begin(); it != m_choice_buttons.end(); ++it) {
        // A choice counts as chosen when any entry's name matches it; for example, an entry named
        // "Asthma " marks Asthma.
        const bool chosen = std::any_of(entries.begin(), entries.end(), [&](DraftEntry* entry) {
            return name_matches(entry->value("name"), it.key());
        });
        WrapButton* toggle = it.value();
        // The tick goes only on the visible label; the accessible name stays the plain choice, and
        // "Chosen" is given as the description instead.
        toggle->set_label_text(chosen ? QStringLiteral("✓  ") + it.key() : it.key());
        toggle->setAccessibleName(it.key());
        toggle->setAccessibleDescription(chosen ? QStringLiteral("Chosen") : QString());
        // The role is applied again only when the chosen property flips, so the style picks up the
        // new value and is otherwise left alone.
        if (toggle->property("chosen").toBool() != chosen) {
            toggle->setProperty("chosen", chosen);
            style::set_role(toggle, style::role::WIZARD_CHOICE);
        }
    }
}

void FamilyWizard::toggle_choice(Twin twin, const QString& choice)
{
    if (!m_draft)
        return;
    const TwinLook& shown = look(twin);
    DraftEntry* found = nullptr;
    // The first matching entry is used, so a choice that is already present opens its dialog
    // instead of being added twice.
    for (DraftEntry* entry : m_draft->entries(shown.list)) {
        if (name_matches(entry->value("name"), choice)) {
            found = entry;
            break;
        }
    }
    // A new choice fills the first blank entry, reusing the list's starting blank entry before
    // appending another.
    if (!found) {
        found = m_draft->first_blank(shown.list);
        found->text("name")->set(choice);
    }
    // Rendered before the dialog opens, so the list behind it already shows the new entry.
    render_twin(twin);
    schedule_autosave();
    open_treatment(twin, found);
}

void FamilyWizard::add_unlisted(Twin twin)
{
    // Opens the first blank entry; its name is empty, so the dialog starts on the name field.
    if (m_draft)
        open_treatment(twin, m_draft->first_blank(look(twin).list));
}

void FamilyWizard::open_treatment(Twin twin, DraftEntry* entry)
{
    // Only one treatment dialog exists at a time. A second request just raises the open one, and
    // the entry asked for is not shown.
    if (m_dialog) {
        m_dialog->raise();
        m_dialog->activateWindow();
        return;
    }
    const TwinLook& shown = look(twin);
    auto* dialog = new WizardDialog(
        this, {QString::fromUtf8(shown.dialog_title), QString::fromUtf8(shown.remove_button), 560},
        m_save_status);
    dialog->setObjectName(QStringLiteral("treatmentDialog"));
    m_dialog = dialog;
    // However it closes (also "close anyway" while storing fails), the list shows the entry
    // as the working copy now holds it.
    connect(dialog, &WizardDialog::closed, this, [this, twin] {
        // Cleared first, so a later request can open a new dialog.
        m_dialog = nullptr;
        // A zero-delay timer runs the render after the closed signal has returned, outside the
        // dialog's own handling.
        QTimer::singleShot(0, this, [this, twin] { render_twin(twin); });
    });
    // Inputs are parented to the widget that holds the dialog's form layout.
    QWidget* form = dialog->form()->parentWidget();
    QWidget* name_field = nullptr;
    QWidget* reaction_field = nullptr;
    QPlainTextEdit* treatment = nullptr;
    for (const FieldSpec& field : shown.fields) {
        const std::string_view key = field.key;
        ObservedText* value = entry->text(field.key);
        QWidget* input = nullptr;
        // The treatment key gets a text area, severity gets a choice box, and every other key gets
        // a line edit.
        if (key == "treatment") {
            treatment = form::text_area(value, form, 3, 30);
            input = treatment;
        } else if (key == "severity") {
            input = form::choice_box(value, form,
                                     wizard_pages::with_current(SEVERITY_CHOICES, value->value()),
                                     true, 10, 14);
        } else {
            input = form::line_edit(value, form);
        }
        // Object names follow treatment_<key>Field, for example treatment_nameField.
        input->setObjectName(QStringLiteral("treatment_%1Field").arg(QLatin1String(field.key)));
        dialog->form()->addWidget(form::label(QString::fromUtf8(field.label), input, form));
        dialog->form()->addWidget(input);
        if (key == "name")
            name_field = input;
        else if (key == "reaction")
            reaction_field = input;
    }
    // The typed treatment is written to the entry only when it differs, then the working copy is
    // stored; the dialog receives flush_draft's result. This needs a treatment key in the field
    // list.
    dialog->set_done([this, twin, treatment, entry] {
        const QString typed = treatment->toPlainText();
        if (entry->value("treatment") != typed)
            entry->text("treatment")->set(typed);
        return flush_draft(true);
    });
    // On a yes answer the entry is taken out, autosave is scheduled and the draft is stored at
    // once. If storing fails, the entry is put back at the end and the dialog stays open.
    dialog->set_remove([this, dialog, twin, entry] {
        const TwinLook& removing = look(twin);
        if (!boxes::ask_yes_no(dialog, QString::fromUtf8(removing.remove_title),
                               QString::fromUtf8(removing.remove_question)))
            return;
        m_draft->remove(removing.list, entry);
        schedule_autosave();
        if (!flush_draft(true)) {
            m_draft->put_back(removing.list, entry);
            return;
        }
        dialog->close_now();
    });
    // An unnamed entry opens on its name field, and a named one on its reaction field.
    dialog->present(entry->value("name").isEmpty() ? name_field : reaction_field);
}

// ---- Care and support (page 5) -----------------------------------------------------------

void FamilyWizard::show_support_page()
{
    // Nothing is built when enter_page declines the page.
    if (!enter_page(Page::Support, QStringLiteral("Care & Support Needs"),
                    wizard_pages::help(Page::Support)))
        return;
    add_profile_actions();
    QVBoxLayout* column = body_column(true);
    QGroupBox* card = form_card(body(), QStringLiteral("Care & Support"), 14);
    card->setObjectName(QStringLiteral("careCard"));
    card->setMaximumWidth(760);
    auto* inside = new QVBoxLayout(card);
    inside->setSpacing(8);

    // For example, age group "Senior" with both flags set reads "Profile type: Senior · Special
    // needs · Assistance needed"; an empty age group reads "Not entered".
    QStringList parts;
    const QString age_group = m_draft->value("age_group");
    parts << (age_group.isEmpty() ? QStringLiteral("Not entered") : age_group);
    // Only the exact text "Yes" counts as set.
    if (m_draft->value("special_needs") == u"Yes")
        parts << QStringLiteral("Special needs");
    if (m_draft->value("assistance_needed") == u"Yes")
        parts << QStringLiteral("Assistance needed");
    auto* profile_type =
        new QLabel(QStringLiteral("Profile type: ") + parts.join(QStringLiteral(" · ")), card);
    profile_type->setObjectName(QStringLiteral("profileTypeLine"));
    style::style_label(profile_type, 12, true);
    style::wrap_label(profile_type, 430);
    inside->addWidget(profile_type);
    auto* optional = new QLabel(
        QStringLiteral("This page is optional. Add anything that would help with care or safety."),
        card);
    style::style_label(optional, 11, false, style::BODY_TEXT);
    style::wrap_label(optional, 430);
    inside->addWidget(optional);

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(16);
    grid->setVerticalSpacing(6);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    DraftEntry* care = m_draft->care_support();
    int position = 0;
    QCheckBox* first = nullptr;
    // Laid out two per row in CARE_SUPPORT_FIELDS order.
    for (const FieldSpec& field : CARE_SUPPORT_FIELDS) {
        ObservedText* value = care->text(field.key);
        // A check box does not wrap: the box and a wrapping label that also toggles it.
        auto* cell = new QWidget(card);
        auto* cell_row = new QHBoxLayout(cell);
        cell_row->setContentsMargins(0, 0, 0, 0);
        cell_row->setSpacing(6);
        auto* tick = new QCheckBox(cell);
        tick->setObjectName(QStringLiteral("care_%1Field").arg(QLatin1String(field.key)));
        tick->setAccessibleName(QString::fromUtf8(field.label));
        // Stored as "Yes" when ticked and empty text when not, so DraftEntry::blank() sees an
        // untouched page as empty.
        tick->setChecked(value->value() == u"Yes");
        connect(tick, &QCheckBox::toggled, value,
                [value](bool on) { value->set(on ? QStringLiteral("Yes") : QString()); });
        auto* text = new QLabel(QString::fromUtf8(field.label), cell);
        style::style_label(text, 12);
        text->setWordWrap(true);
        text->setMinimumWidth(95);
        text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        text->setBuddy(tick);
        // Clicking the label toggles the box, just like clicking the box itself.
        form::on_click(text, [tick] { tick->toggle(); });
        cell_row->addWidget(tick, 0, Qt::AlignTop);
        cell_row->addWidget(text, 1, Qt::AlignTop);
        // For example, position 3 lands in row 1, column 1.
        grid->addWidget(cell, position / 2, position % 2);
        if (!first)
            first = tick;
        ++position;
    }
    inside->addLayout(grid);

    // notes is the extra key that care_support_keys appends, so this text exists on every care
    // entry.
    auto* notes = form::text_area(care->text("notes"), card, 5, 20);
    notes->setObjectName(QStringLiteral("care_notesField"));
    notes->setFont(style::font(12));
    auto* notes_caption =
        new QLabel(QStringLiteral("Care instructions / Equipment / Additional notes"), card);
    style::style_label(notes_caption, 12, true);
    notes_caption->setWordWrap(true);
    notes_caption->setBuddy(notes);
    notes->setAccessibleName(notes_caption->text());
    inside->addSpacing(6);
    inside->addWidget(notes_caption);
    inside->addWidget(notes);
    column->addWidget(card);
    column->addStretch(1);
    // first stays null only when CARE_SUPPORT_FIELDS has no entries.
    if (first)
        first->setFocus(Qt::OtherFocusReason);
}
