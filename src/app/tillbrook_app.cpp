/*
 * Runs the main window. When it is built, it installs program-wide behaviour, opens the family
 * records once to load preferences and start the reminder service, builds a stack holding the
 * dashboard, and may show a splash or move to the tray. At most one section page sits on the stack
 * above the dashboard: open_page builds it through the route table, and close_section removes it
 * unless the page refuses. Tray menu actions arrive through a queue that a 250 ms timer drains.
 * Closing turns on m_closing: close_app sets it and calls close(), and closeEvent accepts only
 * once it is set.
 */
#include "app/tillbrook_app.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "app/appearance.h"
#include "app/close_dialog.h"
#include "app/dashboard_page.h"
#include "app/routes.h"
#include "app/splash_screen.h"
#include "app/welcome.h"
#include "common/text.h"
#include "exports/ui/export_window.h"
#include "records/ui/emergency_card_window.h"
#include "reminders/due_reminders.h"
#include "reminders/ui/reminder_service.h"
#include "store/preferences_store.h"
#include "widgets/accessibility.h"
#include "widgets/clipboard_support.h"
#include "widgets/message_boxes.h"
#include "widgets/placeholder_page.h"
#include "widgets/return_presses.h"
#include "widgets/style.h"
#include "widgets/wheel_guard.h"

TillbrookApp::TillbrookApp(StartMode mode, QWidget* parent, SystemTray::Available tray_available,
                           std::function<QDateTime()> reminder_clock)
    : QMainWindow(parent), m_tray(new SystemTray(this, std::move(tray_available)))
{
    // Started before anything reads it, because tray tooltip deadlines are measured on this clock.
    m_monotonic.start();
    start_up(mode, std::move(reminder_clock));
}

TillbrookApp::~TillbrookApp() = default;

namespace {

constexpr int TRAY_POLL_MS = 250;
constexpr int SPLASH_MS = 5000;
constexpr qint64 TRAY_REFRESH_MS = 30000;

// A waiting cursor while the family records are opened (another program may hold them).
struct BusyCursor
{
    // The cursor is restored in the destructor, so it returns even when opening the records
    // throws.
    BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

QString database_path()
{
    return QDir(DatabaseFile::default_data_folder()).filePath(QStringLiteral("family.db"));
}

} // namespace

void TillbrookApp::start_up(StartMode mode, std::function<QDateTime()> reminder_clock)
{
    // A greeted start shows the splash first and this window after it.
    if (mode != StartMode::Welcome)
        show();

    // Program-wide behaviour that also reaches windows made later.
    ClipboardSupport::install(qApp);
    accessibility::install();
    WheelGuard::install(qApp);
    ReturnPresses::install(qApp);
    style::install_application_style();

    // If loading throws, these defaults stay in effect, and the preferences store and reminder
    // service stay empty; later code checks both before use.
    m_preferences = DEFAULTS;
    // The window paints before the records are opened, which may wait on another program.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    try {
        const BusyCursor busy;
        FamilyStore family;
        m_preferences_store.emplace(family);
        m_preferences = m_preferences_store->load();
        install_appearance(this, m_preferences);
        // When no clock is given, the two-argument constructor is used instead.
        m_reminders = reminder_clock ? new ReminderService(this, family, std::move(reminder_clock))
                                     : new ReminderService(this, family);
    } catch (const std::exception& e) {
        boxes::show_error(this, QStringLiteral("Preferences could not be loaded"),
                          database_problem(qs(e.what()), database_path()));
    }

    const bool greet = mode == StartMode::Welcome;
    // Setting up the welcome needs the preferences store, so after a failed load it is skipped and
    // the defaults are kept.
    if (greet && m_preferences_store)
        m_preferences = setup_welcome(this, *m_preferences_store, m_preferences);

    setWindowTitle(QString::fromUtf8(WINDOW_TITLE));
    resize(1000, 700);
    setMinimumSize(800, 580);
    // A greeted start shows the window when the splash ends.
    if (!greet)
        showMaximized();

    m_stack = new QStackedWidget(this);
    m_stack->setObjectName(QStringLiteral("mainStack"));
    style::set_role(m_stack, style::role::PAGE);
    setCentralWidget(m_stack);

    m_home = new QWidget(m_stack);
    m_home->setObjectName(QStringLiteral("dashboardFrame"));
    m_home->setFocusPolicy(Qt::ClickFocus);
    m_home->setAccessibleName(QStringLiteral("Home"));
    auto* home_layout = new QVBoxLayout(m_home);
    home_layout->setContentsMargins(0, 0, 0, 0);
    m_stack->addWidget(m_home);

    // The dashboard gets a callback rather than a name, so each call reads display_name again. It
    // gets the family store only when loading succeeded.
    m_dashboard = new DashboardPage([this] { return display_name(); }, m_home,
                                    m_preferences_store ? std::optional(m_preferences_store->family)
                                                        : std::nullopt);
    connect(m_dashboard, &DashboardPage::open_requested, this, &TillbrookApp::open_page);
    home_layout->addWidget(m_dashboard);
    m_dashboard->start_weather();
    // The keyboard starts on the first card, which a screen reader names at once.
    m_dashboard->focus_arrival();
    // Shown now rather than on the next event-loop turn, which is what a layout of a
    // visible window would do.
    m_stack->show();

