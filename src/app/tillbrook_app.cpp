#include "app/tillbrook_app.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "app/appearance.h"
#include "app/dashboard_page.h"
#include "app/routes.h"
#include "common/text.h"
#include "widgets/accessibility.h"
#include "widgets/clipboard_support.h"
#include "widgets/message_boxes.h"
#include "widgets/placeholder_page.h"
#include "widgets/style.h"
#include "widgets/wheel_guard.h"

TillbrookApp::TillbrookApp(StartMode mode, QWidget* parent) : QMainWindow(parent)
{
    // A login start stays hidden in the tray; until the tray exists it ends at once (main).
    Q_UNUSED(mode);
    start_up();
}

TillbrookApp::~TillbrookApp() = default;

namespace {

// A waiting cursor while the family records are opened (another program may hold them).
struct BusyCursor
{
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

void TillbrookApp::start_up()
{
    show();

    // Program-wide behaviour that also reaches windows made later.
    ClipboardSupport::install(qApp);
    accessibility::install();
    WheelGuard::install(qApp);
    style::install_application_style();

    m_preferences = DEFAULTS;
    // The window paints before the records are opened, which may wait on another program.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    try {
        const BusyCursor busy;
        FamilyStore family;
        m_preferences_store.emplace(family);
        m_preferences = m_preferences_store->load();
        install_appearance(this, m_preferences);
    } catch (const std::exception& e) {
        boxes::show_error(this, QStringLiteral("Preferences could not be loaded"),
                          database_problem(qs(e.what()), database_path()));
    }

    setWindowTitle(QString::fromUtf8(WINDOW_TITLE));
    resize(1000, 700);
    setMinimumSize(800, 580);
    showMaximized();

    m_stack = new QStackedWidget(this);
    m_stack->setObjectName(QStringLiteral("mainStack"));
    style::set_role(m_stack, style::role::PAGE);
    setCentralWidget(m_stack);

    m_home = new QWidget(m_stack);
    m_home->setObjectName(QStringLiteral("dashboardFrame"));
    m_home->setFocusPolicy(Qt::StrongFocus);
    m_home->setAccessibleName(QStringLiteral("Home"));
    auto* home_layout = new QVBoxLayout(m_home);
    home_layout->setContentsMargins(0, 0, 0, 0);
    m_stack->addWidget(m_home);

    m_dashboard = new DashboardPage(
        [this](const QString& title) { open_page(title); }, [this] { return display_name(); },
        m_home, m_preferences_store ? std::optional(m_preferences_store->family) : std::nullopt);
    home_layout->addWidget(m_dashboard);
    // Nothing is preselected, so a stray key press opens nothing; Tab starts at the header.
    m_home->setFocus();
    // Shown now rather than on the next event-loop turn, which is what a layout of a
    // visible window would do.
    m_stack->show();
}

QString TillbrookApp::display_name() const
{
    if (!m_preferences_store)
        return {};
    return text_field(m_preferences_store->load(), "display_name");
}

void TillbrookApp::open_page(const QString& title)
{
    if (m_section) {
        m_section->raise();
        return;
    }
    const Route& route = route_for(title);
    SectionContext context{title, route.heading ? QString::fromUtf8(route.heading) : title, {}};
    if (route.needs_records) {
        try {
            const BusyCursor busy;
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
        page = new PlaceholderPage(
            context.heading, m_stack,
            QStringLiteral("This page could not be opened. %1").arg(qs(e.what())));
    }
    m_section = page;
    connect(page, &SectionPage::close_requested, this, &TillbrookApp::close_section);
    connect(page, &SectionPage::open_requested, this, &TillbrookApp::switch_to);
    setWindowTitle(context.heading + QStringLiteral(" \u2014 Tillbrook PHR"));
    m_stack->addWidget(page);
    m_stack->setCurrentWidget(page);
    accessibility::focus_first_control(page);
    accessibility::announce_title(this);
    Q_EMIT section_opened(title);
}

void TillbrookApp::switch_to(const QString& title)
{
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
    m_stack->setCurrentWidget(m_home);
    m_stack->removeWidget(page);
    page->hide();
    // Deferred: the request to leave may come from inside the page being removed.
    page->deleteLater();
    m_home->setFocus();
    setWindowTitle(QString::fromUtf8(WINDOW_TITLE));
    accessibility::announce_title(this);
    m_dashboard->update_home_clock();
    Q_EMIT section_closed();
}

void TillbrookApp::on_window_close()
{
    if (m_section)
        m_section->handle_window_close();
    else
        ask_to_close();
}

void TillbrookApp::ask_to_close()
{
    // Without a tray to stay in, closing the dashboard exits.
    close_app();
}

void TillbrookApp::store_unfinished_work()
{
    if (m_section)
        m_section->store_unfinished();
}

void TillbrookApp::show_and_raise()
{
    if (isMinimized() || !isVisible())
        showMaximized();
    raise();
    activateWindow();
}

bool TillbrookApp::can_run_in_tray() const
{
    // Staying in the tray needs the tray icon and the reminder service.
    return false;
}

void TillbrookApp::close_app()
{
    if (m_section && !m_section->can_close())
        return;
    m_closing = true;
    m_dashboard->stop_timers();
    close();
}

void TillbrookApp::closeEvent(QCloseEvent* event)
{
    // close_app() ends in close(); a close box reaching the dashboard ends in close_app().
    if (!m_closing)
        on_window_close();
    if (m_closing)
        event->accept();
    else
        event->ignore();
}
