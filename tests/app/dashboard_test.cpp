/*
 * Drives a DashboardPage shown at a chosen size and checks its card grid and how clicks, keys and
 * the wheel open or reveal cards. Further tests cover the card and title sizes that follow the
 * width, the clock and greeting, and the weather card. DashboardFixture builds the page with a
 * fixed name supplier, records every title sent through open_requested, and finds the page's parts
 * by object name. Most tests wait until the window is exposed before reading geometry or focus,
 * since layout and focus settle only once the page is on screen.
 */
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include "app/dashboard_page.h"
#include "settings/ui/dashboard_weather.h"
#include "support/waits.h"
#include "widgets/style.h"

namespace {

struct DashboardFixture
{
    // The page takes a function that yields the user's name, here always the given name (empty by
    // default); the signal is connected before showing, so every open request is recorded in
    // order.
    explicit DashboardFixture(QSize size = {1280, 800}, QString name = {})
        : page([name] { return name; })
    {
        QObject::connect(&page, &DashboardPage::open_requested,
                         [this](const QString& title) { opened << title; });
        page.resize(size);
        page.show();
        page.activateWindow();
    }

    bool exposed() { return QTest::qWaitForWindowExposed(&page); }
    DashboardCard* card(int index) { return page.cards().at(index); }
    QScrollArea* canvas() const
    {
        return page.findChild<QScrollArea*>(QStringLiteral("homeCanvas"));
    }
    QLabel* label(const char* name) const { return page.findChild<QLabel*>(QLatin1String(name)); }
    QTimer* clock() const { return page.findChild<QTimer*>(QStringLiteral("clockTimer")); }
    int scroll() const { return canvas()->verticalScrollBar()->value(); }
    // The result is the widget's top in the scroll content's coordinates; subtracting scroll()
    // gives its distance from the top of the view.
    int content_top(QWidget* w) const { return w->mapTo(canvas()->widget(), QPoint(0, 0)).y(); }

