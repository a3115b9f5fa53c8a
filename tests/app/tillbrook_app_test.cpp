/*
 * Drives the whole main window through TillbrookAppTest: start() opens it on a fresh data folder,
 * and flush_deletions() runs the deferred deletes left after a section closes. MessageBoxScript
 * records each message box instead of showing it, and WhenModal answers the next modal dialog from
 * inside it. The tests follow the routing of titles to sections, the two steps of the close box,
 * keyboard focus on the dashboard, and the emergency report window. They also cover leaks across
 * many open-and-leave cycles, errors for missing or damaged records and preferences, and how a
 * theme or text size reaches widgets made after startup.
 */
#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>
#include <QTimer>
#include <gtest/gtest.h>

#include "app/appearance.h"
#include "app/dashboard_page.h"
#include "app/tillbrook_app.h"
#include "app/upcoming_summary.h"
#include "app_window_fixture.h"
#include "common/text.h"
#include "profiles/ui/family_wizard.h"
#include "reminders/ui/reminder_service.h"
#include "store/preferences_store.h"
#include "support/test_support.h"
#include "support/waits.h"
#include "support/widget_test_support.h"
#include "widgets/clipboard_support.h"
#include "widgets/confirm_dialog.h"
#include "widgets/header_band.h"
#include "widgets/message_boxes.h"
#include "widgets/section_page.h"
#include "widgets/style.h"

namespace {

// The dashboard frame; whether it is visible shows whether a section covers the home screen.
QWidget* home(const TillbrookApp& window)
{
    return window.findChild<QWidget*>(QStringLiteral("dashboardFrame"));
}

// The scrolling home canvas, used to bring a card into view before it is clicked.
QScrollArea* canvas(const TillbrookApp& window)
{
    return window.findChild<QScrollArea*>(QStringLiteral("homeCanvas"));
}

QString greeting(const TillbrookApp& window)
{
    return window.findChild<QLabel*>(QStringLiteral("greetingLabel"))->text();
}

} // namespace

// A fresh start is maximized on the dashboard with no section open, runs on DEFAULTS, and has
// already created family.db in the data folder.
TEST_F(TillbrookAppTest, StartsOnDashboardWithTitleSizesAndStores)
{
    TillbrookApp& app = start();
    EXPECT_EQ(app.windowTitle(), QStringLiteral("Tillbrook PHR — Family Edition"));
    EXPECT_EQ(app.minimumSize(), QSize(800, 580));
    EXPECT_TRUE(app.isVisible());
    EXPECT_TRUE(app.windowState() & Qt::WindowMaximized);
    ASSERT_NE(dashboard(app), nullptr);
    EXPECT_TRUE(home(app)->isVisible());
    EXPECT_EQ(app.current_section(), nullptr);
    EXPECT_NE(app.findChild<Appearance*>(), nullptr);
    EXPECT_EQ(app.preferences(), DEFAULTS);
    EXPECT_TRUE(QFile::exists(QDir(data_folder()).filePath("family.db")));
}

