#pragma once

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <QPointer>

#include "common/json.h"
#include "store/preferences_store.h"
#include "widgets/section_page.h"

class DebouncedSaver;
class ObservedText;
class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QVBoxLayout;
class ReminderService;
class WeatherLocationPicker;
struct Medicine;
struct SectionContext;

// The "Settings" section: panels that edit the preferences and store every change half a
// second after it is made, a test of the reminder pop-up, a check of the saved data and the
// counts of saved records. Opened as "Weather", it starts at the weather panel.
class SettingsPage : public SectionPage
{
    Q_OBJECT
public:
    // Registers or removes the login start; throws with the user's sentence.
    using LoginStart = std::function<void(bool enabled)>;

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
    WeatherLocationPicker* weather_picker() const { return m_picker; }

    // Tests stand in for the system's login entry.
    void set_login_start(LoginStart login_start) { m_login_start = std::move(login_start); }

    bool can_close() override;
    bool can_leave_program() override;
    bool store_unfinished() override;

    static constexpr int AUTOSAVE_MS = 500;

private:
    void build();
    QFrame* add_panel(const QString& title, const QString& description, const char* name);
    void add_choice(QLayout* row, const QString& label, const char* key, const QStringList& values,
                    QWidget* parent);
    QCheckBox* add_switch(const QString& text, const char* key, QWidget* parent);
    void build_reminders_panel(const std::vector<Medicine>& shown);
    void build_data_panels();
    void changed();
    Json collect() const;
    bool save_or_say(const QString& title);

    FamilyStore m_family;
    PreferencesStore m_store;
    QPointer<ReminderService> m_reminders;
    LoginStart m_login_start;
    // The preferences as the page was built (mended), for what no control shows and for
    // telling whether the appearance changed.
    Json m_loaded;
    bool m_mended = false;
    std::map<std::string, ObservedText*> m_texts;
    std::map<std::string, QCheckBox*> m_switches;
    // One entry per shown medicine, by medicine key.
    std::vector<std::pair<QString, QLineEdit*>> m_time_entries;

    DebouncedSaver* m_saver = nullptr;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_content = nullptr;
    QVBoxLayout* m_panels = nullptr;
    QFrame* m_weather_panel = nullptr;
    WeatherLocationPicker* m_picker = nullptr;
    QLabel* m_status = nullptr;
    QLabel* m_integrity_result = nullptr;
    QPushButton* m_integrity_button = nullptr;
};
