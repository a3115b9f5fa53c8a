/*
 * Implements a wrapping QLayout in which setGeometry and heightForWidth run the same arrange pass,
 * the first placing items and the second only measuring, so the height Qt asks for matches what is
 * later laid out. Empty items are skipped everywhere. The layout owns its items and deletes them
 * when it is destroyed.
 */
#include "widgets/flow_layout.h"

#include <QWidget>

#include <algorithm>

FlowLayout::FlowLayout(QWidget* parent, int spacing, int line_spacing)
    : QLayout(parent), m_spacing(spacing), m_line_spacing(line_spacing)
{
    setContentsMargins(0, 0, 0, 0);
}

FlowLayout::~FlowLayout()
{
    // takeAt(0) returns null once the list is empty, which ends the loop.
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

void FlowLayout::addItem(QLayoutItem* item)
{
    m_items.append(item);
}

int FlowLayout::count() const
{
    return static_cast<int>(m_items.size());
}

QLayoutItem* FlowLayout::itemAt(int index) const
{
    return index >= 0 && index < m_items.size() ? m_items[index] : nullptr;
}

QLayoutItem* FlowLayout::takeAt(int index)
{
    return index >= 0 && index < m_items.size() ? m_items.takeAt(index) : nullptr;
}

Qt::Orientations FlowLayout::expandingDirections() const
{
    // No direction: the layout never asks for spare space beyond its hints.
    return {};
}

bool FlowLayout::hasHeightForWidth() const
{
    return true;
}

int FlowLayout::heightForWidth(int width) const
{
    return arrange(QRect(0, 0, width, 0), false);
}

QSize FlowLayout::minimumSize() const
{
    // As narrow as the widest item: everything else can move to a line of its own.
    QSize size;
    for (const QLayoutItem* item : m_items)
        if (!item->isEmpty())
            size = size.expandedTo(item->minimumSize());
    const QMargins margins = contentsMargins();
    return size + QSize(margins.left() + margins.right(), margins.top() + margins.bottom());
}

QSize FlowLayout::sizeHint() const
{
    // One line of everything.
    int width = 0;
    int height = 0;
    for (const QLayoutItem* item : m_items) {
        if (item->isEmpty())
            continue;
        width += (width > 0 ? m_spacing : 0) + item->sizeHint().width();
        height = std::max(height, item->sizeHint().height());
    }
    const QMargins margins = contentsMargins();
    return {width + margins.left() + margins.right(), height + margins.top() + margins.bottom()};
}

void FlowLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int FlowLayout::arrange(const QRect& rect, bool apply) const
{
    const QRect area = rect.marginsRemoved(contentsMargins());
    int x = area.x();
    int y = area.y();
    int line_height = 0;
    for (QLayoutItem* item : m_items) {
        if (item->isEmpty())
            continue;
        // Clamped to the area's width but never below the item's minimum: a hint 300 wide in an
        // area 200 wide gets 200, unless its minimum is 250.
        const QSize hint = item->sizeHint()
                               .boundedTo(QSize(area.width(), QWIDGETSIZE_MAX))
                               .expandedTo(item->minimumSize());
        // An item already at a line's start never wraps, so one wider than the area takes a line
        // of its own instead of leaving an empty line. Example with width 200, spacing 18 and
        // three items 80 wide: x goes 0, 98, 196; the third (196 + 80 > 200) starts the second
        // line.
        if (x > area.x() && x + hint.width() > area.x() + area.width()) {
            x = area.x();
            y += line_height + m_line_spacing;
            line_height = 0;
        }
        if (apply)
            item->setGeometry(QRect(QPoint(x, y), hint));
        x += hint.width() + m_spacing;
        line_height = std::max(line_height, hint.height());
    }
    const QMargins margins = contentsMargins();
    // y began at rect.y() plus the top margin, so the returned height counts both margins.
    return y + line_height - rect.y() + margins.bottom();
}
