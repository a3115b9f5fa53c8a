/*
 * Assembles the settings page: a header band, a scrolled column of panels, and a footer with a
 * status line and "Save & Close". Each panel's changed signal schedules the debounced saver. save
 * builds the record from m_loaded with each panel writing its own keys, and changes the login
 * start entry only when windows_startup differs from what is stored, restoring it if storing
 * fails. The preferences are mended at build time while keeping every saved medication-time key,
 * and mended again once a background read has found the medicines; that read also fills the
 * summary counts. The close and leave hooks all go through save.
 */
#include "settings/ui/settings_page.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include "common/background.h"
#include "common/text.h"
#include "medications/medication_refills.h"
#include "reminders/due_reminders.h"
#include "reminders/ui/reminder_service.h"
#include "settings/settings_rules.h"
#include "settings/ui/settings_panels.h"
#include "settings/ui/weather_location_picker.h"
#include "store/preferences_store.h"
#include "widgets/accessibility.h"
#include "widgets/choice_combobox.h"
#include "widgets/debounced_saver.h"
#include "widgets/header_band.h"
#include "widgets/message_boxes.h"
#include "widgets/section_page.h"
#include "widgets/style.h"

namespace {

// The panel column is capped at this width; the stretch beside it takes any extra width.
constexpr int MAX_CONTENT_WIDTH = 960;
// Pixels left visible above the weather panel when the page scrolls to it.
constexpr int FOCUS_MARGIN = 12;
constexpr int SCROLL_STEP = 20;

// The three lines are joined with newlines into one message by test_reminder.
const QStringList TEST_MESSAGE{QStringLiteral("This is a test reminder."),
                               QStringLiteral("Tillbrook reminder pop-ups are working."),
                               QStringLiteral("Your saved reminders and medication records have "
                                              "not been changed.")};

const QString OUT_OF_DATE = QStringLiteral(
    "Some saved settings were out of date and have been reset to their usual choices.");

} // namespace

// The page starts at the weather panel only when the section's title is "Weather".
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
    // The record is loaded before build, because build mends it and every panel reads its values
    // from it.
    m_loaded = m_store.load();
    build();
    if (at_weather) {
        // After the window has placed the page and given the focus to its first control.
        QTimer::singleShot(0, this, &SettingsPage::focus_weather);
    }
}

SettingsPage::~SettingsPage() = default;

// Panels are kept in the order they are added, which is also the order in which collect calls
// their write.
template <typename Panel> Panel* SettingsPage::add(Panel* panel)
{
    m_panel_column->addWidget(panel);
    m_panels.push_back(panel);
    connect(panel, &SettingsPanel::changed, this, &SettingsPage::changed);
    return panel;
}

void SettingsPage::build()
{
    // Nothing of the saved times is dropped before the medicines are known (read below).
    QSet<QString> saved_keys;
    // Collects every key saved under medication_times, so the first mend treats all of those
    // medicines as still known. For example, saved times for keys a and b are both kept until the
    // background read shows which medicines exist.
    if (const auto times = m_loaded.find("medication_times");
        times != m_loaded.end() && times->is_object())
        for (auto it = times->begin(); it != times->end(); ++it)
            saved_keys.insert(qs(it.key()));
    // m_mended is true when this mend changed anything; it selects the footer's first text.
    m_mended = mend_preferences(m_loaded, saved_keys);

    // The saver calls save after AUTOSAVE_MS, and save cancels any pending run first.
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
    // The content takes the spare width up to MAX_CONTENT_WIDTH; beyond that, the stretch after it
    // keeps the column at the left.
    holder_row->addWidget(m_content, 1);
    holder_row->addStretch(0);
    m_panel_column = new QVBoxLayout(m_content);
    m_panel_column->setContentsMargins(0, 0, 0, 0);
    m_panel_column->setSpacing(16);
    m_scroll->setWidget(holder);
    column->addWidget(m_scroll, 1);

    add(new WelcomePanel(m_loaded, m_content));
    add(new AppearancePanel(m_loaded, m_content));
    m_weather = add(new WeatherPanel(m_loaded, m_content));
    add(new StartupPanel(m_loaded, m_content));
    m_reminders_panel = add(new RemindersPanel(m_loaded, m_content));
    connect(m_reminders_panel, &RemindersPanel::test_requested, this, &SettingsPage::test_reminder);
    m_data = add(new DataPanel(m_store, m_family.path(), m_content));
    m_summary = add(new SummaryPanel(m_content));
    // The final stretch keeps the panels at the top when they are shorter than the visible area.
    m_panel_column->addStretch(1);

    auto* footer = new QFrame(this);
    footer->setObjectName(QStringLiteral("settingsFooter"));
    style::set_role(footer, style::role::PAGE);
    auto* footer_row = new QHBoxLayout(footer);
    footer_row->setContentsMargins(24, 10, 24, 12);
    m_status = settings_ui::text_label(m_mended ? OUT_OF_DATE
                                                : QStringLiteral("Changes save automatically."),
                                       footer, 11, false, "settingsStatus");
    accessibility::status_line(m_status, QStringLiteral("Settings status"));
    footer_row->addWidget(m_status, 1);
    auto* close = new QPushButton(QStringLiteral("Save && Close"), footer);
    close->setObjectName(QStringLiteral("saveClose"));
    style::style_accent_button(close, 11);
    connect(close, &QPushButton::clicked, this, &SettingsPage::save_close);
    footer_row->addWidget(close, 0, Qt::AlignRight | Qt::AlignVCenter);
    column->addWidget(footer);
    // The read starts last, because its reply uses m_reminders_panel and m_summary, which must
    // exist by then.
    read_records();
}

