#include "widgets/style.h"

#include <QAbstractButton>
#include <QLabel>

#include <cmath>

namespace style {

namespace {
double g_text_scale = 1.0;

QString button_sheet(const char* face, const char* pressed)
{
    return QStringLiteral(
               "QAbstractButton { background-color: %1; color: %3; border: 2px solid transparent;"
               " outline: none;"
               " padding: 6px 16px; border-radius: 4px; }"
               "QAbstractButton:pressed { background-color: %2; }"
               "QAbstractButton:focus { border: 2px solid %4; }"
               "QAbstractButton:disabled { color: %5; }")
        .arg(face, pressed, INK, FOCUS_RING, DISABLED_TEXT);
}
} // namespace

double text_scale()
{
    return g_text_scale;
}

void set_text_scale(double factor)
{
    g_text_scale = factor > 0 ? factor : 1.0;
}

int tree_row_height()
{
    return static_cast<int>(std::lround(32 * g_text_scale));
}

QString soft_colour(const QColor& accent)
{
    auto soft = [](int c) { return static_cast<int>(std::lround(c * 0.2 + 204)); };
    return QColor(soft(accent.red()), soft(accent.green()), soft(accent.blue()))
        .name(QColor::HexRgb);
}

QFont font(double points, bool bold)
{
    QFont f(QString::fromLatin1(FONT_FAMILY));
    f.setPointSizeF(points * g_text_scale);
    f.setBold(bold);
    return f;
}

void style_label(QLabel* label, double points, bool bold, const char* colour)
{
    label->setFont(font(points, bold));
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(colour));
}

void style_accent_button(QAbstractButton* button, double points)
{
    button->setFont(font(points, true));
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(button_sheet(ACCENT, ACCENT));
}

void style_secondary_button(QAbstractButton* button, double points)
{
    button->setFont(font(points, true));
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(button_sheet(SECONDARY, SECONDARY));
}

void fill_background(QWidget* widget, const char* colour)
{
    widget->setAttribute(Qt::WA_StyledBackground, true);
    const QString name = widget->objectName().isEmpty() ? QString() : "#" + widget->objectName();
    widget->setStyleSheet(
        QStringLiteral("%1 { background-color: %2; }")
            .arg(QString::fromLatin1(widget->metaObject()->className()) + name, colour));
}

} // namespace style
