/*
 * Makes Return and Enter press the focused push or tool button across the application, through one
 * event filter installed on the QApplication. install reuses a filter already parented to the
 * application, so repeated calls add no second filter. The filter passes on every event except an
 * unmodified Return or Enter key press on an enabled push or tool button, and it leaves a dialog's
 * auto-default push buttons to the dialog.
 */
#include "widgets/return_presses.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QPushButton>
#include <QToolButton>

ReturnPresses::ReturnPresses(QObject* parent) : QObject(parent)
{
    setObjectName(QStringLiteral("returnPresses"));
}

ReturnPresses* ReturnPresses::install(QApplication* app)
{
    // Only direct children are searched; the new filter is parented to the application, so it
    // lives as long as the application.
    if (auto* existing = app->findChild<ReturnPresses*>(QString(), Qt::FindDirectChildrenOnly))
        return existing;
    auto* filter = new ReturnPresses(app);
    app->installEventFilter(filter);
    return filter;
}

bool ReturnPresses::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
        return false;
    // The keypad modifier is ignored so keypad Enter counts; any other modifier lets the key pass
    // through.
    if ((key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
        return false;
    auto* button = qobject_cast<QAbstractButton*>(watched);
    if (!button || (!qobject_cast<QPushButton*>(button) && !qobject_cast<QToolButton*>(button)) ||
        !button->isEnabled())
        return false;
    // A dialog presses its own auto-default buttons; pressing here too would press twice.
    const auto* push = qobject_cast<QPushButton*>(button);
    if (push && push->autoDefault() && qobject_cast<QDialog*>(button->window()))
        return false;
    // Auto-repeats are swallowed without clicking, so holding Return presses once; returning true
    // keeps the key from reaching the button.
    if (!key->isAutoRepeat())
        button->animateClick();
    return true;
}