    if (greet) {
        m_splash = new SplashScreen(m_preferences);
        connect(m_splash, &SplashScreen::continue_requested, this, &TillbrookApp::finish_splash);
        connect(m_splash, &SplashScreen::close_requested, this, &TillbrookApp::close_app);
        // Whichever comes first, the timer or a continue, runs finish_splash; the second call
        // returns at once because m_splash is null by then.
        QTimer::singleShot(SPLASH_MS, this, &TillbrookApp::finish_splash);
        m_splash->show();
        m_splash->raise();
        m_splash->activateWindow();
        m_splash->continue_button()->setFocus();
        // Reminders wait until the splash is gone.
        if (m_reminders)
            m_reminders->set_hold([this] { return !m_splash.isNull(); });
    }
    if (m_reminders)
        m_reminders->check_on_open();
    m_tray_job = new QTimer(this);
    m_tray_job->setObjectName(QStringLiteral("trayPoll"));
    m_tray_job->setInterval(TRAY_POLL_MS);
    connect(m_tray_job, &QTimer::timeout, this, &TillbrookApp::poll_tray);
    m_tray_job->start();
    // A login start goes to the tray only when reminders run and the startup preference is on. The
    // zero timer delays it until start_up has returned and the event loop runs.
    if (mode == StartMode::Login && can_run_in_tray())
        QTimer::singleShot(0, this, &TillbrookApp::run_in_tray);
}

void TillbrookApp::finish_splash()
{
    if (!m_splash)
        return;
    m_splash->destroy_splash();
    // Cleared so that a later timeout or continue finds nothing left to do.
    m_splash = nullptr;
    showMaximized();
    raise();
    activateWindow();
    // Someone opening the program for a quick look sees the due reminders now.
    if (m_reminders)
        m_reminders->hold_released();
}

QString TillbrookApp::display_name() const
{
    if (!m_preferences_store)
        return {};
    // Preferences are reloaded on every call, so a changed name shows without a restart; the
    // result is empty when the preferences could not be opened.
    return text_field(m_preferences_store->load(), "display_name");
}

void TillbrookApp::open_page(const QString& title)
{
    // Only one section is open at a time: a second request just raises the open one, and the new
    // title is ignored.
    if (m_section) {
        m_section->raise();
        return;
    }
    const Route& route = route_for(title);
    SectionContext context{
        title, route.heading ? QString::fromUtf8(route.heading) : title, {}, m_reminders};
    if (route.needs_records) {
        try {
            const BusyCursor busy;
            // Records are opened only for routes that need them. If opening fails, an error is
            // shown and nothing opens.
            context.family.emplace();
        } catch (const std::exception& e) {
            boxes::show_error(this, QStringLiteral("Cannot open family records"),
                              database_problem(qs(e.what()), database_path()));
            return;
        }
    }

    SectionPage* page = nullptr;
    try {
        page = route.make(context, m_stack);
    } catch (const std::exception& e) {
        // A page that throws while being built is replaced by a placeholder carrying the error
        // text, so the section still opens and can be closed.
        page = new PlaceholderPage(
            context.heading, m_stack,
            QStringLiteral("This page could not be opened. %1").arg(qs(e.what())));
    }
    m_section = page;
    // Kept so that close_section can hand it back to the dashboard when the page leaves.
    m_section_title = title;
    connect(page, &SectionPage::close_requested, this, &TillbrookApp::close_section);
    connect(page, &SectionPage::open_requested, this, &TillbrookApp::switch_to);
    connect(page, &SectionPage::export_requested, this, &TillbrookApp::open_export);
    connect(page, &SectionPage::emergency_card_requested, this, &TillbrookApp::open_emergency_card);
    setWindowTitle(context.heading + QStringLiteral(" \u2014 Tillbrook PHR"));
    m_stack->addWidget(page);
    m_stack->setCurrentWidget(page);
    accessibility::focus_first_control(page);
    accessibility::announce_title(this);
    Q_EMIT section_opened(title);
}

// Shows the error itself and returns nullopt, so callers only need to return when it is empty.
std::optional<FamilyStore> TillbrookApp::open_family_records()
{
    try {
        return FamilyStore();
    } catch (const std::exception& e) {
        boxes::show_error(this, QStringLiteral("Cannot open family records"),
                          database_problem(qs(e.what()), database_path()));
        return std::nullopt;
    }
}

void TillbrookApp::open_export(const QString& member_id)
{
    const std::optional<FamilyStore> family = open_family_records();
    if (!family)
        return;
    auto* window = new ExportWindow(this, *family, member_id);
    // Each export window deletes itself when closed, so repeated exports leave none behind.
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->open();
}

