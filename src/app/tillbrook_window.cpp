#include "app/tillbrook_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QMessageBox>
#include <QTimer>
#include <QVBoxLayout>

#include "app/appearance.h"
#include "app/dashboard_page.h"
#include "common/text.h"
#include "widgets/clipboard_support.h"
#include "widgets/placeholder_page.h"
#include "widgets/style.h"

namespace {

enum class Section {
    FamilyMembers,
    Contacts,
    Appointments,
    Medications,
    Vitals,
    MedicalRecords,
    EmergencyReport,
    Backup,
    Settings,
    Help,
    Unknown,
};

struct Route
{
    const char* title;
    Section section;
    bool opens_store;
    // The section title in the window title, when it differs from the one asked for.
    const char* window_title = nullptr;
};

constexpr std::array<Route, 12> ROUTES{{
    {"Family Members", Section::FamilyMembers, true},
    {"Contacts", Section::Contacts, true},
    {"Doctors & Providers", Section::Contacts, true},
    {"Appointments", Section::Appointments, true},
    {"Medications", Section::Medications, true},
    {"Vitals & Tracking", Section::Vitals, true},
    {"Medical Records & Reports", Section::MedicalRecords, true},
    {"Emergency Mode", Section::EmergencyReport, true},
    {"Backup & Restore", Section::Backup, true},
    {"Settings", Section::Settings, true},
    {"Weather", Section::Settings, true, "Settings"},
    {"Help & Support", Section::Help, false},
}};

Route route_for(const QString& title)
{
    for (const Route& route : ROUTES) {
        if (title == QString::fromUtf8(route.title))
            return route;
    }
    return {nullptr, Section::Unknown, false};
}

QString section_heading(const QString& title, const Route& route)
{
    return route.window_title ? QString::fromUtf8(route.window_title) : title;
}

} // namespace

TillbrookApp::TillbrookApp(bool show_splash, bool quiet_start, QWidget* parent)
    : QMainWindow(parent), m_show_splash(false)
{
    // The splash window is not part of the program yet; until it is, a normal start opens
    // straight on the dashboard.
    Q_UNUSED(show_splash);
    start_up(quiet_start);
}

TillbrookApp::~TillbrookApp() = default;

void TillbrookApp::start_up(bool quiet_start)
{
    hide();
    // The tray wrapper (no icon yet) is created here.
    splash = nullptr;
    exit_prompt_open = false;
    closing = false;
    if (!m_show_splash)
        show();

    // The editing menus serve every field of the program, including windows made later.
    ClipboardSupport::install(qApp);

    preferences = DEFAULTS;
    try {
        FamilyStore family;
        preferences_store.emplace(family);
        preferences = preferences_store->load();
        // The first-run welcome dialog runs here unless quiet_start; it returns the
        // preferences to use.
        Q_UNUSED(quiet_start);
        appearance = install_appearance(this, preferences);
        // The reminder service is created here on the same FamilyStore.
    } catch (const std::exception& e) {
        show_error(QStringLiteral("Preferences could not be loaded"), qs(e.what()));
    }

    setWindowTitle(QString::fromUtf8(WINDOW_TITLE));
    resize(1000, 700);
    setMinimumSize(800, 580);
    if (!m_show_splash)
        showMaximized();

    m_stack = new QWidget(this);
    m_stack->setObjectName(QStringLiteral("mainStack"));
    m_stack->setAutoFillBackground(true);
    QPalette palette = m_stack->palette();
    palette.setColor(QPalette::Window, QColor(QLatin1String(style::PAGE_BACKGROUND)));
    m_stack->setPalette(palette);
    auto* stack_layout = new QVBoxLayout(m_stack);
    stack_layout->setContentsMargins(0, 0, 0, 0);
    stack_layout->setSpacing(0);
    setCentralWidget(m_stack);
    section_window = nullptr;

    page = new QFrame(m_stack);
    page->setObjectName(QStringLiteral("dashboardFrame"));
    auto* page_layout = new QVBoxLayout(page);
    page_layout->setContentsMargins(0, 0, 0, 0);
    stack_layout->addWidget(page);

    // With the splash window, it is created here (preferences, finish_splash, close_app).

    dashboard = new DashboardPage([this](const QString& title) { open_page(title); },
                                  [this] { return display_name(); }, page);
    page_layout->addWidget(dashboard);
    // Nothing is preselected, so a stray key press opens nothing; Tab starts at the header.
    page->setFocus();
    // Shown now rather than on the next event-loop turn, which is what a layout of a
    // visible window would do.
    m_stack->show();

    if (splash) {
        splash_job = new QTimer(this);
        splash_job->setSingleShot(true);
        connect(splash_job, &QTimer::timeout, this, &TillbrookApp::finish_splash);
        splash_job->start(SPLASH_MS);
    } else {
        check_on_open();
    }
    // The 250 ms tray poll starts here once the tray exists.
}

