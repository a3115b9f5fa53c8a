/*
 * Builds the reminder section of the settings page: a start-up switch, a test button that only
 * emits test_requested, and three grey boxes, each with an enable switch and choice rows. Every
 * switch and choice is registered with the SettingsPanel base, so the base's write and
 * watch_changes cover them. The medication box starts with a loading note. The page calls
 * show_medicines once the medicines have been read; it replaces that note with one time entry per
 * medicine and puts those entries last in the Tab order. write lets the base store the switches
 * and choices, then rewrites only the medication times of the medicines that have entries.
 */
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "common/text.h"
#include "medications/medication_refills.h"
#include "reminders/due_reminders.h"
#include "settings/settings_rules.h"
#include "settings/ui/settings_panels.h"
#include "widgets/flow_layout.h"
#include "widgets/form_fields.h"
#include "widgets/style.h"

using settings_ui::note;
using settings_ui::text_label;

RemindersPanel::RemindersPanel(const Json& loaded, QWidget* parent)
    : SettingsPanel(
          QStringLiteral("Reminder Pop-ups"),
          QStringLiteral("Tillbrook must be open or running in the system tray. Reminders stop "
                         "after you choose Exit and may be missed while the computer sleeps."),
          "remindersPanel", parent)
{
    // column() is the base's layout, which already holds the heading and the description, so
    // everything added here comes after them.
    QVBoxLayout* layout = column();
    layout->addWidget(add_switch(QStringLiteral("Show due reminders when Tillbrook opens"),
                                 "startup_reminders", loaded, this));
    layout->addWidget(note(QStringLiteral("Uses the reminder types you turn on below. Due "
                                          "appointments and refills can appear again when you "
                                          "reopen Tillbrook. Nothing pops up if no reminders are "
                                          "due."),
                           this, 620));
    auto* test = new QPushButton(QStringLiteral("Test reminder"), this);
    test->setObjectName(QStringLiteral("testReminder"));
    style::style_secondary_button(test, 11);
    // The panel does not carry out the test itself; it forwards the click as test_requested, and
    // the page decides what happens.
    connect(test, &QPushButton::clicked, this, &RemindersPanel::test_requested);
    layout->addWidget(test, 0, Qt::AlignLeft);

    const QStringList repeats = choice_texts(REPEATS);
    const QStringList starts = choice_texts(STARTS);
    // Creates a framed box whose own vertical layout starts with the enable switch, appends it to
    // the panel column and returns it so more rows can be put inside. The lambda captures the
    // constructor's locals by reference, so it is only valid while the constructor runs.
    auto grey_box = [&](const QString& title, const char* key, const char* name) {
        auto* box = new QFrame(this);
        box->setObjectName(QLatin1String(name));
        style::set_role(box, style::role::GREY_BOX);
        auto* inner = new QVBoxLayout(box);
        inner->setContentsMargins(14, 10, 14, 12);
        inner->setSpacing(8);
        inner->addWidget(add_switch(title, key, loaded, box));
        layout->addWidget(box);
        return box;
    };
    // Puts "How often" and, when start_key is not null, "When to start" into one flowing row at
    // the end of the box. The cast of box->layout() holds because grey_box gave every box a
    // QVBoxLayout.
    auto choices_row = [&](QFrame* box, const char* repeat_key, const QStringList& repeat_values,
                           const char* start_key) {
        auto* row = new FlowLayout;
        add_choice(row, QStringLiteral("How often"), repeat_key, repeat_values, loaded, box);
        if (start_key)
            add_choice(row, QStringLiteral("When to start"), start_key, starts, loaded, box);
        static_cast<QVBoxLayout*>(box->layout())->addLayout(row);
    };

    choices_row(
        grey_box(QStringLiteral("Appointment reminders"), "appointment_enabled", "appointmentBox"),
        "appointment_repeat", repeats, "appointment_start");
    choices_row(
        grey_box(QStringLiteral("Medication refill reminders"), "refill_enabled", "refillBox"),
        "refill_repeat", repeats, "refill_start");
    QFrame* doses =
        grey_box(QStringLiteral("Medication-time reminders"), "medication_enabled", "doseBox");
    // Dose reminders use their own repeat choices and pass a null start key, so they get no "When
    // to start" choice.
    choices_row(doses, "medication_repeat", choice_texts(MEDICATION_REPEATS), nullptr);
    auto* dose_layout = static_cast<QVBoxLayout*>(doses->layout());
    dose_layout->addWidget(
        note(QStringLiteral("Enter exact times from your prescription below. Times are never "
                            "guessed from “times per day”.\nAs-needed medicines do not receive "
                            "scheduled dose reminders."),
             doses, 620));

    // The medicines are read on a worker; their rows go here when they come.
    m_dose_rows = new QVBoxLayout;
    m_dose_rows->setContentsMargins(0, 0, 0, 0);
    m_dose_rows->setSpacing(8);
    // The note is kept so show_medicines can delete it. It sits inside m_dose_rows, between the
    // two fixed notes, which is where the entries appear later.
    m_loading_note = note(QStringLiteral("Loading your medicines…"), doses, 620);
    m_loading_note->setObjectName(QStringLiteral("medicinesLoading"));
    m_dose_rows->addWidget(m_loading_note);
    dose_layout->addLayout(m_dose_rows);
    dose_layout->addWidget(note(QStringLiteral("Use 24-hour times, for example 08:00, 20:00. "
                                               "Leave blank for no dose reminders.\nIf medicine "
                                               "details change, review and re-enter its reminder "
                                               "times."),
                                doses, 620));
    // The box is kept as the starting point of the Tab-order walk in show_medicines.
    m_doses = doses;

    // Connects only what is registered so far. The loaded values were set before this call, so
    // they are not reported as changes. The dose entries added later are connected one by one in
    // show_medicines.
    watch_changes();
}

