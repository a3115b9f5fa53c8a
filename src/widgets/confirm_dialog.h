#pragma once

#include <QRect>
#include <QSize>
#include <QString>

class QWidget;

// Asks the user to confirm a destructive action in the program's own colours: a heading
// band, the message (scrolling when long) and two buttons, Cancel (focused first, so Return
// at once cancels) and the action. Blocks until the dialog closes and returns true only for
// the action button; Cancel, Escape and the close box give false. The window that held the
// input before, and the widget that had the focus, get them back afterwards.
bool confirm_action(QWidget* parent, const QString& title, const QString& message,
                    const QString& action = QStringLiteral("Delete activity"));

// The dialog's size on a screen: 580 by 430, shrunk to leave 40 and 80 pixels of the screen.
QSize confirm_dialog_size(const QRect& screen);
