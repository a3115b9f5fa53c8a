/*
 * Builds one page of a member's profile as a form: a grid whose first column holds the heading and
 * a card of fields, and whose second column is a side layout that render_side fills on each
 * refresh. Every input is bound to the working copy's observed text for its key, so typing changes
 * the draft directly and the draft's changes show in the inputs. Some keys are reformatted when
 * the field is left, and clinic pickers draw their choices from household_clinics through the
 * host. The constructor reads draft(), so a working copy must be open before a page is built.
 */
#include "profiles/ui/form_page.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include <algorithm>

#include "common/text.h"
#include "profiles/profile_draft.h"
#include "profiles/profile_fields.h"
#include "store/contact_format.h"
#include "store/family_store.h"
#include "widgets/choice_combobox.h"
#include "widgets/form_fields.h"
#include "widgets/letter_picker.h"
#include "widgets/style.h"

namespace {

// Formatter for the conversion code: " ab12 " becomes "AB12".
QString upper_trimmed(const QString& text)
{
    return text.trimmed().toUpper();
}

// Object name of a field's widget: "name" gives "nameField".
QString field_name(const char* key)
{
    return QString::fromLatin1(key) + QStringLiteral("Field");
}

} // namespace

// Picks the reformatting applied when a field is left; nullptr means the text is kept as typed.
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

// Gathers clinic names from stored members, stored unfinished entries and then the open working
// copy, so a clinic typed but not yet stored is offered too.
QStringList household_clinics(const FamilyStore& store, const ProfileDraft* open)
{
    QStringList names;
    auto gather = [&names](const Json& record) {
        names << text_field(record, "doctor_clinic");
        const auto specialists = record.find("specialists");
        // A missing "specialists" entry, or one that is not an array, adds nothing.
        if (specialists != record.end() && specialists->is_array()) {
            for (const Json& specialist : *specialists)
                names << text_field(specialist, "clinic");
        }
    };
    for (const Json& member : store.members())
        gather(member);
    for (const auto& [key, entry] : store.drafts())
        gather(entry);
    if (open) {
        names << open->value("doctor_clinic");
        for (const DraftEntry* specialist : open->entries(ProfileDraft::List::Specialists))
            names << specialist->value("clinic");
    }
    QStringList unique;
    for (const QString& name : names) {
        const QString trimmed = name.trimmed();
        // Blank names are dropped, and duplicates are matched after trimming but with case, so
        // "Elm" and "elm" both stay.
        if (!trimmed.isEmpty() && !unique.contains(trimmed))
            unique << trimmed;
    }
    // The stable sort keeps names that differ only in case in the order they were first met.
    std::stable_sort(unique.begin(), unique.end(), [](const QString& a, const QString& b) {
        return fold_case(a) < fold_case(b);
    });
    // The blank first entry lets a picker be cleared.
    unique.prepend(QString());
    return unique;
}

FormPage::FormPage(Page page, wizard_pages::Host& host, const Look& look, QWidget* parent)
    : ProfilePage(page, host, parent), m_first_key(look.first_key)
{
    QVBoxLayout* column = profile_column();
    m_area = new QWidget(this);
    m_grid = new QGridLayout(m_area);
    m_grid->setContentsMargins(0, 0, 0, 0);
    m_grid->setHorizontalSpacing(20);
    // Column 2 is empty and takes all spare width, so the two content columns keep their set
    // widths.
    m_grid->setColumnStretch(2, 1);
    column->addWidget(m_area);
    column->addStretch(1);

    auto* form_column = new QVBoxLayout;
    form_column->setSpacing(10);
    auto* title = new QLabel(QString::fromUtf8(look.heading), m_area);
    style::style_label(title, look.heading_points, true);
    style::wrap_label(title, 190);
    form_column->addWidget(title);
    QGroupBox* card = form_card(m_area, QString::fromUtf8(look.card_title), look.caption_points);
    card->setObjectName(QString::fromLatin1(look.card_name));
    make_fields(card, look.fields);
    form_column->addWidget(card);
    form_column->addStretch(1);
    m_grid->addLayout(form_column, 0, 0, Qt::AlignTop);

    m_side = new QVBoxLayout;
    m_side->setSpacing(10);
    m_grid->addLayout(m_side, 0, 1, Qt::AlignTop);
}

void FormPage::fit_width(int width)
{
    // Each column gets half the width less the spacing, clamped to 200..520: 900 gives 440, 300
    // gives 200, 1200 gives 520.
    const int half = std::min(520, std::max(200, (width - m_grid->horizontalSpacing()) / 2));
    m_grid->setColumnMinimumWidth(0, half);
    m_grid->setColumnMinimumWidth(1, half);
}

void FormPage::refresh()
{
    // The side column is rebuilt on each show; focus goes to the first field only when a field
    // matched look.first_key.
    render_side();
    if (m_first)
        m_first->setFocus(Qt::OtherFocusReason);
}

