#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

// Top-left corner for a window of `size` centred over `owner` (halves rounded down), then
// pushed back onto `screen`: never left of or above it, and no further right or down than
// leaves the window inside it, `bottom_reserve` pixels short of its bottom edge (room for a
// task bar). An empty `owner` centres on the screen.
QPoint centred_position(const QRect& owner, const QSize& size, const QRect& screen,
                        int bottom_reserve = 0);

// The screen a window owned by `owner` appears on (the primary screen without an owner).
QRect screen_rect_for(const QWidget* owner);

// Moves `window` (already at its final size) over its owner's top-level window as above.
void place_over_owner(QWidget* window, const QWidget* owner, int bottom_reserve = 0);
