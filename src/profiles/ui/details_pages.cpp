// Pages 1 and 2 of the profile wizard: personal details with the contacts beside them, the
// family doctor with the specialists beside it.

#include <QCheckBox>
#include <QCoreApplication>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

#include "common/text.h"
#include "profiles/profile_fields.h"
#include "profiles/ui/family_wizard.h"
#include "profiles/ui/wizard_dialog.h"
#include "profiles/ui/wizard_pages.h"
#include "store/contact_format.h"
#include "widgets/choice_combobox.h"
#include "widgets/form_fields.h"
#include "widgets/letter_picker.h"
#include "widgets/message_boxes.h"
#include "widgets/style.h"
#include "widgets/wrap_button.h"

namespace {

QString upper_trimmed(const QString& text)
{
    // Used for the conversion code: " ab12 " becomes "AB12".
    return text.trimmed().toUpper();
}

using Format = QString (*)(const QString&);

// Writes the formatted text back only when it differs: an unchanged field is no edit.
void write_formatted(ObservedText* value, Format format)
{
    // Compares with the stored text so a field that is already formatted does not record an edit.
    const QString formatted = format(value->value());
    if (formatted != value->value())
        value->set(formatted);
}

// The formatter applied when the user leaves a field of pages 1 and 2; none for plain text.
Format formatter_of(std::string_view key)
{
    if (key == "postal_code" || key == "doctor_postal_code")
        return format_postal;
    if (key == "phone_number" || key == "doctor_phone")
        return format_phone;
    if (key == "conversion_code")
        return upper_trimmed;
    return nullptr;
}

QString field_name(const char* key)
{
    // For example, "name" gives "nameField", the object name for that input.
    return QString::fromLatin1(key) + QStringLiteral("Field");
}

} // namespace

void FamilyWizard::show_details()
{
    const QString title =
        m_edit_id ? QStringLiteral("Edit family member") : QStringLiteral("Family setup wizard");
    // When enter_page refuses, nothing on the page is built.
    if (!enter_page(Page::Details, title, wizard_pages::help(Page::Details)))
        return;
    add_profile_actions();
    // true picks FIRST_PAGE_FIELDS, the "memberCard" name, the contacts column and focus on
    // "name".
    build_form_page("Personal Information", 17, "Family Member", 13, true);
}

void FamilyWizard::show_care_page()
{
    if (!enter_page(Page::Care, QStringLiteral("Doctors & Specialists"),
                    wizard_pages::help(Page::Care)))
        return;
    add_profile_actions();
    // false picks DOCTOR_FIELDS, the "doctorCard" name, the specialists column and focus on
    // "doctor_name".
    build_form_page("Family Doctor", 15, "Doctor", 14, false);
}

void FamilyWizard::add_profile_actions()
{
    const char* secondary = style::role::WIZARD_SECONDARY;
    // Each step for the current page becomes one action button; steps marked secondary get the
    // secondary style, the others the default.
    for (const wizard_pages::Step& step : wizard_pages::steps(m_page)) {
        const Page target = step.target;
        page_action(
            QString::fromUtf8(step.text), [this, target] { open_page(target); },
            step.secondary ? secondary : nullptr);
    }
}

void FamilyWizard::open_page(Page target)
{
    // Each Page value opens its own page; Family leaves the wizard through cancel.
    switch (target) {
    case Page::Details:
        show_details();
        break;
    case Page::Care:
        show_care_page();
        break;
    case Page::Allergies:
        show_allergies_page();
        break;
    case Page::Conditions:
        show_conditions_page();
        break;
    case Page::Support:
        show_support_page();
        break;
    case Page::Review:
        review();
        break;
    case Page::Family:
        cancel(); // "Save for later"
        break;
    }
}

QVBoxLayout* FamilyWizard::body_column(bool with_status)
{
    auto* column = new QVBoxLayout(body());
    // A status line takes room at the top, so the top margin shrinks from 20 to 14 when one is
    // added.
    column->setContentsMargins(24, with_status ? 14 : 20, 16, 24);
    column->setSpacing(12);
    if (with_status)
        add_status_line(column);
    return column;
}

