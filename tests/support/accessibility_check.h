#pragma once

#include <QAccessible>
#include <QWidget>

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