    QStringList opened;
    DashboardPage page;
};

// A vertical wheel event at 5,5 with the given angle delta (120 per notch) is sent straight to
// target, so that widget receives it whatever lies under the real cursor.
void send_wheel(QWidget* target, int delta)
{
    const QPointF pos(5, 5);
    QWheelEvent event(pos, target->mapToGlobal(pos), QPoint(), QPoint(0, delta), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(target, &event);
}

} // namespace

// Eleven cards follow DASHBOARD_CARDS: cards 0–8 fill three rows of three at 145 pixels high, and
// card 9 spans columns 0 and 1 beside card 10 in column 2, both 320 high. Card 9 is skipped in the
// loop because it has no single column.
TEST(Dashboard, CardsFollowTheTableInAThreeColumnGrid)
{
    DashboardFixture d;
    ASSERT_TRUE(d.exposed());
    ASSERT_EQ(d.page.cards().size(), 11);
    for (int i = 0; i < 11; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(d.card(i)->title_label()->text(), QString::fromUtf8(DASHBOARD_CARDS[i].title));
        if (i == 9)
            continue;
        // Card 10 is mapped to 11 so it lands in column 11 % 3 = 2; card 5 likewise gives 5 % 3 =
        // 2.
        const int column = (i < 9 ? i : 11) % 3;
        EXPECT_EQ(d.card(i)->x(), d.card(column)->x());
        EXPECT_NEAR(d.card(i)->width(), d.card(0)->width(), 1);
        EXPECT_EQ(d.card(i)->height(), i < 9 ? 145 : 320);
        EXPECT_EQ(d.card(i)->description_label()->text(),
                  QString::fromUtf8(DASHBOARD_CARDS[i].description));
    }
    for (int row = 0; row < 3; ++row) {
        EXPECT_EQ(d.card(row * 3)->y(), d.card(row * 3 + 1)->y());
        EXPECT_EQ(d.card(row * 3)->y(), d.card(row * 3 + 2)->y());
    }
    // Fourth row: the wide card over two columns, then Weather.
    DashboardCard* wide = d.card(9);
    EXPECT_TRUE(wide->is_wide());
    EXPECT_EQ(wide->height(), 320);
    EXPECT_EQ(wide->x(), d.card(0)->x());
    EXPECT_EQ(wide->geometry().right(), d.card(1)->geometry().right());
    EXPECT_GT(wide->y(), d.card(8)->y());
    EXPECT_EQ(d.card(10)->y(), wide->y());
    EXPECT_EQ(d.card(10)->x(), d.card(2)->x());
    // The wide card shows the upcoming area in place of a description, and the weather card's
    // description label is the page's weather text.
    EXPECT_EQ(wide->description_label(), nullptr);
    EXPECT_EQ(wide->inner(), d.page.upcoming_area());
    EXPECT_EQ(d.page.weather_text(), d.card(10)->description_label());

    auto* strip = d.card(0)->findChild<QFrame*>(QStringLiteral("cardStrip"));
    ASSERT_NE(strip, nullptr);
    // The strip's fill equals the first soft colour listed in SoftColourFormula.
    EXPECT_EQ(strip->grab().toImage().pixelColor(2, 2), QColor(QStringLiteral("#e9e3ec")));
    EXPECT_EQ(strip->height(), 5);
}

TEST(Dashboard, SoftColourFormula)
{
    // The expected values fit moving each channel 80% of the way to 255 and rounding: 0x90 = 144
    // gives 144 + 0.8 × 111 = 232.8, so 233 = 0xe9, and black's 0 gives 204 = 0xcc.
    const std::pair<const char*, const char*> cases[] = {
        {"#9075A2", "#e9e3ec"}, {"#639CB7", "#e0ebf1"}, {"#000000", "#cccccc"},
        {"#FFFFFF", "#ffffff"}, {"#608E79", "#dfe8e4"},
    };
    for (const auto& [accent, soft] : cases) {
        SCOPED_TRACE(accent);
        EXPECT_EQ(style::soft_colour(QColor(QLatin1String(accent))), QLatin1String(soft));
    }
}

TEST(Dashboard, ClicksAnywhereOnAnOrdinaryCardOpenIt)
{
    DashboardFixture d;
    ASSERT_TRUE(d.exposed());
    DashboardCard* contacts = d.card(1);
    // A left click on the border, the icon or the description opens the card; the right click on
    // the title opens nothing, so exactly three opens are expected.
    QTest::mouseClick(contacts, Qt::LeftButton, {}, QPoint(2, 2)); // the border
    QTest::mouseClick(contacts->findChild<QLabel*>(QStringLiteral("cardIcon")), Qt::LeftButton);
    QTest::mouseClick(contacts->description_label(), Qt::LeftButton);
    QTest::mouseClick(contacts->title_label(), Qt::RightButton);
    EXPECT_EQ(d.opened, QStringList(3, QStringLiteral("Contacts")));

    d.opened.clear();
    DashboardCard* wide = d.card(9);
    // The wide card ignores clicks and Return and takes no focus, so nothing is recorded.
    QTest::mouseClick(wide, Qt::LeftButton, {}, QPoint(10, 10));
    QTest::mouseClick(wide->title_label(), Qt::LeftButton);
    QTest::keyClick(wide, Qt::Key_Return);
    EXPECT_TRUE(d.opened.isEmpty());
    EXPECT_EQ(wide->focusPolicy(), Qt::NoFocus);

    // Card 10 may lie below the view, so it is scrolled in before its weather text is clicked.
    d.canvas()->ensureWidgetVisible(d.card(10));
    QTest::mouseClick(d.page.weather_text(), Qt::LeftButton);
    EXPECT_EQ(d.opened, QStringList{QStringLiteral("Weather")});
}

TEST(Dashboard, ClickOpensWithoutMovingTheDashboard)
{
    // Only the keyboard brings a card into view; a click on a card below the view opens it
    // where it is, so the dashboard is as the user left it on return.
    DashboardFixture d({900, 420});
    ASSERT_TRUE(d.exposed());
    QTest::mouseClick(d.card(7)->title_label(), Qt::LeftButton);
    EXPECT_EQ(d.opened, QStringList{QStringLiteral("Settings")});
    EXPECT_EQ(d.scroll(), 0);
    // A click leaves the card unfocused as well as leaving the scroll at 0.
    EXPECT_FALSE(d.card(7)->hasFocus());
}

TEST(Dashboard, ReturnAndSpaceOpenTheFocusedCard)
{
    DashboardFixture d;
    ASSERT_TRUE(d.exposed());
    const std::pair<int, Qt::Key> cases[] = {
        {0, Qt::Key_Return}, {4, Qt::Key_Space}, {7, Qt::Key_Enter}};
    // Return, Space and Enter each open the focused card; the letter key opens nothing, so three
    // titles are expected in order.
    for (const auto& [index, key] : cases) {
        d.card(index)->setFocus();
        QTest::keyClick(d.card(index), key);
    }
    QTest::keyClick(d.card(2), Qt::Key_A);
    EXPECT_EQ(d.opened,
              (QStringList{QStringLiteral("Family Members"), QStringLiteral("Vitals & Tracking"),
                           QStringLiteral("Settings")}));
}

TEST(Dashboard, TabVisitsOrdinaryCardsInOrderAndRevealsEach)
{
    DashboardFixture d({900, 420});
    ASSERT_TRUE(d.exposed());
    d.card(0)->setFocus();
    ASSERT_TRUE(
        eventually([&] { return d.card(0)->hasFocus(); }, "the first card to take the focus"));
    QStringList visited{d.card(0)->destination()};
    // Nine Tab presses from card 0 visit the ten ordinary cards in table order, skipping the wide
    // card.
    for (int i = 0; i < 9; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        auto* card = qobject_cast<DashboardCard*>(QApplication::focusWidget());
        ASSERT_NE(card, nullptr) << i;
        visited << card->destination();
        const int top = d.content_top(card);
        const int view_height = d.canvas()->viewport()->height();
        // In view (as much of it as fits 12 pixels below the top of the view).
        EXPECT_GE(top, d.scroll());
        // With view height h, a card must fit from its top to top + min(height, h − 12); a card
        // taller than h − 12 only needs that much in view.
        EXPECT_LE(top + std::min(card->height(), view_height - 12), d.scroll() + view_height);
    }
    QStringList expected;
    for (const auto& spec : DASHBOARD_CARDS) {
        if (QLatin1String(spec.title) != QLatin1String("Important Information & Upcoming"))
            expected << QString::fromUtf8(spec.title);
    }
    EXPECT_EQ(visited, expected);
    // The last (Weather) card was below the view, so it now sits 12 pixels from the top.
    EXPECT_EQ(d.content_top(d.card(10)) - d.scroll(), 12);
}

// Tab goes from the emergency button to card 0, Backtab goes back, and Tab from the last card
// wraps to the button, so no hidden widget takes the focus between them.
TEST(Dashboard, TabMovesBetweenEmergencyButtonAndCardsWithoutHiddenStops)
{
    DashboardFixture d;
    ASSERT_TRUE(d.exposed());
    auto* emergency = d.page.findChild<QPushButton*>(QStringLiteral("emergencyButton"));
    emergency->setFocus();
    QTest::keyClick(emergency, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), d.card(0));
    QTest::keyClick(d.card(0), Qt::Key_Backtab);
    EXPECT_EQ(QApplication::focusWidget(), emergency);
    d.card(10)->setFocus();
    QTest::keyClick(d.card(10), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), emergency);
}

