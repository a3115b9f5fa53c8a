/*
 * Builds the reading window on the autosave editor. Each vital field is created from the setup
 * values, and the inputs are laid out in a two-column grid with each label above its input. The
 * unit list follows the chosen reading type: the box's choices are replaced, and on a user's
 * change of type a unit outside the new list gives way. The two overrides hand values to the
 * store: store_draft keeps them as an unfinished entry under the key, and save_record saves them
 * against the record id, then emits reading_saved with the id the store returns.
 */
#include "vitals/ui/reading_editor.h"

#include <QGridLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "common/observed_text.h"
#include "common/text.h"
#include "vitals/vitals_view.h"
#include "widgets/choice_combobox.h"
#include "widgets/form_fields.h"
#include "widgets/style.h"

namespace {

// The context choices, in the order the context box lists them.
const QStringList CONTEXTS{"Fasting / before meal",
                           "2 hours after eating",
                           "After meal (time unknown)",
                           "At rest",
                           "After activity",
                           "Other"};

// The window's own wording for the autosave editor, built anew for each editor.
AutosaveEditorTexts reading_editor_texts()
{
    AutosaveEditorTexts texts;
    texts.window_title = QStringLiteral("Reading");
    texts.saved_status = QStringLiteral("Unfinished entry saved.");
    texts.save_button = QStringLiteral("Save reading");
    texts.check_title = QStringLiteral("Check reading");
    texts.status_wrap = 480;
    texts.saving_status = QStringLiteral("Saving…");
    return texts;
}

// Lists the units of a known vital type in its own order; an unknown or empty type gives an empty
// list, which follow_type takes as leaving the unit free to type.
QStringList units_of(const QString& type)
{
    QStringList units;
    if (const VitalType* known = find_vital_type(type))
        for (const char* unit : known->units())
            units << QString::fromUtf8(unit);
    return units;
}

} // namespace

ReadingEditor::ReadingEditor(QWidget* owner, const Setup& setup)
    : AutosaveEditor(owner, reading_editor_texts()), m_store(setup.store), m_key(setup.key),
      m_record_id(setup.record_id)
{
    setObjectName(QStringLiteral("readingEditor"));
    // The Loading object lives until the constructor returns, so it spans the creation of every
    // field and the binding of every widget below.
    const Loading loading(this);
    // Every vital field gets its first value from setup.values before any widget is bound to it.
    for (const char* key : VITAL_FIELDS)
        field(key, text_field(setup.values, key));

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(18);
    grid->setVerticalSpacing(4);
    form()->addLayout(grid);
    // Each logical row takes two grid rows, the label on the even one and the input below it; for
    // example, row 2 in column 0 puts the label at grid row 4 and the input at row 5. The label
    // points at buddy when one is given, as for the date row, whose focusable part is the line
    // edit inside it.
    auto place = [&](int row, int column, const QString& label, QWidget* input,
                     QWidget* buddy = nullptr) {
        grid->addWidget(form::label(label, buddy ? buddy : input, this), row * 2, column);
        grid->addWidget(input, row * 2 + 1, column);
    };

    auto* member_box = form::member_box(setup.members, field("member_id"), this, 25);
    place(0, 0, QStringLiteral("Family member"), member_box);

    QStringList types;
    for (const VitalType& type : VITAL_TYPES)
        types << QString::fromUtf8(type.name);
    auto* type_box = form::choice_box(field("type"), this, types, false);
    type_box->setObjectName(QStringLiteral("typeBox"));
    place(0, 1, QStringLiteral("Reading type"), type_box);

    // date_field fills in this pointer with its line edit, and the calls below use it.
    QLineEdit* date = nullptr;
    QWidget* date_row =
        form::date_field(field("date"), this, QStringLiteral("reading date"), &date);
    date->setObjectName(QStringLiteral("dateField"));
    date->setMinimumWidth(form::chars_wide(date, 22));
    place(1, 0, QStringLiteral("Date"), date_row, date);

    auto* time = form::choice_box(field("time"), this, quarter_hours_24(), false);
    time->setObjectName(QStringLiteral("timeBox"));
    place(1, 1, QStringLiteral("Time (optional)"), time);

    auto* reading = form::line_edit(field("reading"), this, 27);
    reading->setObjectName(QStringLiteral("readingField"));
    place(2, 0, QStringLiteral("Reading"), reading);

    m_unit_box = form::choice_box(field("unit"), this, {}, false);
    m_unit_box->setObjectName(QStringLiteral("unitBox"));
    place(2, 1, QStringLiteral("Unit"), m_unit_box);

    auto* context = form::choice_box(field("context"), this, CONTEXTS, false);
    context->setObjectName(QStringLiteral("contextBox"));
    place(3, 0, QStringLiteral("Context (optional)"), context);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);

    auto* hint =
        new QLabel(QStringLiteral("Blood pressure: enter both numbers, such as 120/80."), this);
    style::style_label(hint, 10, false, style::BODY_TEXT);
    form()->addSpacing(4);
    form()->addWidget(hint);

    auto* notes = form::text_area(field("notes"), this, 3, 48);
    notes->setObjectName(QStringLiteral("notesField"));
    form()->addWidget(form::label(QStringLiteral("Notes (optional)"), notes, this));
    form()->addWidget(notes);

    // Loading a saved reading is not an edit: its own type keeps its stored unit.
    follow_type(field("type")->value(), false);
    // Later changes of type are edits: a unit that the new type does not list is replaced.
    connect(field("type"), &ObservedText::changed, this,
            [this](const QString& type) { follow_type(type, true); });

    setTabOrder(member_box, type_box);
    setTabOrder(type_box, date);
    // The date picker button is found by its object name inside the date row, so the tab chain
    // runs member, type, date, picker, time, reading, unit, context, notes.
    setTabOrder(date, date_row->findChild<QWidget*>(QStringLiteral("datePickerButton")));
    setTabOrder(date_row->findChild<QWidget*>(QStringLiteral("datePickerButton")), time);
    setTabOrder(time, reading);
    setTabOrder(reading, m_unit_box);
    setTabOrder(m_unit_box, context);
    setTabOrder(context, notes);
    // SetFixedSize holds the window at its layout's size hint, so it grows and shrinks with its
    // contents but cannot be resized by hand.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    // Focus starts at the reading itself rather than at the first field in the tab order.
    reading->setFocus();
}

void ReadingEditor::follow_type(const QString& type, bool replace_unit)
{
    // The unit box's choices are replaced on every call, whether or not the unit changes.
    const QStringList units = units_of(type);
    m_unit_box->set_values(units);
    // With units of its own the type allows only those; otherwise any unit may be typed.
    m_unit_box->lineEdit()->setReadOnly(!units.isEmpty());
    ObservedText* unit = field("unit");
    // For example, on a change to a type with units A and B, a unit of C becomes A while B stays;
    // a change to a type with no units clears the unit.
    if (replace_unit && !units.contains(unit->value()))
        unit->set(units.isEmpty() ? QString() : units.first());
}

void ReadingEditor::store_draft(const Json& values)
{
    // Drafts go to the store under the key alone, with no record id.
    m_store.save_draft(m_key, values);
}

void ReadingEditor::save_record(const Json& values)
{
    // The store gets the record id (none for a new reading) and the draft key; the id it returns
    // is what reading_saved carries.
    const qint64 id = m_store.save(values, m_record_id, m_key);
    Q_EMIT reading_saved(id);
}
