#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include "app/appearance.h"
#include "widgets/header_band.h"
#include "widgets/style.h"

namespace {

// A stand-in main window carrying an appearance for the length of one test.
struct Installed
{
    Installed(const char* theme, const char* font_size)
    {
        appearance = install_appearance(&owner, {{"theme", theme}, {"font_size", font_size}});
    }
    QWidget owner;
    Appearance* appearance;
};

int row_height(QTreeWidget& tree)
{
    tree.resize(300, 300);
    tree.show();
    tree.addTopLevelItem(new QTreeWidgetItem(QStringList{QStringLiteral("Row")}));
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&tree));
    return tree.visualItemRect(tree.topLevelItem(0)).height();
}

} // namespace

TEST(Appearance, ThemeAccentAndTextFactorTables)
{
    EXPECT_EQ(theme_accent(QStringLiteral("Soft Rose")), QStringLiteral("#EFE3E7"));
    EXPECT_EQ(theme_accent(QStringLiteral("Soft Lavender")), QStringLiteral("#EAE3F1"));
    EXPECT_EQ(theme_accent(QStringLiteral("Soft Blue")), QStringLiteral("#E1EBF3"));
    EXPECT_EQ(theme_accent(QStringLiteral("Soft Sage")), QStringLiteral("#E3EDE3"));
    EXPECT_EQ(theme_accent(QStringLiteral("soft sage")), QStringLiteral("#EFE3E7"));
    EXPECT_EQ(text_size_factor(QStringLiteral("Standard")), 1.0);
    EXPECT_EQ(text_size_factor(QStringLiteral("Large")), 1.15);
    EXPECT_EQ(text_size_factor(QStringLiteral("Extra Large")), 1.3);
    EXPECT_EQ(text_size_factor(QStringLiteral("Giant")), 1.0);
}

TEST(Appearance, ThemeRecoloursWidgetsShownLater)
{
    Installed installed("Soft Sage", "Standard");

    HeaderBand band(QStringLiteral("Later page"));
    QPushButton accent_button(QStringLiteral("Save"));
    style::style_accent_button(&accent_button);
    QPushButton secondary(QStringLiteral("Cancel"));
    style::style_secondary_button(&secondary);
    QWidget lower_case;
    lower_case.setStyleSheet(QStringLiteral("background: #efe3e7; border: 1px solid #EFE3E7AA;"));
    QWidget painted;
    QPalette palette = painted.palette();
    palette.setColor(QPalette::Window, QColor(0xEF, 0xE3, 0xE7));
    painted.setPalette(palette);

    for (QWidget* w :
         std::initializer_list<QWidget*>{&band, &accent_button, &secondary, &lower_case, &painted})
        w->show();

    EXPECT_TRUE(band.styleSheet().contains(QStringLiteral("#E3EDE3")));
    EXPECT_FALSE(band.styleSheet().contains(QStringLiteral("#EFE3E7"), Qt::CaseInsensitive));
    // Face and pressed face both follow the theme.
    EXPECT_EQ(accent_button.styleSheet().count(QStringLiteral("#E3EDE3")), 2);
    EXPECT_TRUE(secondary.styleSheet().contains(QStringLiteral("#ECE8E4")));
    EXPECT_FALSE(secondary.styleSheet().contains(QStringLiteral("#E3EDE3")));
    // Only the exact colour changes; an eight-digit colour is another colour.
    EXPECT_EQ(lower_case.styleSheet(),
              QStringLiteral("background: #E3EDE3; border: 1px solid #EFE3E7AA;"));
    EXPECT_EQ(painted.palette().color(QPalette::Window), QColor(0xE3, 0xED, 0xE3));

    // Widgets made after the first show of others are reached too, e.g. a dialog's band.
    auto* late = new HeaderBand(QStringLiteral("Dialog"), {}, &band);
    late->show();
    EXPECT_TRUE(late->styleSheet().contains(QStringLiteral("#E3EDE3")));
}

TEST(Appearance, DefaultOrUnknownThemeChangesNothing)
{
    for (const char* theme : {"Soft Rose", "Midnight"}) {
        SCOPED_TRACE(theme);
        Installed installed(theme, "Tiny");
        HeaderBand band(QStringLiteral("Page"));
        const QString before = band.styleSheet();
        band.show();
        EXPECT_EQ(band.styleSheet(), before);
        EXPECT_EQ(style::text_scale(), 1.0);
        EXPECT_EQ(style::tree_row_height(), 32);
    }
}

TEST(Appearance, TextSizeScalesFontsAndTreeRows)
{
    const double standard_points = style::font(11).pointSizeF();
    const double app_points = QApplication::font().pointSizeF();
    struct Case
    {
        const char* size;
        double factor;
        int rows;
    };
    for (const Case& c :
         {Case{"Standard", 1.0, 32}, Case{"Large", 1.15, 37}, Case{"Extra Large", 1.3, 42}}) {
        SCOPED_TRACE(c.size);
        {
            Installed installed("Soft Blue", c.size);
            EXPECT_DOUBLE_EQ(style::font(11).pointSizeF(), standard_points * c.factor);
            EXPECT_DOUBLE_EQ(QApplication::font().pointSizeF(), app_points * c.factor);
            QTreeWidget tree;
            EXPECT_EQ(row_height(tree), c.rows);
        }
        // The appearance ends with its window.
        EXPECT_DOUBLE_EQ(style::font(11).pointSizeF(), standard_points);
        EXPECT_DOUBLE_EQ(QApplication::font().pointSizeF(), app_points);
    }
}

TEST(Appearance, TreeRowRuleKeepsTheTreesOwnStyle)
{
    Installed installed("Soft Rose", "Extra Large");
    QTreeWidget tree;
    tree.setStyleSheet(QStringLiteral("QTreeView { border: 1px solid #EFE3E7; }"));
    EXPECT_EQ(row_height(tree), 42);
    tree.hide();
    tree.show();
    EXPECT_EQ(tree.styleSheet().count(QStringLiteral("QTreeView::item")), 1);
    EXPECT_TRUE(tree.styleSheet().startsWith(QStringLiteral("QTreeView { border")));
}