TEST(Dashboard, KeyboardFocusShowsOnlyTheButtonsOwnRing)
{
    // The 2-pixel ring is the focus mark; the platform's dotted box around the text would
    // draw a second one.
    DashboardFixture d;
    ASSERT_TRUE(d.exposed());
    QPushButton accent(QStringLiteral("Save"), &d.page);
    style::style_accent_button(&accent);
    QPushButton secondary(QStringLiteral("Cancel"), &d.page);
    style::style_secondary_button(&secondary);
    // Each button is focused once by mouse and once by Tab then Backtab; the two grabs must be
    // identical, so keyboard focus draws nothing extra.
    for (QPushButton* button :
         {d.page.findChild<QPushButton*>(QStringLiteral("emergencyButton")), &accent, &secondary}) {
        SCOPED_TRACE(button->text().toStdString());
        button->show();
        QTest::mouseClick(button, Qt::LeftButton);
        ASSERT_TRUE(button->hasFocus());
        const QImage by_mouse = button->grab().toImage();
        QTest::keyClick(button, Qt::Key_Tab);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        ASSERT_TRUE(button->hasFocus());
        EXPECT_TRUE(button->grab().toImage() == by_mouse);
    }
}

TEST(Dashboard, RevealScrollsOnlyCardsOutOfView)
{
    DashboardFixture d({900, 420});
    ASSERT_TRUE(d.exposed());
    // A card already in view leaves the scroll at 0; card 6, below the view, is scrolled to 12
    // pixels from the top.
    d.page.reveal_card(d.card(0));
    EXPECT_EQ(d.scroll(), 0);
    d.page.reveal_card(d.card(6));
    EXPECT_EQ(d.content_top(d.card(6)) - d.scroll(), 12);
    const int before = d.scroll();
    d.page.reveal_card(d.card(7)); // same row, already in view
    EXPECT_EQ(d.scroll(), before);
    d.page.reveal_card(d.card(0)); // above the view
    // A card above the view scrolls back to its top minus 12, clamped at 0.
    EXPECT_EQ(d.scroll(), std::max(0, d.content_top(d.card(0)) - 12));
}