QGroupBox* FamilyWizard::form_card(QWidget* parent, const QString& caption, double points)
{
    // The caption goes through style::button_text before it becomes the group box title.
    auto* card = new QGroupBox(style::button_text(caption), parent);
    card->setFont(style::font(points, true));
    style::set_role(card, style::role::FORM_CARD);
    return card;
}

void FamilyWizard::build_form_page(const char* heading, double heading_points,
                                   const char* card_title, double caption_points, bool first_page)
{
    QVBoxLayout* column = body_column(true);
    auto* area = new QWidget(body());
    auto* grid = new QGridLayout(area);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(20);
    // Column 2 is empty and takes all leftover width, so columns 0 and 1 keep the width
    // follow_width gives them.
    grid->setColumnStretch(2, 1);
    // Columns 0 and 1 are equally wide, half the visible width each (200 to 520 px).
    follow_width([grid](int width) {
        // With width 900 and spacing 20, half is (900 - 20) / 2 = 440. A width of 300 gives 140,
        // raised to 200; 1200 gives 590, lowered to 520.
        const int half = std::min(520, std::max(200, (width - grid->horizontalSpacing()) / 2));
        grid->setColumnMinimumWidth(0, half);
        grid->setColumnMinimumWidth(1, half);
    });
    column->addWidget(area);
    column->addStretch(1);

    auto* form_column = new QVBoxLayout;
    form_column->setSpacing(10);
    auto* title = new QLabel(QString::fromUtf8(heading), area);
    style::style_label(title, heading_points, true);
    style::wrap_label(title, 190);
    form_column->addWidget(title);
    QGroupBox* card = form_card(area, QString::fromUtf8(card_title), caption_points);
    card->setObjectName(first_page ? QStringLiteral("memberCard") : QStringLiteral("doctorCard"));
    if (first_page)
        make_fields(card, FIRST_PAGE_FIELDS);
    else
        make_fields(card, DOCTOR_FIELDS);
    form_column->addWidget(card);
    form_column->addStretch(1);
    grid->addLayout(form_column, 0, 0, Qt::AlignTop);

    // Kept as a member because render_contacts and render_specialists refill this column later and
    // do nothing while it is null.
    m_side_column = new QVBoxLayout;
    m_side_column->setSpacing(10);
    grid->addLayout(m_side_column, 0, 1, Qt::AlignTop);
    if (first_page)
        render_contacts();
    else
        render_specialists();

    // m_inputs holds the focus target for each key; if the key was not built, focus is left where
    // it is.
    if (QWidget* first =
            m_inputs.value(first_page ? QStringLiteral("name") : QStringLiteral("doctor_name")))
        first->setFocus(Qt::OtherFocusReason);
}

