/*
 * Checks the theme lookups against fixed expectations. Each known theme name must give its own
 * accent and strong colour. Any other name, including a lower-cased known one, must give the Soft
 * Rose pair. Text size names must map to their scale factors, with unknown or wrongly cased names
 * giving 1.0. THEMES and FONTS must list their entries in the expected order.
 */
#include <gtest/gtest.h>

#include "store/preferences_store.h"
#include "store/themes.h"

TEST(Themes, EachThemeHasItsAccentAndStrongColour)
{
    struct Case
    {
        const char* theme;
        const char* accent;
        const char* strong;
    };
    // Lookup is case-sensitive: "soft sage", the empty name and "Midnight" all expect the same
    // pair as "Soft Rose".
    const Case cases[] = {
        {"Soft Rose", "#EFE3E7", "#977D91"}, {"Soft Lavender", "#EAE3F1", "#8A769E"},
        {"Soft Blue", "#E1EBF3", "#6A879E"}, {"Soft Sage", "#E3EDE3", "#678574"},
        {"soft sage", "#EFE3E7", "#977D91"}, {"", "#EFE3E7", "#977D91"},
        {"Midnight", "#EFE3E7", "#977D91"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.theme);
        const ThemeColours& colours = theme_colours(QString::fromUtf8(c.theme));
        EXPECT_STREQ(colours.accent, c.accent);
        EXPECT_STREQ(colours.strong, c.strong);
    }
}

TEST(Themes, TextSizeFactors)
{
    EXPECT_EQ(text_size_factor(QStringLiteral("Standard")), 1.0);
    EXPECT_EQ(text_size_factor(QStringLiteral("Large")), 1.15);
    EXPECT_EQ(text_size_factor(QStringLiteral("Extra Large")), 1.3);
    // Case matters for sizes too, so lower-case "extra large" falls back to the standard factor.
    EXPECT_EQ(text_size_factor(QStringLiteral("extra large")), 1.0);
    EXPECT_EQ(text_size_factor(QStringLiteral("Giant")), 1.0);
}

TEST(Themes, PreferenceListsComeFromTheTables)
{
    const std::array<std::string, 4> themes{"Soft Rose", "Soft Lavender", "Soft Blue", "Soft Sage"};
    const std::array<std::string, 3> sizes{"Standard", "Large", "Extra Large"};
    // Asserting the sizes first keeps the index loops below inside both arrays.
    ASSERT_EQ(THEMES.size(), themes.size());
    for (size_t i = 0; i < themes.size(); ++i)
        EXPECT_EQ(THEMES[i], themes[i]);
    ASSERT_EQ(FONTS.size(), sizes.size());
    for (size_t i = 0; i < sizes.size(); ++i)
        EXPECT_EQ(FONTS[i], sizes[i]);
}
