#pragma once

#include <QAccessible>
#include <QApplication>
#include <QTest>
#include <QWidget>

#include <functional>
#include <string>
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
