/*
 * Builds the editor for one medication: a member box, four sections of fields taken from a fixed
 * table, a refill hint and a hidden discard button, all on top of AutosaveEditor. Each field is an
 * ObservedText under its record key. snapshot wraps the field values with member_id, index and
 * original, and this payload shape is the one the constructor reads. Changes to the supply fields
 * re-estimate the refill date through estimate_refill, and m_last_estimate tracks whether the date
 * shown is still the estimate. Drafts and saves go to m_store under m_key, and a stale save
 * reveals the discard button.
 */
#include "medications/ui/medication_editor.h"

#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>
#include <string_view>

#include "common/observed_text.h"
#include "common/text.h"
#include "medications/medication_choices.h"
#include "medications/medication_refills.h"
#include "store/contact_format.h"
#include "store/member_fields.h"
#include "widgets/accessibility.h"
#include "widgets/choice_combobox.h"
#include "widgets/form_fields.h"
#include "widgets/message_boxes.h"
#include "widgets/style.h"

namespace {

// This is the member box value for the unfinished new member. snapshot turns it back into a null
// member_id.
const QString NEW_MEMBER_ID = QStringLiteral("None");

AutosaveEditorTexts medication_editor_texts()
{
    AutosaveEditorTexts texts;
    texts.window_title = QStringLiteral("Medication details");
    texts.saved_status = QStringLiteral("Unfinished medication saved.");
    texts.save_button = QStringLiteral("Save");
    texts.check_title = QStringLiteral("Please check the medication");
    texts.status_wrap = 550;
    texts.first_status =
        QStringLiteral("Your typing is kept automatically. Press Save when you’re done.");
    texts.scrolling_form = true;
    return texts;
}

// The input kind picks which widget make_input builds for a field.
enum class Input { Text, Date, Phone, Name, Dose, Schedule, Prescriber, Status };

struct SectionField
{
    const char* label;
    const char* key;
    Input input;
};

struct Section
{
    const char* title;
    // A folded section starts hidden behind a toggle button. An unfolded one gets a plain heading.
    bool folded;
    std::vector<SectionField> fields;
};

// The table is built once, on the first call. Its order is the form's order, and within a section
// the fields are laid out two per grid row.
const std::vector<Section>& sections()
{
    static const std::vector<Section> table{
        {"Medicine",
         false,
         {{"Medicine name", "name", Input::Name},
          {"Strength (for example, 25 mg)", "dose", Input::Dose},
          {"How often?", "schedule", Input::Schedule},
          {"Still taking it?", "status", Input::Status}}},
        {"Refill reminder",
         false,
         {{"When did you get this refill?", "filled_date", Input::Date},
          {"How much did you get? (e.g. 30 tablets)", "quantity", Input::Text},
          {"How much do you use each day?", "daily_amount", Input::Text},
          {"Refills left", "refills", Input::Text},
          {"Next refill date", "refill_date", Input::Date}}},
        {"Pharmacy",
         true,
         {{"Pharmacy name", "pharmacy", Input::Text},
          {"Phone number", "pharmacy_phone", Input::Phone},
          {"Location", "pharmacy_location", Input::Text}}},
        {"More details",
         true,
         {{"Prescribing doctor", "prescriber", Input::Prescriber},
          {"Started taking it", "start_date", Input::Date},
          {"Stopped taking it", "end_date", Input::Date},
          {"Notes / instructions", "notes", Input::Text}}},
    };
    return table;
}

// A list offered with the field's own value at the end when the list lacks it.
QStringList with_current(QStringList values, const QString& current)
{
    // A stored schedule such as "Every 5 hours" that the list lacks is appended, so the box can
    // still show the saved value.
    if (!current.isEmpty() && !values.contains(current))
        values << current;
    return values;
}

// The payload's member id as the member box keeps it.
QString member_choice(const Json& payload)
{
    const auto it = payload.find("member_id");
    // A missing or null member_id means the new member. Any other value is used in its text form,
    // matching the member box ids.
    if (it == payload.end() || it->is_null())
        return NEW_MEMBER_ID;
    return text_field(payload, "member_id");
}

} // namespace

