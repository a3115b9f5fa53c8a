#include "widgets/pressable_card.h"

#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

#include <algorithm>

#include "widgets/accessibility.h"
#include "widgets/style.h"

PressableCard::PressableCard(const Look& look, QWidget* parent) : QFrame(parent)
{
    style::set_role(this, style::role::CARD);
    setFixedHeight(look.height);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(1, 1, 1, 1);
    column->setSpacing(0);
    auto* strip = new QFrame(this);
    strip->setFixedHeight(5);
    style::fill_colour(strip, look.strip);
    accessibility::mark_decorative(strip);
    column->addWidget(strip);

    auto* body = new QVBoxLayout;
    body->setContentsMargins(16, 12, 16, 12);
    body->setSpacing(8);
    m_title = new QLabel(look.title, this);
    m_title->setObjectName(QStringLiteral("cardTitle"));
    style::style_label(m_title, look.title_points, true);
    m_title->setWordWrap(true);
    m_description = new QLabel(look.description, this);
    m_description->setObjectName(QStringLiteral("cardDescription"));
    style::style_label(m_description, 11, false, style::BODY_TEXT);
    m_description->setWordWrap(true);
    body->addWidget(m_title);
    body->addWidget(m_description);
    body->addStretch(1);
    column->addLayout(body, 1);

    setAccessibleName(look.title);
    setAccessibleDescription(look.description);
    accessibility::mark_pressable(this);
    for (QWidget* child : findChildren<QWidget*>())
        child->installEventFilter(this);
}

void PressableCard::press()
{
    Q_EMIT activated();
}

bool PressableCard::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonPress &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        Q_EMIT activated();
        return true;
    }
    return QFrame::eventFilter(watched, event);
}

void PressableCard::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        Q_EMIT activated();
        return;
    }
    QFrame::mousePressEvent(event);
}

void PressableCard::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) {
        Q_EMIT activated();
        return;
    }
    QFrame::keyPressEvent(event);
}

void PressableCard::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    // Text wraps at the card's width less 30 pixels, never under 120.
    const int wrap = std::max(120, width() - 30);
    m_title->setMaximumWidth(wrap);
    m_description->setMaximumWidth(wrap);
}
