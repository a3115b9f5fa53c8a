#pragma once

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QColor>
#include <QImage>
#include <QPixmap>
#include <QWidget>

#include <string>
#include <vector>

#include "support/test_support.h"
#include "support/waits.h"

// The colour a user sees at a point of a widget (drawn as it would be on screen).
inline QColor shown_at(QWidget* widget, QPoint point)
{
    return widget->grab().toImage().pixelColor(point);
}

// The face of a button, away from its text and rounded corners.
inline QColor face_of(QWidget* button)
{
    return shown_at(button, QPoint(6, button->height() / 2));
}

// What a user could not see whole under `window`: each shown button whose text is wider than
// the button, and each shown control that reaches past the edge of what holds it (the view of
// its scroll area, or the window), as "class objectName 'text'". Controls scrolled out of a
// view's height are not cut; only a horizontal overrun is, since nothing scrolls sideways.
inline std::vector<std::string> cut_controls(QWidget* window)
{
    std::vector<std::string> cut;
    for (QWidget* widget : window->findChildren<QWidget*>()) {
        if (!widget->isVisibleTo(window) || !widget->isEnabled() ||
            !(widget->focusPolicy() & Qt::TabFocus))
            continue;
        const auto name = [&](const QString& text) {
            return std::string(widget->metaObject()->className()) + ' ' +
                   widget->objectName().toStdString() + " '" + text.toStdString() + "'";
        };
        if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
            const int needed =
                button->fontMetrics().horizontalAdvance(QString(button->text()).remove(u'&'));
            if (!button->text().isEmpty() && needed > button->contentsRect().width() - 8)
                cut.push_back(name(button->text()));
        }
        // The nearest clipping parent: a scroll area's view, else the window.
        QWidget* holder = window;
        for (QWidget* up = widget->parentWidget(); up && up != window; up = up->parentWidget())
            if (qobject_cast<QAbstractScrollArea*>(up->parentWidget()) &&
                static_cast<QAbstractScrollArea*>(up->parentWidget())->viewport() == up) {
                holder = up;
                break;
            }
        const QRect place(widget->mapTo(holder, QPoint(0, 0)), widget->size());
        if (place.right() > holder->width() + 1 || place.left() < -1)
            cut.push_back(name(widget->accessibleName()));
    }
    return cut;
}