MedicationEditor::MedicationEditor(QWidget* owner, const Setup& setup)
    : AutosaveEditor(owner, medication_editor_texts()), m_store(setup.store), m_key(setup.key),
      m_profiles(setup.profiles)
{
    setObjectName(QStringLiteral("medicationEditor"));
    const Loading loading(this);
    const Json& payload = setup.payload;
    // index and original are not edited here. They are carried unchanged into every snapshot.
    m_index = payload.contains("index") ? payload["index"] : Json();
    m_original = payload.contains("original") ? payload["original"] : Json();
    // When values is missing or not an object, every field starts empty.
    const Json values = payload.contains("values") && payload["values"].is_object()
                            ? payload["values"]
                            : Json::object();
    // Every medication field and every pharmacy field gets an ObservedText, starting from the
    // stored text, or empty when the key is missing.
    for (const auto& spec : MEDICATION_FIELDS)
        field(spec.key, text_field(values, spec.key));
    for (const char* key : PHARMACY_FIELDS)
        field(key, text_field(values, key));
    m_member_id = new ObservedText(member_choice(payload), this);
    watch(m_member_id);

    Json members = Json::array();
    for (const MedicationProfile& profile : m_profiles)
        members.push_back(
            {{"id", profile.id ? u8(QString::number(*profile.id)) : u8(NEW_MEMBER_ID)},
             {"name", u8(profile_name(profile.fields))}});
    auto* member_box = form::member_box(members, m_member_id, this, 28);
    // An entry stays with its member; only a new medication chooses one.
    member_box->setEnabled(m_index.is_null());
    // activated fires only on the user's choice, so setting the value in code does not overwrite
    // the pharmacy fields.
    connect(member_box, &QComboBox::activated, this, &MedicationEditor::member_chosen);
    form()->addWidget(form::label(QStringLiteral("Family member"), member_box, this));
    form()->addWidget(member_box, 0, Qt::AlignLeft);

    auto make_input = [&](const SectionField& spec,
                          QWidget* parent) -> std::pair<QWidget*, QWidget*> {
        ObservedText* value = field(spec.key);
        // Only the status box is read-only, so status is limited to the listed values plus
        // whatever the record already holds.
        auto choices = [&](const QStringList& list, bool read_only) {
            auto* box = form::choice_box(value, parent, with_current(list, value->value()),
                                         read_only, 12, 12);
            box->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
            return std::pair<QWidget*, QWidget*>{box, box};
        };
        switch (spec.input) {
        case Input::Name:
            return choices(choice_texts(COMMON_MEDICATIONS), false);
        case Input::Dose:
            return choices(choice_texts(MEDICATION_DOSES), false);
        case Input::Schedule:
            return choices(choice_texts(MEDICATION_SCHEDULES), false);
        case Input::Prescriber:
            return choices(setup.prescribers, false);
        case Input::Status:
            // The empty first entry lets status be left blank.
            return choices({QString(), QStringLiteral("Current"), QStringLiteral("As needed"),
                            QStringLiteral("On hold"), QStringLiteral("Stopped"),
                            QStringLiteral("Completed")},
                           true);
        case Input::Date: {
            QLineEdit* line = nullptr;
            // The date field returns an outer row widget and its inner line edit. The line edit is
            // the buddy that gets the label and the "Field" object name.
            QWidget* row =
                form::date_field(value, parent, QString::fromUtf8(spec.label).toLower(), &line);
            return {row, line};
        }
        case Input::Phone: {
            QLineEdit* line = form::line_edit(value, parent);
            // The phone number is reformatted with format_phone when focus leaves the field.
            form::format_on_leaving(line, format_phone);
            return {line, line};
        }
        case Input::Text:
            break;
        }
        // Input::Text breaks out of the switch and ends here as a plain line edit.
        QLineEdit* line = form::line_edit(value, parent);
        return {line, line};
    };

    for (const Section& section : sections()) {
        const QString title = QString::fromUtf8(section.title);
        auto* body = new QWidget(this);
        auto* grid = new QGridLayout(body);
        grid->setContentsMargins(0, 0, 0, 0);
        grid->setHorizontalSpacing(18);
        grid->setVerticalSpacing(4);
        for (size_t i = 0; i < section.fields.size(); ++i) {
            const SectionField& spec = section.fields[i];
            const auto [input, buddy] = make_input(spec, body);
            buddy->setObjectName(QString::fromLatin1(spec.key) + QStringLiteral("Field"));
            if (input != buddy)
                input->setObjectName(QString::fromLatin1(spec.key) + QStringLiteral("Row"));
            auto* label = form::label(QString::fromUtf8(spec.label), buddy, body);
            // Fields after the first pair get extra top space to separate the rows.
            if (i >= 2)
                label->setContentsMargins(0, 8, 0, 0);
            style::wrap_label(label, 240);
            // Each field takes a label row and an input row, two fields to a row pair. For
            // example, i = 2 goes to grid rows 2–3 in column 0, and i = 3 goes to the same rows in
            // column 1.
            const int row = static_cast<int>(i / 2) * 2;
            const int column = static_cast<int>(i % 2);
            grid->addWidget(label, row, column);
            grid->addWidget(input, row + 1, column);
            if (std::string_view(spec.key) == "name")
                m_name_box = input;
        }
        grid->setColumnStretch(0, 1);
        grid->setColumnStretch(1, 1);
        if (std::string_view(section.title) == "Refill reminder") {
            auto* note = new QLabel(QStringLiteral("Use the same units: for 30 tablets, enter 2 "
                                                   "if you take 2 tablets each day."),
                                    body);
            style::wrap_label(note, 500);
            style::style_label(note, 10, false, style::BODY_TEXT);
            // The units note is added below the last row and spans both columns.
            grid->addWidget(note, grid->rowCount(), 0, 1, 2);
        }

        form()->addSpacing(8);
        if (section.folded) {
            auto* toggle = new QPushButton(QStringLiteral("▸ ") + title, this);
            // The object name comes from the title, so "More details" gives "moredetailsToggle".
            toggle->setObjectName(title.toLower().remove(u' ') + QStringLiteral("Toggle"));
            toggle->setAutoDefault(false);
            toggle->setCheckable(true);
            style::style_secondary_button(toggle, 11);
            toggle->setAccessibleName(title);
            connect(toggle, &QPushButton::toggled, body, [toggle, body, title](bool open) {
                toggle->setText((open ? QStringLiteral("▾ ") : QStringLiteral("▸ ")) + title);
                body->setVisible(open);
            });
            body->hide();
            form()->addWidget(toggle, 0, Qt::AlignLeft);
        } else {
            auto* heading = new QLabel(title, this);
            // The first section gets a 14-point heading and the others 12 points.
            style::style_label(heading, section.title == sections()[0].title ? 14 : 12, true);
            form()->addWidget(heading);
        }
        form()->addWidget(body);
    }

    m_hint = new QLabel(FIRST_HINT, this);
    m_hint->setObjectName(QStringLiteral("refillHint"));
    m_hint->setWordWrap(true);
    m_hint->setMaximumWidth(520);
    style::style_label(m_hint, 11, false, style::INK);
    accessibility::status_line(m_hint, QStringLiteral("Refill estimate"));
    form()->addSpacing(8);
    form()->addWidget(m_hint);
    form()->addStretch(1);

    m_discard = add_footer_button(QStringLiteral("Discard unfinished changes"),
                                  QStringLiteral("discardEdit"), style::role::ROSE_BUTTON);
    m_discard->hide();
    connect(m_discard, &QPushButton::clicked, this, &MedicationEditor::discard);

    // These five fields feed estimate_refill, with schedule and status read through is_as_needed.
    // The m_ready check stops the constructor's own values from starting an estimate.
    for (const char* key : {"quantity", "filled_date", "daily_amount", "schedule", "status"})
        connect(field(key), &ObservedText::changed, this, [this] {
            if (m_ready)
                estimate();
        });
    // A change to the refill date that comes from the user marks the date as chosen by hand.
    connect(field("refill_date"), &ObservedText::changed, this,
            &MedicationEditor::refill_date_changed);
    // This is set last, after every field holds its starting value.
    m_ready = true;
}

