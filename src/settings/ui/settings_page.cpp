#include "settings/ui/settings_page.h"

#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include "common/background.h"
#include "common/observed_text.h"
#include "common/text.h"
#include "medications/medication_refills.h"
#include "platform/login_start.h"
#include "platform/platform_words.h"
#include "reminders/due_reminders.h"
#include "reminders/ui/reminder_service.h"
#include "settings/settings_rules.h"
#include "settings/ui/weather_location_picker.h"
#include "store/preferences_store.h"
#include "widgets/choice_combobox.h"
#include "widgets/debounced_saver.h"
#include "widgets/form_fields.h"
#include "widgets/header_band.h"
#include "widgets/message_boxes.h"
#include "widgets/section_page.h"
#include "widgets/style.h"

namespace {

constexpr int MAX_CONTENT_WIDTH = 960;
constexpr int CHOICE_CHARS = 26;
constexpr int FOCUS_MARGIN = 12;
constexpr int SCROLL_STEP = 20;

const QStringList TEST_MESSAGE{QStringLiteral("This is a test reminder."),
                               QStringLiteral("Tillbrook reminder pop-ups are working."),
                               QStringLiteral("Your saved reminders and medication records have "
                                              "not been changed.")};

template <typename Choices> QStringList list_of(const Choices& choices)
{
    QStringList result;
    for (const char* choice : choices)
        result << QString::fromUtf8(choice);
    return result;
}

QLabel* text_label(const QString& text, QWidget* parent, double points = 11, bool bold = false,
                   const char* name = nullptr)
{
    auto* label = new QLabel(text, parent);
    style::style_label(label, points, bold, style::INK);
    label->setWordWrap(true);
    if (name)
        label->setObjectName(QLatin1String(name));
    return label;
}

// A note fixed at `width` pixels at most, keeping room for all its lines.
QLabel* note(const QString& text, QWidget* parent, int width)
{
    auto* label = text_label(text, parent, 10);
    style::wrap_label(label, width);
    return label;
}

} // namespace

SettingsPage::SettingsPage(const SectionContext& context, QWidget* parent)
    : SettingsPage(context.family.value(), context.reminders, parent, context.title == u"Weather")
{}

SettingsPage::SettingsPage(FamilyStore family, ReminderService* reminders, QWidget* parent,
                           bool at_weather)
    : SectionPage(parent), m_family(std::move(family)), m_store(m_family), m_reminders(reminders),
      m_login_start(set_startup_enabled)
{
    setObjectName(QStringLiteral("settingsPage"));
    style::set_role(this, style::role::PAGE);
    m_loaded = m_store.load();
    build();
    if (at_weather) {
        // After the window has placed the page and given the focus to its first control.
        QTimer::singleShot(0, this, &SettingsPage::focus_weather);
    }
}

SettingsPage::~SettingsPage() = default;

