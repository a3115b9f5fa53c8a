#pragma once

#include <QWidget>

// The program's mark: a white disc with a house and a white heart, 54 pixels across, centred
// in a square of `size` pixels. Decorative: screen readers skip it.
class HouseEmblem : public QWidget
{
public:
    explicit HouseEmblem(QWidget* parent, int size = 54);

protected:
    void paintEvent(QPaintEvent* event) override;
};