void SettingsPage::read_records()
{
    struct Read
    {
        std::vector<Medicine> shown;
        std::optional<RecordCounts> counts;
        QString counts_error;
    };
    // Set to true until the reply arrives; loading() reports this flag.
    m_reading = true;
    run_in_background(
        this,
        [family = m_family, store = m_store] {
            Read read;
            // The medicines whose dose times can be entered: in use and not taken only when
            // needed.
            try {
                for (Medicine& medicine : medicines(family))
                    if (!is_as_needed(medicine.medication))
                        read.shown.push_back(std::move(medicine));
            } catch (const std::exception&) {
                // Unreadable member lists: no entries; the data check names the problem.
            }
            try {
                // A failure of the counts keeps its message for the summary and does not affect
                // the medicines already read.
                read.counts = store.counts();
            } catch (const std::exception& e) {
                read.counts_error = qs(e.what());
            }
            return read;
        },
        [this](BackgroundResult<Read> result) {
            m_reading = false;
            // If the worker itself failed, an empty result carries its error. No dose entries are
            // shown, and the summary shows the error.
            Read read = result.value ? std::move(*result.value) : Read{{}, {}, result.error};
            QSet<QString> shown_keys;
            for (const Medicine& medicine : read.shown)
                shown_keys.insert(medicine.key);
            // Mends again, now with the keys of the medicines actually found. The out-of-date note
            // is announced only when this mend changed something and the first one had not, so it
            // is said at most once.
            if (mend_preferences(m_loaded, shown_keys) && !m_mended) {
                m_mended = true;
                accessibility::announce(m_status, OUT_OF_DATE);
            }
            // The entries are filled from m_loaded after this second mend.
            m_reminders_panel->show_medicines(read.shown, m_loaded);
            if (read.counts)
                m_summary->show_counts(*read.counts);
            else
                m_summary->show_error(read.counts_error);
        });
}

WeatherLocationPicker* SettingsPage::weather_picker() const
{
    return m_weather->picker();
}

void SettingsPage::changed()
{
    // Each change announces "Saving…" and leaves the actual store to the debounced saver.
    accessibility::announce(m_status, QStringLiteral("Saving…"));
    m_saver->schedule();
}

Json SettingsPage::collect() const
{
    // Starting from m_loaded keeps keys that no panel writes; each panel then overwrites its own
    // keys.
    Json values = m_loaded;
    for (const SettingsPanel* panel : m_panels)
        panel->write(values);
    return values;
}

bool SettingsPage::save()
{
    // Cancels a pending autosave, so a save run directly is not followed by another.
    m_saver->cancel();
    const Json values = collect();
    try {
        const Json stored = m_store.load();
        // A missing key is compared as an empty Json. For example, stored false against new true
        // means the login entry must follow the new value.
        const bool login_changes =
            stored.value("windows_startup", Json()) != values.value("windows_startup", Json());
        if (login_changes)
            follow_login_preference(values, m_login_start);
        try {
            m_store.save(values);
        } catch (...) {
            if (login_changes) {
                try {
                    follow_login_preference(stored, m_login_start);
                } catch (const std::exception&) {
                    // The save's own failure is the one to report.
                }
            }
            throw;
        }
    } catch (const std::exception& e) {
        // The reason goes to the status line, and the caller gets false.
        accessibility::announce(m_status, qs(e.what()));
        return false;
    }
    accessibility::announce(
        m_status, AppearancePanel::changes_look(m_loaded, values)
                      ? QStringLiteral("Saved. Reopen Tillbrook to apply appearance changes.")
                      : QStringLiteral("Preferences saved."));
    return true;
}

void SettingsPage::save_close()
{
    // close_requested is emitted only after a successful save; on failure, the page stays open
    // with the reason in the status line.
    if (save())
        Q_EMIT close_requested();
}

bool SettingsPage::save_or_say(const QString& title)
{
    if (save())
        return true;
    // The dialog repeats the status text, which save has just set to the failure's message.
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
    // Saves with no dialog; a failure shows only in the status line.
    return save();
}

void SettingsPage::focus_weather()
{
    // Both layouts are activated first, so the panel's position is current before it is mapped.
    // For example, a panel at y 500 scrolls to 488, and one at y 8 scrolls to 0.
    layout()->activate();
    m_content->layout()->activate();
    const int top = m_weather->mapTo(m_scroll->widget(), QPoint(0, 0)).y();
    m_scroll->verticalScrollBar()->setValue(std::max(0, top - FOCUS_MARGIN));
    m_weather->picker()->city_box()->setFocus(Qt::OtherFocusReason);
}

void SettingsPage::test_reminder()
{
    // m_reminders is a QPointer, so it reads as null if the service is gone; an error box appears
    // instead of a pop-up.
    if (!m_reminders) {
        boxes::show_error(this, QStringLiteral("Test reminder"),
                          QStringLiteral("The reminder service is unavailable."));
        return;
    }
    m_reminders->show_messages({TEST_MESSAGE.join(u'\n')});
}

void SettingsPage::check_integrity()
{
    // The data panel runs the check and keeps its button waiting.
    m_data->check_integrity();
}
