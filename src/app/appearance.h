#pragma once

#include <array>

#include <QObject>
#include <QRegularExpression>
#include <QString>

#include "common/json.h"

class QWidget;

struct ThemeAccent
{
    const char* theme;
    const char* accent;
};

// Header-band and accent-button colour of each theme.
inline constexpr std::array<ThemeAccent, 4> ACCENTS{{
    {"Soft Rose", "#EFE3E7"},
    {"Soft Lavender", "#EAE3F1"},
    {"Soft Blue", "#E1EBF3"},
    {"Soft Sage", "#E3EDE3"},
}};

// The theme's accent; an unknown theme keeps the default accent.
QString theme_accent(const QString& theme);
// 1, 1.15 or 1.3 for "Standard", "Large", "Extra Large"; anything else counts as 1.
double text_size_factor(const QString& font_size);

// Applies the theme and text size to every widget shown from now on: the default accent in a
// widget's style sheet or palette becomes the theme's accent, and tree views get rows sized for
// the text. Lives as long as its parent (the main window); removing it restores the defaults.
class Appearance : public QObject
{
    Q_OBJECT
public:
    Appearance(const QString& accent, double text_factor, QObject* parent);
    ~Appearance() override;

    QString accent() const { return m_accent; }

    // Recolours and sizes one widget now (what happens to every widget when it is shown).
    void apply(QWidget* widget) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QString m_accent;
    bool m_recolour;
    double m_previous_scale;
    double m_previous_app_points;
    QRegularExpression m_default_accent;
};

// Installs the appearance for the program's life. Call once, after the preferences are
// loaded: a second call would grow the text again.
Appearance* install_appearance(QWidget* main_window, const Json& preferences);
