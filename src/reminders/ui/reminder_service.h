#pragma once

#include <functional>
#include <optional>

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include "reminders/ui/reminders_window.h"
#include "store/family_store.h"
#include "store/preferences_store.h"

class QTimer;

// Checks every minute which reminders are due and shows those not shown before. Nothing is
// shown while a modal dialog, the reminders window or anything `set_hold` names is up; the
// check then waits for the next minute, and dose times it missed meanwhile are shown late
// (within the hour). Errors are never reported: the check is simply tried again.
class ReminderService : public QObject
{
    Q_OBJECT
public:
    using Clock = std::function<QDateTime()>;

    ReminderService(
        QWidget* main_window, FamilyStore family_store,
        Clock clock = [] { return QDateTime::currentDateTime(); });
    ~ReminderService() override;

    // An early check that also shows again the appointment and refill reminders already seen
    // (unless the user switched that off). Stays asked for until a check actually runs.
    void check_on_open();
    // No further checks.
    void stop();
    // One check; reschedules itself.
    void tick();
    // Shows the messages in the reminders window (only raises one that is open).
    void show_messages(const QStringList& messages);
    // The same for due reminders: their doses can be answered there.
    void show_reminders(const std::vector<DueReminder>& reminders);

    // Something else that holds the reminders back while it shows (the splash screen).
    void set_hold(std::function<bool()> hold) { m_hold = std::move(hold); }
    // That hold has ended: a start-up check it held back runs OPEN_CHECK_MS later rather than
    // at the next minute's check.
    void hold_released();

    // The tray tooltip: the upcoming reminders, or that they cannot be read now.
    QString tooltip() const;

    RemindersWindow* window() const { return m_window; }
    bool check_scheduled() const;
    int next_check_interval() const;

    static constexpr int CHECK_INTERVAL_MS = 60000;
    static constexpr int OPEN_CHECK_MS = 500;

private:
    bool held() const;

    FamilyStore m_family;
    PreferencesStore m_store;
    QWidget* m_main_window;
    Clock m_clock;
    QTimer* m_timer;
    QPointer<RemindersWindow> m_window;
    std::function<bool()> m_hold;
    std::optional<QDateTime> m_last_check;
    bool m_startup_pending = false;
    bool m_stopped = false;
};
