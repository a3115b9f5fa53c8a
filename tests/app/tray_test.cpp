/*
 * Tests the close dialog, the tray image, SystemTray on its own and TillbrookApp's tray flow, all
 * without a real tray host. SystemTray and TillbrookApp take a function that answers whether a
 * tray is available, so each test picks the answer. WhenModal answers each modal dialog the code
 * under test opens, and MessageBoxScript collects the message boxes shown. Tray menu actions and
 * icon clicks only queue words such as "open" and "exit". The app acts on those words when
 * poll_tray is called, which is how these tests drive it.
 */
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include "app/close_dialog.h"
#include "app/system_tray.h"
#include "app/tillbrook_app.h"
#include "platform/tray_image.h"
#include "reminders/ui/reminder_service.h"
#include "store/preferences_store.h"
#include "support/accessibility_check.h"
#include "support/test_support.h"
#include "support/widget_test_support.h"
#include "widgets/message_boxes.h"

TEST(CloseDialog, ResultsOfEachWayOut)
{
    // Pairs one way of leaving the dialog with what choose_close_action must return; std::nullopt
    // means no choice was made.
    struct Case
    {
        const char* name;
        std::function<void(QWidget*)> answer;
        std::optional<QString> expected;
    };
    // Builds an answer that left-clicks the button with the given object name.
    const auto click = [](const char* name) {
        return [name](QWidget* d) {
            QTest::mouseClick(d->findChild<QPushButton*>(name), Qt::LeftButton);
        };
    };
    const Case cases[] = {
        {"Return at once (Cancel has the focus)",
         [](QWidget* d) { QTest::keyClick(d->focusWidget(), Qt::Key_Return); }, std::nullopt},
        {"Escape", [](QWidget* d) { QTest::keyClick(d->focusWidget(), Qt::Key_Escape); },
         std::nullopt},
        {"close box", [](QWidget* d) { d->close(); }, std::nullopt},
        {"Cancel", click("closeCancel"), std::nullopt},
        {"Run in system tray", click("closeTray"), QStringLiteral("tray")},
        {"Exit", click("closeExit"), QStringLiteral("exit")},
        {"Return on the focused Exit",
         [](QWidget* d) {
             // Two Tabs from Cancel, which has the focus at first, must land on Exit, so this case
             // depends on the buttons' tab order.
             QTest::keyClick(d->focusWidget(), Qt::Key_Tab);
             QTest::keyClick(d->focusWidget(), Qt::Key_Tab);
             QTest::keyClick(d->focusWidget(), Qt::Key_Return);
         },
         QStringLiteral("exit")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QString focused;
        const WhenModal answer([&](QWidget* dialog) {
            // The focus is read before the answer runs, so every case also checks that Cancel
            // holds the focus when the dialog opens.
            focused = dialog->focusWidget()->objectName();
            c.answer(dialog);
        });
        EXPECT_EQ(choose_close_action(nullptr), c.expected);
        EXPECT_EQ(focused, "closeCancel");
    }
}

TEST(CloseDialog, SaysWhatEachChoiceDoesInPlainWords)
{
    QStringList paragraphs;
    QString title;
    bool resizable = true;
    // Starts non-empty and resizable starts true, so the checks below fail if the dialog never
    // opens and the callback never runs.
    std::vector<std::string> unnamed{"not checked"};
    const WhenModal answer2([&](QWidget* dialog) {
        title = dialog->windowTitle();
        unnamed = unnamed_controls(dialog);
        for (auto* label : dialog->findChildren<QLabel*>("closeParagraph"))
            paragraphs << label->text();
        // Equal minimum and maximum sizes mean the dialog cannot be resized.
        resizable = dialog->minimumSize() != dialog->maximumSize();
        dialog->close();
    });
    choose_close_action(nullptr);
    EXPECT_EQ(title, "Close Tillbrook");
    EXPECT_FALSE(resizable);
    EXPECT_TRUE(unnamed.empty());
    // Four paragraphs are expected, but only the first and third are checked word for word.
    ASSERT_EQ(paragraphs.size(), 4);
    EXPECT_EQ(paragraphs[0], "Your entries are automatically saved.");
    EXPECT_EQ(paragraphs[2], "Run in system tray keeps Tillbrook and your enabled reminders "
                             "running. Look for the Tillbrook icon in the notification area to "
                             "reopen it.");
}

TEST(TrayImage, ScalesToTheSizeWithTransparentCornersAndARoseDisc)
{
    for (int size : {16, 22, 32, 64}) {
        SCOPED_TRACE(size);
        // Each size is checked for exact dimensions, an alpha channel, fully transparent corners
        // and the colour at two points.
        const QImage image = create_tray_image(size);
        EXPECT_EQ(image.size(), QSize(size, size));
        EXPECT_TRUE(image.hasAlphaChannel());
        for (QPoint corner :
             {QPoint(0, 0), QPoint(size - 1, 0), QPoint(0, size - 1), QPoint(size - 1, size - 1)})
            EXPECT_EQ(image.pixelColor(corner).alpha(), 0);
        // The heart's middle is white; the disc's lower edge is rose.
        EXPECT_EQ(image.pixelColor(size / 2, size * 2 / 5), QColor(Qt::white));
        // Samples size/16 + 1 rows above the bottom edge. At 64 that is row 64 - 1 - 4 - 1 = 58;
        // at 16 it is row 16 - 1 - 1 - 1 = 13.
        const QColor rose = image.pixelColor(size / 2, size - 1 - size / 16 - 1);
        EXPECT_GT(rose.red(), rose.green());
    }
    // With no argument the image is 64 by 64.
    EXPECT_EQ(create_tray_image().size(), QSize(64, 64));
}

TEST(SystemTrayTest, QueueAndTooltipWithoutAnIcon)
{
    // A tray check that always answers false lets the queue and tooltip be tested while no icon
    // can be made.
    SystemTray tray(
        nullptr, [] { return false; }, 0);
    // Before any update_tooltip call, the title is the no-reminders text.
    EXPECT_EQ(tray.title(), "Tillbrook — no upcoming reminders");
    EXPECT_TRUE(tray.pending().isEmpty());
    tray.push("exit");
    tray.push("exit");
    tray.push("open");
    EXPECT_EQ(tray.pending(), QStringList({"exit", "exit", "open"}));
    // pending returns the queued words in push order, duplicates included, and empties the queue,
    // so a second read is empty.
    EXPECT_TRUE(tray.pending().isEmpty());

    tray.stop(); // no icon: nothing to do
    tray.update_tooltip("Tillbrook\nnext");
    EXPECT_EQ(tray.title(), "Tillbrook\nnext");
    // start throws std::runtime_error when the tray check says no. Its message is the same
    // sentence the app later shows in its message box.
    try {
        tray.start();
        ADD_FAILURE() << "started without a tray host";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(),
                     "The system tray did not become ready. Tillbrook will stay open.");
    }
    // A failed start leaves no icon behind.
    EXPECT_EQ(tray.icon(), nullptr);
}