TEST(Dashboard, CardHeightAndTitleSizeFollowWidth)
{
    for (const int width : {640, 1280}) {
        SCOPED_TRACE(width);
        DashboardFixture d({width, 700});
        ASSERT_TRUE(d.exposed());
        for (DashboardCard* card : d.page.cards()) {
            // The Weather card fills its row beside the wide card.
            if (!card->is_wide() && card != d.card(10)) {
                // Ordinary cards under 270 pixels wide grow to 180 high; wider ones stay at 145.
                EXPECT_EQ(card->height(), card->width() < 270 ? 180 : 145);
            }
        }
        // The brand title uses 18 points when it is under 480 pixels wide and 23 otherwise; a
        // 640-pixel window gives the narrow sizes and a 1280-pixel one the wide sizes.
        const double points = d.label("brandTitle")->width() < 480 ? 18 : 23;
        EXPECT_EQ(d.label("brandTitle")->font().pointSizeF(),
                  style::font(points, true).pointSizeF());
        if (width == 640) {
            EXPECT_LT(d.card(0)->width(), 270);
            EXPECT_EQ(points, 18);
        } else {
            EXPECT_GE(d.card(0)->width(), 270);
            EXPECT_EQ(points, 23);
        }
    }
}

TEST(Dashboard, WheelScrollsSeventyTwoPixelsPerNotch)
{
    DashboardFixture d({1000, 500});
    ASSERT_TRUE(d.exposed());
    // Each 120-unit notch scrolls 72 pixels: −120 gives 72, −240 adds 144 for 216, 119 is ignored,
    // and +120 brings it back to 144.
    send_wheel(d.card(1)->description_label(), -120);
    EXPECT_EQ(d.scroll(), 72);
    send_wheel(d.canvas()->viewport(), -240);
    EXPECT_EQ(d.scroll(), 216);
    send_wheel(d.card(3), 119); // less than a notch
    EXPECT_EQ(d.scroll(), 216);
    send_wheel(d.label("greetingLabel"), 120);
    EXPECT_EQ(d.scroll(), 144);
    // The upcoming area and the header are not scrolled by the canvas, so both leave the value at
    // 144.
    send_wheel(d.page.upcoming_area(), -120); // the upcoming summary scrolls itself
    EXPECT_EQ(d.scroll(), 144);
    send_wheel(d.label("brandTitle"), -120); // the header is not part of the canvas
    EXPECT_EQ(d.scroll(), 144);
}

