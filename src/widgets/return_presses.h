#pragma once

#include <QObject>

class QApplication;

// Return and Enter press the focused button, as Space does, in every window. Qt gives this to
// a dialog's auto-default buttons only, so without it the main window's and the records
// windows' buttons answered Space alone. One filter serves every button of the program.
class ReturnPresses : public QObject
{
    Q_OBJECT
public:
    // Installs the filter once; later calls return the same one.
    static ReturnPresses* install(QApplication* app);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit ReturnPresses(QObject* parent);
};