TEST(SystemTrayTest, AStartedIconShowsTheKeptTooltipAndItsMenuOnlyQueues)
{
    SystemTray tray(
        nullptr, [] { return true; }, 0);
    // The tooltip is set before start, so the icon must take up the kept text when it is made. The
    // markup and ampersand check that tray_tooltip_text turns them into HTML entities.
    tray.update_tooltip("Tillbrook\n<b>Ada</b> & Bo");
    tray.start();
    QSystemTrayIcon* icon = tray.icon();
    ASSERT_NE(icon, nullptr);
    tray.start();
    EXPECT_EQ(tray.icon(), icon) << "a second start does nothing";
    EXPECT_EQ(icon->toolTip(), tray_tooltip_text("Tillbrook\n<b>Ada</b> & Bo"));
    EXPECT_TRUE(icon->toolTip().contains("&lt;b&gt;Ada&lt;/b&gt; &amp; Bo"));

    QMenu* menu = icon->contextMenu();
    ASSERT_NE(menu, nullptr);
    // Two actions: the default "Open Tillbrook" and a second one that queues "exit".
    ASSERT_EQ(menu->actions().size(), 2);
    EXPECT_EQ(menu->defaultAction()->text(), "Open Tillbrook");
    menu->actions()[1]->trigger();
    menu->actions()[1]->trigger();
    // A Trigger activation, as from a click, queues "open", as the third entry shows. Neither the
    // menu nor the click acts on anything itself.
    Q_EMIT icon->activated(QSystemTrayIcon::Trigger);
    EXPECT_EQ(tray.pending(), QStringList({"exit", "exit", "open"}));

    tray.update_tooltip("Tillbrook\nlater");
    EXPECT_EQ(icon->toolTip(), tray_tooltip_text("Tillbrook\nlater"));
    // stop drops the icon, so icon() returns null afterwards.
    tray.stop();
    EXPECT_EQ(tray.icon(), nullptr);
}

class TrayAppTest : public DataFolderTest
{
protected:
    void TearDown() override
    {
        // The window is destroyed and deferred deletions are flushed before the base fixture's
        // TearDown runs, so objects freed with deleteLater are gone first.
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        DataFolderTest::TearDown();
    }

    TillbrookApp& start(bool tray_host, TillbrookApp::StartMode mode = {})
    {
        // The lambda is the tray check, fixed to the test's tray_host answer.
        window = std::make_unique<TillbrookApp>(mode, nullptr, [tray_host] { return tray_host; });
        return *window;
    }

    std::unique_ptr<TillbrookApp> window;
};