QSize MedicationEditor::sizeHint() const
{
    // The code uses the window's screen, falls back to the primary screen, and falls back to 880
    // when there is none. For example, 800 available pixels give a height of min(760, 680) = 680.
    const QScreen* shown_on = screen() ? screen() : QGuiApplication::primaryScreen();
    const int height = shown_on ? shown_on->availableGeometry().height() : 880;
    return {620, std::min(760, height - 120)};
}

QString MedicationEditor::refill_hint() const
{
    return m_hint->text();
}

Json MedicationEditor::snapshot() const
{
    const QString member = m_member_id->value();
    // "None" maps to null, an empty value to the empty string, and any other value to an integer,
    // so "12" becomes 12.
    Json member_id = member == NEW_MEMBER_ID ? Json()
                     : member.isEmpty()      ? Json("")
                                             : Json(member.toLongLong());
    return {{"member_id", member_id},
            {"index", m_index},
            {"original", m_original},
            {"values", AutosaveEditor::snapshot()}};
}

void MedicationEditor::showEvent(QShowEvent* event)
{
    AutosaveEditor::showEvent(event);
    // Only the first show sets focus and may fill in an estimate. Showing the editor again leaves
    // both alone.
    if (m_opened)
        return;
    m_opened = true;
    m_name_box->setFocus();
    // Opening with complete supply details but no refill date fills the estimate at once, and
    // it is kept like any change; an existing date is never touched by merely opening.
    if (field("refill_date")->value().isEmpty() && !field("filled_date")->value().isEmpty() &&
        !field("quantity")->value().isEmpty() && !field("daily_amount")->value().isEmpty())
        estimate();
}