void FamilyWizard::make_fields(QGroupBox* card, std::span<const FieldSpec> fields)
{
    auto* column = new QVBoxLayout(card);
    column->setSpacing(4);
    for (const FieldSpec& field : fields) {
        const std::string_view key = field.key;
        const QString label = QString::fromUtf8(field.label);
        ObservedText* value = m_draft->text(field.key);
        // These two are built by insurance_row beside health_insurance, not as fields of their
        // own.
        if (key == "conversion_code" || key == "insurance_expiry")
            continue;
        if (key == "special_needs" || key == "assistance_needed") {
            auto* tick = new QCheckBox(label, card);
            tick->setObjectName(field_name(field.key));
            tick->setFont(style::font(11));
            // Only the exact text "Yes" shows as ticked; unticking stores an empty string rather
            // than "No".
            tick->setChecked(value->value() == u"Yes");
            connect(tick, &QCheckBox::toggled, value,
                    [value](bool on) { value->set(on ? QStringLiteral("Yes") : QString()); });
            column->addSpacing(4);
            column->addWidget(tick);
            m_inputs.insert(QString::fromLatin1(field.key), tick);
            continue;
        }
        if (key == "health_insurance") {
            column->addSpacing(6);
            column->addLayout(insurance_row(card));
            continue;
        }
        QWidget* input = nullptr;
        QWidget* focus_target = nullptr;
        if (key == "birth_date") {
            QLineEdit* line = nullptr;
            // date_field returns a containing widget and hands back its line edit through &line;
            // that line edit gets the label, object name and m_inputs entry so focus lands where
            // typing happens.
            input = form::date_field(value, card, QStringLiteral("birthday"), &line, true);
            focus_target = line;
        } else if (key == "blood_type") {
            input = form::choice_box(value, card, wizard_pages::choices(BLOOD_TYPES), true, 10, 12);
        } else if (key == "sex") {
            input = form::choice_box(value, card, wizard_pages::choices(SEX_OPTIONS), true, 10, 12);
        } else if (key == "age_group") {
            input = form::choice_box(value, card, wizard_pages::choices(AGE_GROUP_OPTIONS), true,
                                     10, 12);
        } else if (key == "doctor_clinic") {
            input = clinic_picker(card, value);
        } else if (key == "province_state" || key == "doctor_province_state") {
            input = province_box(value, card);
        } else {
            auto* line = form::line_edit(value, card);
            if (const Format format = formatter_of(key))
                format_on_leaving(line, value, format);
            input = line;
        }
        if (!focus_target)
            focus_target = input;
        focus_target->setObjectName(field_name(field.key));
        column->addWidget(
            form::label(key == "name" ? label + QStringLiteral(" *") : label, focus_target, card));
        column->addWidget(input);
        m_inputs.insert(QString::fromLatin1(field.key), focus_target);
    }
}

QGridLayout* FamilyWizard::insurance_row(QWidget* card)
{
    auto* row = new QGridLayout;
    row->setHorizontalSpacing(8);
    row->setVerticalSpacing(4);
    // Stretch 2:1:2 gives the conversion code half the width of the insurance number and of the
    // expiry date.
    row->setColumnStretch(0, 2);
    row->setColumnStretch(1, 1);
    row->setColumnStretch(2, 2);

    auto* insurance = form::line_edit(m_draft->text("health_insurance"), card);
    insurance->setObjectName(field_name("health_insurance"));
    auto* code = form::line_edit(m_draft->text("conversion_code"), card);
    code->setObjectName(field_name("conversion_code"));
    format_on_leaving(code, m_draft->text("conversion_code"), formatter_of("conversion_code"));
    QLineEdit* expiry = nullptr;
    QWidget* expiry_row = form::date_field(m_draft->text("insurance_expiry"), card,
                                           QStringLiteral("insurance expiry date"), &expiry);
    expiry->setObjectName(field_name("insurance_expiry"));

    auto caption = [&](const QString& text, QWidget* buddy, int wrap) {
        QLabel* shown = form::label(text, buddy, card);
        if (wrap > 0)
            style::wrap_label(shown, wrap);
        return shown;
    };
    // Captions sit in row 0 aligned to the bottom, so captions that wrap to different heights
    // still rest directly on their inputs in row 1.
    row->addWidget(caption(QStringLiteral("OHIP / Health Insurance"), insurance, 90), 0, 0,
                   Qt::AlignBottom);
    row->addWidget(caption(QStringLiteral("Conversion Code"), code, 90), 0, 1, Qt::AlignBottom);
    // Wrap 0 skips wrap_label: the caption keeps its own two lines.
    QLabel* expiry_caption = caption(QStringLiteral("Expiry date\nYYYY-MM-DD"), expiry, 0);
    expiry->setAccessibleName(QStringLiteral("Insurance expiry date (YYYY-MM-DD)"));
    row->addWidget(expiry_caption, 0, 2, Qt::AlignBottom);
    row->addWidget(insurance, 1, 0);
    row->addWidget(code, 1, 1);
    row->addWidget(expiry_row, 1, 2);
    insurance->setMinimumWidth(40);
    code->setMinimumWidth(40);
    // All three keys are registered here because make_fields skips them or handles
    // health_insurance only by calling this.
    m_inputs.insert(QStringLiteral("health_insurance"), insurance);
    m_inputs.insert(QStringLiteral("conversion_code"), code);
    m_inputs.insert(QStringLiteral("insurance_expiry"), expiry);
    return row;
}

