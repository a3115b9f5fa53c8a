#pragma once

#include <QObject>

class QScrollArea;
class QWheelEvent;
class QWidget;

// The mouse wheel over a page scrolls its body, and only that: from anywhere in `root` (the
// scroll area itself and every widget within, also those made later) a turn moves `area`
// three of its vertical steps a notch, keeping a finer turn's rest for the next one. No
// field under the pointer turns (a combo box keeps its choice). Windows opened over the page
// keep their own wheel. A body no taller than its view does not move.
class WheelScroller : public QObject
{
    Q_OBJECT
public:
    // Watches `root` and everything in it; owned by `root`.
    WheelScroller(QWidget* root, QScrollArea* area);

    // Forgets the rest of a finer turn (another page is shown).
    void reset() { m_remainder = 0; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void watch(QObject* object);
    void scroll(const QWheelEvent* event);

    QWidget* m_root;
    QScrollArea* m_area;
    double m_remainder = 0;
};