QString TillbrookApp::display_name() const
{
    if (!preferences_store)
        return {};
    return text_field(preferences_store->load(), "display_name");
}

void TillbrookApp::show_error(const QString& title, const QString& text)
{
    QMessageBox::critical(this, title, text);
}

void TillbrookApp::check_on_open()
{
    // The reminder service's look for due reminders on opening runs here.
}

void TillbrookApp::finish_splash()
{
    if (splash_job)
        splash_job->stop();
    if (!splash)
        return;
    delete splash.data();
    splash = nullptr;
    showMaximized();
    raise();
    activateWindow();
    check_on_open();
}

void TillbrookApp::open_page(const QString& title)
{
    if (section_window) {
        section_window->raise();
        return;
    }
    const Route route = route_for(title);
    std::optional<FamilyStore> family;
    if (route.opens_store) {
        try {
            family.emplace();
        } catch (const std::exception& e) {
            show_error(QStringLiteral("Cannot open family records"), qs(e.what()));
            return;
        }
    }

    auto* frame = new QFrame(m_stack);
    frame->setObjectName(QStringLiteral("sectionFrame"));
    frame->setFocusPolicy(Qt::StrongFocus);
    section_window = frame;
    const QString heading = section_heading(title, route);
    setWindowTitle(heading + QStringLiteral(" \u2014 Tillbrook PHR"));
    page->hide();
    m_stack->layout()->addWidget(frame);
    auto* frame_layout = new QVBoxLayout(frame);
    frame_layout->setContentsMargins(0, 0, 0, 0);

    // Each section's page takes the place of its placeholder here as it is built; pages get
    // the frame as parent and, where the route says so, the FamilyStore opened above.
    // Family Members and Settings/Weather are also remembered for the leaving rules; Weather
    // focuses the settings page's city box once the event loop is idle; Emergency Mode opens
    // the emergency report at once with close_section as its on_close; Help gets a navigate
    // callback that closes this section and opens the destination.
    QWidget* content = nullptr;
    try {
        switch (route.section) {
        case Section::FamilyMembers:
        case Section::Contacts:
        case Section::Appointments:
        case Section::Medications:
        case Section::Vitals:
        case Section::MedicalRecords:
        case Section::EmergencyReport:
        case Section::Backup:
        case Section::Settings:
        case Section::Help:
        case Section::Unknown:
            content = new PlaceholderPage(heading, frame);
            break;
        }
    } catch (const std::exception& e) {
        content = new PlaceholderPage(
            heading, frame, QStringLiteral("This page could not be opened. %1").arg(qs(e.what())));
    }
    frame_layout->addWidget(content);
    frame->show();
    frame->raise();
    frame->setFocus();
    Q_EMIT section_opened(title);
}

void TillbrookApp::close_section()
{
    // The family wizard (handle_window_close) and the settings page (save, else a "Check
    // preferences" box) are asked here first and may keep the section open.
    if (!section_window)
        return;
    QFrame* frame = section_window;
    section_window = nullptr;
    frame->hide();
    m_stack->layout()->removeWidget(frame);
    // Deferred: the request to leave may come from inside the page being removed.
    frame->deleteLater();
    page->show();
    page->setFocus();
    // The weather card and the upcoming summary refresh here.
    setWindowTitle(QString::fromUtf8(WINDOW_TITLE));
    dashboard->update_home_clock();
    Q_EMIT section_closed();
}

void TillbrookApp::on_window_close()
{
    if (section_window)
        close_section();
    else
        ask_to_close();
}

void TillbrookApp::ask_to_close()
{
    if (exit_prompt_open)
        return;
    // The close-choices dialog (exit, run in the tray, cancel) is asked here once it exists;
    // until then closing the dashboard exits.
    close_app();
}

bool TillbrookApp::save_before_closing()
{
    // The family wizard (can_close) and the settings page (save, else "Could not save
    // preferences") are asked here once they exist.
    return true;
}

bool TillbrookApp::can_run_in_tray() const
{
    // Staying in the tray needs the reminder service and the tray icon; neither is part of the
    // program yet, so a login start closes at once.
    return false;
}

void TillbrookApp::close_app()
{
    if (!save_before_closing())
        return;
    closing = true;
    // The tray icon and its poll are stopped here.
    if (splash_job)
        splash_job->stop();
    delete splash.data();
    splash = nullptr;
    // The weather card and the reminder service are stopped here.
    if (dashboard && dashboard->clock_job)
        dashboard->clock_job->stop();
    close();
}

void TillbrookApp::closeEvent(QCloseEvent* event)
{
    // close_app() ends in close(); a close box reaching the dashboard ends in close_app().
    if (!closing)
        on_window_close();
    if (closing)
        event->accept();
    else
        event->ignore();
}
