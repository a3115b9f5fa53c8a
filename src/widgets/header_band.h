#pragma once

#include <QFrame>

class QHBoxLayout;
class QLabel;

// The band at the top of every page and dialog: heading, optional description, accent
// background (recoloured to the theme's accent when shown) and a slot on the right for extra
// controls.
class HeaderBand : public QFrame
{
    Q_OBJECT
public:
    explicit HeaderBand(const QString& title, const QString& description = {},
                        QWidget* parent = nullptr, double title_points = 17);

    QLabel* title_label() const { return m_title; }
    QLabel* description_label() const { return m_description; }
    // Widgets added here sit at the right end of the band.
    QHBoxLayout* trailing() const { return m_trailing; }

private:
    QLabel* m_title;
    QLabel* m_description;
    QHBoxLayout* m_trailing;
};