void MedicationEditor::estimate()
{
    ObservedText* refill_date = field("refill_date");
    try {
        // The estimate reads the plain field values from the base snapshot, not the wrapped
        // payload.
        const QString date = estimate_refill(AutosaveEditor::snapshot());
        // The flag brackets the set so that refill_date_changed ignores this change and leaves
        // m_last_estimate alone.
        m_estimating = true;
        refill_date->set(date);
        m_estimating = false;
        m_last_estimate = date;
        accessibility::announce(m_hint, QStringLiteral("Next refill: ") + date +
                                            QStringLiteral(" (estimated). You can change this "
                                                           "date."));
    } catch (const ValidationError&) {
        // The refill date is cleared only if it still holds the last estimate this editor wrote. A
        // date that was stored or typed by hand stays as it is.
        if (m_last_estimate && refill_date->value() == *m_last_estimate) {
            m_estimating = true;
            refill_date->set({});
            m_estimating = false;
        }
        // After a failure there is no estimate on record, so a later failure will not clear the
        // date.
        m_last_estimate.reset();
        accessibility::announce(m_hint, FAILED_HINT);
    }
}

void MedicationEditor::refill_date_changed()
{
    // This ignores changes made by estimate itself and changes made during construction.
    if (m_estimating || !m_ready)
        return;
    // A date the user typed is no longer treated as an estimate, so a failing estimate later will
    // not clear it.
    m_last_estimate.reset();
    accessibility::announce(m_hint, CHOSEN_HINT);
}

void MedicationEditor::member_chosen()
{
    const QString chosen = m_member_id->value();
    // The code copies the pharmacy fields of the chosen profile over the current ones. If no
    // profile matches, the fields are left as they are.
    for (const MedicationProfile& profile : m_profiles) {
        const QString id = profile.id ? QString::number(*profile.id) : NEW_MEMBER_ID;
        if (id != chosen)
            continue;
        for (const char* key : PHARMACY_FIELDS)
            field(key)->set(text_field(profile.fields, key));
        return;
    }
}

bool MedicationEditor::ready_to_save()
{
    // "None" counts as a choice here. Only an empty member value blocks the save, and it shows a
    // message.
    if (!m_member_id->value().isEmpty())
        return true;
    boxes::show_error(this, QStringLiteral("Choose family member"),
                      QStringLiteral("Please choose a family member."));
    return false;
}

void MedicationEditor::store_draft(const Json& values)
{
    m_store.save_draft(m_key, values);
}

void MedicationEditor::save_record(const Json& values)
{
    try {
        // A count above zero emits dose_times_moved.
        if (m_store.save(m_key, values) > 0)
            Q_EMIT dose_times_moved();
    } catch (const StaleMedicationEdit&) {
        // The entry changed elsewhere: this edit can never be saved, so offer to let it go.
        m_discard->show();
        // The exception is rethrown so the error still reaches the caller of save_record.
        throw;
    }
}

void MedicationEditor::discard()
{
    if (!boxes::ask_yes_no(this, QStringLiteral("Discard unfinished changes"),
                           QStringLiteral("Throw away the unfinished changes to this medication? "
                                          "The saved medication stays as it is.")))
        return;
    // If discarding the draft fails, the errors are reported and the editor stays open with its
    // draft.
    if (!boxes::report_errors(this, QStringLiteral("Please check the medication"),
                              [&] { m_store.discard_draft(m_key); }))
        return;
    // The key is copied before close_without_storing, so the signal is emitted with that copy
    // rather than reading m_key after closing.
    const QString key = m_key;
    close_without_storing();
    Q_EMIT edit_discarded(key);
}
