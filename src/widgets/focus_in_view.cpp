#include "widgets/focus_in_view.h"

#include <QApplication>
#include <QEvent>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>

namespace {

// Room left around the control, so its focus frame and a bit of what follows show too.
constexpr int MARGIN = 24;

} // namespace

FocusInView::FocusInView(QObject* parent) : QObject(parent)
{
    setObjectName(QStringLiteral("focusInView"));
}

FocusInView* FocusInView::install(QApplication* app)
{
    if (auto* existing = app->findChild<FocusInView*>(QString(), Qt::FindDirectChildrenOnly))
        return existing;
    auto* guide = new FocusInView(app);
    app->installEventFilter(guide);
    connect(app, &QApplication::focusChanged, guide,
            [](QWidget*, QWidget* now) { bring_into_view(now); });
    return guide;
}

void FocusInView::bring_into_view(QWidget* widget)
{
    if (!widget)
        return;
    // Innermost first, so an outer area scrolls to where the inner one put the control.
    for (QWidget* parent = widget->parentWidget(); parent && !parent->isWindow();
         parent = parent->parentWidget()) {
        auto* area = qobject_cast<QScrollArea*>(parent);
        if (!area || !area->widget() || !area->widget()->isAncestorOf(widget))
            continue;
        // A control already in view stays where it is (a page may have put it there on
        // purpose); one taller than the view is in view when its top and most of it show.
        const int view_height = area->viewport()->height();
        const int top = widget->mapTo(area->viewport(), QPoint(0, 0)).y();
        const bool tall = widget->height() > view_height - 2 * MARGIN;
        if (top >= 0 && top + std::min(widget->height(), view_height - MARGIN) <= view_height)
            continue;
        if (tall) {
            QScrollBar* bar = area->verticalScrollBar();
            bar->setValue(bar->value() + top - MARGIN);
        } else {
            area->ensureWidgetVisible(widget, MARGIN, MARGIN);
        }
    }
}

bool FocusInView::eventFilter(QObject* watched, QEvent* event)
{
    // Qt makes every scroll area a Tab stop; a click may still give it the focus, so the
    // arrow and page keys scroll it.
    if (event->type() == QEvent::Polish) {
        auto* area = qobject_cast<QScrollArea*>(watched);
        if (area && (area->focusPolicy() & Qt::TabFocus))
            area->setFocusPolicy(Qt::ClickFocus);
    }
    return false;
}
