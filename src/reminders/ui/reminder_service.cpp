#include "reminders/ui/reminder_service.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>

#include "reminders/due_reminders.h"
#include "reminders/upcoming.h"
#include "store/preferences_store.h"
#include "widgets/accessibility.h"
#include "widgets/header_band.h"
#include "widgets/style.h"

namespace {

const QString SEPARATOR =
    QStringLiteral("\n\n") + QString(20, QChar(0x2500)) + QStringLiteral("\n\n");

bool repeats_at_start_up(const QString& key)
{
    return key.startsWith(u"appointment:") || key.startsWith(u"refill:");
}

} // namespace

RemindersWindow::RemindersWindow(const QStringList& messages, QWidget* owner)
    : QWidget(owner, Qt::Window)
{
    setObjectName(QStringLiteral("remindersWindow"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Tillbrook reminders"));
    style::set_role(this, style::role::PAGE);
    resize(560, 420);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new HeaderBand(QStringLiteral("Your reminders"), {}, this));

    m_text = new QPlainTextEdit(this);
    m_text->setObjectName(QStringLiteral("remindersText"));
    m_text->setAccessibleName(QStringLiteral("Your reminders"));
    m_text->setReadOnly(true);
    // Keyboard users can still move through the text and copy from it.
    m_text->setTextInteractionFlags(Qt::TextSelectableByKeyboard | Qt::TextSelectableByMouse);
    m_text->setFrameShape(QFrame::NoFrame);
    m_text->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    m_text->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_text->setFont(style::font(12));
    style::set_role(m_text, style::role::READING_PANE);
    m_text->setPlainText(messages.join(SEPARATOR));
    auto* body = new QVBoxLayout;
    body->setContentsMargins(24, 16, 16, 8);
    body->addWidget(m_text);
    column->addLayout(body, 1);

    auto* close = new QPushButton(QStringLiteral("Close"), this);
    close->setObjectName(QStringLiteral("remindersClose"));
    close->setAutoDefault(true);
    style::style_accent_button(close);
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    auto* footer = new QHBoxLayout;
    footer->setContentsMargins(24, 8, 24, 20);
    footer->addStretch(1);
    footer->addWidget(close);
    column->addLayout(footer);
    // Escape closes it, as it does every other window of the program.
    connect(new QShortcut(QKeySequence(Qt::Key_Escape), this), &QShortcut::activated, this,
            &QWidget::close);
    // Opens on the reminders themselves, so a screen reader reads them; Tab goes on to Close.
    m_text->setTabChangesFocus(true);
    setTabOrder(m_text, close);
    m_text->setFocus(Qt::OtherFocusReason);
    accessibility::mark_window(this);
}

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
            QStringList messages;
            for (const DueReminder& reminder : due) {
                if (seen.contains(reminder.key) && !(startup && repeats_at_start_up(reminder.key)))
                    continue;
                kept_keys << reminder.key;
                messages << reminder.message;
            }
            if (!messages.isEmpty()) {
                show_messages(messages);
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
    QStringList shown = messages;
    if (m_window && !m_window->isVisible()) {
        // Hidden along with the main window as that went to the tray: shown again on its
        // own, with what it still held first, rather than raised unseen.
        shown.prepend(m_window->text()->toPlainText());
        delete m_window;
    }
    if (!m_window) {
        // Above the main window while that is shown; on its own while it waits in the tray.
        QWidget* owner = m_main_window && m_main_window->isVisible() ? m_main_window : nullptr;
        m_window = new RemindersWindow(shown, owner);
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
