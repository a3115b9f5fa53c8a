#include "widgets/wrap_check_box.h"

#include <QEvent>
#include <QLabel>
#include <QStyleOptionButton>
#include <QStylePainter>

#include <algorithm>

namespace {
// The narrowest the text may become before the check box asks for more room.
constexpr int LEAST_TEXT_WIDTH = 90;
} // namespace

WrapCheckBox::WrapCheckBox(const QString& text, QWidget* parent)
    : QCheckBox(parent), m_label(new QLabel(text, this))
{
    m_label->setTextFormat(Qt::PlainText);
    m_label->setWordWrap(true);
    m_label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Clicks on the text reach the check box, which toggles.
    m_label->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_label->setFocusPolicy(Qt::NoFocus);
    setAccessibleName(text);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

QString WrapCheckBox::label_text() const
{
    return m_label->text();
}

int WrapCheckBox::text_left() const
{
    QStyleOptionButton option;
    option.initFrom(this);
    return style()->pixelMetric(QStyle::PM_IndicatorWidth, &option, this) +
           style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, &option, this);
}

int WrapCheckBox::heightForWidth(int width) const
{
    QStyleOptionButton option;
    option.initFrom(this);
    const int box = style()->pixelMetric(QStyle::PM_IndicatorHeight, &option, this);
    return std::max(box, m_label->heightForWidth(std::max(1, width - text_left())));
}

QSize WrapCheckBox::sizeHint() const
{
    const QFontMetrics metrics(m_label->font());
    const int width = text_left() + metrics.horizontalAdvance(m_label->text()) + 2;
    return {width, heightForWidth(width)};
}

QSize WrapCheckBox::minimumSizeHint() const
{
    const int width = std::min(sizeHint().width(), text_left() + LEAST_TEXT_WIDTH);
    return {width, heightForWidth(width)};
}

bool WrapCheckBox::hitButton(const QPoint& pos) const
{
    return rect().contains(pos);
}

void WrapCheckBox::paintEvent(QPaintEvent*)
{
    // The box beside the first line of text; the label draws the text.
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    option.text.clear();
    option.rect.setHeight(std::min(height(), QFontMetrics(m_label->font()).height()));
    painter.drawControl(QStyle::CE_CheckBox, option);
}

void WrapCheckBox::resizeEvent(QResizeEvent* event)
{
    QCheckBox::resizeEvent(event);
    place_label();
}

void WrapCheckBox::place_label()
{
    // No layout inside: a layout would answer the height-for-width question in our place.
    const int left = text_left();
    const int width = std::max(1, this->width() - left);
    m_label->setGeometry(left, 0, width, m_label->heightForWidth(width));
}

void WrapCheckBox::changeEvent(QEvent* event)
{
    // The text follows the check box's font and colours (text size, style sheet polish).
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        m_label->setFont(font());
        updateGeometry();
        place_label();
    }
    QCheckBox::changeEvent(event);
}