void SettingsPage::build()
{
    // The medicines whose dose times can be entered: in use and not taken only when needed.
    std::vector<Medicine> shown;
    try {
        for (Medicine& medicine : medicines(m_family)) {
            if (!is_as_needed(medicine.medication))
                shown.push_back(std::move(medicine));
        }
    } catch (const std::exception&) {
        // Unreadable member lists: no entries; the data check names the problem.
    }
    QSet<QString> shown_keys;
    for (const Medicine& medicine : shown)
        shown_keys.insert(medicine.key);
    m_mended = mend_preferences(m_loaded, shown_keys);

    m_saver = new DebouncedSaver([this] { return save(); }, this, AUTOSAVE_MS);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* band = new HeaderBand(
        QStringLiteral("Settings & Preferences"),
        QStringLiteral("Manage Tillbrook preferences and check your saved data."), this, 23);
    band->trailing()->addWidget(make_home_button(band), 0, Qt::AlignVCenter);
    column->addWidget(band);

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("settingsScroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    // Not a Tab stop of its own: Tab goes from control to control.
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->verticalScrollBar()->setSingleStep(SCROLL_STEP);
    auto* holder = new QWidget;
    style::set_role(holder, style::role::PAGE);
    auto* holder_row = new QHBoxLayout(holder);
    holder_row->setContentsMargins(24, 20, 24, 24);
    m_content = new QWidget(holder);
    m_content->setObjectName(QStringLiteral("settingsContent"));
    m_content->setMaximumWidth(MAX_CONTENT_WIDTH);
    holder_row->addWidget(m_content, 1);
    holder_row->addStretch(0);
    m_panels = new QVBoxLayout(m_content);
    m_panels->setContentsMargins(0, 0, 0, 0);
    m_panels->setSpacing(16);
    m_scroll->setWidget(holder);
    column->addWidget(m_scroll, 1);

    // Personal welcome
    {
        QFrame* panel = add_panel(
            QStringLiteral("Personal welcome"),
            QStringLiteral("Enter a first name or nickname for your morning, afternoon, or evening "
                           "greeting. Leave it blank for a greeting without a name."),
            "welcomePanel");
        auto* name = new ObservedText(text_field(m_loaded, "display_name"), this);
        m_texts["display_name"] = name;
        QLineEdit* entry = form::line_edit(name, panel, 35);
        entry->setObjectName(QStringLiteral("displayName"));
        entry->setMaximumWidth(form::chars_wide(entry, 35));
        entry->setAccessibleName(QStringLiteral("First name or nickname"));
        panel->layout()->addWidget(entry);
    }

    // Appearance
    {
        QFrame* panel = add_panel(
            QStringLiteral("Appearance"),
            QStringLiteral("Choose a soft colour theme and text size. Appearance changes take "
                           "effect when you reopen Tillbrook."),
            "appearancePanel");
        auto* row = new QHBoxLayout;
        row->setSpacing(18);
        add_choice(row, QStringLiteral("Theme colour"), "theme", list_of(THEMES), panel);
        add_choice(row, QStringLiteral("Text size"), "font_size", list_of(FONTS), panel);
        auto* reset = new QPushButton(QStringLiteral("Reset Appearance"), panel);
        reset->setObjectName(QStringLiteral("resetAppearance"));
        style::style_secondary_button(reset, 11);
        connect(reset, &QPushButton::clicked, this, [this] {
            m_texts["theme"]->set(text_field(DEFAULTS, "theme"));
            m_texts["font_size"]->set(text_field(DEFAULTS, "font_size"));
        });
        row->addStretch(1);
        // Below the choices, so the panel fits the narrowest window.
        static_cast<QVBoxLayout*>(panel->layout())->addLayout(row);
        panel->layout()->addWidget(reset);
        panel->layout()->setAlignment(reset, Qt::AlignLeft);
    }

    // Weather
    {
        m_weather_panel = add_panel(
            QStringLiteral("Weather"),
            QStringLiteral("Choose the city and temperature unit shown on the dashboard. Only the "
                           "city and weather units are sent to the weather service."),
            "weatherPanel");
        auto* location = new ObservedText(text_field(m_loaded, "weather_location"), this);
        m_texts["weather_location"] = location;
        m_picker = new WeatherLocationPicker(m_weather_panel, location);
        m_weather_panel->layout()->addWidget(m_picker);
        auto* row = new QHBoxLayout;
        add_choice(row, QStringLiteral("Temperature unit"), "weather_unit", list_of(WEATHER_UNITS),
                   m_weather_panel);
        row->addStretch(1);
        static_cast<QVBoxLayout*>(m_weather_panel->layout())->addLayout(row);
    }

    // Login start
    {
        QFrame* panel = add_panel(
            platform_words::startup_title(),
            QStringLiteral("Choose whether Tillbrook starts in the system tray when you %1. You "
                           "can turn this off at any time.")
                .arg(platform_words::sign_in()),
            "startupPanel");
        panel->layout()->addWidget(
            add_switch(QStringLiteral("Start Tillbrook when I %1").arg(platform_words::sign_in()),
                       "windows_startup", panel));
    }

    build_reminders_panel(shown);
    build_data_panels();
    m_panels->addStretch(1);

    auto* footer = new QFrame(this);
    footer->setObjectName(QStringLiteral("settingsFooter"));
    style::set_role(footer, style::role::PAGE);
    auto* footer_row = new QHBoxLayout(footer);
    footer_row->setContentsMargins(24, 10, 24, 12);
    m_status = text_label(m_mended ? QStringLiteral("Some saved settings were out of date and "
                                                    "have been reset to their usual choices.")
                                   : QStringLiteral("Changes save automatically."),
                          footer, 11, false, "settingsStatus");
    m_status->setAccessibleName(QStringLiteral("Settings status"));
    footer_row->addWidget(m_status, 1);
    auto* close = new QPushButton(QStringLiteral("Save && Close"), footer);
    close->setObjectName(QStringLiteral("saveClose"));
    style::style_accent_button(close, 11);
    connect(close, &QPushButton::clicked, this, &SettingsPage::save_close);
    footer_row->addWidget(close, 0, Qt::AlignRight | Qt::AlignVCenter);
    column->addWidget(footer);

    // Every change from here on is the user's.
    for (auto& [key, text] : m_texts)
        connect(text, &ObservedText::changed, this, &SettingsPage::changed);
    for (auto& [key, box] : m_switches)
        connect(box, &QCheckBox::toggled, this, &SettingsPage::changed);
    for (auto& [key, entry] : m_time_entries)
        connect(entry, &QLineEdit::textChanged, this, &SettingsPage::changed);
}

QFrame* SettingsPage::add_panel(const QString& title, const QString& description, const char* name)
{
    auto* panel = new QFrame(m_content);
    panel->setObjectName(QLatin1String(name));
    style::set_role(panel, style::role::SETTINGS_PANEL);
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(20, 16, 20, 18);
    layout->setSpacing(10);
    layout->addWidget(text_label(title, panel, 13, true));
    auto* about = text_label(description, panel);
    about->setMinimumWidth(200);
    layout->addWidget(about);
    m_panels->addWidget(panel);
    return panel;
}

void SettingsPage::add_choice(QLayout* row, const QString& label, const char* key,
                              const QStringList& values, QWidget* parent)
{
    auto* value = new ObservedText(text_field(m_loaded, key), this);
    m_texts[key] = value;
    auto* box = form::choice_box(value, parent, values, true, 10, CHOICE_CHARS);
    box->setObjectName(QLatin1String(key));
    auto* column = new QVBoxLayout;
    column->setSpacing(4);
    column->addWidget(form::label(label, box, parent));
    column->addWidget(box);
    static_cast<QBoxLayout*>(row)->addLayout(column);
}

QCheckBox* SettingsPage::add_switch(const QString& text, const char* key, QWidget* parent)
{
    auto* box = new QCheckBox(text, parent);
    box->setObjectName(QLatin1String(key));
    box->setFont(style::font(11));
    box->setChecked(preference_on(m_loaded, key));
    m_switches[key] = box;
    return box;
}

void SettingsPage::build_reminders_panel(const std::vector<Medicine>& shown)
{
    QFrame* panel = add_panel(
        QStringLiteral("Reminder Pop-ups"),
        QStringLiteral("Tillbrook must be open or running in the system tray. Reminders stop after "
                       "you choose Exit and may be missed while the computer sleeps."),
        "remindersPanel");
    auto* layout = static_cast<QVBoxLayout*>(panel->layout());
    layout->addWidget(add_switch(QStringLiteral("Show due reminders when Tillbrook opens"),
                                 "startup_reminders", panel));
    layout->addWidget(note(QStringLiteral("Uses the reminder types you turn on below. Due "
                                          "appointments and refills can appear again when you "
                                          "reopen Tillbrook. Nothing pops up if no reminders are "
                                          "due."),
                           panel, 620));
    auto* test = new QPushButton(QStringLiteral("Test reminder"), panel);
    test->setObjectName(QStringLiteral("testReminder"));
    style::style_secondary_button(test, 11);
    connect(test, &QPushButton::clicked, this, &SettingsPage::test_reminder);
    layout->addWidget(test, 0, Qt::AlignLeft);

    const QStringList repeats = list_of(REPEATS);
    const QStringList starts = list_of(STARTS);
    auto grey_box = [&](const QString& title, const char* key, const char* name) {
        auto* box = new QFrame(panel);
        box->setObjectName(QLatin1String(name));
        style::set_role(box, style::role::GREY_BOX);
        auto* inner = new QVBoxLayout(box);
        inner->setContentsMargins(14, 10, 14, 12);
        inner->setSpacing(8);
        inner->addWidget(add_switch(title, key, box));
        layout->addWidget(box);
        return box;
    };
    auto choices_row = [&](QFrame* box, const char* repeat_key, const QStringList& repeat_values,
                           const char* start_key) {
        auto* row = new QHBoxLayout;
        row->setSpacing(18);
        add_choice(row, QStringLiteral("How often"), repeat_key, repeat_values, box);
        if (start_key)
            add_choice(row, QStringLiteral("When to start"), start_key, starts, box);
        row->addStretch(1);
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
    choices_row(doses, "medication_repeat", list_of(MEDICATION_REPEATS), nullptr);
    auto* dose_layout = static_cast<QVBoxLayout*>(doses->layout());
    dose_layout->addWidget(
        note(QStringLiteral("Enter exact times from your prescription below. Times are never "
                            "guessed from “times per day”.\nAs-needed medicines do not receive "
                            "scheduled dose reminders."),
             doses, 620));

    for (const Medicine& medicine : shown) {
        const QString title = text_field(medicine.member, "name") + QStringLiteral(" — ") +
                              text_field(medicine.medication, "name") + u' ' +
                              text_field(medicine.medication, "dose");
        auto* entry =
            new QLineEdit(join_medication_times(saved_times(m_loaded, medicine.key)), doses);
        entry->setObjectName(QStringLiteral("times:") + medicine.key);
        entry->setFont(style::font(11));
        entry->setFixedWidth(form::chars_wide(entry, 32));
        auto* label = text_label(title.trimmed(), doses, 11, true);
        style::wrap_label(label, 600);
        label->setBuddy(entry);
        entry->setAccessibleName(QStringLiteral("Dose times for ") + title.trimmed());
        dose_layout->addWidget(label);
        dose_layout->addWidget(entry);
        m_time_entries.emplace_back(medicine.key, entry);
    }
    dose_layout->addWidget(note(QStringLiteral("Use 24-hour times, for example 08:00, 20:00. "
                                               "Leave blank for no dose reminders.\nIf medicine "
                                               "details change, review and re-enter its reminder "
                                               "times."),
                                doses, 620));
}

void SettingsPage::build_data_panels()
{
    QFrame* data = add_panel(QStringLiteral("Data & Storage"),
                             QStringLiteral("Check that the local database can be read and its "
                                            "saved records are linked correctly."),
                             "dataPanel");
    auto* layout = static_cast<QVBoxLayout*>(data->layout());
    auto* where = text_label(QStringLiteral("Tillbrook data: ") + m_family.path() +
                                 QStringLiteral("\nImported medical documents are stored inside "
                                                "this database."),
                             data, 10, false, "dataPath");
    where->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(where);
    m_integrity_result = text_label(QStringLiteral("Data integrity has not been checked yet."),
                                    data, 11, false, "integrityResult");
    layout->addWidget(m_integrity_result);
    m_integrity_button = new QPushButton(QStringLiteral("Check Data Integrity"), data);
    m_integrity_button->setObjectName(QStringLiteral("checkIntegrity"));
    style::style_secondary_button(m_integrity_button, 11);
    connect(m_integrity_button, &QPushButton::clicked, this, &SettingsPage::check_integrity);
    layout->addWidget(m_integrity_button, 0, Qt::AlignLeft);

    QFrame* summary =
        add_panel(QStringLiteral("Saved Data Summary"),
                  QStringLiteral("Counts of saved records. Unfinished entries are not included."),
                  "summaryPanel");
    auto* grid = new QGridLayout;
    grid->setSpacing(12);
    for (int c = 0; c < 3; ++c)
        grid->setColumnStretch(c, 1);
    try {
        int index = 0;
        for (const auto& [label, count] : m_store.counts()) {
            auto* tile = new QFrame(summary);
            tile->setObjectName(QStringLiteral("count:") + label);
            style::set_role(tile, style::role::GREY_BOX);
            auto* inner = new QVBoxLayout(tile);
            inner->setContentsMargins(14, 10, 14, 10);
            inner->addWidget(text_label(QString::number(count), tile, 18, true, "countNumber"));
            inner->addWidget(text_label(label, tile, 12, false, "countLabel"));
            grid->addWidget(tile, index / 3, index % 3);
            ++index;
        }
        static_cast<QVBoxLayout*>(summary->layout())->addLayout(grid);
    } catch (const std::exception& e) {
        delete grid;
        summary->layout()->addWidget(
            text_label(QStringLiteral("The records could not be counted: ") + qs(e.what()), summary,
                       11, false, "countsError"));
    }
}

void SettingsPage::changed()
{
    m_status->setText(QStringLiteral("Saving…"));
    m_saver->schedule();
}

Json SettingsPage::collect() const
{
    Json values = m_loaded;
    for (const auto& [key, text] : m_texts)
        values[key] = u8(text->value());
    for (const auto& [key, box] : m_switches)
        values[key] = box->isChecked();
    Json& times = values["medication_times"];
    for (const auto& [key, entry] : m_time_entries) {
        Json list = Json::array();
        for (const QString& time : split_medication_times(entry->text()))
            list.push_back(u8(time));
        times[u8(key)] = list;
    }
    return values;
}

bool SettingsPage::save()
{
    m_saver->cancel();
    const Json values = collect();
    try {
        const Json stored = m_store.load();
        const bool wanted = values["windows_startup"].get<bool>();
        const bool login_changes = stored.value("windows_startup", Json()) != Json(wanted);
        if (login_changes)
            m_login_start(wanted);
        try {
            m_store.save(values);
        } catch (...) {
            if (login_changes) {
                try {
                    m_login_start(preference_on(stored, "windows_startup"));
                } catch (const std::exception&) {
                    // The save's own failure is the one to report.
                }
            }
            throw;
        }
    } catch (const std::exception& e) {
        m_status->setText(qs(e.what()));
        return false;
    }
    const bool appearance =
        values["theme"] != m_loaded["theme"] || values["font_size"] != m_loaded["font_size"];
    m_status->setText(appearance
                          ? QStringLiteral("Saved. Reopen Tillbrook to apply appearance changes.")
                          : QStringLiteral("Preferences saved."));
    return true;
}

void SettingsPage::save_close()
{
    if (save())
        Q_EMIT close_requested();
}

bool SettingsPage::save_or_say(const QString& title)
{
    if (save())
        return true;
    boxes::show_error(this, title, m_status->text());
    return false;
}

bool SettingsPage::can_close()
{
    return save_or_say(QStringLiteral("Check preferences"));
}

bool SettingsPage::can_leave_program()
{
    return save_or_say(QStringLiteral("Could not save preferences"));
}

bool SettingsPage::store_unfinished()
{
    return save();
}

void SettingsPage::focus_weather()
{
    layout()->activate();
    m_content->layout()->activate();
    const int top = m_weather_panel->mapTo(m_scroll->widget(), QPoint(0, 0)).y();
    m_scroll->verticalScrollBar()->setValue(std::max(0, top - FOCUS_MARGIN));
    m_picker->city_box()->setFocus(Qt::OtherFocusReason);
}

void SettingsPage::test_reminder()
{
    if (!m_reminders) {
        boxes::show_error(this, QStringLiteral("Test reminder"),
                          QStringLiteral("The reminder service is unavailable."));
        return;
    }
    m_reminders->show_messages({TEST_MESSAGE.join(u'\n')});
}

void SettingsPage::check_integrity()
{
    if (!m_integrity_button->isEnabled())
        return;
    m_integrity_button->setEnabled(false);
    m_integrity_result->setText(QStringLiteral("Checking saved data…"));
    const PreferencesStore store = m_store;
    run_in_background(
        this, [store] { return store.integrity(); },
        [this](const BackgroundResult<QStringList>& result) {
            m_integrity_button->setEnabled(true);
            if (!result.value)
                m_integrity_result->setText(QStringLiteral("Could not complete the check: ") +
                                            result.error);
            else if (result.value->isEmpty())
                m_integrity_result->setText(QStringLiteral(
                    "Check passed: the database and saved record links are readable."));
            else
                m_integrity_result->setText(result.value->join(u'\n'));
        });
}
