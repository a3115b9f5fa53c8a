#pragma once

#include <QColor>
#include <QSize>
#include <QWidget>

#include "common/json.h"

class QPushButton;
class QTimer;

// The borderless greeting shown while the main window is made: drawn in the theme's colours
// on a 680 × 450 design canvas scaled to the screen, with three dots taking turns.
class SplashScreen : public QWidget
{
    Q_OBJECT
public:
    // The window's size on a screen of this size.
    static QSize size_for(const QSize& screen);

    explicit SplashScreen(const Json& preferences, QWidget* parent = nullptr);

    int phase() const { return m_phase; }
    QPushButton* continue_button() const { return m_continue; }
    // Stops the animation and closes the window.
    void destroy_splash();
    // One animation step: the dot numbered `phase` lights up, then the phase moves on.
    void animate();
    // Which dot is lit (or none before the first step).
    int lit_dot() const { return m_lit; }

Q_SIGNALS:
    void continue_requested();
    void close_requested();

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QColor m_accent;
    QColor m_strong;
    QString m_greeting;
    QPushButton* m_continue;
    QPushButton* m_close;
    QTimer* m_animation;
    int m_phase = 0;
    int m_lit = -1;
    bool m_closing = false;
};
