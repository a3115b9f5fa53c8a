#pragma once

#include <functional>
#include <optional>

#include <QDateTime>
#include <QElapsedTimer>
#include <QMainWindow>
#include <QPointer>

#include "app/splash_screen.h"
#include "app/system_tray.h"
#include "common/json.h"
#include "store/preferences_store.h"
#include "widgets/section_page.h"

class DashboardPage;
class QStackedWidget;
class QTimer;
class ReminderService;

inline constexpr const char* WINDOW_TITLE = "Tillbrook PHR \u2014 Family Edition";

// The main window: start-up, the dashboard, one section at a time in its place, and the
// rules for leaving.
class TillbrookApp : public QMainWindow
{
    Q_OBJECT
public:
    enum class StartMode {
        Normal,
        Login,   // started with the user's session: goes to the tray when it can
        Welcome, // started by the user: the first-run question, then the splash
    };

    // `tray_available` tells whether a tray host runs and `reminder_clock` gives the
    // reminders' time (tests stand both in; by default the system's).
    explicit TillbrookApp(StartMode mode = StartMode::Normal, QWidget* parent = nullptr,
                          SystemTray::Available tray_available = {},
                          std::function<QDateTime()> reminder_clock = {});
    ~TillbrookApp() override;

    // Opens a section by its route title; while a section is open, only raises it.
    void open_page(const QString& title);
    // The export window over the main window, on the member with `member_id` when given.
    void open_export(const QString& member_id = {});
    // The printable emergency card of a member.
    void open_emergency_card(const QString& member_id);
    // Leaves the open section, unless it must stay open, and shows the dashboard again.
    void close_section();
    // The close box: the open section decides; on the dashboard asks how to close.
    void on_window_close();
    // How to close from the dashboard.
    void ask_to_close();
    // Stops everything and closes the window, unless the open section cannot close.
    void close_app();
    // Stores the open section's unfinished work without asking (logout, shutdown).
    void store_unfinished_work();
    // Shows the window in front (a second start asked for it).
    void show_and_raise();
    // Whether a login start can stay running in the tray: the reminder service runs and the
    // user asked to start with the computer.
    bool can_run_in_tray() const;
    // Hides the window behind the tray icon, unless the open section cannot close or no tray
    // host is running (then it says so and the window stays).
    void run_in_tray();
    // Shows the window again and removes the tray icon.
    void restore_from_tray();
    // Ends the splash and shows the window (the splash's button, its keys, or after 5 s).
    void finish_splash();
    SplashScreen* splash() const { return m_splash; }

    // Sets the tray icon's tooltip from the upcoming reminders.
    void refresh_tray_tooltip();
    // Handles the tray menu's queued choices (every 250 ms).
    void poll_tray();

    // The stored welcome name, or none when no preferences store was opened.
    QString display_name() const;
    // The preferences as obtained at start-up (the defaults when they could not be read).
    const Json& preferences() const { return m_preferences; }
    SystemTray& tray() { return *m_tray; }
    ReminderService* reminders() const { return m_reminders; }
    // The open section's page, or none while the dashboard shows.
    SectionPage* current_section() const { return m_section; }
    bool is_closing() const { return m_closing; }

Q_SIGNALS:
    // A section page was built and shown; tests and help navigation use it.
    void section_opened(const QString& title);
    void section_closed();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void start_up(StartMode mode, std::function<QDateTime()> reminder_clock);
    void switch_to(const QString& title);
    // The family database, or none once a box has said why it could not be opened.
    std::optional<FamilyStore> open_family_records();

    QStackedWidget* m_stack = nullptr;
    QWidget* m_home = nullptr; // holds the dashboard; hidden while a section is open
    DashboardPage* m_dashboard = nullptr;
    QPointer<SectionPage> m_section;
    QString m_section_title; // the route it was opened by
    std::optional<PreferencesStore> m_preferences_store;
    Json m_preferences;
    SystemTray* m_tray = nullptr;
    QTimer* m_tray_job = nullptr;
    QElapsedTimer m_monotonic;
    qint64 m_tray_refresh_at = 0; // milliseconds of m_monotonic
    ReminderService* m_reminders = nullptr;
    QPointer<SplashScreen> m_splash;
    bool m_exit_prompt_open = false;
    bool m_closing = false;
};