void RemindersPanel::show_medicines(const std::vector<Medicine>& shown, const Json& loaded)
{
    // The loading note is deleted and its pointer cleared, so nothing refers to the deleted label
    // afterwards.
    delete m_loading_note;
    m_loading_note = nullptr;
    // Built apart and added at once: hundreds of rows added one by one to the shown page
    // would lay it out again for each.
    auto* rows = new QWidget;
    rows->setObjectName(QStringLiteral("doseTimes"));
    auto* layout = new QVBoxLayout(rows);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    // Each title reads "member — medication dose". Its entry starts with the saved times joined
    // into one text, and its object name is "times:" followed by the medicine key.
    for (const Medicine& medicine : shown) {
        const QString title = text_field(medicine.member, "name") + QStringLiteral(" — ") +
                              text_field(medicine.medication, "name") + u' ' +
                              text_field(medicine.medication, "dose");
        auto* entry = new QLineEdit(join_medication_times(saved_times(loaded, medicine.key)), rows);
        entry->setObjectName(QStringLiteral("times:") + medicine.key);
        entry->setFont(style::font(11));
        entry->setFixedWidth(form::chars_wide(entry, 32));
        // Trimming removes the leading and trailing spaces left when the member name or the dose
        // is empty; the accessible name uses the same trimmed title.
        auto* label = text_label(title.trimmed(), rows, 11, true);
        style::wrap_label(label, 600);
        label->setBuddy(entry);
        entry->setAccessibleName(QStringLiteral("Dose times for ") + title.trimmed());
        layout->addWidget(label);
        layout->addWidget(entry);
        m_time_entries.emplace_back(medicine.key, entry);
        // These entries were created after watch_changes ran, so each one is connected to changed
        // here.
        connect(entry, &QLineEdit::textChanged, this, &SettingsPanel::changed);
    }
    // The box's own controls come first in the Tab order, then these entries.
    // Only a widget that takes the focus can be put before another.
    QWidget* previous = m_doses;
    // Walks the focus chain from the box while the widgets stay inside it, keeping the last one
    // that accepts focus. That widget becomes the entry point for the new rows.
    for (QWidget* next = m_doses->nextInFocusChain(); m_doses->isAncestorOf(next);
         next = next->nextInFocusChain())
        if (next->focusPolicy() != Qt::NoFocus)
            previous = next;
    // The rows are added only after the walk, so the walk sees only the box's own controls and not
    // the new entries.
    m_dose_rows->addWidget(rows);
    // Chains the entries one after another in the order of `shown`, each following the previous
    // focusable widget.
    for (const auto& [key, entry] : m_time_entries) {
        setTabOrder(previous, entry);
        previous = entry;
    }
}

void RemindersPanel::write(Json& values) const
{
    // The base writes the switches and choices first; only the times are handled below.
    SettingsPanel::write(values);
    // Times of medicines not shown here stay as they were.
    Json& times = values["medication_times"];
    // Each entry's text is split into times and stored as an array of strings under its medicine
    // key. A blank entry stores an empty array, which is how "no dose reminders" is recorded.
    for (const auto& [key, entry] : m_time_entries) {
        Json list = Json::array();
        for (const QString& time : split_medication_times(entry->text()))
            list.push_back(u8(time));
        times[u8(key)] = list;
    }
}
