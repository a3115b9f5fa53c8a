#include "widgets/window_placement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace {
// Halving that rounds towards minus infinity, so a window wider than its owner still lands
// on the same pixel whichever side of zero the difference falls.
int half_down(int value)
{
    return value >= 0 ? value / 2 : -((-value + 1) / 2);
}
} // namespace

QPoint centred_position(const QRect& owner, const QSize& size, const QRect& screen,
                        int bottom_reserve)
{
    const QRect over = owner.isEmpty() ? screen : owner;
    int x = over.x() + half_down(over.width() - size.width());
    int y = over.y() + half_down(over.height() - size.height());
    x = std::max(screen.left(), std::min(x, screen.x() + screen.width() - size.width()));
    y = std::max(screen.top(),
                 std::min(y, screen.y() + screen.height() - size.height() - bottom_reserve));
    return {x, y};
}

QRect screen_rect_for(const QWidget* owner)
{
    const QScreen* screen = owner ? owner->screen() : nullptr;
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry() : QRect(0, 0, 1024, 768);
}

void place_over_owner(QWidget* window, const QWidget* owner, int bottom_reserve)
{
    const QWidget* top = owner ? owner->window() : nullptr;
    const QRect over = top && top->isVisible() ? top->frameGeometry() : QRect();
    window->move(centred_position(over, window->size(), screen_rect_for(top), bottom_reserve));
}