TEST_F(TrayAppTest, RunInTrayHidesTheWindowAndTheMenuBringsItBack)
{
    TillbrookApp& app = start(true);
    ASSERT_NE(app.reminders(), nullptr);
    // Answers the close dialog with "Run in system tray", so close() hides the window into the
    // tray rather than exiting.
    const WhenModal answer3([](QWidget* dialog) {
        QTest::mouseClick(dialog->findChild<QPushButton*>("closeTray"), Qt::LeftButton);
    });
    app.close();
    EXPECT_FALSE(app.isVisible());
    ASSERT_NE(app.tray().icon(), nullptr);
    EXPECT_EQ(app.tray().title(), "Tillbrook\nNo upcoming reminders enabled or scheduled");

    // Pushing "open" stands in for the menu. poll_tray then reads the queue, shows the window and
    // drops the icon, and the app is not closing.
    app.tray().push("open");
    app.poll_tray();
    EXPECT_TRUE(app.isVisible());
    EXPECT_EQ(app.tray().icon(), nullptr);
    EXPECT_FALSE(app.is_closing());
}

TEST_F(TrayAppTest, TwoQueuedExitsAskOnceEachAndTheSecondEnds)
{
    TillbrookApp& app = start(true);
    app.run_in_tray();
    ASSERT_FALSE(app.isVisible());
    // Two exits are queued before a single poll_tray call, and each one shows the window and asks
    // the close question in turn.
    app.tray().push("exit");
    app.tray().push("exit");
    int asked = 0;
    std::function<void(QWidget*)> answer = [&](QWidget* dialog) {
        ++asked;
        EXPECT_TRUE(app.isVisible()) << "the window is back under the question";
        // Cancel on the first question keeps the app running, so the second exit asks again, and
        // Exit then ends the app.
        const char* button = asked == 1 ? "closeCancel" : "closeExit";
        QTest::mouseClick(dialog->findChild<QPushButton*>(button), Qt::LeftButton);
    };
    const WhenModal answers(answer, 2);
    app.poll_tray();
    EXPECT_EQ(asked, 2);
    EXPECT_TRUE(app.is_closing());
}

TEST_F(TrayAppTest, WithoutATrayHostTheWindowStaysAndSaysWhy)
{
    // Made before the app so it catches the box that run_in_tray shows.
    const MessageBoxScript boxes;
    TillbrookApp& app = start(false);
    app.run_in_tray();
    EXPECT_TRUE(app.isVisible());
    EXPECT_EQ(app.tray().icon(), nullptr);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].title, "Could not run in system tray");
    EXPECT_EQ(boxes.shown[0].text,
              "The system tray did not become ready. Tillbrook will stay open.");
}

TEST_F(TrayAppTest, AQuietStartGoesToTheTrayOrShowsTheDashboard)
{
    {
        FamilyStore family;
        // The preference is saved before the Login start. The stores sit in a block so they are
        // destroyed before the app opens the same data.
        PreferencesStore(family).save({{"windows_startup", true}});
    }
    {
        TillbrookApp& app = start(true, TillbrookApp::StartMode::Login);
        EXPECT_TRUE(app.can_run_in_tray());
        // The Login start reaches the tray after construction rather than during it, so the test
        // waits for the icon.
        ASSERT_TRUE(eventually([&] { return app.tray().icon() != nullptr; },
                               "the quiet start to go to the tray"));
        EXPECT_FALSE(app.isVisible());
        // Resetting first ends this app before the next start; make_unique alone would build the
        // second app while the first still existed.
        window.reset();
    }
    const MessageBoxScript boxes;
    TillbrookApp& app = start(false, TillbrookApp::StartMode::Login);
    // Without a tray host, the Login start shows one message box, keeps the window visible and
    // selects no section.
    ASSERT_TRUE(eventually([&] { return boxes.shown.size() == 1u; }, "one message box"));
    EXPECT_TRUE(app.isVisible());
    EXPECT_EQ(app.current_section(), nullptr);
}

TEST_F(TrayAppTest, RemindersShowAboveTheWindowOrOnTheirOwnWhileInTheTray)
{
    TillbrookApp& app = start(true);
    {
        FamilyStore family;
        // The appointment uses member_id 1, which assumes Ada is the first row in the table.
        family.connect().exec("INSERT INTO family_members (name) VALUES ('Ada')");
        // date('now', 'localtime') puts the appointment on today, whatever the real date is.
        family.connect().exec("INSERT INTO appointments (member_id, date, reason, status) "
                              "VALUES (1, date('now', 'localtime'), 'Eyes', 'Scheduled')");
        PreferencesStore(family).save({{"appointment_enabled", true}});
    }
    ReminderService* service = app.reminders();
    // While the app is visible, the reminder window is parented to it.
    service->show_messages({"first"});
    ASSERT_NE(service->window(), nullptr);
    EXPECT_EQ(service->window()->parentWidget(), &app);
    service->window()->close();
    // Flushes deferred deletions so the closed reminder window is gone before tick is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    app.run_in_tray();
    ASSERT_FALSE(app.isVisible());
    // With the app hidden in the tray, the due appointment is shown in a window that has no
    // parent.
    service->tick();
    ASSERT_NE(service->window(), nullptr);
    EXPECT_TRUE(service->window()->isVisible());
    EXPECT_EQ(service->window()->parentWidget(), nullptr);
    EXPECT_TRUE(service->window()->text()->toPlainText().startsWith("Appointment — Ada\nEyes"));
}
