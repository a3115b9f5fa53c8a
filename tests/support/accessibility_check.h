#pragma once

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>

#include "widgets/accessibility.h"
#include <vector>

// What a screen reader would miss: every control under `root` that the keyboard can reach
// but that has no accessible name, as "class objectName".
inline std::vector<std::string> unnamed_controls(QWidget* root)
{
    std::vector<std::string> missing;
    for (QWidget* widget : root->findChildren<QWidget*>()) {
        if (!widget->isVisibleTo(root) || !(widget->focusPolicy() & Qt::TabFocus) ||
            widget->focusProxy())
            continue;
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget);
        if (!face || face->text(QAccessible::Name).trimmed().isEmpty())
            missing.push_back(std::string(widget->metaObject()->className()) + " " +
                              widget->objectName().toStdString());
    }
    return missing;
}

// The widgets the focus visits when Tab is pressed from the window's focused control, until
// it comes back round (at most `limit` presses); `at_each` sees each as the focus lands on it.
inline std::vector<QWidget*>
tab_round(QWidget* window, const std::function<void(QWidget*)>& at_each = {}, int limit = 200)
{
    std::vector<QWidget*> visited;
    QWidget* first = QApplication::focusWidget();
    for (int i = 0; i < limit; ++i) {
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : window,
                        Qt::Key_Tab);
        QWidget* now = QApplication::focusWidget();
        if (!now || now == first)
            break;
        visited.push_back(now);
        if (at_each)
            at_each(now);
    }
    return visited;
}

// The announcements sent while it lives, as a screen reader would hear them.
class AccessibleEvents
{
public:
    AccessibleEvents()
    {
        current() = this;
        m_previous = accessibility::set_announcement_spy(&record);
    }
    ~AccessibleEvents()
    {
        accessibility::set_announcement_spy(m_previous);
        current() = nullptr;
    }
    AccessibleEvents(const AccessibleEvents&) = delete;
    AccessibleEvents& operator=(const AccessibleEvents&) = delete;

    // How many times screen readers were told that `object`'s name changed to `name`.
    int name_changes(const QObject* object, const QString& name) const
    {
        int count = 0;
        for (const auto& [line, said] : m_events)
            if (line == object && said == name)
                ++count;
        return count;
    }
    void clear() { m_events.clear(); }

private:
    static AccessibleEvents*& current()
    {
        static AccessibleEvents* events = nullptr;
        return events;
    }
    static void record(QObject* line, const QString& name)
    {
        if (current())
            current()->m_events.emplace_back(line, name);
    }

    accessibility::AnnouncementSpy m_previous = nullptr;
    std::vector<std::pair<QPointer<QObject>, QString>> m_events;
};

// What a screen reader reads for a status line: its name (which must be what it shows).
inline QString accessible_name(QWidget* widget)
{
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget);
    return face ? face->text(QAccessible::Name) : QString();
}

// The text of the label that names `widget` for screen readers (its buddy label), if any.
inline QString label_of(QWidget* widget)
{
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget);
    if (!face)
        return {};
    const auto labels = face->relations(QAccessible::Label);
    return labels.isEmpty() ? QString() : labels.first().first->text(QAccessible::Name);
}

// A status line reads as it shows, and was announced since `events` last cleared.
inline ::testing::AssertionResult reads_as_shown(QLabel* line, const AccessibleEvents& events)
{
    if (!line)
        return ::testing::AssertionFailure() << "no status line";
    if (accessible_name(line) != line->text())
        return ::testing::AssertionFailure()
               << "status line " << line->objectName().toStdString() << " shows \""
               << line->text().toStdString() << "\" but is read as \""
               << accessible_name(line).toStdString() << "\"";
    if (events.name_changes(line, line->text()) == 0)
        return ::testing::AssertionFailure()
               << "status line " << line->objectName().toStdString() << " changed to \""
               << line->text().toStdString() << "\" unannounced";
    return ::testing::AssertionSuccess();
}