ChoiceCombobox* FamilyWizard::province_box(ObservedText* value, QWidget* parent)
{
    // The leading empty string lets the box show no province.
    QStringList values{QString()};
    values += wizard_pages::choices(PROVINCES_STATES);
    // A stored value missing from the list is appended so it can still be shown instead of being
    // lost.
    if (!value->value().isEmpty() && !values.contains(value->value()))
        values << value->value();
    ChoiceCombobox* box = form::choice_box(value, parent, values, true, 14, 12);
    enable_letter_picker(box);
    return box;
}

QStringList FamilyWizard::clinic_choices() const
{
    QStringList names;
    // Collects the family doctor's clinic and each specialist's clinic from one stored record.
    auto gather = [&names](const Json& record) {
        names << text_field(record, "doctor_clinic");
        const auto specialists = record.find("specialists");
        if (specialists != record.end() && specialists->is_array()) {
            for (const Json& specialist : *specialists)
                names << text_field(specialist, "clinic");
        }
    };
    for (const Json& member : m_store->members())
        gather(member);
    for (const auto& [key, entry] : m_store->drafts())
        gather(entry);
    // The open draft is read as well, so clinics typed in this session but not yet stored are
    // offered too.
    if (m_draft) {
        names << m_draft->value("doctor_clinic");
        for (const DraftEntry* specialist : m_draft->entries(ProfileDraft::List::Specialists))
            names << specialist->value("clinic");
    }
    QStringList unique;
    for (const QString& name : names) {
        const QString trimmed = name.trimmed();
        // Duplicates are dropped by exact text after trimming, keeping the first; "Elm Clinic" and
        // "elm clinic" are both kept.
        if (!trimmed.isEmpty() && !unique.contains(trimmed))
            unique << trimmed;
    }
    // stable_sort compares case-folded text, so names that differ only in case keep their gathered
    // order next to each other.
    std::stable_sort(unique.begin(), unique.end(), [](const QString& a, const QString& b) {
        return fold_case(a) < fold_case(b);
    });
    // The empty first choice lets the field be cleared.
    unique.prepend(QString());
    return unique;
}

ChoiceCombobox* FamilyWizard::clinic_picker(QWidget* parent, ObservedText* value)
{
    ChoiceCombobox::Options options;
    options.visible_rows = 12;
    options.width_chars = 12;
    auto* picker = new ChoiceCombobox(parent, value, options);
    auto refresh = [this, picker] {
        try {
            picker->set_values(clinic_choices());
        } catch (const std::exception& e) {
            show_error(qs(e.what()));
        }
    };
    refresh();
    // The list is rebuilt every time the picker is about to open, so clinics entered elsewhere
    // since the page was built show up.
    connect(picker, &ChoiceCombobox::about_to_open, this, refresh);
    return picker;
}

void FamilyWizard::format_on_leaving(QLineEdit* field, ObservedText* value, Format format)
{
    // Leaving also happens when a page is torn down: only the page on show, with its profile
    // still open, may format.
    const int generation = m_generation;
    // QPointer turns null once the ObservedText is deleted, so the callback does not write to a
    // freed object.
    QPointer<ObservedText> held = value;
    form::on_leaving(field, [this, generation, held, format] {
        if (m_draft && held && generation == m_generation)
            write_formatted(held, format);
    });
}

// ---- Contacts (page 1) -------------------------------------------------------------------

