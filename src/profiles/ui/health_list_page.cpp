/*
 * Builds the allergies or medical conditions page from one of two static Look tables. At the top
 * sit a grid of common-choice toggles and a "Not listed?" card; below them, each non-blank entry
 * of the chosen list in the working copy shows as a button. Choosing a toggle finds the entry
 * whose name matches that choice, or names the first blank entry after it, and then opens a
 * treatment dialog built from the Look's fields. Done writes the typed treatment and flushes the
 * draft. Remove takes the entry out, and puts it back if the flush fails. Ticks are recomputed by
 * refresh_choices, which runs on every render_list and whenever names_changed fires for this
 * page's list.
 */
#include "profiles/ui/health_list_page.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

#include "common/text.h"
#include "profiles/profile_draft.h"
#include "profiles/profile_fields.h"
#include "profiles/ui/wizard_dialog.h"
#include "widgets/choice_combobox.h"
#include "widgets/form_fields.h"
#include "widgets/message_boxes.h"
#include "widgets/style.h"
#include "widgets/wrap_button.h"

// Everything in which the allergies page differs from the conditions page.
struct HealthListPage::Look
{
    Page page;
    const char* title;
    ProfileDraft::List list;
    std::span<const FieldSpec> fields;
    std::span<const char* const> choices;
    const char* choices_caption;
    const char* not_listed;
    const char* add_button;
    const char* list_heading;
    const char* empty_list;
    const char* unnamed;
    const char* dialog_title;
    const char* remove_button;
    const char* remove_title;
    const char* remove_question;
};

