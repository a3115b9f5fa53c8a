#pragma once

#include <QObject>

class QApplication;
class QWidget;

// Keyboard users see where the focus is, on every page and in every dialog: a control that
// takes the focus inside a scroll area (by Tab, Shift+Tab, a mnemonic, a click or the code)
// is scrolled into view, and scroll areas themselves leave the Tab chain, as they show no
// focus of their own.
class FocusInView : public QObject
{
    Q_OBJECT
public:
    // One for the whole program; installing again returns the one there is.
    static FocusInView* install(QApplication* app);

    // Scrolls every scroll area around `widget` so that it shows.
    static void bring_into_view(QWidget* widget);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit FocusInView(QObject* parent);
};
