#pragma once

#include <QApplication>
#include <QColor>
#include <QImage>
#include <QPixmap>
#include <QWidget>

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