TEST_F(TillbrookAppTest, RoutesEveryTitle)
{
    struct Case
    {
        const char* title;
        const char* window_title;
        const char* heading;
    };
    // Some titles are aliases: "Doctors & Providers" shows Contacts, "Emergency Mode" shows the
    // records section, and "Weather" shows settings. A title with no route, such as "Garden
    // Planner", or one in the wrong case, such as "contacts", still opens a page headed by that
    // title itself.
    const Case cases[] = {
        {"Family Members", "Family Members — Tillbrook PHR", "Family Profiles"},
        {"Contacts", "Contacts — Tillbrook PHR", "Contacts"},
        {"Doctors & Providers", "Contacts — Tillbrook PHR", "Contacts"},
        {"Appointments", "Appointments — Tillbrook PHR", "Appointments"},
        {"Medications", "Medications — Tillbrook PHR", "Medications"},
        {"Vitals & Tracking", "Vitals & Tracking — Tillbrook PHR", "Vitals & Tracking"},
        {"Medical Records & Reports", "Medical Records & Reports — Tillbrook PHR",
         "Medical Records & Reports"},
        {"Emergency Mode", "Medical Records & Reports — Tillbrook PHR",
         "Medical Records & Reports"},
        {"Backup & Restore", "Backup & Restore — Tillbrook PHR", "Backup & Restore"},
        {"Settings", "Settings — Tillbrook PHR", "Settings & Preferences"},
        {"Weather", "Settings — Tillbrook PHR", "Settings & Preferences"},
        {"Help & Support", "Help & Support — Tillbrook PHR", "Help & Support"},
        {"Garden Planner", "Garden Planner — Tillbrook PHR", "Garden Planner"},
        {"contacts", "contacts — Tillbrook PHR", "contacts"},
    };
    TillbrookApp& app = start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        app.open_page(QString::fromUtf8(c.title));
        ASSERT_NE(app.current_section(), nullptr);
        EXPECT_TRUE(app.current_section()->isVisible());
        EXPECT_FALSE(home(app)->isVisible());
        EXPECT_EQ(app.windowTitle(), QString::fromUtf8(c.window_title));
        EXPECT_EQ(section_heading(app), QString::fromUtf8(c.heading));
        // Sections still to come say so.
        auto* note = app.current_section()->findChild<QLabel*>(QStringLiteral("placeholderNote"));
        // The placeholder note must appear exactly when the heading is not one of these nine built
        // sections.
        const bool built =
            QStringList{"Family Profiles",   "Contacts",       "Appointments",
                        "Vitals & Tracking", "Medications",    "Medical Records & Reports",
                        "Backup & Restore",  "Help & Support", "Settings & Preferences"}
                .contains(c.heading);
        ASSERT_EQ(note == nullptr, built);
        if (note) {
            EXPECT_EQ(note->text(), QStringLiteral("We will build this page next."));
        }

        app.close_section();
        flush_deletions();
        EXPECT_EQ(app.current_section(), nullptr);
        EXPECT_TRUE(home(app)->isVisible());
        EXPECT_EQ(app.windowTitle(), QStringLiteral("Tillbrook PHR — Family Edition"));
        // After the deferred deletes run, no SectionPage is left among the window's children.
        EXPECT_EQ(app.findChildren<SectionPage*>().size(), 0);
    }
}

// While Contacts is open, asking for Appointments and then Contacts again neither replaces it nor
// builds a new page. section_opened fires only for the first open.
TEST_F(TillbrookAppTest, SecondOpenOnlyRaisesTheOpenSection)
{
    TillbrookApp& app = start();
    QSignalSpy opened(&app, &TillbrookApp::section_opened);
    app.open_page(QStringLiteral("Contacts"));
    SectionPage* section = app.current_section();
    app.open_page(QStringLiteral("Appointments"));
    app.open_page(QStringLiteral("Contacts"));
    EXPECT_EQ(opened.count(), 1);
    EXPECT_EQ(app.current_section(), section);
    EXPECT_EQ(app.windowTitle(), QStringLiteral("Contacts — Tillbrook PHR"));
    EXPECT_EQ(section_heading(app), QStringLiteral("Contacts"));
    EXPECT_EQ(app.findChildren<SectionPage*>().size(), 1);
}

TEST_F(TillbrookAppTest, CloseBoxLeavesSectionFirstThenExits)
{
    TillbrookApp& app = start();
    app.open_page(QStringLiteral("Medications"));
    // With a section open, the close box returns false and only goes back to the dashboard,
    // without asking anything.
    EXPECT_FALSE(app.close());
    EXPECT_EQ(app.current_section(), nullptr);
    EXPECT_TRUE(app.isVisible());
    EXPECT_FALSE(app.is_closing());
    EXPECT_EQ(app.windowTitle(), QStringLiteral("Tillbrook PHR — Family Edition"));

    // On the dashboard the close box asks; Exit ends the program.
    const WhenModal answer([](QWidget* dialog) {
        // The modal here is the exit question; pressing its Exit button makes close() return true
        // and stops the clock, the tray poll and the reminder check.
        QTest::mouseClick(dialog->findChild<QPushButton*>("closeExit"), Qt::LeftButton);
    });
    EXPECT_TRUE(app.close());
    EXPECT_TRUE(app.is_closing());
    EXPECT_FALSE(app.isVisible());
    EXPECT_FALSE(app.findChild<QTimer*>(QStringLiteral("clockTimer"))->isActive());
    EXPECT_FALSE(app.findChild<QTimer*>(QStringLiteral("trayPoll"))->isActive());
    EXPECT_FALSE(app.reminders()->check_scheduled());
}