TEST(Dashboard, ClockTextAndGreetingFollowTheTime)
{
    // The text has weekday, month name, two-digit day and year, two spaces, then 12-hour time:
    // 00:30 shows as 12:30 AM and 13:07 as 01:07 PM.
    EXPECT_EQ(clock_text(QDateTime(QDate(2026, 3, 1), QTime(9, 5))),
              QStringLiteral("Sunday, March 01, 2026  09:05 AM"));
    EXPECT_EQ(clock_text(QDateTime(QDate(2026, 12, 15), QTime(0, 30))),
              QStringLiteral("Tuesday, December 15, 2026  12:30 AM"));
    EXPECT_EQ(clock_text(QDateTime(QDate(2026, 12, 15), QTime(13, 7))),
              QStringLiteral("Tuesday, December 15, 2026  01:07 PM"));

    DashboardFixture d({1000, 700}, QStringLiteral("Ada"));
    // At 11:59:45 the greeting is for the morning; adding 30 s and cutting the interval to 1 ms
    // makes the next tick read 12:00:15, which turns the greeting to the afternoon and the clock
    // to 12:00 PM.
    QDateTime now(QDate(2026, 3, 1), QTime(11, 59, 45));
    d.page.set_clock([&] { return now; });
    d.page.update_home_clock();
    EXPECT_EQ(d.label("greetingLabel")->text(), QStringLiteral("Good morning, Ada"));
    EXPECT_TRUE(d.clock()->isActive());
    EXPECT_EQ(d.clock()->interval(), DashboardPage::CLOCK_INTERVAL_MS);

    // The next tick, 30 s later, is past noon.
    now = now.addSecs(30);
    d.clock()->setInterval(1);
    d.clock()->start();
    ASSERT_TRUE(eventually(
        [&] { return d.label("greetingLabel")->text() == QStringLiteral("Good afternoon, Ada"); },
        "the clock's tick to turn the greeting to the afternoon"));
    EXPECT_EQ(d.label("clockLabel")->text(), QStringLiteral("Sunday, March 01, 2026  12:00 PM"));
}

TEST(Dashboard, UnreadableNameGreetsWithoutIt)
{
    // A name supplier that throws must still leave a greeting, without the comma that comes before
    // a name.
    DashboardPage page([]() -> QString { throw std::runtime_error("unreadable"); });
    EXPECT_FALSE(page.findChild<QLabel*>(QStringLiteral("greetingLabel"))->text().isEmpty());
    EXPECT_FALSE(page.findChild<QLabel*>(QStringLiteral("greetingLabel"))->text().contains(u','));
}

TEST(Dashboard, TheWeatherCardIsKeptCurrentAndReadAsItShows)
{
    DashboardFixture d; // no records: the weather says so and sends nothing
    // The weather is not created until start_weather; with no records it shows the unavailable
    // text, and the card's accessible description carries the same text.
    EXPECT_EQ(d.page.weather(), nullptr);
    d.page.start_weather();
    ASSERT_NE(d.page.weather(), nullptr);
    const QString unavailable =
        QStringLiteral("Weather preferences unavailable.\nClick to open Settings.");
    EXPECT_EQ(d.page.weather_text()->text(), unavailable);
    EXPECT_EQ(d.card(10)->accessibleDescription(), unavailable);

    // Coming back to the dashboard looks again, and screen readers hear the new text.
    d.card(10)->setAccessibleDescription(QStringLiteral("stale"));
    // refresh must raise the weather's generation and write the current text over the stale
    // description.
    const quint64 before = d.page.weather()->generation();
    d.page.refresh();
    EXPECT_GT(d.page.weather()->generation(), before);
    EXPECT_EQ(d.card(10)->accessibleDescription(), unavailable);
}
