/*
 * Checks the style helpers on real widgets: label text is shown literally, button text keeps its
 * ampersands and gives no shortcut, a role set on an already visible widget changes what is
 * painted, and an emoji in a label is drawn in colour. Pixel colours are read back from the widget
 * to check what is on screen.
 */
#include <QColor>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>

#include "support/widget_test_support.h"
#include "widgets/style.h"

TEST(Style, UserTextInLabelsIsNeverMarkup)
{
    // A member named like an image tag must show as typed and load nothing.
    const QString name = QStringLiteral("<img src=\"file:///etc/passwd\"><b>Ada</b>");
    QLabel label(name);
    style::style_label(&label, 11);
    // Plain text keeps Qt from reading the tags as rich text.
    EXPECT_EQ(label.textFormat(), Qt::PlainText);
    label.show();
    // Drawn literally, the whole tag string is many times wider than the bare name "Ada".
    EXPECT_GT(label.sizeHint().width(), QLabel(QStringLiteral("Ada")).sizeHint().width() * 5);
}

TEST(Style, ButtonTextKeepsItsAmpersands)
{
    struct Case
    {
        const char* text;
        const char* shown;
    };
    for (const Case& c :
         {Case{"Smith & Jones", "Smith && Jones"}, Case{"&&", "&&&&"}, Case{"Plain", "Plain"}}) {
        SCOPED_TRACE(c.text);
        QPushButton button(style::button_text(QString::fromUtf8(c.text)));
        EXPECT_EQ(button.text(), QString::fromUtf8(c.shown));
        EXPECT_TRUE(button.shortcut().isEmpty()) << "no keyboard mnemonic from user text";
    }
}

TEST(Style, RolesSetAfterShowingTakeEffect)
{
    QWidget page;
    page.resize(40, 40);
    page.show();
    // Set after `show()`, so the new background must take effect on a widget that is already
    // visible.
    style::set_role(&page, style::role::PAGE);
    EXPECT_EQ(shown_at(&page, QPoint(20, 20)), QColor(QLatin1String(style::PAGE_BACKGROUND)));
    style::set_role(&page, style::role::HEADER_BAND);
    EXPECT_EQ(shown_at(&page, QPoint(20, 20)), QColor(QLatin1String(style::ACCENT)));
}

TEST(Style, PicturesInTextAreDrawnInColourAtEverySize)
{
    for (const double points : {10.0, 11.0, 18.0}) {
        SCOPED_TRACE(points);
        QLabel label(QString::fromUtf8("\U0001F48A"));
        style::style_label(&label, points);
        label.adjustSize();
        const QImage drawn = label.grab().toImage();
        int coloured = 0;
        for (int y = 0; y < drawn.height(); ++y)
            for (int x = 0; x < drawn.width(); ++x)
                coloured += QColor(drawn.pixel(x, y)).hsvSaturation() > 100;
        EXPECT_GT(coloured, 10) << "the pill is blank or drawn without colour";
    }
}
