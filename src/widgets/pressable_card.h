#pragma once

#include <QFrame>

class QLabel;

// A white card that acts as one big button: a coloured strip along the top, a heading and a
// description. A click anywhere on it (its children included), or Return/Space while it has
// the keyboard focus, emits `activated`; a screen reader reads it as a button.
class PressableCard : public QFrame
{
    Q_OBJECT
public:
    struct Look
    {
        QString title;
        QString description;
        QColor strip;
        double title_points = 15;
        int height = 150;
    };

    explicit PressableCard(const Look& look, QWidget* parent = nullptr);

    QLabel* title_label() const { return m_title; }
    QLabel* description_label() const { return m_description; }

    // As a click does (a screen reader's press action).
    Q_INVOKABLE void press();

Q_SIGNALS:
    void activated();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QLabel* m_title;
    QLabel* m_description;
};
