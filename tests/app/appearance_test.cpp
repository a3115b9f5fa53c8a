/*
 * Checks that an appearance installed on a window reaches what the style helpers draw: the theme's
 * accent on header bands and accent buttons, and the text size on fonts and tree rows. It also
 * checks that everything returns to its prior state once the window is gone. Each test builds an
 * Installed, whose scope bounds the appearance, then shows real widgets and compares their drawn
 * pixels, fonts or row geometry.
 */
#include <QAbstractButton>
#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include "app/appearance.h"
#include "support/widget_test_support.h"
#include "widgets/header_band.h"
#include "widgets/style.h"

namespace {

// A stand-in main window carrying an appearance for the length of one test.
struct Installed
{
    // The owner window and a settings map with the theme and text size go to install_appearance;
    // the appearance then lasts until owner is destroyed, which is how the scoped blocks in the
    // tests below end it.
    Installed(const char* theme, const char* font_size)
    {
        appearance = install_appearance(&owner, {{"theme", theme}, {"font_size", font_size}});
    }
    QWidget owner;
    Appearance* appearance;
};

// The tree is shown with one row and the call waits until it is exposed, so the row rectangle
// reflects the styled layout; the row's height in pixels is returned.
int row_height(QTreeWidget& tree)
{
    tree.resize(300, 300);
    tree.show();
    tree.addTopLevelItem(new QTreeWidgetItem(QStringList{QStringLiteral("Row")}));
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&tree));
    return tree.visualItemRect(tree.topLevelItem(0)).height();
}

} // namespace

TEST(Appearance, ThemeAccentReachesBandsAndAccentButtonsShownLater)
{
    Installed installed("Soft Sage", "Standard");
    const QColor sage(QStringLiteral("#E3EDE3"));

    HeaderBand band(QStringLiteral("Later page"));
    QPushButton accent_button(QStringLiteral("Save"));
    style::style_accent_button(&accent_button);
    QPushButton secondary(QStringLiteral("Cancel"));
    style::style_secondary_button(&secondary);
    for (QWidget* w : std::initializer_list<QWidget*>{&band, &accent_button, &secondary})
        w->show();

    // The point 3,3 lies just inside the band's corner, so its fill colour is sampled.
    EXPECT_EQ(shown_at(&band, QPoint(3, 3)), sage);
    EXPECT_EQ(face_of(&accent_button), sage);
    // setDown puts the button in its pressed state, which a style sheet styles separately from the
    // normal face.
    accent_button.setDown(true);
    EXPECT_EQ(face_of(&accent_button), sage) << "the pressed face follows the theme too";
    // The secondary button keeps a fixed face that the theme does not change.
    EXPECT_EQ(face_of(&secondary), QColor(QStringLiteral("#ECE8E4")));

    // Widgets made long after start-up are reached too, e.g. a dialog's band.
    auto* late = new HeaderBand(QStringLiteral("Dialog"), {}, &band);
    late->show();
    EXPECT_EQ(shown_at(late, QPoint(3, 3)), sage);
}

// Theme names are matched exactly, so the lower-case "soft sage" counts as unknown; "Tiny" is not
// a listed size and leaves a scale of 1.0 and rows of 32.
TEST(Appearance, DefaultOrUnknownThemeKeepsTheDefaultAccent)
{
    for (const char* theme : {"Soft Rose", "Midnight", "soft sage"}) {
        SCOPED_TRACE(theme);
        Installed installed(theme, "Tiny");
        HeaderBand band(QStringLiteral("Page"));
        band.show();
        EXPECT_EQ(shown_at(&band, QPoint(3, 3)), QColor(QStringLiteral("#EFE3E7")));
        EXPECT_EQ(style::text_scale(), 1.0);
        EXPECT_EQ(style::tree_row_height(), 32);
    }
}

TEST(Appearance, EndingRestoresTheSheetItReplaced)
{
    // The base sheet is installed first, so before holds the sheet the appearance replaces;
    // leaving the inner block must restore exactly that text.
    style::install_application_style();
    const QString before = qApp->styleSheet();
    {
        Installed installed("Soft Blue", "Large");
        EXPECT_TRUE(qApp->styleSheet().contains(QStringLiteral("#E1EBF3")));
        EXPECT_FALSE(qApp->styleSheet().contains(QStringLiteral("#EFE3E7")));
    }
    EXPECT_EQ(qApp->styleSheet(), before);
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
    // The expected row heights match 32 × factor to the nearest pixel: 32 × 1.15 = 36.8 gives 37
    // and 32 × 1.3 = 41.6 gives 42.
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

TEST(Appearance, TreeRowsFollowTheTextSizeAlsoWithATreesOwnStyle)
{
    Installed installed("Soft Rose", "Extra Large");
    QTreeWidget tree;
    const QString own = QStringLiteral("QTreeView { border: 1px solid #EFE3E7; }");
    tree.setStyleSheet(own);
    // A tree with its own sheet still gets the Extra Large height of 42; hiding and showing it
    // polishes it again, so a rewrite of its sheet on show would be caught.
    EXPECT_EQ(row_height(tree), 42);
    tree.hide();
    tree.show();
    EXPECT_EQ(tree.styleSheet(), own) << "a widget's own style is never rewritten";
}