TEST_F(TillbrookAppTest, EveryCardOpensItsSectionAndCloseBoxReturns)
{
    TillbrookApp& app = start();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&app));
    int opened = 0;
    for (DashboardCard* card : dashboard(app)->cards()) {
        // Wide cards are skipped; only the ten ordinary cards are expected to open a section on a
        // click.
        if (card->is_wide())
            continue;
        SCOPED_TRACE(card->destination().toStdString());
        canvas(app)->ensureWidgetVisible(card, 0, 0);
        QTest::mouseClick(card->description_label(), Qt::LeftButton);
        ASSERT_NE(app.current_section(), nullptr);
        const bool settings =
            card->destination() == u"Weather" || card->destination() == u"Settings";
        // The family spaces are headed by what they show.
        const bool family = card->destination() == u"Family Members";
        // Cards leading to Weather or Settings land on the settings heading, and Family Members on
        // Family Profiles. Every other card's heading equals its destination.
        EXPECT_EQ(section_heading(app), settings ? QStringLiteral("Settings & Preferences")
                                        : family ? QStringLiteral("Family Profiles")
                                                 : card->destination());
        // close() here only leaves the section, so the loop never asks to exit and is_closing
        // stays false at the end.
        app.close();
        flush_deletions();
        EXPECT_EQ(app.current_section(), nullptr);
        EXPECT_TRUE(home(app)->isVisible());
        ++opened;
    }
    EXPECT_EQ(opened, 10);
    EXPECT_FALSE(app.is_closing());
}

// Home never leaves the keyboard on the invisible page: it starts on the first card, and coming
// back from a section on that section's card, so Return opens it again.
TEST_F(TillbrookAppTest, HomeFocusIsOnTheFirstCardOrTheSectionLeft)
{
    TillbrookApp& app = start();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&app));
    const auto focused_card = [] {
        auto* card = qobject_cast<DashboardCard*>(QApplication::focusWidget());
        return card ? card->destination() : QString();
    };
    QString first;
    // The first card that is not wide is where focus must rest at startup.
    for (const DashboardCard* card : app.findChild<DashboardPage*>()->cards()) {
        if (!card->is_wide() && first.isEmpty())
            first = card->destination();
    }
    EXPECT_EQ(focused_card(), first);

    app.open_page(QStringLiteral("Contacts"));
    app.close_section();
    EXPECT_EQ(focused_card(), QStringLiteral("Contacts"));
    // Return on the focused card reopens the section that was just left.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    ASSERT_NE(app.current_section(), nullptr);
    EXPECT_EQ(app.windowTitle(), QStringLiteral("Contacts — Tillbrook PHR"));
    app.close_section();
}

TEST_F(TillbrookAppTest, EmergencyButtonOpensEmergencyMode)
{
    TillbrookApp& app = start();
    auto* button = app.findChild<QPushButton*>(QStringLiteral("emergencyButton"));
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(app.windowTitle(), QStringLiteral("Medical Records & Reports — Tillbrook PHR"));
    // The report window is looked up only after pending events have run.
    QCoreApplication::processEvents();
    auto* report = app.findChild<QWidget*>(QStringLiteral("emergencyWindow"));
    ASSERT_NE(report, nullptr);
    EXPECT_TRUE(report->isVisible());
    EXPECT_TRUE(report->isWindow());
    EXPECT_EQ(report->windowTitle(), QStringLiteral("Emergency Mode — Tillbrook PHR"));
    // Closing the report opened from the dashboard goes back there, to the button.
    report->close();
    flush_deletions();
    EXPECT_EQ(app.current_section(), nullptr);
    EXPECT_EQ(app.findChild<QWidget*>(QStringLiteral("emergencyWindow")), nullptr);
    // Closing the report also leaves the section, and focus returns to the button that opened it.
    EXPECT_EQ(app.focusWidget(), button);

    // Return presses it as Space does.
    QTest::keyClick(button, Qt::Key_Return);
    ASSERT_TRUE(
        eventually([&] { return app.findChild<QWidget*>(QStringLiteral("emergencyWindow")); },
                   "Emergency Mode opens on Return"));
    app.findChild<QWidget*>(QStringLiteral("emergencyWindow"))->close();
    flush_deletions();
}

