#pragma once

#include <vector>

#include <QPointer>

#include "common/json.h"
#include "settings/login_preference.h"
#include "store/preferences_store.h"
#include "widgets/section_page.h"

class DataPanel;
class DebouncedSaver;
class QLabel;
class QScrollArea;
class QVBoxLayout;
class ReminderService;
class RemindersPanel;
class SummaryPanel;
class SettingsPanel;
class WeatherLocationPicker;
class WeatherPanel;
struct SectionContext;

// The "Settings" section: panels that edit the preferences and store every change half a
// second after it is made, a test of the reminder pop-up, a check of the saved data and the
// counts of saved records. Opened as "Weather", it starts at the weather panel.
class SettingsPage : public SectionPage
{
    Q_OBJECT
public:
    SettingsPage(const SectionContext& context, QWidget* parent = nullptr);
    SettingsPage(FamilyStore family, ReminderService* reminders, QWidget* parent = nullptr,
                 bool at_weather = false);
    ~SettingsPage() override;

    // Saves now; false with the reason in the status line.
    bool save();
    // "Save & Close": leaves the section only when saving succeeded.
    void save_close();
    // Scrolls to the weather panel and puts the focus in its city field.
    void focus_weather();
    // Shows a test message through the reminder service; writes no receipt.
    void test_reminder();
    // Checks the saved data on a worker; the button waits for the answer.
    void check_integrity();

    QLabel* status() const { return m_status; }
    WeatherLocationPicker* weather_picker() const;

    // Tests stand in for the system's login entry.
    void set_login_start(LoginStart login_start) { m_login_start = std::move(login_start); }

    bool can_close() override;
    bool can_leave_program() override;
    bool store_unfinished() override;
    bool loading() const override { return m_reading; }

    static constexpr int AUTOSAVE_MS = 500;

private:
    void build();
    // Reads the medicines and the counts on a worker, and shows them when they come.
    void read_records();
    // Adds a panel under the others; its changes start the saver.
    template <typename Panel> Panel* add(Panel* panel);
    void changed();
    Json collect() const;
    bool save_or_say(const QString& title);

    FamilyStore m_family;
    PreferencesStore m_store;
    QPointer<ReminderService> m_reminders;
    LoginStart m_login_start;
    // The preferences as the page was built (mended), for what no panel shows and for
    // telling whether the appearance changed.
    Json m_loaded;
    bool m_mended = false;
    std::vector<SettingsPanel*> m_panels;

    DebouncedSaver* m_saver = nullptr;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_content = nullptr;
    QVBoxLayout* m_panel_column = nullptr;
    WeatherPanel* m_weather = nullptr;
    RemindersPanel* m_reminders_panel = nullptr;
    SummaryPanel* m_summary = nullptr;
    bool m_reading = false;
    DataPanel* m_data = nullptr;
    QLabel* m_status = nullptr;
};
