/*
 * Looks up a theme's colours or a text size's factor by exact name, falling back to the first
 * entry of each table.
 */
#include "store/themes.h"

const ThemeColours& theme_colours(const QString& theme)
{
    for (const auto& entry : ACCENTS) {
        if (theme == QLatin1String(entry.theme))
            return entry;
    }
    return ACCENTS.front();
}

double text_size_factor(const QString& font_size)
{
    for (const auto& entry : TEXT_SIZES) {
        if (font_size == QLatin1String(entry.name))
            return entry.factor;
    }
    return TEXT_SIZES.front().factor;
}