TEST_F(TillbrookAppTest, OpeningAndLeavingSectionsLeavesNothingBehind)
{
    TillbrookApp& app = start();
    // One open-and-leave cycle of a section that reads records.
    auto cycle = [&] {
        app.open_page(QStringLiteral("Appointments"));
        app.close_section();
        flush_deletions();
    };
    // The dashboard reads its upcoming card again on each return; what a read uses goes once
    // it has answered.
    auto* upcoming = app.findChild<UpcomingSummary*>();
    ASSERT_NE(upcoming, nullptr);
    // Waits for worker reads and the upcoming card's answer, then runs deferred deletes, so
    // objects from the last cycle are counted only if they really remain.
    const auto settled = [&] {
        const bool answered = QThreadPool::globalInstance()->waitForDone(5000) &&
                              eventually([&] { return !upcoming->loading(); }, "the card");
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return answered;
    };
    // A first cycle before counting lets anything made once, on first use, exist in the baseline,
    // so only growth per cycle would show.
    cycle();
    ASSERT_TRUE(settled());
    const auto widgets = QApplication::allWidgets().size();
    const auto children = app.findChildren<QObject*>().size();
    for (int i = 0; i < 100; ++i)
        cycle();
    ASSERT_TRUE(settled());
    EXPECT_EQ(QApplication::allWidgets().size(), widgets);
    EXPECT_EQ(app.findChildren<QObject*>().size(), children);
}

TEST_F(TillbrookAppTest, SectionNeedingRecordsShowsErrorWhenTheyCannotBeOpened)
{
    TillbrookApp& app = start();
    const QString db = QDir(data_folder()).filePath("family.db");
    ASSERT_TRUE(QFile::remove(db));
    // A folder in place of the file makes every attempt to open the records fail.
    ASSERT_TRUE(QDir().mkpath(db)); // a folder where the file should be

    MessageBoxScript boxes;
    app.open_page(QStringLiteral("Contacts"));
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].title, QStringLiteral("Cannot open family records"));
    EXPECT_FALSE(boxes.shown[0].text.isEmpty());
    EXPECT_EQ(app.current_section(), nullptr);
    EXPECT_TRUE(home(app)->isVisible());
    EXPECT_EQ(app.windowTitle(), QStringLiteral("Tillbrook PHR — Family Edition"));

    // Help needs no records and still opens.
    app.open_page(QStringLiteral("Help & Support"));
    EXPECT_NE(app.current_section(), nullptr);
    // No second box appears, so the failure is reported only when a section needs records.
    EXPECT_EQ(boxes.shown.size(), 1u);
}

TEST_F(TillbrookAppTest, ADamagedFileIsNamedWithWhatToDo)
{
    const QString db = QDir(data_folder()).filePath("family.db");
    {
        // Creates a real records file first, so the bytes written next replace an existing
        // database.
        FamilyStore family;
    }
    QFile file(db);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // 4096 bytes of 'x' are not a SQLite file, so opening it fails with SQLite's "file is not a
    // database" error.
    file.write(QByteArray(4096, 'x'));
    file.close();

    MessageBoxScript boxes;
    TillbrookApp& app = start();
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].title, QStringLiteral("Preferences could not be loaded"));
    // The message starts with the file's path, points to Backup & Restore, and ends with the error
    // from SQLite.
    EXPECT_TRUE(boxes.shown[0].text.startsWith(db + QStringLiteral(" is damaged")));
    EXPECT_TRUE(boxes.shown[0].text.contains(QStringLiteral("Backup & Restore")));
    EXPECT_TRUE(boxes.shown[0].text.endsWith(QStringLiteral("file is not a database")));

    app.open_page(QStringLiteral("Contacts"));
    ASSERT_EQ(boxes.shown.size(), 2u);
    EXPECT_EQ(boxes.shown[1].title, QStringLiteral("Cannot open family records"));
    EXPECT_TRUE(boxes.shown[1].text.startsWith(db + QStringLiteral(" is damaged")));
    // The failed open must not leave the busy cursor behind.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "the waiting cursor is gone";
}

