#pragma once

#include <QObject>

class QApplication;

// Scrolling a form never edits it: a combo box or spin box takes the mouse wheel only while
// it has the keyboard focus; otherwise the wheel goes on to what holds it (usually a
// scrolling page). One filter serves every such widget of the program, also those made later.
class WheelGuard : public QObject
{
    Q_OBJECT
public:
    // Installs the guard once; later calls return the same one.
    static WheelGuard* install(QApplication* app);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit WheelGuard(QObject* parent);
};