void TillbrookApp::open_emergency_card(const QString& member_id)
{
    if (const std::optional<FamilyStore> family = open_family_records())
        (new EmergencyCardWindow(this, *family, member_id))->show();
}

void TillbrookApp::switch_to(const QString& title)
{
    // The new title opens only if the old section really closed; a page that refuses can_close
    // keeps its place.
    close_section();
    if (!m_section)
        open_page(title);
}

void TillbrookApp::close_section()
{
    if (!m_section || !m_section->can_close())
        return;
    SectionPage* page = m_section;
    m_section = nullptr;
    // The dashboard becomes current before the page is removed and hidden.
    m_stack->setCurrentWidget(m_home);
    m_stack->removeWidget(page);
    page->hide();
    // Deferred: the request to leave may come from inside the page being removed.
    page->deleteLater();
    // The dashboard is given the title of the section just left.
    m_dashboard->focus_arrival(m_section_title);
    setWindowTitle(QString::fromUtf8(WINDOW_TITLE));
    accessibility::announce_title(this);
    m_dashboard->refresh();
    Q_EMIT section_closed();
}

void TillbrookApp::on_window_close()
{
    // With a section open, the page decides what a window close means; otherwise the user is
    // asked.
    if (m_section)
        m_section->handle_window_close();
    else
        ask_to_close();
}

void TillbrookApp::ask_to_close()
{
    // Stops a second prompt from starting while the first is still waiting for an answer.
    if (m_exit_prompt_open)
        return;
    m_exit_prompt_open = true;
    const auto action = choose_close_action(this);
    m_exit_prompt_open = false;
    // Any other answer leaves the window open as it is.
    if (action == u"exit")
        close_app();
    else if (action == u"tray")
        run_in_tray();
}

void TillbrookApp::run_in_tray()
{
    // Nothing happens while closing, or when the open page will not let the program be left.
    if (m_closing || (m_section && !m_section->can_leave_program()))
        return;
    // Any exception, such as the tray not becoming ready, is shown, and the window hides only when
    // report_errors returns true.
    const bool started =
        boxes::report_errors(this, QStringLiteral("Could not run in system tray"), [this] {
            refresh_tray_tooltip();
            m_tray->start();
        });
    if (started)
        hide();
}

void TillbrookApp::restore_from_tray()
{
    showMaximized();
    raise();
    activateWindow();
    // The icon is removed once the window is back, so the window and the icon are never both
    // active.
    m_tray->stop();
}

void TillbrookApp::refresh_tray_tooltip()
{
    // Schedules the next refresh 30 seconds from now on the monotonic clock, so poll_tray
    // refreshes at most that often while the icon shows.
    m_tray_refresh_at = m_monotonic.elapsed() + TRAY_REFRESH_MS;
    m_tray->update_tooltip(m_reminders ? m_reminders->tooltip()
                                       : QStringLiteral("Tillbrook — reminders unavailable"));
}

void TillbrookApp::poll_tray()
{
    if (m_tray->icon() && m_monotonic.elapsed() >= m_tray_refresh_at)
        refresh_tray_tooltip();
    // Each queued action first restores the window. "exit" then asks the user, and draining stops
    // once the program is closing, so later actions are dropped.
    for (const QString& action : m_tray->pending()) {
        restore_from_tray();
        if (action == u"exit") {
            ask_to_close();
            if (m_closing)
                return;
        }
    }
}

void TillbrookApp::store_unfinished_work()
{
    if (m_section)
        m_section->store_unfinished();
}

void TillbrookApp::show_and_raise()
{
    if (m_tray->icon()) {
        restore_from_tray();
        return;
    }
    // A minimised or hidden window is shown maximised again; one already showing keeps its size.
    if (isMinimized() || !isVisible())
        showMaximized();
    raise();
    activateWindow();
}

bool TillbrookApp::can_run_in_tray() const
{
    // Running in the tray needs reminders, since otherwise the hidden program would have nothing
    // to do.
    return m_reminders && preference_on(m_preferences, "windows_startup");
}

void TillbrookApp::close_app()
{
    // The splash closes first, even if the open section then refuses to let the program end.
    if (m_splash) {
        m_splash->destroy_splash();
        m_splash = nullptr;
    }
    if (m_section && !m_section->can_leave_program())
        return;
    // Set before close() so that closeEvent accepts, and so that run_in_tray and poll_tray stop
    // acting.
    m_closing = true;
    m_tray->stop();
    m_tray_job->stop();
    if (m_reminders)
        m_reminders->stop();
    m_dashboard->stop_timers();
    close();
}

void TillbrookApp::closeEvent(QCloseEvent* event)
{
    // close_app() ends in close(); a close box reaching the dashboard ends in close_app().
    if (!m_closing)
        on_window_close();
    // Checked again because on_window_close may have run close_app, which sets m_closing and has
    // already called close().
    if (m_closing)
        event->accept();
    else
        event->ignore();
}
