#pragma once

#include <QColor>
#include <QFrame>

class QLabel;

// A white card that acts as one big button: a coloured strip along the top, a heading (a glyph
// may come before it) and a description. A click anywhere on it (its children included), or
// Return/Space while it has the keyboard focus, emits `activated`; a screen reader reads it as
// a button. A card that is not pressable only hosts content under its heading.
class PressableCard : public QFrame
{
    Q_OBJECT
public:
    struct Look
    {
        QString title;
        // Without one, the area under the heading is left for content.
        QString description;
        QColor strip;
        double title_points = 15;
        // A fixed height; 0 leaves the height to the owner.
        int height = 150;
        QString icon = {};
        QColor icon_colour = {};
        bool pressable = true;
    };

    explicit PressableCard(const Look& look, QWidget* parent = nullptr);

    bool is_pressable() const { return m_pressable; }
    QLabel* title_label() const { return m_title; }
    QLabel* description_label() const { return m_description; }
    // The area under the heading, where the description or other content goes.
    QWidget* inner() const { return m_inner; }

    QSize sizeHint() const override;
    // As a click does (a screen reader's press action).
    Q_INVOKABLE void press();

Q_SIGNALS:
    void activated();
    // The keyboard focus came to the card.
    void focused();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    bool handle_mouse(QEvent* event);

    bool m_pressable;
    QLabel* m_title;
    QLabel* m_description = nullptr;
    QWidget* m_inner;
};
