#pragma once

#include <deque>
#include <functional>

#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QSystemTrayIcon>

class QMenu;

inline constexpr const char* TRAY_NOT_READY =
    "The system tray did not become ready. Tillbrook will stay open.";

// The notification-area icon. Its menu only queues "open" or "exit"; the main window takes
// the queue with pending() on its own schedule.
class SystemTray : public QObject
{
    Q_OBJECT
public:
    using Available = std::function<bool()>;

    // `available` tells whether a tray host is running; `ready_wait_ms` is how long start()
    // waits for one to appear (at sign-in the panel may come up after the program).
    explicit SystemTray(QObject* parent = nullptr, Available available = {},
                        int ready_wait_ms = 3000);
    ~SystemTray() override;

    // Shows the icon (nothing when shown). Throws std::runtime_error(TRAY_NOT_READY) when no
    // tray host comes up in time.
    void start();
    // Removes the icon, if shown.
    void stop();
    // The tooltip: set on the icon if shown, and kept for the next start.
    void update_tooltip(const QString& text);
    // The queued actions, oldest first; the queue is left empty. Safe from any thread.
    QStringList pending();
    // Queues an action. Safe from any thread.
    void push(const QString& action);

    QSystemTrayIcon* icon() const { return m_icon; }
    const QString& title() const { return m_title; }

private:
    QPointer<QSystemTrayIcon> m_icon;
    QMenu* m_menu = nullptr;
    QString m_title = QStringLiteral("Tillbrook \u2014 no upcoming reminders");
    QMutex m_lock;
    std::deque<QString> m_events;
    Available m_available;
    int m_ready_wait_ms;
};

// The tooltip as the tray host is given it: where hosts read it as markup, escaped, so that
// names never turn into formatting.
QString tray_tooltip_text(const QString& text);