void FormPage::make_fields(QGroupBox* card, std::span<const FieldSpec> fields)
{
    auto* column = new QVBoxLayout(card);
    column->setSpacing(4);
    for (const FieldSpec& field : fields) {
        const std::string_view key = field.key;
        const QString label = QString::fromUtf8(field.label);
        ObservedText* value = draft()->text(field.key);
        // These two are placed by insurance_row when "health_insurance" comes up, so they are
        // skipped here.
        if (key == "conversion_code" || key == "insurance_expiry")
            continue;
        // These keys are stored as "Yes" when ticked and as empty text otherwise; any other stored
        // text shows unticked.
        if (key == "special_needs" || key == "assistance_needed") {
            auto* tick = new QCheckBox(label, card);
            tick->setObjectName(field_name(field.key));
            tick->setFont(style::font(11));
            tick->setChecked(value->value() == u"Yes");
            // The binding runs both ways, and setChecked with an unchanged state emits no toggled,
            // so the two connections do not feed each other.
            connect(tick, &QCheckBox::toggled, value,
                    [value](bool on) { value->set(on ? QStringLiteral("Yes") : QString()); });
            connect(value, &ObservedText::changed, tick,
                    [tick](const QString& text) { tick->setChecked(text == u"Yes"); });
            column->addSpacing(4);
            column->addWidget(tick);
            continue;
        }
        if (key == "health_insurance") {
            column->addSpacing(6);
            column->addLayout(insurance_row(card));
            continue;
        }
        QWidget* input = nullptr;
        QWidget* focus_target = nullptr;
        // The date field returns a row; its line edit gets the label and object name, so focus and
        // tests reach the edit itself.
        if (key == "birth_date") {
            QLineEdit* line = nullptr;
            input = form::date_field(value, card, QStringLiteral("birthday"), &line,
                                     form::DateKind::Birthday);
            focus_target = line;
        } else if (key == "blood_type") {
            input = form::choice_box(value, card, choice_texts(BLOOD_TYPES), true, 10, 12);
        } else if (key == "sex") {
            input = form::choice_box(value, card, choice_texts(SEX_OPTIONS), true, 10, 12);
        } else if (key == "age_group") {
            input = form::choice_box(value, card, choice_texts(AGE_GROUP_OPTIONS), true, 10, 12);
        } else if (key == "doctor_clinic") {
            input = clinic_picker(card, value);
        } else if (key == "province_state" || key == "doctor_province_state") {
            input = province_box(value, card);
        } else {
            auto* line = form::line_edit(value, card);
            // Only keys with a formatter get reformatting when the field is left.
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
        if (key == m_first_key)
            m_first = focus_target;
    }
}

// Builds one row of three inputs: insurance, conversion code and expiry, with widths in the ratio
// 2:1:2.
QGridLayout* FormPage::insurance_row(QWidget* card)
{
    auto* row = new QGridLayout;
    row->setHorizontalSpacing(8);
    row->setVerticalSpacing(4);
    row->setColumnStretch(0, 2);
    row->setColumnStretch(1, 1);
    row->setColumnStretch(2, 2);

    auto* insurance = form::line_edit(draft()->text("health_insurance"), card);
    insurance->setObjectName(field_name("health_insurance"));
    auto* code = form::line_edit(draft()->text("conversion_code"), card);
    code->setObjectName(field_name("conversion_code"));
    format_on_leaving(code, draft()->text("conversion_code"), formatter_of("conversion_code"));
    QLineEdit* expiry = nullptr;
    QWidget* expiry_row =
        form::date_field(draft()->text("insurance_expiry"), card,
                         QStringLiteral("insurance expiry date"), &expiry, form::DateKind::Expiry);
    expiry->setObjectName(field_name("insurance_expiry"));

    // A wrap of 0 leaves the caption unwrapped, for the expiry caption that already breaks its own
    // line.
    auto caption = [&](const QString& text, QWidget* buddy, int wrap) {
        QLabel* shown = form::label(text, buddy, card);
        if (wrap > 0)
            style::wrap_label(shown, wrap);
        return shown;
    };
    // Captions sit in row 0 aligned to the bottom, so captions that wrap to different heights
    // still end level above their inputs in row 1.
    row->addWidget(caption(QStringLiteral("OHIP / Health Insurance"), insurance, 90), 0, 0,
                   Qt::AlignBottom);
    row->addWidget(caption(QStringLiteral("Conversion Code"), code, 90), 0, 1, Qt::AlignBottom);
    QLabel* expiry_caption = caption(QStringLiteral("Expiry date\nYYYY-MM-DD"), expiry, 0);
    expiry->setAccessibleName(QStringLiteral("Insurance expiry date (YYYY-MM-DD)"));
    row->addWidget(expiry_caption, 0, 2, Qt::AlignBottom);
    row->addWidget(insurance, 1, 0);
    row->addWidget(code, 1, 1);
    row->addWidget(expiry_row, 1, 2);
    // A small minimum width lets the stretched columns shrink on narrow windows.
    insurance->setMinimumWidth(40);
    code->setMinimumWidth(40);
    return row;
}

ChoiceCombobox* FormPage::province_box(ObservedText* value, QWidget* parent)
{
    // Blank first, then the known provinces and states.
    QStringList values{QString()};
    values += choice_texts(PROVINCES_STATES);
    // A stored value that is not in the list is appended, so it stays shown and selectable.
    if (!value->value().isEmpty() && !values.contains(value->value()))
        values << value->value();
    ChoiceCombobox* box = form::choice_box(value, parent, values, true, 14, 12);
    enable_letter_picker(box);
    return box;
}

ChoiceCombobox* FormPage::clinic_picker(QWidget* parent, ObservedText* value)
{
    ChoiceCombobox::Options options;
    options.visible_rows = 12;
    options.width_chars = 12;
    auto* picker = new ChoiceCombobox(parent, value, options);
    // Choices are read now and again each time the list is about to open, so clinics entered on
    // other pages or specialists appear; a failure is shown through the host instead of leaving
    // the signal handler.
    auto refresh = [this, picker] {
        try {
            picker->set_values(host().clinic_choices());
        } catch (const std::exception& e) {
            host().show_error(qs(e.what()));
        }
    };
    refresh();
    connect(picker, &ChoiceCombobox::about_to_open, this, refresh);
    return picker;
}
