#pragma once

#include <QCheckBox>

class QLabel;

// A check box whose text wraps onto as many lines as it needs (a plain QCheckBox never wraps).
// It stays one control: one Tab stop, toggled by a click anywhere on it or by Space, named for
// screen readers by its text. The text is plain: shown as typed, never read as markup.
class WrapCheckBox : public QCheckBox
{
    Q_OBJECT
public:
    WrapCheckBox(const QString& text, QWidget* parent = nullptr);

    QString label_text() const;
    QLabel* label() const { return m_label; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    bool hitButton(const QPoint& pos) const override;
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // Where the text starts: after the box and the style's gap.
    int text_left() const;
    void place_label();

    QLabel* m_label;
};
