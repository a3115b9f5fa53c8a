#include "reminders/ui/reminder_service.h"

#include <QApplication>
#include <QTimer>

#include "reminders/due_reminders.h"
#include "reminders/upcoming.h"
#include "store/preferences_store.h"

namespace {

bool repeats_at_start_up(const QString& key)
{
    return key.startsWith(u"appointment:") || key.startsWith(u"refill:");
}

} // namespace

ReminderService::ReminderService(QWidget* main_window, FamilyStore family_store, Clock clock)
    : QObject(main_window), m_family(family_store), m_store(std::move(family_store)),
      m_main_window(main_window), m_clock(std::move(clock)), m_timer(new QTimer(this))
{
    m_timer->setObjectName(QStringLiteral("reminderTimer"));
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, &ReminderService::tick);
    // Dose times that pass from now on are not lost to a busy moment.
    m_last_check = m_clock();
    m_timer->start(CHECK_INTERVAL_MS);
}

ReminderService::~ReminderService()
{
    // A window without an owner (shown while the main window was in the tray) goes too.
    delete m_window;
}

void ReminderService::check_on_open()
{
    try {
        if (!preference_on(m_store.load(), "startup_reminders", true))
            return;
    } catch (const std::exception&) {
        // Unreadable preferences: the check itself will find out; the default is on.
    }
    m_startup_pending = true;
    if (!m_stopped)
        m_timer->start(OPEN_CHECK_MS);
}

void ReminderService::hold_released()
{
    if (m_startup_pending && !m_stopped)
        m_timer->start(OPEN_CHECK_MS);
}

void ReminderService::stop()
{
    m_stopped = true;
    m_timer->stop();
}

bool ReminderService::held() const
{
    return QApplication::activeModalWidget() || (m_window && m_window->isVisible()) ||
           (m_hold && m_hold());
}

void ReminderService::tick()
{
    m_timer->stop();
    try {
        if (!held()) {
            const Json settings = m_store.load();
            const QDateTime now = m_clock();
            const bool startup =
                m_startup_pending && preference_on(settings, "startup_reminders", true);
            m_startup_pending = false;

            const auto due = due_reminders(m_family, settings, now, m_last_check);
            QStringList keys;
            for (const DueReminder& reminder : due)
                keys << reminder.key;
            const QSet<QString> seen = receipted_keys(m_family, keys);
            QStringList kept_keys;
            std::vector<DueReminder> kept;
            for (const DueReminder& reminder : due) {
                if (seen.contains(reminder.key) && !(startup && repeats_at_start_up(reminder.key)))
                    continue;
                kept_keys << reminder.key;
                kept.push_back(reminder);
            }
            if (!kept.empty()) {
                show_reminders(kept);
                write_receipts(m_family, kept_keys, now);
            }
            m_last_check = now;
        }
    } catch (const std::exception&) {
        // A busy or damaged database: tried again at the next check.
    }
    if (!m_stopped)
        m_timer->start(CHECK_INTERVAL_MS);
}

void ReminderService::show_messages(const QStringList& messages)
{
    std::vector<DueReminder> reminders;
    for (const QString& message : messages)
        reminders.push_back({{}, message});
    show_reminders(reminders);
}

void ReminderService::show_reminders(const std::vector<DueReminder>& reminders)
{
    std::vector<DueReminder> shown;
    if (m_window && !m_window->isVisible()) {
        // Hidden along with the main window as that went to the tray: shown again on its
        // own, with what it still held first, rather than raised unseen.
        shown = m_window->reminders();
        delete m_window;
    }
    shown.insert(shown.end(), reminders.begin(), reminders.end());
    if (!m_window) {
        // Above the main window while that is shown; on its own while it waits in the tray.
        QWidget* owner = m_main_window && m_main_window->isVisible() ? m_main_window : nullptr;
        m_window = new RemindersWindow(shown, m_family, m_clock, owner);
    }
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
    // Where the system keeps other windows from taking the focus, it still draws attention.
    QApplication::alert(m_window);
}

QString ReminderService::tooltip() const
{
    try {
        return reminder_tooltip(upcoming_reminders(m_family, m_store.load(), m_clock()));
    } catch (const std::exception&) {
        return QStringLiteral("Tillbrook — reminders unavailable; open app to check Settings");
    }
}

bool ReminderService::check_scheduled() const
{
    return m_timer->isActive();
}

int ReminderService::next_check_interval() const
{
    return m_timer->interval();
}
