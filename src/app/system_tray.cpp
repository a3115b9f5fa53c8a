#include "app/system_tray.h"

#include <QDeadlineTimer>
#include <QIcon>
#include <QMenu>
#include <QMutexLocker>
#include <QPixmap>
#include <QSystemTrayIcon>
#include <QTextDocument>
#include <QThread>

#include <stdexcept>

#include "platform/tray_image.h"

QString tray_tooltip_text(const QString& text)
{
#if defined(Q_OS_WIN) || defined(Q_OS_MACOS)
    return text;
#else
    // X11 tray icons show the tooltip through Qt's markup guess, and status-notifier hosts
    // read markup: escaped text with explicit line breaks reads the same on both.
    return Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal);
#endif
}

SystemTray::SystemTray(QObject* parent, Available available, int ready_wait_ms)
    : QObject(parent),
      m_available(available ? std::move(available) : &QSystemTrayIcon::isSystemTrayAvailable),
      m_ready_wait_ms(ready_wait_ms)
{}

SystemTray::~SystemTray()
{
    stop();
}

void SystemTray::start()
{
    if (m_icon)
        return;
    const QDeadlineTimer deadline(m_ready_wait_ms);
    while (!m_available()) {
        if (deadline.hasExpired())
            throw std::runtime_error(TRAY_NOT_READY);
        // A plain wait: timers must not run inside the step that goes to the tray.
        QThread::msleep(50);
    }

    QIcon image;
    // Drawn for each common tray size, so no host has to scale a larger one down.
    for (int size : {16, 22, 24, 32, 48, 64})
        image.addPixmap(QPixmap::fromImage(create_tray_image(size)));

    auto* icon = new QSystemTrayIcon(image, this);
    icon->setObjectName(QStringLiteral("tillbrook"));
    icon->setToolTip(tray_tooltip_text(m_title));
    if (!m_menu) {
        m_menu = new QMenu;
        m_menu->setObjectName(QStringLiteral("trayMenu"));
        QAction* open = m_menu->addAction(QStringLiteral("Open Tillbrook"));
        QAction* exit = m_menu->addAction(QStringLiteral("Exit Tillbrook"));
        m_menu->setDefaultAction(open);
        connect(open, &QAction::triggered, this, [this] { push(QStringLiteral("open")); });
        connect(exit, &QAction::triggered, this, [this] { push(QStringLiteral("exit")); });
    }
    icon->setContextMenu(m_menu);
    // Hosts without a default menu item open the window on a click.
    connect(icon, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick)
                    push(QStringLiteral("open"));
            });
    icon->show();
    m_icon = icon;
}

void SystemTray::stop()
{
    if (m_icon) {
        m_icon->hide();
        delete m_icon;
    }
    delete m_menu;
    m_menu = nullptr;
}

void SystemTray::update_tooltip(const QString& text)
{
    m_title = text;
    const QString shown = tray_tooltip_text(text);
    if (m_icon && m_icon->toolTip() != shown)
        m_icon->setToolTip(shown);
}

QStringList SystemTray::pending()
{
    const QMutexLocker locker(&m_lock);
    QStringList actions;
    for (QString& action : m_events)
        actions << std::move(action);
    m_events.clear();
    return actions;
}

void SystemTray::push(const QString& action)
{
    const QMutexLocker locker(&m_lock);
    m_events.push_back(action);
}
