/*
 * Draws the button's text through a child QLabel that word-wraps, so the button's height can
 * follow its width. Every size answer goes through text_width, which takes the button width less
 * SIDE on each side and caps it at m_wrap_width; heightForWidth then adds TOP above and below.
 * place_label uses the same rule to put the label in place on each resize, text change and font
 * change, so the label always matches what the layout was told.
 */
#include "widgets/wrap_button.h"

#include <QEvent>
#include <QLabel>
#include <QResizeEvent>

#include <algorithm>

#include "widgets/style.h"

namespace {
// Room for the style sheet's border and padding around the text.
constexpr int SIDE = 20;
constexpr int TOP = 9;
} // namespace

WrapButton::WrapButton(const QString& text, QWidget* parent, Qt::Alignment alignment,
                       int wrap_width)
    : QPushButton(parent), m_label(new QLabel(text, this)), m_wrap_width(wrap_width)
{
    m_label->setTextFormat(Qt::PlainText);
    m_label->setWordWrap(true);
    // Only the horizontal part of the alignment goes to the label; its vertical place is set by
    // place_label.
    m_label->setAlignment((alignment & Qt::AlignHorizontal_Mask) | Qt::AlignTop);
    m_label->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_label->setFocusPolicy(Qt::NoFocus);
    m_alignment = alignment;
    setAccessibleName(text);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

QString WrapButton::label_text() const
{
    return m_label->text();
}

void WrapButton::set_label_text(const QString& text)
{
    m_label->setText(text);
    setAccessibleName(text);
    // The text may now need a different height, so layouts are told to ask again before the label
    // is refitted.
    updateGeometry();
    place_label();
}

int WrapButton::text_width(int button_width) const
{
    // A 200-pixel button with no cap gives 160; with m_wrap_width 120 it gives 120. The floor of 1
    // stops a very narrow button from passing a zero or negative width to the label.
    int width = std::max(1, button_width - 2 * SIDE);
    if (m_wrap_width > 0)
        width = std::min(width, m_wrap_width);
    return width;
}

int WrapButton::heightForWidth(int width) const
{
    return m_label->heightForWidth(text_width(width)) + 2 * TOP;
}

QSize WrapButton::sizeHint() const
{
    const QFontMetrics metrics(m_label->font());
    int natural = 0;
    for (const QString& line : m_label->text().split(u'\n'))
        natural = std::max(natural, metrics.horizontalAdvance(line));
    // The widest unwrapped line plus two pixels. With a cap of 120, a 150-pixel line becomes 120,
    // and adding SIDE twice makes 160.
    int width = natural + 2;
    if (m_wrap_width > 0)
        width = std::min(width, m_wrap_width);
    width += 2 * SIDE;
    return {width, heightForWidth(width)};
}

QSize WrapButton::minimumSizeHint() const
{
    // Lets a layout squeeze the text to 60 pixels, so it wraps, but never asks for more than the
    // natural hint.
    const int width = std::min(sizeHint().width(), 2 * SIDE + 60);
    return {width, heightForWidth(width)};
}

void WrapButton::resizeEvent(QResizeEvent* event)
{
    QPushButton::resizeEvent(event);
    place_label();
}

void WrapButton::place_label()
{
    // No layout inside: a layout would answer the height-for-width question in our place.
    const int width = text_width(this->width());
    const int height = m_label->heightForWidth(width);
    int x = SIDE;
    // Centred text ignores SIDE. For a 200-pixel button with 120 of text, centred starts at 40 and
    // right-aligned starts at 200 minus 20 minus 120, which is 60.
    if (m_alignment & Qt::AlignHCenter)
        x = (this->width() - width) / 2;
    else if (m_alignment & Qt::AlignRight)
        x = this->width() - SIDE - width;
    // Only AlignTop pins the text at TOP. Otherwise it is centred in height, but never placed
    // above TOP.
    const int y = (m_alignment & Qt::AlignTop) ? TOP : std::max(TOP, (this->height() - height) / 2);
    m_label->setGeometry(x, y, width, height);
}

void WrapButton::changeEvent(QEvent* event)
{
    // The label follows the button's font (text size changes, style sheet polish).
    if (event->type() == QEvent::FontChange) {
        m_label->setFont(font());
        updateGeometry();
        place_label();
    }
    QPushButton::changeEvent(event);
}