void FamilyWizard::render_contacts()
{
    if (!m_side_column)
        return;
    // The previous cards and button are cleared before the column is rebuilt from the draft.
    wizard_pages::empty_layout(m_side_column);
    QWidget* area = m_side_column->parentWidget();
    auto* heading = new QLabel(QStringLiteral("Contact Information"), area);
    style::style_label(heading, 17, true);
    style::wrap_label(heading, 190);
    m_side_column->addWidget(heading);

    const auto& contacts = m_draft->entries(ProfileDraft::List::Contacts);
    for (qsizetype i = 0; i < contacts.size(); ++i) {
        DraftEntry* contact = contacts[i];
        QGroupBox* card = form_card(area, QStringLiteral("Contact %1").arg(i + 1), 13);
        // The numbered object name is what add_contact uses to find the newest card.
        card->setObjectName(QStringLiteral("contactCard%1").arg(i + 1));
        auto* column = new QVBoxLayout(card);
        column->setSpacing(4);
        for (const char* key : CONTACT_VISIBLE_FIELDS) {
            ObservedText* value = contact->text(key);
            QWidget* input = nullptr;
            const std::string_view name = key;
            if (name == "category") {
                input = form::choice_box(
                    value, card, wizard_pages::with_current(CONTACT_CATEGORIES, value->value()),
                    true, 10, 12);
            } else if (name == "relationship") {
                input = form::choice_box(
                    value, card, wizard_pages::with_current(CONTACT_RELATIONSHIPS, value->value()),
                    false, 14, 12);
            } else {
                auto* line = form::line_edit(value, card);
                if (name == "phone")
                    format_on_leaving(line, value, format_phone);
                input = line;
            }
            input->setObjectName(QStringLiteral("contact_%1Field").arg(QLatin1String(key)));
            column->addWidget(
                form::label(wizard_pages::label_of(CONTACT_FIELDS, key), input, card));
            column->addWidget(input);
        }
        column->addSpacing(6);
        auto* remove = button(
            card, QStringLiteral("Remove contact"), [this, contact] { remove_contact(contact); },
            style::role::WIZARD_REMOVE);
        remove->setObjectName(QStringLiteral("removeContactButton"));
        remove->setAccessibleName(QStringLiteral("Remove contact %1").arg(i + 1));
        column->addWidget(remove, 0, Qt::AlignLeft);
        m_side_column->addWidget(card);
    }
    auto* add = button(
        area, QStringLiteral("Add another contact"), [this] { add_contact(); },
        style::role::WIZARD_ADD);
    add->setObjectName(QStringLiteral("addContactButton"));
    m_side_column->addWidget(add, 0, Qt::AlignLeft);
}

void FamilyWizard::add_contact()
{
    if (!m_draft)
        return;
    // The appended entry becomes the last card after the redraw below.
    m_draft->append(ProfileDraft::List::Contacts);
    render_contacts();
    const auto count = m_draft->entries(ProfileDraft::List::Contacts).size();
    QPointer<QWidget> card =
        body()->findChild<QWidget*>(QStringLiteral("contactCard%1").arg(count));
    // Once the layout has settled, bring the new card's name near the top and type there.
    QTimer::singleShot(0, this, [this, card] {
        if (!card)
            return;
        auto* name = card->findChild<QLineEdit*>(QStringLiteral("contact_nameField"));
        if (!name)
            return;
        // The scroll region follows the new card only once the layouts have answered.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        // For example, a name field 450 px down in body() scrolls to 390, leaving 60 px above it;
        // one at 30 px clamps to 0.
        const int offset = name->mapTo(body(), QPoint(0, 0)).y();
        m_scroller->verticalScrollBar()->setValue(std::max(0, offset - 60));
        name->setFocus(Qt::OtherFocusReason);
    });
}

void FamilyWizard::remove_contact(DraftEntry* entry)
{
    if (!m_draft)
        return;
    if (!entry->blank() &&
        !boxes::ask_yes_no(
            window(), QStringLiteral("Remove contact"),
            QStringLiteral("Remove this contact's details from this family member?")))
        return;
    // The card holding the button goes after the click has finished with it.
    m_draft->remove(ProfileDraft::List::Contacts, entry);
    // Captures the generation so the redraw is skipped if another page was entered before the
    // timer fires.
    QTimer::singleShot(0, this, [this, generation = m_generation] {
        if (generation == m_generation)
            render_contacts();
    });
}

// ---- Specialists (page 2) ----------------------------------------------------------------

