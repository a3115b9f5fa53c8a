/*
 * Draws the tray icon once on a transparent 256-pixel premultiplied canvas, using coordinates on a
 * 64-unit grid multiplied by four. It then smooth-scales the canvas to the requested square size
 * and converts the result to straight ARGB32.
 */
#include "platform/tray_image.h"

#include <QPainter>
#include <QPolygonF>

QImage create_tray_image(int size)
{
    // Laid out on a 64-pixel grid, drawn four times larger for a clean scale-down.
    constexpr double scale = 4;
    // 256 is 64 × scale, so `size` only changes the final scaling step. For example, 16 shrinks
    // the canvas sixteenfold.
    QImage image(256, 256, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.scale(scale, scale);
    const auto oval = [&](double x1, double y1, double x2, double y2) {
        painter.drawEllipse(QRectF(QPointF(x1, y1), QPointF(x2, y2)));
    };
    painter.setBrush(QColor(0xB5, 0x72, 0x91));
    oval(1, 1, 63, 63);
    painter.setBrush(Qt::white);
    oval(10, 15, 34, 39);
    oval(30, 15, 54, 39);
    painter.drawPolygon(QPolygonF({{11, 32}, {53, 32}, {32, 53}}));
    painter.end();
    return image.scaled(size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
        .convertToFormat(QImage::Format_ARGB32);
}
