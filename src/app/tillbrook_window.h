#pragma once

#include <optional>

#include <QMainWindow>
#include <QPointer>

#include "common/json.h"
#include "store/preferences_store.h"

class Appearance;
class DashboardPage;
class QFrame;
class QTimer;

// The main window: start-up, one section at a time in place of the dashboard, and the rules
// for leaving.
class TillbrookApp : public QMainWindow
{
    Q_OBJECT
public:
    // show_splash: a normal start; quiet_start: a login start, which goes to the tray.
    TillbrookApp(bool show_splash, bool quiet_start, QWidget* parent = nullptr);
    ~TillbrookApp() override;

    // Opens a section by its title; while a section is open, only raises it.
    void open_page(const QString& title);
    // Leaves the open section and shows the dashboard again.
    void close_section();
    // The close box: leaves a section first; on the dashboard asks how to close.
    void on_window_close();
    // How to close from the dashboard.
    void ask_to_close();
    // Whether open pages have saved what they must before the program stops or hides.
    bool save_before_closing();
    // Ends the splash and shows the window; a second call does nothing.
    void finish_splash();
    // Stops everything and closes the window, unless a page cannot save.
    void close_app();
    // Whether a quiet start can stay running in the tray.
    bool can_run_in_tray() const;

    // The stored welcome name, or none when no preferences store was opened.
    QString display_name() const;

    QFrame* page = nullptr; // holds the dashboard; hidden while a section is open
    DashboardPage* dashboard = nullptr;
    QPointer<QFrame> section_window; // the open section's frame, or none
    QPointer<QWidget> splash;        // the splash while it shows
    QTimer* splash_job = nullptr;    // ends the splash after 5 s
    std::optional<PreferencesStore> preferences_store;
    Json preferences; // as obtained at start-up
    Appearance* appearance = nullptr;
    bool exit_prompt_open = false;
    bool closing = false;

    static constexpr int SPLASH_MS = 5000;

Q_SIGNALS:
    // A section frame was built (after its content); tests and help navigation use it.
    void section_opened(const QString& title);
    void section_closed();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void start_up(bool quiet_start);
    void check_on_open();
    void show_error(const QString& title, const QString& text);

    bool m_show_splash;
    QWidget* m_stack = nullptr;
};

inline constexpr const char* WINDOW_TITLE = "Tillbrook PHR \u2014 Family Edition";
