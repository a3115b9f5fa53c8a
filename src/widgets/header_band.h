#pragma once

#include <QFrame>

class QHBoxLayout;
class QLabel;

// The band at the top of every page and dialog: heading, optional description, the theme's
// accent as background, and slots at both ends for extra widgets (an emblem on the left,
// controls on the right).
class HeaderBand : public QFrame
{
    Q_OBJECT
public:
    explicit HeaderBand(const QString& title, const QString& description = {},
                        QWidget* parent = nullptr, double title_points = 17);

    QLabel* title_label() const { return m_title; }
    QLabel* description_label() const { return m_description; }
    // Widgets added here sit at the left end of the band, before the heading.
    QHBoxLayout* leading() const { return m_leading; }
    // Widgets added here sit at the right end of the band.
    QHBoxLayout* trailing() const { return m_trailing; }

private:
    QLabel* m_title;
    QLabel* m_description;
    QHBoxLayout* m_leading;
    QHBoxLayout* m_trailing;
};
