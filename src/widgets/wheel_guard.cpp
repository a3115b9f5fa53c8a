#include "widgets/wheel_guard.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QWheelEvent>

namespace {

bool guarded(QObject* object)
{
    return qobject_cast<QComboBox*>(object) || qobject_cast<QAbstractSpinBox*>(object);
}

} // namespace

WheelGuard::WheelGuard(QObject* parent) : QObject(parent)
{
    setObjectName(QStringLiteral("wheelGuard"));
}

WheelGuard* WheelGuard::install(QApplication* app)
{
    if (auto* existing = app->findChild<WheelGuard*>(QString(), Qt::FindDirectChildrenOnly))
        return existing;
    auto* guard = new WheelGuard(app);
    app->installEventFilter(guard);
    return guard;
}

bool WheelGuard::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Polish && guarded(watched)) {
        // A wheel turn must not hand the focus over either.
        auto* widget = static_cast<QWidget*>(watched);
        if (widget->focusPolicy() == Qt::WheelFocus)
            widget->setFocusPolicy(Qt::StrongFocus);
        return false;
    }
    if (event->type() != QEvent::Wheel || !guarded(watched))
        return false;
    auto* widget = static_cast<QWidget*>(watched);
    if (widget->hasFocus() || widget->isWindow() || !widget->parentWidget())
        return false;
    // Carried up from the parent as if the box were not there, until something (a scroll
    // area) takes it. Qt does not pass on a wheel event it did not get from the system, so
    // this walks the parents itself.
    auto* wheel = static_cast<QWheelEvent*>(event);
    for (QWidget* target = widget->parentWidget(); target; target = target->parentWidget()) {
        QWheelEvent forwarded(target->mapFromGlobal(wheel->globalPosition()),
                              wheel->globalPosition(), wheel->pixelDelta(), wheel->angleDelta(),
                              wheel->buttons(), wheel->modifiers(), wheel->phase(),
                              wheel->inverted(), wheel->source());
        // Delivered accepted; a widget that does not scroll ignores it.
        forwarded.setAccepted(true);
        if (QApplication::sendEvent(target, &forwarded) && forwarded.isAccepted())
            break;
        if (target->isWindow())
            break;
    }
    return true;
}
