/*
 * Draws a frameless greeting window. Its artwork is laid out in fixed design coordinates, scaled
 * to the widget's current size, and coloured from the theme named in the preferences. Two flat
 * buttons sit over the drawing and only emit signals, so the owner decides what continuing or
 * closing means. A 300 ms timer moves which of three dots is lit and repaints. The window itself
 * closes only after destroy_splash has set the closing flag; any other close becomes
 * close_requested.
 */
#include "app/splash_screen.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include <algorithm>
#include <cmath>

#include "common/text.h"
#include "store/greeting.h"
#include "store/themes.h"
#include "widgets/style.h"

namespace {

// This is the design canvas: every coordinate in paintEvent is in these units and is multiplied by
// the horizontal or vertical scale.
constexpr double DESIGN_WIDTH = 680;
constexpr double DESIGN_HEIGHT = 450;
const QColor INK(0x29, 0x44, 0x52);
const QColor MUTED(0x61, 0x75, 0x84);
const QColor EDGE(0xD9, 0xDE, 0xDC);
const QColor FACE(0xFA, 0xF9, 0xF8);

} // namespace

// Keeps the window at the design size at most and leaves a margin on small screens. For example, a
// 1280 × 800 area gives 680 × 450, while 700 × 500 gives 640 × 400.
QSize SplashScreen::size_for(const QSize& screen)
{
    return {std::min(680, screen.width() - 60), std::min(450, screen.height() - 100)};
}

SplashScreen::SplashScreen(const Json& preferences, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("splash"));
    setAttribute(Qt::WA_DeleteOnClose);
    setAccessibleName(QStringLiteral("Tillbrook"));
    const ThemeColours& theme = theme_colours(text_field(preferences, "theme"));
    m_accent = QColor(QLatin1String(theme.accent));
    m_strong = QColor(QLatin1String(theme.strong));
    // When display_name is absent it counts as an empty string, and the greeting is built from the
    // cleaned name.
    m_greeting = greeting(clean_name(preferences.value("display_name", Json(""))));

    const QScreen* screen = QGuiApplication::primaryScreen();
    // Without a primary screen a 1280 × 800 area is assumed, so the window still gets a size and a
    // centre.
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1280, 800);
    resize(size_for(area.size()));
    // Shifts the window by the difference between the two centres, which centres it in the
    // available area.
    move(area.center() - rect().center());

    // The smaller factor keeps fonts from outgrowing the narrower dimension when the window's
    // proportions differ from the design.
    const double scale = std::min(width() / DESIGN_WIDTH, height() / DESIGN_HEIGHT);
    // Flat buttons on the face, the accent while pressed.
    auto look = [&](const QColor& text) {
        return QStringLiteral("QPushButton { background: %1; color: %2; border: none;"
                              " padding: 6px 14px; }"
                              "QPushButton:pressed { background: %3; }"
                              "QPushButton:focus { border: 2px solid %4; }")
            .arg(FACE.name(), text.name(), m_accent.name(), QLatin1String(style::FOCUS_RING));
    };
    m_continue = new QPushButton(QStringLiteral("Open Tillbrook  →"), this);
    m_continue->setObjectName(QStringLiteral("openTillbrook"));
    QFont bold = style::font(10, true);
    // The button font is 14 design pixels scaled, and never below 8 pixels.
    bold.setPixelSize(std::max(8, static_cast<int>(std::lround(14 * scale))));
    m_continue->setFont(bold);
    m_continue->setCursor(Qt::PointingHandCursor);
    m_continue->setStyleSheet(look(INK));
    m_close = new QPushButton(QStringLiteral("×"), this);
    m_close->setObjectName(QStringLiteral("closeSplash"));
    m_close->setAccessibleName(QStringLiteral("Close Tillbrook"));
    m_close->setFont(style::font(16));
    m_close->setCursor(Qt::PointingHandCursor);
    m_close->setStyleSheet(look(MUTED));
    connect(m_continue, &QPushButton::clicked, this, &SplashScreen::continue_requested);
    connect(m_close, &QPushButton::clicked, this, &SplashScreen::close_requested);

    m_animation = new QTimer(this);
    m_animation->setInterval(300);
    connect(m_animation, &QTimer::timeout, this, &SplashScreen::animate);
    m_animation->start();
}

void SplashScreen::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The buttons are placed here rather than in the constructor so they follow every resize. The
    // continue button is centred at 91% of the height, and the close button sits 12 pixels from
    // the right edge.
    m_continue->adjustSize();
    m_continue->move((width() - m_continue->width()) / 2,
                     static_cast<int>(height() * 0.91) - m_continue->height() / 2);
    m_close->adjustSize();
    m_close->move(width() - 12 - m_close->width(), 14);
}

