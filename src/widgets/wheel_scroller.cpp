#include "widgets/wheel_scroller.h"

#include <QChildEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>

#include <cmath>

WheelScroller::WheelScroller(QWidget* root, QScrollArea* area)
    : QObject(root), m_root(root), m_area(area)
{
    setObjectName(QStringLiteral("wheelScroller"));
    watch(root);
}

void WheelScroller::watch(QObject* object)
{
    if (!object->isWidgetType())
        return;
    // Installing again only moves the filter to the front: never twice.
    object->installEventFilter(this);
    for (QObject* child : object->children())
        watch(child);
}

bool WheelScroller::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::ChildAdded:
    case QEvent::ChildPolished:
        // Widgets made later, and whole rows moved in, are watched as they come.
        watch(static_cast<QChildEvent*>(event)->child());
        return false;
    case QEvent::Wheel: {
        auto* widget = static_cast<QWidget*>(watched);
        // A window of its own over the page (a dialog, an open list) keeps its wheel.
        if (widget != m_root && !m_root->isAncestorOf(widget))
            return false;
        scroll(static_cast<QWheelEvent*>(event));
        return true;
    }
    default:
        return false;
    }
}

void WheelScroller::scroll(const QWheelEvent* event)
{
    const QWidget* content = m_area->widget();
    if (!content || content->height() <= m_area->viewport()->height()) {
        m_remainder = 0;
        return;
    }
    QScrollBar* bar = m_area->verticalScrollBar();
    m_remainder += -event->angleDelta().y() / 120.0 * 3;
    const double whole = std::trunc(m_remainder);
    m_remainder -= whole;
    bar->setValue(bar->value() + static_cast<int>(whole) * bar->singleStep());
}
