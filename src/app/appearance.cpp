/*
 * Applies the theme accent and text scale while an Appearance lives and undoes them when it is
 * destroyed. The constructor saves the current text scale, application point size and style sheet
 * before changing them, and the destructor sets those three back.
 */
#include "app/appearance.h"

#include <QApplication>
#include <QWidget>

#include "common/text.h"
#include "store/themes.h"
#include "widgets/style.h"

namespace {

QString preference_text(const Json& preferences, const char* key)
{
    // Preferences that are not an object give an empty string, which the theme and text-size
    // lookups then treat as their default.
    return preferences.is_object() ? text_field(preferences, key) : QString();
}

} // namespace

Appearance::Appearance(const QString& accent, double text_factor, QObject* parent)
    : QObject(parent), m_accent(accent), m_previous_scale(style::text_scale()),
      m_previous_app_points(QApplication::font().pointSizeF()), m_previous_sheet(qApp->styleSheet())
{
    style::set_text_scale(text_factor);
    // A point size of zero or less means the font is not given in points, so it is left alone; for
    // example, 10 pt at a factor of 1.25 becomes 12.5 pt.
    if (text_factor != 1.0 && m_previous_app_points > 0) {
        QFont font = QApplication::font();
        font.setPointSizeF(m_previous_app_points * text_factor);
        QApplication::setFont(font);
    }
    // After the scale: the sheet's tree rows follow the text size.
    style::install_application_style(m_accent);
}

Appearance::~Appearance()
{
    style::set_text_scale(m_previous_scale);
    // The font is set again only if its size changed since construction.
    if (m_previous_app_points > 0 && QApplication::font().pointSizeF() != m_previous_app_points) {
        QFont font = QApplication::font();
        font.setPointSizeF(m_previous_app_points);
        QApplication::setFont(font);
    }
    qApp->setStyleSheet(m_previous_sheet);
}

Appearance* install_appearance(QWidget* main_window, const Json& preferences)
{
    const ThemeColours& theme = theme_colours(preference_text(preferences, "theme"));
    return new Appearance(QString::fromLatin1(theme.accent),
                          text_size_factor(preference_text(preferences, "font_size")), main_window);
}
