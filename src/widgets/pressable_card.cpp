/*
 * Builds a card from a Look and turns presses on it into the activated signal. The constructor
 * lays out a coloured strip, a heading row with an optional glyph, and an inner area that holds
 * the description when there is one. Mouse presses reach handle_mouse through the filter on the
 * card's children or through the card's own handlers. Return, Enter and Space go through
 * keyPressEvent, and press() covers the screen reader's press action. Each of these paths emits
 * activated only for a pressable card, and resizeEvent keeps the labels' wrap width in step with
 * the card.
 */
#include "widgets/pressable_card.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

#include <algorithm>

#include "widgets/accessibility.h"
#include "widgets/style.h"

PressableCard::PressableCard(const Look& look, QWidget* parent)
    : QFrame(parent), m_pressable(look.pressable)
{
    style::set_role(this, style::role::CARD);
    // Ignored width: the layout alone decides it, so cards side by side stay equal.
    if (look.height > 0) {
        // A fixed height sets minimumHeight to look.height, which sizeHint then reports; with the
        // default 150 the hint is 150 pixels tall.
        setFixedHeight(look.height);
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    } else {
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    }
    // Keyboard focus only, as a click acts at once.
    setFocusPolicy(m_pressable ? Qt::TabFocus : Qt::NoFocus);
    setCursor(m_pressable ? Qt::PointingHandCursor : Qt::ArrowCursor);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(1, 1, 1, 1);
    column->setSpacing(0);
    auto* strip = new QFrame(this);
    strip->setObjectName(QStringLiteral("cardStrip"));
    strip->setFixedHeight(5);
    style::fill_colour(strip, look.strip);
    accessibility::mark_decorative(strip);
    column->addWidget(strip);

    auto* body = new QWidget(this);
    auto* body_layout = new QVBoxLayout(body);
    body_layout->setContentsMargins(16, 12, 16, 12);
    body_layout->setSpacing(8);

    auto* heading = new QHBoxLayout;
    heading->setSpacing(10);
    if (!look.icon.isEmpty()) {
        auto* icon = new QLabel(look.icon, body);
        icon->setObjectName(QStringLiteral("cardIcon"));
        style::style_label(icon, 15, true, look.icon_colour.name().toLatin1().constData());
        icon->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        heading->addWidget(icon, 0, Qt::AlignTop);
        accessibility::mark_decorative(icon);
    }
    m_title = new QLabel(look.title, body);
    m_title->setObjectName(QStringLiteral("cardTitle"));
    style::style_label(m_title, look.title_points, true);
    m_title->setWordWrap(true);
    m_title->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    heading->addWidget(m_title, 1);
    body_layout->addLayout(heading);

    m_inner = new QWidget(body);
    m_inner->setObjectName(QStringLiteral("cardInner"));
    auto* inner_layout = new QVBoxLayout(m_inner);
    inner_layout->setContentsMargins(0, 0, 0, 0);
    if (!look.description.isEmpty()) {
        m_description = new QLabel(look.description, m_inner);
        m_description->setObjectName(QStringLiteral("cardDescription"));
        style::style_label(m_description, 11, false, style::BODY_TEXT);
        m_description->setWordWrap(true);
        m_description->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        inner_layout->addWidget(m_description);
        // The stretch keeps a short description at the top of the inner area rather than spread
        // over it.
        inner_layout->addStretch(1);
    }
    body_layout->addWidget(m_inner, 1);
    column->addWidget(body, 1);

    if (m_pressable) {
        // Read as a button named by its title, with its description.
        setAccessibleName(look.title);
        setAccessibleDescription(look.description);
        accessibility::mark_pressable(this);
        // Every part of the card acts, not only its border.
        for (QWidget* child : findChildren<QWidget*>())
            child->installEventFilter(this);
    }
}

void PressableCard::press()
{
    if (m_pressable)
        Q_EMIT activated();
}

bool PressableCard::handle_mouse(QEvent* event)
{
    const auto type = event->type();
    // A card that is not pressable, or any event other than these three button kinds, goes on to
    // normal handling.
    if (!m_pressable || (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease &&
                         type != QEvent::MouseButtonDblClick))
        return false;
    if (static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton)
        return false;
    // Press, release and double-click of the left button are all consumed, but only the press
    // emits; since a double-click's second press arrives as a double-click event, a double-click
    // activates once.
    if (type == QEvent::MouseButtonPress)
        Q_EMIT activated();
    return true;
}

bool PressableCard::eventFilter(QObject* watched, QEvent* event)
{
    if (handle_mouse(event))
        return true;
    return QFrame::eventFilter(watched, event);
}

void PressableCard::mousePressEvent(QMouseEvent* event)
{
    if (!handle_mouse(event))
        QFrame::mousePressEvent(event);
}

void PressableCard::mouseReleaseEvent(QMouseEvent* event)
{
    if (!handle_mouse(event))
        QFrame::mouseReleaseEvent(event);
}

void PressableCard::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    // Other keys, Tab among them, go on to QFrame, so the focus can still move on.
    if (m_pressable && (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space)) {
        Q_EMIT activated();
        return;
    }
    QFrame::keyPressEvent(event);
}

void PressableCard::focusInEvent(QFocusEvent* event)
{
    // The base handler runs first, so the card already holds the focus when focused is emitted.
    QFrame::focusInEvent(event);
    if (m_pressable)
        Q_EMIT focused();
}

void PressableCard::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    // Text wraps at the card's width less 30 pixels, never under 120.
    const int wrap = std::max(120, width() - 30);
    // For example, a 200-pixel card wraps at 170, and a 140-pixel card at 120.
    m_title->setMaximumWidth(wrap);
    if (m_description)
        m_description->setMaximumWidth(wrap);
}

QSize PressableCard::sizeHint() const
{
    // The card's height never follows its content.
    return {QFrame::sizeHint().width(), minimumHeight()};
}
