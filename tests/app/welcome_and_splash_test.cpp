/*
 * Tests the first-run welcome question, the splash screen and TillbrookApp's Welcome start, which
 * runs both before its window. setup_welcome asks for a display name in a modal dialog. It saves
 * the answer with welcome_setup_done set to true and returns the saved values, and once the flag
 * is set it returns the values without asking. The splash emits continue_requested and
 * close_requested rather than acting itself; on continue the app drops the splash and shows the
 * window. The last test checks that a reminder check falling while the splash is up is held and
 * runs soon after.
 */
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include "app/splash_screen.h"
#include "app/tillbrook_app.h"
#include "app/welcome.h"
#include "common/text.h"
#include "reminders/due_reminders.h"
#include "reminders/reminder_fixtures.h"
#include "reminders/ui/reminder_service.h"
#include "support/test_support.h"
#include "support/waits.h"
#include "support/widget_test_support.h"
#include "widgets/window_placement.h"

class WelcomeTest : public DataFolderTest
{
protected:
    void SetUp() override
    {
        DataFolderTest::SetUp();
        // The PreferencesStore is built from a temporary FamilyStore.
        store.emplace(FamilyStore());
    }
    std::optional<PreferencesStore> store;
};

TEST_F(WelcomeTest, EachAnswerIsStoredOnce)
{
    // Forty-one 'x' characters, which the dialog refuses as too long.
    const QString long_name(41, u'x');
    struct Case
    {
        const char* label;
        std::function<void(QWidget*)> answer;
        const char* stored_name;
    };
    const Case cases[] = {
        {"Save & Continue",
         [](QWidget* d) {
             // Leading, trailing and repeated spaces are collapsed, so "  Ada   Lovelace " is
             // stored as "Ada Lovelace".
             d->findChild<QLineEdit*>("welcomeName")->setText("  Ada   Lovelace ");
             QTest::mouseClick(d->findChild<QPushButton*>("welcomeSave"), Qt::LeftButton);
         },
         "Ada Lovelace"},
        {"Return in the name",
         [](QWidget* d) {
             auto* name = d->findChild<QLineEdit*>("welcomeName");
             name->setText("Sam");
             QTest::keyClick(name, Qt::Key_Return);
         },
         "Sam"},
        {"without a name",
         [](QWidget* d) {
             QTest::mouseClick(d->findChild<QPushButton*>("welcomeSkip"), Qt::LeftButton);
         },
         ""},
        {"close box", [](QWidget* d) { d->close(); }, ""},
        {"a name too long, then without one",
         [long_name](QWidget* d) {
             d->findChild<QLineEdit*>("welcomeName")->setText(long_name);
             QTest::mouseClick(d->findChild<QPushButton*>("welcomeSave"), Qt::LeftButton);
             // Refused: the question stays up with the reason.
             EXPECT_TRUE(d->isVisible());
             // The refusal replaces the usual Settings hint in the status label, so the label must
             // no longer read it.
             EXPECT_NE(d->findChild<QLabel*>("welcomeStatus")->text(),
                       QStringLiteral("You can change this later in Settings → Personal "
                                      "welcome."));
             QTest::mouseClick(d->findChild<QPushButton*>("welcomeSkip"), Qt::LeftButton);
         },
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Each case starts from a not-done state with the name "Old", so every way out, even with
        // no name, must overwrite it.
        Json start = store->save({{"welcome_setup_done", false}, {"display_name", "Old"}});
        bool focused_name = false;
        const WhenModal answer([&](QWidget* dialog) {
            EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Welcome to Tillbrook"));
            // No main window yet: the middle of the screen, not its corner.
            EXPECT_EQ(dialog->pos(),
                      centred_position({}, dialog->size(), screen_rect_for(nullptr)));
            focused_name =
                dialog->focusWidget() && dialog->focusWidget()->objectName() == u"welcomeName";
            c.answer(dialog);
        });
        // The returned values must equal what the store loads back, so what the dialog returns is
        // what was written.
        const Json result = setup_welcome(nullptr, *store, start);
        EXPECT_TRUE(focused_name);
        EXPECT_EQ(text_field(result, "display_name"), QString::fromUtf8(c.stored_name));
        EXPECT_EQ(result["welcome_setup_done"], true);
        EXPECT_EQ(store->load(), result);
    }
    // Answered once: never asked again.
    const Json answered = store->load();
    EXPECT_EQ(setup_welcome(nullptr, *store, answered), answered);
    // No modal dialog may be left open.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST(SplashScreen, FitsSmallScreensAndTakesTurnsWithItsDots)
{
    // A 1920 by 1080 screen gets 680 by 450; a 640 by 480 screen gets the smaller 580 by 380.
    EXPECT_EQ(SplashScreen::size_for({1920, 1080}), QSize(680, 450));
    EXPECT_EQ(SplashScreen::size_for({640, 480}), QSize(580, 380));

    SplashScreen splash({{"theme", "Soft Sage"}, {"display_name", "Ada"}});
    QSignalSpy go_on(&splash, &SplashScreen::continue_requested);
    QSignalSpy leave(&splash, &SplashScreen::close_requested);
    // The value is -1 before the first animate call. Each call lights the next dot and wraps after
    // the third, giving 0, 1, 2, 0.
    EXPECT_EQ(splash.lit_dot(), -1);
    std::vector<int> lit;
    for (int i = 0; i < 4; ++i) {
        splash.animate();
        lit.push_back(splash.lit_dot());
    }
    EXPECT_EQ(lit, (std::vector<int>{0, 1, 2, 0}));
    splash.show();
    // Escape and Return both emit continue_requested, which is why go_on counts two.
    QTest::keyClick(&splash, Qt::Key_Escape);
    QTest::keyClick(&splash, Qt::Key_Return);
    EXPECT_EQ(go_on.size(), 2);
    splash.close(); // the system's close closes the program
    EXPECT_EQ(leave.size(), 1);
    // close_requested is emitted, but the splash stays visible and leaves the closing to whoever
    // listens.
    EXPECT_TRUE(splash.isVisible());
    QTest::mouseClick(splash.findChild<QPushButton*>("closeSplash"), Qt::LeftButton);
    EXPECT_EQ(leave.size(), 2);
    QTest::mouseClick(splash.continue_button(), Qt::LeftButton);
    EXPECT_EQ(go_on.size(), 3);
    EXPECT_EQ(splash.continue_button()->text(), QStringLiteral("Open Tillbrook  →"));
}

class GreetedStartTest : public DataFolderTest
{
};

TEST_F(GreetedStartTest, WelcomeThenSplashThenTheWindow)
{
    // Skips the welcome question so the start moves on to the splash.
    const WhenModal answer2([](QWidget* dialog) {
        QTest::mouseClick(dialog->findChild<QPushButton*>("welcomeSkip"), Qt::LeftButton);
    });
    TillbrookApp app(TillbrookApp::StartMode::Welcome, nullptr, [] { return false; });
    ASSERT_NE(app.splash(), nullptr);
    EXPECT_TRUE(app.splash()->isVisible());
    EXPECT_FALSE(app.isVisible()) << "the window waits for the splash";
    QTest::mouseClick(app.splash()->continue_button(), Qt::LeftButton);
    // Clicking continue drops the splash, so splash() returns null and the window shows.
    EXPECT_EQ(app.splash(), nullptr);
    EXPECT_TRUE(app.isVisible());
    // Skipping the welcome still marks it done.
    EXPECT_EQ(PreferencesStore(FamilyStore()).load()["welcome_setup_done"], true);
    app.close_app();
}

TEST_F(GreetedStartTest, TheStartUpCheckRunsSoonAfterTheSplashCloses)
{
    // A dose due by the reminders' clock, whatever the real time.
    {
        FamilyStore family;
        family.save({{"name", "Ada"}, {"medications", Json::array({fixture::medication("Zinc")})}});
        ASSERT_EQ(medicines(family).size(), 1u);
        PreferencesStore store(family);
        Json values = store.load();
        values["medication_enabled"] = true;
        // The dose is saved for 08:00, and the reminders' clock below reads 08:01, so the dose is
        // due at start.
        store.save(fixture::with_times(values, family.members()[0], 0, {"08:00"}));
    }
    const WhenModal skip([](QWidget* dialog) {
        QTest::mouseClick(dialog->findChild<QPushButton*>("welcomeSkip"), Qt::LeftButton);
    });
    TillbrookApp app(
        TillbrookApp::StartMode::Welcome, nullptr, [] { return false; },
        [] { return fixture::at("08:01"); });
    ReminderService* reminders = app.reminders();
    ASSERT_NE(reminders, nullptr);
    ASSERT_NE(app.splash(), nullptr);
    // The start-up check comes while the splash is up, and is held back.
    ASSERT_TRUE(eventually(
        [&] { return reminders->next_check_interval() == ReminderService::CHECK_INTERVAL_MS; },
        "the start-up check, held by the splash"));
    EXPECT_EQ(reminders->window(), nullptr);

    QTest::mouseClick(app.splash()->continue_button(), Qt::LeftButton);
    ASSERT_EQ(app.splash(), nullptr);
    // Still asked for: it runs shortly after, not at the next minute's check.
    EXPECT_EQ(reminders->next_check_interval(), ReminderService::OPEN_CHECK_MS);
    ASSERT_TRUE(eventually([&] { return reminders->window() != nullptr; },
                           "the reminders shown after the splash", 3000));
    EXPECT_TRUE(reminders->window()->text()->toPlainText().contains("Saved time: 08:00"));
    app.close_app();
}
