/*
 * Builds the second wizard page: FormPage lays out the doctor's fields from CARE_TEAM_LOOK, and
 * render_side fills the side column with the specialists held in the draft. Clicking an entry or
 * the add button leads to open_specialist, which asks the host for a dialog and fills it with one
 * input per SPECIALIST_FIELDS entry, each bound to that entry's texts. The dialog's Done and
 * Remove handlers store through host().flush_draft. When the dialog closes, a fresh render_side is
 * scheduled so the column matches the draft.
 */
#include "profiles/ui/care_team_page.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QVBoxLayout>

#include "profiles/profile_draft.h"
#include "profiles/profile_fields.h"
#include "profiles/ui/wizard_dialog.h"
#include "store/contact_format.h"
#include "widgets/accessibility.h"
#include "widgets/choice_combobox.h"
#include "widgets/form_fields.h"
#include "widgets/message_boxes.h"
#include "widgets/style.h"
#include "widgets/wrap_button.h"

namespace {

// Same heading, point sizes, card name, field list and first-focused key that
// FamilyWizard::build_form_page uses for the doctor page.
const FormPage::Look CARE_TEAM_LOOK{
    "Family Doctor", 15, "Doctor", 14, "doctorCard", DOCTOR_FIELDS, "doctor_name",
};

} // namespace

CareTeamPage::CareTeamPage(wizard_pages::Host& host, QWidget* parent)
    : FormPage(Page::Care, host, CARE_TEAM_LOOK, parent)
{}

void CareTeamPage::render_side()
{
    QVBoxLayout* side = side_column();
    // The column is rebuilt from scratch on each call, so the old heading, button and entries must
    // go first or they would be listed twice.
    wizard_pages::empty_layout(side);
    QWidget* holder = area();
    auto* heading = new QLabel(QStringLiteral("Specialists"), holder);
    style::style_label(heading, 17, true);
    accessibility::mark_heading(heading);
    side->addWidget(heading);
    auto* add = button(
        holder, QStringLiteral("Add specialist"), [this] { add_specialist(); },
        style::role::WIZARD_ADD);
    add->setObjectName(QStringLiteral("addSpecialistButton"));
    side->addWidget(add, 0, Qt::AlignLeft);
    // Blank specialists are left out, so the one add_specialist opens shows up here only after it
    // holds some text.
    for (DraftEntry* specialist : draft()->entries(ProfileDraft::List::Specialists)) {
        if (specialist->blank())
            continue;
        QStringList lines;
        const QString name = specialist->value("name").trimmed();
        // For example, an entry with no name but clinic "North Clinic" shows "Unfinished
        // specialist", "North Clinic" and "Click to view or edit" on three lines.
        lines << (name.isEmpty() ? QStringLiteral("Unfinished specialist") : name);
        for (const char* key : {"specialty", "clinic", "phone"}) {
            const QString shown = specialist->value(key).trimmed();
            if (!shown.isEmpty())
                lines << shown;
        }
        lines << QStringLiteral("Click to view or edit");
        auto* item = new WrapButton(lines.join(u'\n'), holder, Qt::AlignLeft);
        item->setObjectName(QStringLiteral("specialistButton"));
        style::style_wizard_button(item, style::role::WIZARD_ITEM);
        connect(item, &QPushButton::clicked, this,
                [this, specialist] { open_specialist(specialist); });
        side->addWidget(item);
    }
}

void CareTeamPage::add_specialist()
{
    // A blank entry is reused before another is made, so repeated clicks on Add without typing do
    // not pile up empty specialists.
    open_specialist(draft()->first_blank(ProfileDraft::List::Specialists));
}

void CareTeamPage::open_specialist(DraftEntry* entry)
{
    WizardDialog* dialog = host().new_dialog(
        {QStringLiteral("Specialist details"), QStringLiteral("Remove specialist"), 620});
    // When the host gives back no dialog, nothing is built and the column stays as it is.
    if (!dialog)
        return;
    dialog->setObjectName(QStringLiteral("specialistDialog"));
    // However it closes (also "close anyway" while storing fails), the column shows the
    // specialists as the working copy now holds them.
    connect(dialog, &WizardDialog::closed, this, [this] {
        // The rebuild waits for the next event-loop turn, after the close has finished. It is
        // skipped unless active() holds, so another page's side column is not overwritten.
        QTimer::singleShot(0, this, [this] {
            if (active())
                render_side();
        });
    });
    QWidget* form = dialog->form()->parentWidget();
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(16);
    grid->setVerticalSpacing(4);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    dialog->form()->addLayout(grid);
    QWidget* first = nullptr;
    for (size_t i = 0; i < SPECIALIST_FIELDS.size(); ++i) {
        const FieldSpec& field = SPECIALIST_FIELDS[i];
        const std::string_view key = field.key;
        ObservedText* value = entry->text(field.key);
        QWidget* input = nullptr;
        if (key == "specialty") {
            input = form::choice_box(value, form,
                                     wizard_pages::with_current(SPECIALIST_TYPES, value->value()),
                                     false, 14, 12);
        } else if (key == "clinic") {
            input = clinic_picker(form, value);
        } else if (key == "province_state") {
            input = province_box(value, form);
        } else {
            auto* line = form::line_edit(value, form);
            if (key == "phone" || key == "postal_code")
                format_on_leaving(line, value, key == "phone" ? format_phone : format_postal);
            input = line;
        }
        input->setObjectName(QStringLiteral("specialist_%1Field").arg(QLatin1String(field.key)));
        input->setMinimumWidth(120);
        // Fields go in pairs: a label row above an input row. For i = 3, row = 2 and col = 1, so
        // the label sits at (2, 1) and the input at (3, 1).
        const int row = static_cast<int>(i / 2) * 2;
        const int col = static_cast<int>(i % 2);
        grid->addWidget(form::label(QString::fromUtf8(field.label), input, form), row, col);
        grid->addWidget(input, row + 1, col);
        if (!first)
            first = input;
    }
    dialog->set_done([this, entry] {
        // Formatting happens here as well because format_on_leaving fires only when focus leaves a
        // field, and Done can be pressed while the phone or postal code field still has it.
        write_formatted(entry->text("phone"), format_phone);
        write_formatted(entry->text("postal_code"), format_postal);
        return host().flush_draft(true);
    });
    dialog->set_remove([this, dialog, entry] {
        if (!boxes::ask_yes_no(dialog, QStringLiteral("Remove specialist"),
                               QStringLiteral("Remove this specialist's details?")))
            return;
        draft()->remove(ProfileDraft::List::Specialists, entry);
        // If storing fails, the entry goes back into the draft so the working copy still matches
        // what is stored, and the dialog stays open.
        if (!host().flush_draft(true)) {
            draft()->put_back(ProfileDraft::List::Specialists, entry);
            return;
        }
        dialog->close_now();
    });
    dialog->present(first, true);
}
