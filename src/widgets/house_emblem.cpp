/*
 * Paints the emblem by hand in paintEvent, inside a square fixed to the given size.
 */
#include "widgets/house_emblem.h"

#include <QPainter>

#include "widgets/accessibility.h"
#include "widgets/style.h"

HouseEmblem::HouseEmblem(QWidget* parent, int size) : QWidget(parent)
{
    setFixedSize(size, size);
    accessibility::mark_decorative(this);
}

void HouseEmblem::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Centres the 54-pixel drawing: a size of 70 gives an inset of 8, while a size below 54 gives
    // a negative inset that pushes the drawing up and left.
    const qreal inset = (width() - 54) / 2.0;
    painter.translate(inset, inset);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawEllipse(QRectF(0, 0, 54, 54));
    const QPointF house[] = {{9, 26}, {27, 10}, {45, 26}, {41, 26}, {41, 44}, {13, 44}, {13, 26}};
    painter.setBrush(QColor(QLatin1String(style::EMBLEM_HOUSE)));
    painter.drawPolygon(house, 7);
    painter.setPen(Qt::white);
    painter.setFont(style::font(17));
    // x = -inset undoes the translation, so the heart is centred across the whole widget width.
    painter.drawText(QRectF(-inset, 12, width(), 40), Qt::AlignCenter, QStringLiteral("\u2665"));
}