void FamilyWizard::render_specialists()
{
    // m_side_column may belong to the details page, so specialists are drawn only while the care
    // page is shown.
    if (!m_side_column || m_page != Page::Care)
        return;
    wizard_pages::empty_layout(m_side_column);
    QWidget* area = m_side_column->parentWidget();
    auto* heading = new QLabel(QStringLiteral("Specialists"), area);
    style::style_label(heading, 17, true);
    m_side_column->addWidget(heading);
    auto* add = button(
        area, QStringLiteral("Add specialist"), [this] { add_specialist(); },
        style::role::WIZARD_ADD);
    add->setObjectName(QStringLiteral("addSpecialistButton"));
    m_side_column->addWidget(add, 0, Qt::AlignLeft);
    for (DraftEntry* specialist : m_draft->entries(ProfileDraft::List::Specialists)) {
        if (specialist->blank())
            continue;
        QStringList lines;
        const QString name = specialist->value("name").trimmed();
        lines << (name.isEmpty() ? QStringLiteral("Unfinished specialist") : name);
        for (const char* key : {"specialty", "clinic", "phone"}) {
            const QString shown = specialist->value(key).trimmed();
            if (!shown.isEmpty())
                lines << shown;
        }
        lines << QStringLiteral("Click to view or edit");
        auto* item = new WrapButton(lines.join(u'\n'), area, Qt::AlignLeft);
        item->setObjectName(QStringLiteral("specialistButton"));
        style::style_wizard_button(item, style::role::WIZARD_ITEM);
        connect(item, &QPushButton::clicked, this,
                [this, specialist] { open_specialist(specialist); });
        m_side_column->addWidget(item);
    }
}

void FamilyWizard::add_specialist()
{
    if (m_draft)
        open_specialist(m_draft->first_blank(ProfileDraft::List::Specialists));
}

void FamilyWizard::open_specialist(DraftEntry* entry)
{
    // Only one specialist dialog is open at a time: a second request brings the existing one to
    // the front instead.
    if (m_dialog) {
        m_dialog->raise();
        m_dialog->activateWindow();
        return;
    }
    auto* dialog = new WizardDialog(
        this, {QStringLiteral("Specialist details"), QStringLiteral("Remove specialist"), 620},
        m_save_status);
    dialog->setObjectName(QStringLiteral("specialistDialog"));
    m_dialog = dialog;
    // However it closes (also "close anyway" while storing fails), the column shows the
    // specialists as the working copy now holds them.
    connect(dialog, &WizardDialog::closed, this, [this] {
        // The pointer is cleared first so open_specialist can make a new dialog once this one has
        // gone.
        m_dialog = nullptr;
        QTimer::singleShot(0, this, [this] { render_specialists(); });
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
        // Two fields per row pair: field i's label goes to row (i / 2) * 2 and its input one row
        // below, in column i % 2.
        const int row = static_cast<int>(i / 2) * 2;
        const int col = static_cast<int>(i % 2);
        grid->addWidget(form::label(QString::fromUtf8(field.label), input, form), row, col);
        grid->addWidget(input, row + 1, col);
        if (!first)
            first = input;
    }
    dialog->set_done([this, entry] {
        write_formatted(entry->text("phone"), format_phone);
        write_formatted(entry->text("postal_code"), format_postal);
        // Formatting happens here as well because Done can be pressed while the phone or postal
        // code field still has focus; the store result goes back to the dialog.
        return flush_draft(true);
    });
    dialog->set_remove([this, dialog, entry] {
        if (!boxes::ask_yes_no(dialog, QStringLiteral("Remove specialist"),
                               QStringLiteral("Remove this specialist's details?")))
            return;
        m_draft->remove(ProfileDraft::List::Specialists, entry);
        // On a failed store, the entry is put back so the draft matches what is stored, and the
        // dialog stays open.
        if (!flush_draft(true)) {
            m_draft->put_back(ProfileDraft::List::Specialists, entry);
            return;
        }
        dialog->close_now();
    });
    dialog->present(first, true);
}