TEST_F(TillbrookAppTest, UnreadablePreferencesShowErrorAndRunOnDefaults)
{
    {
        FamilyStore family;
        PreferencesStore store(family);
        store.save({{"display_name", "Ada"}});
        auto db = family.connect();
        // Cuts the stored preferences JSON short, so it cannot be parsed on the next start.
        db.exec("UPDATE app_preferences SET fields = '{\"theme\": ' WHERE id = 1");
    }
    MessageBoxScript boxes;
    TillbrookApp& app = start();
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].title, QStringLiteral("Preferences could not be loaded"));
    EXPECT_EQ(boxes.shown[0].text,
              QStringLiteral("The saved preferences are damaged and could not be read."));
    EXPECT_EQ(app.preferences(), DEFAULTS);
    // With preferences unreadable no Appearance is built, and the greeting falls back to "Good
    // ..." with no name after a comma.
    EXPECT_EQ(app.findChild<Appearance*>(), nullptr);
    ASSERT_NE(dashboard(app), nullptr);
    EXPECT_TRUE(greeting(app).startsWith(QStringLiteral("Good ")));
    EXPECT_FALSE(greeting(app).contains(u','));
}

TEST_F(TillbrookAppTest, GreetingUsesStoredNameAfterLeavingSection)
{
    TillbrookApp& app = start();
    EXPECT_FALSE(greeting(app).contains(u','));
    app.open_page(QStringLiteral("Settings"));
    auto* name = app.current_section()->findChild<QLineEdit*>(QStringLiteral("displayName"));
    ASSERT_NE(name, nullptr);
    // Leaving and inner spaces must be trimmed and collapsed to single spaces. The name reaches
    // the greeting just by leaving settings.
    name->setText(QStringLiteral("  Mary   Ann "));
    app.close_section();
    EXPECT_TRUE(greeting(app).endsWith(QStringLiteral(", Mary Ann")));
}

TEST_F(TillbrookAppTest, QuietStartWithoutTrayEndsAtOnce)
{
    FamilyStore family;
    PreferencesStore(family).save({{"windows_startup", false}});
    // Built directly in login start mode rather than through start(), with the startup preference
    // stored as off.
    TillbrookApp app(TillbrookApp::StartMode::Login);
    // Without the startup preference the window cannot stay in the tray, so close_app ends the
    // program.
    EXPECT_FALSE(app.can_run_in_tray());
    app.close_app();
    EXPECT_TRUE(app.is_closing());
    EXPECT_FALSE(app.isVisible());
}

TEST_F(TillbrookAppTest, StoredThemeAndTextSizeReachWidgetsMadeAfterStartUp)
{
    {
        FamilyStore family;
        PreferencesStore(family).save({{"theme", "Soft Lavender"}, {"font_size", "Large"}});
    }
    // Measured before start(), so it is the size before the stored Large text size is applied.
    const double standard = style::font(11).pointSizeF();
    TillbrookApp& app = start();
    auto* header = app.findChild<QFrame*>(QStringLiteral("homeHeader"));
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(shown_at(header, QPoint(3, 3)), QColor(QStringLiteral("#EAE3F1")));

    app.open_page(QStringLiteral("Backup & Restore"));
    // A band made after startup must still pick up the stored theme colour and the scaled heading
    // font.
    auto* band = new HeaderBand(QStringLiteral("Later"), {}, app.current_section());
    band->show();
    EXPECT_EQ(shown_at(band, QPoint(3, 3)), QColor(QStringLiteral("#EAE3F1")));
    EXPECT_DOUBLE_EQ(band->title_label()->font().pointSizeF(), style::font(17).pointSizeF());
    // Large scales body text by 1.15.
    EXPECT_DOUBLE_EQ(style::font(11).pointSizeF(), standard * 1.15);

    app.close_section();
    // Destroying the window puts the text scale back, so later tests see the standard size.
    window.reset();
    EXPECT_DOUBLE_EQ(style::font(11).pointSizeF(), standard);
}

