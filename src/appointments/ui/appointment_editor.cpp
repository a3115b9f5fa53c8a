/*
 * Builds the appointment window on AutosaveEditor. The constructor first registers every stored
 * field with its starting text. It then binds each input to its field, lays the inputs out in a
 * two-column grid with the notes below, and sets the tab order. The two overrides pass the
 * editor's values to the AppointmentStore under the key given in Setup: store_draft keeps an
 * unfinished entry, and save_record validates and saves the appointment. The key and record id are
 * fixed when the editor is built.
 */
#include "appointments/ui/appointment_editor.h"

#include <QGridLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "common/dates.h"
#include "common/observed_text.h"
#include "common/text.h"
#include "widgets/choice_combobox.h"
#include "widgets/form_fields.h"

namespace {

AutosaveEditorTexts appointment_editor_texts()
{
    AutosaveEditorTexts texts;
    texts.window_title = QStringLiteral("Appointment");
    texts.saved_status = QStringLiteral("Unfinished appointment saved.");
    texts.save_button = QStringLiteral("Save appointment");
    texts.check_title = QStringLiteral("Please check the appointment");
    texts.status_wrap = 480;
    return texts;
}

} // namespace

AppointmentEditor::AppointmentEditor(QWidget* owner, const Setup& setup)
    : AutosaveEditor(owner, appointment_editor_texts()), m_store(setup.store), m_key(setup.key),
      m_record_id(setup.record_id)
{
    setObjectName(QStringLiteral("appointmentEditor"));
    // The fields are registered before any widget is built, because each widget below is bound to
    // field(key). The time is converted with shown_time so that the box shows the form the list
    // uses, as its label's "8:30 AM" example reads.
    for (const char* key : APPOINTMENT_FIELDS) {
        QString start = text_field(setup.values, key);
        if (std::string_view(key) == "time")
            start = shown_time(start);
        field(key, start);
    }

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(18);
    grid->setVerticalSpacing(4);
    form()->addLayout(grid);
    // Each layout row takes two grid rows, with the label above the input. For example, row 2 puts
    // its label in grid row 4 and its input in grid row 5. `buddy` lets a label point at an inner
    // widget rather than at the wrapper placed in the grid.
    auto place = [&](int row, int column, const QString& label, QWidget* input,
                     QWidget* buddy = nullptr) {
        grid->addWidget(form::label(label, buddy ? buddy : input, this), row * 2, column);
        grid->addWidget(input, row * 2 + 1, column);
        grid->setRowMinimumHeight(row * 2 + 1, 40);
    };

    auto* member_box = form::member_box(setup.members, field("member_id"), this, 22);
    place(0, 0, QStringLiteral("Family member *"), member_box);

    auto* reason = form::line_edit(field("reason"), this, 28);
    reason->setObjectName(QStringLiteral("reasonField"));
    place(0, 1, QStringLiteral("Appointment / Reason *"), reason);

    // date_field hands back its inner line edit through this pointer. That line edit is named,
    // used as the label's buddy and used as a tab stop.
    QLineEdit* date = nullptr;
    QWidget* date_row =
        form::date_field(field("date"), this, QStringLiteral("appointment date"), &date);
    date->setObjectName(QStringLiteral("dateField"));
    place(1, 0, QStringLiteral("Date (YYYY-MM-DD) *"), date_row, date);

    auto* time = form::choice_box(field("time"), this, quarter_hours(), false, 12);
    time->setObjectName(QStringLiteral("timeBox"));
    place(1, 1, QStringLiteral("Time (e.g. 8:30 AM)"), time);

    auto* provider = form::choice_box(field("provider"), this, setup.providers, false);
    provider->setObjectName(QStringLiteral("providerBox"));
    place(2, 0, QStringLiteral("Doctor / Provider"), provider);

    auto* location = form::choice_box(field("location"), this, setup.locations, false, 12);
    location->setObjectName(QStringLiteral("locationBox"));
    place(2, 1, QStringLiteral("Location"), location);

    QStringList statuses;
    // The choices come from the same status list that the store declares.
    for (const char* status : APPOINTMENT_STATUSES)
        statuses << QString::fromUtf8(status);
    auto* status = form::choice_box(field("status"), this, statuses, true);
    status->setObjectName(QStringLiteral("statusBox"));
    place(3, 0, QStringLiteral("Status"), status);
    // Equal stretch makes the two columns share the width evenly.
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);

    auto* notes = form::text_area(field("notes"), this, 5, 55);
    notes->setObjectName(QStringLiteral("notesField"));
    form()->addSpacing(6);
    form()->addWidget(form::label(QStringLiteral("Notes / Follow-up"), notes, this));
    form()->addWidget(notes);

    // The tab order follows the grid row by row, and passes through the date picker button, found
    // by its object name, between the date and the time.
    setTabOrder(member_box, reason);
    setTabOrder(reason, date);
    setTabOrder(date, date_row->findChild<QWidget*>(QStringLiteral("datePickerButton")));
    setTabOrder(date_row->findChild<QWidget*>(QStringLiteral("datePickerButton")), time);
    setTabOrder(time, provider);
    setTabOrder(provider, location);
    setTabOrder(location, status);
    setTabOrder(status, notes);
    member_box->setFocus();
}

void AppointmentEditor::store_draft(const Json& values)
{
    // The entry is stored under m_key, so reopening the editor with the same key finds it again.
    m_store.save_draft(m_key, values);
}

void AppointmentEditor::save_record(const Json& values)
{
    // m_key is passed as the draft key, so the unfinished entry that is dropped is the one this
    // editor wrote, even when that key is a left-behind entry's key rather than "new" or the id.
    // The returned id is not used.
    m_store.save(values, m_record_id, m_key);
}
