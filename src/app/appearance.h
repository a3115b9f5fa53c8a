#pragma once

#include <QObject>
#include <QString>

#include "common/json.h"

class QWidget;

// Applies the theme and text size for the program's life: the application style sheet takes
// the theme's accent (header bands, accent buttons, menus) and tree rows sized for the text,
// and every font given in points grows by the text-size factor. Lives as long as its parent
// (the main window); removing it restores the defaults.
class Appearance : public QObject
{
    Q_OBJECT
public:
    Appearance(const QString& accent, double text_factor, QObject* parent);
    ~Appearance() override;

    QString accent() const { return m_accent; }

private:
    QString m_accent;
    double m_previous_scale;
    double m_previous_app_points;
    QString m_previous_sheet;
};

// Installs the appearance for the program's life. Call once, after the preferences are
// loaded: a second call would grow the text again. A stored theme or text size outside the
// lists counts as the default.
Appearance* install_appearance(QWidget* main_window, const Json& preferences);