TEST_F(TillbrookAppTest, EditingMenusServeWindowsMadeAfterStartUp)
{
    start();
    // The menus hang off the application object, so windows made after startup are served too.
    auto* support = qApp->findChild<ClipboardSupport*>();
    ASSERT_NE(support, nullptr) << "the main window installs the editing menus";

    QLabel later(QStringLiteral("Blood type O+"));
    later.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&later));
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5),
                            later.mapToGlobal(QPoint(5, 5)));
    // A context menu event on a label made after startup must still open the editing menu.
    QApplication::sendEvent(&later, &event);
    ASSERT_NE(support->last_menu(), nullptr);
    ASSERT_TRUE(
        eventually([&] { return support->last_menu()->isVisible(); }, "the editing menu to show"));
    support->last_menu()->hide();
}

TEST_F(TillbrookAppTest, ConfirmationDialogTakesTheThemeAccent)
{
    {
        FamilyStore family;
        PreferencesStore(family).save({{"theme", "Soft Sage"}});
    }
    TillbrookApp& app = start();
    QColor band, action, cancel;
    // Reads the colours of the dialog's band and buttons while it is showing, then declines it
    // with Escape.
    const WhenModal answer2([&](QWidget* dialog) {
        band = shown_at(dialog->findChild<HeaderBand*>(), QPoint(3, 3));
        action = face_of(dialog->findChild<QPushButton*>(QStringLiteral("confirmAction")));
        cancel = face_of(dialog->findChild<QPushButton*>(QStringLiteral("confirmCancel")));
        QTest::keyClick(dialog, Qt::Key_Escape);
    });
    // Escape declines, so confirm_action returns false.
    EXPECT_FALSE(confirm_action(&app, QStringLiteral("Delete profile?"),
                                QStringLiteral("This removes everything."),
                                QStringLiteral("Delete Profile")));
    // The band and the action button take the theme's colour, while Cancel keeps a separate face.
    EXPECT_EQ(band, QColor(QStringLiteral("#E3EDE3")));
    EXPECT_EQ(action, QColor(QStringLiteral("#E3EDE3")));
    EXPECT_EQ(cancel, QColor(QStringLiteral("#ECE8E4")));
}

// The family spaces come first on the way out; typing not yet stored survives the end of the
// session.
TEST_F(TillbrookAppTest, FamilyMembersStepsBackToTheSpacesAndKeepsTypingAtLogout)
{
    TillbrookApp& app = start();
    app.open_page(QStringLiteral("Family Members"));
    auto* wizard = qobject_cast<FamilyWizard*>(app.current_section());
    ASSERT_NE(wizard, nullptr);
    // A long autosave delay means drafts are stored only by the explicit calls below.
    wizard->set_autosave_delay(60000); // nothing stored by the timer in this test
    wizard->start();
    auto* name = wizard->body()->findChild<QLineEdit*>(QStringLiteral("nameField"));
    QTest::keyClicks(name, "Ada");
    // Unfinished typing is stored as the draft under the key "new".
    app.store_unfinished_work();
    EXPECT_EQ(text_field(FamilyStore().drafts().at(QStringLiteral("new")), "name"), "Ada");

    QTest::keyClicks(name, "m");
    // The first close returns the wizard to its Family page and stores the latest typing, without
    // leaving the section.
    EXPECT_FALSE(app.close()); // the close box: back to the spaces, the typing stored
    EXPECT_EQ(app.current_section(), wizard);
    EXPECT_EQ(wizard->current_page(), FamilyWizard::Page::Family);
    EXPECT_EQ(text_field(FamilyStore().drafts().at(QStringLiteral("new")), "name"), "Adam");
    // Only the second close leaves the wizard for the dashboard.
    EXPECT_FALSE(app.close()); // and then back home
    EXPECT_EQ(app.current_section(), nullptr);
}