void SplashScreen::animate()
{
    // The lit dot is the phase before it advances, so the dots light as 0, 1, 2, 0 and so on.
    // m_lit stays -1 until the first tick, which leaves every dot unlit.
    m_lit = m_phase;
    m_phase = (m_phase + 1) % 3;
    update();
}

void SplashScreen::destroy_splash()
{
    m_animation->stop();
    // Set before close() so that closeEvent accepts this close instead of turning it into
    // close_requested.
    m_closing = true;
    close();
}

void SplashScreen::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    // Escape continues too, rather than closing, and all three keys are consumed without reaching
    // the base class.
    if (key == Qt::Key_Escape || key == Qt::Key_Return || key == Qt::Key_Enter) {
        Q_EMIT continue_requested();
        return;
    }
    QWidget::keyPressEvent(event);
}

void SplashScreen::closeEvent(QCloseEvent* event)
{
    if (m_closing) {
        event->accept();
        return;
    }
    // A close asked for by the system closes the program, as the "×" does.
    event->ignore();
    Q_EMIT close_requested();
}

void SplashScreen::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const double sx = width() / DESIGN_WIDTH;
    const double sy = height() / DESIGN_HEIGHT;
    const double scale = std::min(sx, sy);
    // Maps a design rectangle, given by its corners, to widget coordinates. Each axis is stretched
    // on its own, whereas fonts use the single smaller scale.
    auto box = [&](double x0, double y0, double x1, double y1) {
        return QRectF(x0 * sx, y0 * sy, (x1 - x0) * sx, (y1 - y0) * sy);
    };
    auto font = [&](double pixels, bool bold) {
        QFont f = style::font(10, bold);
        f.setPixelSize(std::max(6, static_cast<int>(std::lround(pixels * scale))));
        return f;
    };
    // Text centred on a design point, wrapped at a design width.
    auto text = [&](const QString& words, double x, double y, double size, bool bold,
                    const QColor& colour, double wrap = 660) {
        painter.setFont(font(size, bold));
        painter.setPen(colour);
        // The box is 400 design units tall and centred on y, so AlignCenter puts the middle of the
        // text at the design point whatever the number of lines.
        const QRectF area(x * sx - wrap * sx / 2, y * sy - 200 * sy, wrap * sx, 400 * sy);
        painter.drawText(area, Qt::AlignCenter | Qt::TextWordWrap, words);
    };

    painter.fillRect(rect(), FACE);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_accent);
    painter.drawRect(box(0, 0, DESIGN_WIDTH, 8));
    // Parts of these circles lie outside the canvas and are clipped, leaving arcs at two corners.
    painter.drawEllipse(box(-100, -135, 200, 165));
    painter.drawEllipse(box(555, 310, 795, 550));
    // The accent circle behind the white one shows as a ring 12 design units wide.
    painter.drawEllipse(box(277, 40, 403, 166));
    painter.setBrush(Qt::white);
    painter.drawEllipse(box(289, 52, 391, 154));
    QPolygonF house;
    for (const auto& [x, y] :
         {std::pair{308, 99}, {340, 72}, {372, 99}, {365, 99}, {365, 132}, {315, 132}, {315, 99}})
        house << QPointF(x * sx, y * sy);
    painter.setBrush(m_strong);
    painter.drawPolygon(house);
    text(QStringLiteral("♥"), 340, 112, 29, true, Qt::white);
    text(QStringLiteral("Tillbrook"), 340, 206, 44, true, INK);
    text(QStringLiteral("P H R   ·   F A M I L Y   E D I T I O N"), 340, 247, 14, false, MUTED);
    painter.setPen(QPen(m_accent, 2));
    painter.drawLine(QPointF(260 * sx, 276 * sy), QPointF(420 * sx, 276 * sy));
    text(m_greeting, 340, 305, 18, true, INK, 600);
    text(QStringLiteral("Tillbrook helps you organise and track your family's\nhealth "
                        "information in one place."),
         340, 342, 14, false, MUTED, 520);
    painter.setPen(Qt::NoPen);
    for (int i = 0; i < 3; ++i) {
        // Only the dot whose index equals m_lit gets the stronger colour.
        painter.setBrush(i == m_lit ? m_strong : m_accent);
        painter.drawEllipse(box(322 + 14 * i, 372, 328 + 14 * i, 378));
    }
    painter.setPen(EDGE);
    painter.setBrush(Qt::NoBrush);
    // Shrunk by one pixel so that the outline's right and bottom edges fall inside the widget.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}
