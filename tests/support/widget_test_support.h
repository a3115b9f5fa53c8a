#pragma once

#include <QApplication>
#include <QColor>
#include <QImage>
#include <QPixmap>
#include <QTimer>
#include <QWidget>

#include <functional>

#include "support/test_support.h"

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

// Acts on the next modal window that opens, while the code under test blocks in exec().
// `previous` is the modal window already up, if any, which is not the one awaited.
inline void when_modal(std::function<void(QWidget*)> act, QWidget* previous = nullptr)
{
    auto* poll = new QTimer(qApp);
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, qApp, [poll, act, previous] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || modal == previous || !modal->isVisible())
            return;
        poll->stop();
        poll->deleteLater();
        act(modal);
    });
    poll->start();
}