namespace {

// Both tables are function-local statics, so the reference kept in m_look stays valid for the
// program's life; any twin other than Allergies gets the conditions table.
const HealthListPage::Look& look_of(wizard_pages::Twin twin)
{
    using Page = wizard_pages::Page;
    // Aggregate initialisation, so the values must follow Look's member order: page, title, list,
    // fields, choices, then the texts from choices_caption to remove_question.
    static const HealthListPage::Look allergies{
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
    static const HealthListPage::Look conditions{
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
    return twin == wizard_pages::Twin::Allergies ? allergies : conditions;
}

// Only the entry's name is trimmed before folding, so a stray space typed around an entry's name
// still ticks its choice; the choice text is compared as it stands.
bool name_matches(const QString& name, const QString& choice)
{
    return fold_case(name.trimmed()) == fold_case(choice);
}

} // namespace

// look_of is called twice here, and both calls return the same static table.
HealthListPage::HealthListPage(Twin twin, wizard_pages::Host& host, QWidget* parent)
    : ProfilePage(look_of(twin).page, host, parent), m_look(look_of(twin))
{
    QVBoxLayout* column = profile_column();

    auto* row = new QWidget(this);
    m_grid = new QGridLayout(row);
    m_grid->setContentsMargins(0, 0, 0, 0);
    m_grid->setHorizontalSpacing(16);
    // Column 1 takes all spare width; column 0's width comes from the minimum that fit_width sets.
    m_grid->setColumnStretch(1, 1);

    auto* choices = new QFrame(row);
    choices->setObjectName(QStringLiteral("choiceCard"));
    style::set_role(choices, style::role::DETAILS_BOX);
    auto* choices_column = new QVBoxLayout(choices);
    choices_column->setContentsMargins(14, 12, 14, 14);
    auto* caption = new QLabel(QString::fromUtf8(m_look.choices_caption), choices);
    style::style_label(caption, 14, true);
    choices_column->addWidget(caption);
    auto* buttons = new QGridLayout;
    buttons->setSpacing(6);
    // Three equally stretched columns, so the choices fill the card's width in thirds.
    for (int c = 0; c < 3; ++c)
        buttons->setColumnStretch(c, 1);
    int position = 0;
    // Choices fill row by row, three to a row: the fifth choice (position 4) lands in row 1,
    // column 1; m_first_choice is the first choice in table order.
    for (const char* choice : m_look.choices) {
        const QString name = QString::fromUtf8(choice);
        auto* toggle = new WrapButton(name, choices);
        toggle->setObjectName(QStringLiteral("choiceButton"));
        style::style_wizard_button(toggle, style::role::WIZARD_CHOICE, 11);
        toggle->setMinimumWidth(70);
        toggle->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        // The name is captured by value, so each button toggles its own choice.
        connect(toggle, &QPushButton::clicked, this, [this, name] { toggle_choice(name); });
        buttons->addWidget(toggle, position / 3, position % 3);
        // Keyed by the exact choice text; a repeated choice would replace the earlier button in
        // the hash, leaving that one unticked.
        m_choice_buttons.insert(name, toggle);
        if (!m_first_choice)
            m_first_choice = toggle;
        ++position;
    }
    choices_column->addLayout(buttons);
    m_grid->addWidget(choices, 0, 0, Qt::AlignTop);

    auto* other = new QFrame(row);
    other->setObjectName(QStringLiteral("notListedCard"));
    style::set_role(other, style::role::DETAILS_BOX);
    auto* other_column = new QVBoxLayout(other);
    other_column->setContentsMargins(14, 12, 14, 14);
    other_column->setSpacing(8);
    auto* other_caption = new QLabel(QStringLiteral("Not listed?"), other);
    style::style_label(other_caption, 12, true);
    other_column->addWidget(other_caption);
    auto* explanation = new QLabel(QString::fromUtf8(m_look.not_listed), other);
    style::style_label(explanation, 11, false, style::BODY_TEXT);
    style::wrap_label(explanation, 140);
    other_column->addWidget(explanation);
    WrapButton* add = button(
        other, QString::fromUtf8(m_look.add_button), [this] { add_unlisted(); },
        style::role::WIZARD_ADD);
    add->setObjectName(QStringLiteral("addUnlistedButton"));
    other_column->addWidget(add, 0, Qt::AlignLeft);
    m_grid->addWidget(other, 0, 1, Qt::AlignTop);
    column->addWidget(row);

    // m_list is emptied and refilled by render_list; the stretch added after it keeps the entries
    // at the top of the page.
    m_list = new QVBoxLayout;
    m_list->setSpacing(8);
    column->addSpacing(8);
    column->addLayout(m_list);
    column->addStretch(1);

    // A name typed in the treatment window ticks its choice at once.
    connect(draft(), &ProfileDraft::names_changed, this, [this](ProfileDraft::List list) {
        // The signal says which list changed; a change to the other twin's list leaves these ticks
        // alone.
        if (list == m_look.list)
            refresh_choices();
    });
}

QString HealthListPage::title() const
{
    return QString::fromUtf8(m_look.title);
}

void HealthListPage::fit_width(int width)
{
    // Visible width minus 190, kept between 240 and 600: 700 gives 510, 300 gives 240, 1000 gives
    // 600.
    m_grid->setColumnMinimumWidth(0, std::min(600, std::max(240, width - 190)));
}

void HealthListPage::refresh()
{
    render_list();
    if (m_first_choice)
        m_first_choice->setFocus(Qt::OtherFocusReason);
}

void HealthListPage::render_list()
{
    // The old entry buttons and labels go first; the ticks are then recomputed from the same
    // entries the list is about to show.
    wizard_pages::empty_layout(m_list);
    refresh_choices();
    auto* heading = new QLabel(QString::fromUtf8(m_look.list_heading), this);
    style::style_label(heading, 14, true);
    m_list->addWidget(heading);
    bool any = false;
    for (DraftEntry* entry : draft()->entries(m_look.list)) {
        // Entries whose blank() is true are left out, and the empty-list text appears only when
        // every entry was skipped.
        if (entry->blank())
            continue;
        any = true;
        QString name = entry->value("name").trimmed();
        if (name.isEmpty())
            name = QString::fromUtf8(m_look.unnamed);
        auto* item = new WrapButton(name + u'\n' +
                                        wizard_pages::treatment_summary(entry->value("treatment")) +
                                        QStringLiteral("\nClick to view or edit full details"),
                                    this, Qt::AlignLeft, 420);
        item->setObjectName(QStringLiteral("entryButton"));
        style::style_wizard_button(item, style::role::WIZARD_ITEM, 11);
        // The raw entry pointer is captured; the buttons are rebuilt on every render, so they
        // never outlive a render of the list they came from.
        connect(item, &QPushButton::clicked, this, [this, entry] { open_treatment(entry); });
        item->setMaximumWidth(460); // one width for the whole list
        m_list->addWidget(item);
    }
    if (!any) {
        auto* empty = new QLabel(QString::fromUtf8(m_look.empty_list), this);
        empty->setObjectName(QStringLiteral("emptyListText"));
        style::style_label(empty, 11, false, style::BODY_TEXT);
        style::wrap_label(empty, 420);
        m_list->addWidget(empty);
    }
}

// A toggle is ticked when any entry of this list, blank or not, has a name that matches its
// choice; the match ignores case and spaces around the entry's name.
void HealthListPage::refresh_choices()
{
    const auto& entries = draft()->entries(m_look.list);
    for (auto it = m_choice_buttons.begin(); it != m_choice_buttons.end(); ++it) {
        const bool chosen = std::any_of(entries.begin(), entries.end(), [&](DraftEntry* entry) {
            return name_matches(entry->value("name"), it.key());
        });
        WrapButton* toggle = it.value();
        toggle->set_label_text(chosen ? QStringLiteral("✓  ") + it.key() : it.key());
        toggle->setAccessibleName(it.key());
        toggle->setAccessibleDescription(chosen ? QStringLiteral("Chosen") : QString());
        // The "chosen" property and the role are written again only when the state flips, so the
        // style follows the property without restyling every button on every refresh.
        if (toggle->property("chosen").toBool() != chosen) {
            toggle->setProperty("chosen", chosen);
            style::set_role(toggle, style::role::WIZARD_CHOICE);
        }
    }
}

// Choosing an already-present name never removes it: it opens that entry again. Only the first
// matching entry is used.
void HealthListPage::toggle_choice(const QString& choice)
{
    DraftEntry* found = nullptr;
    for (DraftEntry* entry : draft()->entries(m_look.list)) {
        if (name_matches(entry->value("name"), choice)) {
            found = entry;
            break;
        }
    }
    // With no match, the first blank entry from the draft takes the choice as its name, so it is
    // no longer a fresh blank.
    if (!found) {
        found = draft()->first_blank(m_look.list);
        found->text("name")->set(choice);
    }
    // The list is redrawn only while the page is shown; refresh redraws it anyway when the page is
    // next shown. The autosave is scheduled whether or not a new entry was named.
    if (active())
        render_list();
    host().schedule_autosave();
    open_treatment(found);
}

void HealthListPage::add_unlisted()
{
    open_treatment(draft()->first_blank(m_look.list));
}

void HealthListPage::open_treatment(DraftEntry* entry)
{
    WizardDialog* dialog = host().new_dialog(
        {QString::fromUtf8(m_look.dialog_title), QString::fromUtf8(m_look.remove_button), 560});
    // When the host gives no dialog, nothing opens and no closed handler is connected.
    if (!dialog)
        return;
    dialog->setObjectName(QStringLiteral("treatmentDialog"));
    // However it closes (also "close anyway" while storing fails), the list shows the entry
    // as the working copy now holds it.
    connect(dialog, &WizardDialog::closed, this, [this] {
        // The redraw waits for the next turn of the event loop, after the dialog's close has
        // finished, and is skipped if the page is no longer active.
        QTimer::singleShot(0, this, [this] {
            if (active())
                render_list();
        });
    });
    QWidget* form = dialog->form()->parentWidget();
    QWidget* name_field = nullptr;
    QWidget* reaction_field = nullptr;
    QPlainTextEdit* treatment = nullptr;
    // The field's key picks its editor: "treatment" gets a text area, "severity" gets a choice box
    // that keeps the entry's current value among the choices, and any other key gets a line edit.
    for (const FieldSpec& field : m_look.fields) {
        const std::string_view key = field.key;
        ObservedText* value = entry->text(field.key);
        QWidget* input = nullptr;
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
        // For example, the key "reaction" gives the object name "treatment_reactionField".
        input->setObjectName(QStringLiteral("treatment_%1Field").arg(QLatin1String(field.key)));
        dialog->form()->addWidget(form::label(QString::fromUtf8(field.label), input, form));
        dialog->form()->addWidget(input);
        // These two are remembered only to choose the field that gets the focus when the dialog is
        // presented.
        if (key == "name")
            name_field = input;
        else if (key == "reaction")
            reaction_field = input;
    }
    // The text area's contents are written into the entry, and only when they differ from what it
    // holds. Done's result is the flush's result, so a failed store keeps the dialog open.
    dialog->set_done([this, treatment, entry] {
        const QString typed = treatment->toPlainText();
        if (entry->value("treatment") != typed)
            entry->text("treatment")->set(typed);
        return host().flush_draft(true);
    });
    // After the user confirms, the entry is removed and the draft is flushed. If storing fails,
    // the entry goes back and the dialog stays open; on success, close_now closes it without the
    // done check.
    dialog->set_remove([this, dialog, entry] {
        if (!boxes::ask_yes_no(dialog, QString::fromUtf8(m_look.remove_title),
                               QString::fromUtf8(m_look.remove_question)))
            return;
        draft()->remove(m_look.list, entry);
        host().schedule_autosave();
        if (!host().flush_draft(true)) {
            draft()->put_back(m_look.list, entry);
            return;
        }
        dialog->close_now();
    });
    // An entry with no name yet opens on its name field, and a named one on its reaction field;
    // when that field does not exist the pointer is null, and present skips the focus.
    dialog->present(entry->value("name").isEmpty() ? name_field : reaction_field);
}
