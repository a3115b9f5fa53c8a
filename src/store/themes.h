#pragma once

#include <array>

#include <QString>

// The colour themes and text sizes a user can choose, read by the preferences (their lists),
// the appearance (accent and text factor) and the splash (accent and strong colour).

struct ThemeColours
{
    const char* theme;
    const char* accent; // header bands and accent buttons
    const char* strong; // the splash's drawing colour
};

// The first entry is the default and stands in for any unknown theme.
inline constexpr std::array<ThemeColours, 4> ACCENTS{{
    {"Soft Rose", "#EFE3E7", "#977D91"},
    {"Soft Lavender", "#EAE3F1", "#8A769E"},
    {"Soft Blue", "#E1EBF3", "#6A879E"},
    {"Soft Sage", "#E3EDE3", "#678574"},
}};

struct TextSize
{
    const char* name;
    double factor;
};

// The first entry is the default and stands in for any unknown size.
inline constexpr std::array<TextSize, 3> TEXT_SIZES{{
    {"Standard", 1.0},
    {"Large", 1.15},
    {"Extra Large", 1.3},
}};

constexpr std::array<const char*, ACCENTS.size()> theme_names()
{
    std::array<const char*, ACCENTS.size()> names{};
    for (size_t i = 0; i < ACCENTS.size(); ++i)
        names[i] = ACCENTS[i].theme;
    return names;
}

constexpr std::array<const char*, TEXT_SIZES.size()> text_size_names()
{
    std::array<const char*, TEXT_SIZES.size()> names{};
    for (size_t i = 0; i < TEXT_SIZES.size(); ++i)
        names[i] = TEXT_SIZES[i].name;
    return names;
}

// The theme of this exact name, or the default theme.
const ThemeColours& theme_colours(const QString& theme);
// The factor of this exact text size, or 1.
double text_size_factor(const QString& font_size);
