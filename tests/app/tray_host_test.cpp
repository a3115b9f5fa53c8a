/*
 * Drives a real TillbrookApp into the tray and checks the outcome the environment claims. With
 * TILLBROOK_TRAY_HOST set to "yes", the window hides and a tray icon with a tooltip appears. Any
 * other non-empty value expects the stay-open message box instead. On the tray path, the icon's
 * first menu action brings the window back and drops the icon.
 */
#include <QMenu>
#include <QSystemTrayIcon>
#include <QTest>
#include <gtest/gtest.h>

#include "app/tillbrook_app.h"
#include "support/test_support.h"
#include "support/waits.h"
#include "widgets/message_boxes.h"

// Against a real tray host on an X display; scripts/check-tray starts one (Xvfb and trayer)
// and sets TILLBROOK_TRAY_HOST. Elsewhere these are skipped: a tray host cannot be relied on.
class TrayHostTest : public DataFolderTest
{
protected:
    void SetUp() override
    {
        // An unset or empty variable returns from SetUp before DataFolderTest::SetUp runs.
        if (qEnvironmentVariable("TILLBROOK_TRAY_HOST").isEmpty())
            GTEST_SKIP() << "needs a tray host: scripts/check-tray";
        DataFolderTest::SetUp();
    }
};

TEST_F(TrayHostTest, IconShowsTakesTheTooltipAndOpenRestoresTheWindow)
{
    const bool host = qEnvironmentVariable("TILLBROOK_TRAY_HOST") == u"yes";
    // Checks that the variable's claim matches what Qt reports before anything is built, so a
    // wrong setting fails here rather than deeper in the test.
    ASSERT_EQ(QSystemTrayIcon::isSystemTrayAvailable(), host);
    const MessageBoxScript boxes;
    TillbrookApp app;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&app));
    app.run_in_tray();
    if (!host) {
        EXPECT_TRUE(app.isVisible());
        ASSERT_EQ(boxes.shown.size(), 1u);
        EXPECT_EQ(boxes.shown[0].text,
                  "The system tray did not become ready. Tillbrook will stay open.");
        return;
    }
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_FALSE(app.isVisible());
    QSystemTrayIcon* icon = app.tray().icon();
    ASSERT_NE(icon, nullptr);
    // The icon may not be visible right away, so its visibility is polled rather than read once.
    ASSERT_TRUE(eventually([&] { return icon->isVisible(); }, "the tray icon to show"));
    EXPECT_TRUE(icon->toolTip().contains("No upcoming reminders enabled or scheduled"));
    app.tray().update_tooltip("Tillbrook\nchanged");
    EXPECT_TRUE(icon->toolTip().contains("changed"));

    icon->contextMenu()->actions().first()->trigger(); // "Open Tillbrook"
    ASSERT_TRUE(eventually([&] { return app.isVisible(); }, "the window to come back"));
    EXPECT_EQ(app.tray().icon(), nullptr);
}
