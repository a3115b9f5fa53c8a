#pragma once

#include <QPushButton>

class QLabel;

// A push button whose text wraps onto as many lines as it needs (a plain QPushButton never
// wraps). The text is plain: user text is shown as typed, never read as markup or mnemonic.
class WrapButton : public QPushButton
{
    Q_OBJECT
public:
    // `wrap_width` > 0 caps the width of the text in pixels; the text also wraps at the
    // button's own width. The text stands centred in height unless `alignment` says AlignTop.
    WrapButton(const QString& text, QWidget* parent, Qt::Alignment alignment = Qt::AlignCenter,
               int wrap_width = 0);

    QString label_text() const;
    void set_label_text(const QString& text);
    QLabel* label() const { return m_label; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    int text_width(int button_width) const;
    void place_label();

    QLabel* m_label;
    int m_wrap_width;
    Qt::Alignment m_alignment;
};
