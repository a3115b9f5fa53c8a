#include <QApplication>
#include <QChart>
#include <QComboBox>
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
#include <QTimer>
#include <gtest/gtest.h>

#include "app/appearance.h"
#include "app/dashboard_page.h"
#include "app/routes.h"
#include "app/tillbrook_app.h"
#include "appointments/appointment_store.h"
#include "common/text.h"
#include "profiles/ui/family_wizard.h"
#include "reminders/ui/reminder_service.h"
#include "settings/ui/dashboard_weather.h"
#include "store/preferences_store.h"
#include "support/test_support.h"
#include "support/widget_test_support.h"
#include "vitals/ui/trend_chart.h"
#include "widgets/autosave_editor.h"
#include "widgets/choice_combobox.h"
#include "widgets/clipboard_support.h"
#include "widgets/confirm_dialog.h"
#include "widgets/header_band.h"
#include "widgets/message_boxes.h"
#include "widgets/record_page.h"
#include "widgets/section_page.h"
#include "widgets/style.h"

namespace {

void flush_deletions()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

DashboardPage* dashboard(const TillbrookApp& window)
{
    return window.findChild<DashboardPage*>();
}

QWidget* home(const TillbrookApp& window)
{
    return window.findChild<QWidget*>(QStringLiteral("dashboardFrame"));
}

QScrollArea* canvas(const TillbrookApp& window)
{
    return window.findChild<QScrollArea*>(QStringLiteral("homeCanvas"));
}

QString greeting(const TillbrookApp& window)
{
    return window.findChild<QLabel*>(QStringLiteral("greetingLabel"))->text();
}

// The heading of the open section: a built page's header band or a stand-in's title.
QString section_heading(const TillbrookApp& window)
{
    if (!window.current_section())
        return {};
    for (const char* name : {"placeholderTitle", "headerTitle"})
        if (auto* label = window.current_section()->findChild<QLabel*>(QString::fromLatin1(name)))
            return label->text();
    return {};
}

} // namespace

class TillbrookAppTest : public DataFolderTest
{
protected:
    void TearDown() override
    {
        window.reset();
        flush_deletions();
        DataFolderTest::TearDown();
    }

    TillbrookApp& start()
    {
        window = std::make_unique<TillbrookApp>();
        return *window;
    }

    std::unique_ptr<TillbrookApp> window;
};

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
        EXPECT_EQ(app.findChildren<SectionPage*>().size(), 0);
    }
}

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
    EXPECT_FALSE(app.close());
    EXPECT_EQ(app.current_section(), nullptr);
    EXPECT_TRUE(app.isVisible());
    EXPECT_FALSE(app.is_closing());
    EXPECT_EQ(app.windowTitle(), QStringLiteral("Tillbrook PHR — Family Edition"));

    // On the dashboard the close box asks; Exit ends the program.
    when_modal([](QWidget* dialog) {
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
        EXPECT_EQ(section_heading(app), settings ? QStringLiteral("Settings & Preferences")
                                        : family ? QStringLiteral("Family Profiles")
                                                 : card->destination());
        app.close();
        flush_deletions();
        EXPECT_EQ(app.current_section(), nullptr);
        EXPECT_TRUE(home(app)->isVisible());
        ++opened;
    }
    EXPECT_EQ(opened, 10);
    EXPECT_FALSE(app.is_closing());
}

TEST_F(TillbrookAppTest, DashboardOpensWithNothingPreselected)
{
    // A stray Return or Space at start-up or after leaving a section opens nothing.
    TillbrookApp& app = start();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&app));
    auto* emergency = app.findChild<QPushButton*>(QStringLiteral("emergencyButton"));
    const auto nothing_selected = [&] {
        QWidget* focus = QApplication::focusWidget();
        return focus != emergency && !qobject_cast<DashboardCard*>(focus);
    };
    EXPECT_TRUE(nothing_selected());

    app.open_page(QStringLiteral("Contacts"));
    app.close_section();
    EXPECT_TRUE(nothing_selected());
    QTest::keyClick(&app, Qt::Key_Space);
    EXPECT_EQ(app.current_section(), nullptr);
}

TEST_F(TillbrookAppTest, EmergencyButtonOpensEmergencyMode)
{
    TillbrookApp& app = start();
    auto* button = app.findChild<QPushButton*>(QStringLiteral("emergencyButton"));
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(app.windowTitle(), QStringLiteral("Medical Records & Reports — Tillbrook PHR"));
    QCoreApplication::processEvents();
    auto* report = app.findChild<QWidget*>(QStringLiteral("emergencyWindow"));
    ASSERT_NE(report, nullptr);
    EXPECT_TRUE(report->isVisible());
    EXPECT_TRUE(report->isWindow());
    EXPECT_EQ(report->windowTitle(), QStringLiteral("Emergency Mode — Tillbrook PHR"));
    // Closing the report opened from the dashboard goes back there.
    report->close();
    flush_deletions();
    EXPECT_EQ(app.current_section(), nullptr);
    EXPECT_EQ(app.findChild<QWidget*>(QStringLiteral("emergencyWindow")), nullptr);
}

TEST_F(TillbrookAppTest, OpeningAndLeavingSectionsLeavesNothingBehind)
{
    TillbrookApp& app = start();
    auto cycle = [&] {
        app.open_page(QStringLiteral("Appointments"));
        app.close_section();
        flush_deletions();
    };
    cycle();
    const auto widgets = QApplication::allWidgets().size();
    const auto children = app.findChildren<QObject*>().size();
    for (int i = 0; i < 100; ++i)
        cycle();
    EXPECT_EQ(QApplication::allWidgets().size(), widgets);
    EXPECT_EQ(app.findChildren<QObject*>().size(), children);
}

TEST_F(TillbrookAppTest, SectionNeedingRecordsShowsErrorWhenTheyCannotBeOpened)
{
    TillbrookApp& app = start();
    const QString db = QDir(data_folder()).filePath("family.db");
    ASSERT_TRUE(QFile::remove(db));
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
    EXPECT_EQ(boxes.shown.size(), 1u);
}

TEST_F(TillbrookAppTest, ADamagedFileIsNamedWithWhatToDo)
{
    const QString db = QDir(data_folder()).filePath("family.db");
    {
        FamilyStore family;
    }
    QFile file(db);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(QByteArray(4096, 'x'));
    file.close();

    MessageBoxScript boxes;
    TillbrookApp& app = start();
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].title, QStringLiteral("Preferences could not be loaded"));
    EXPECT_TRUE(boxes.shown[0].text.startsWith(db + QStringLiteral(" is damaged")));
    EXPECT_TRUE(boxes.shown[0].text.contains(QStringLiteral("Backup & Restore")));
    EXPECT_TRUE(boxes.shown[0].text.endsWith(QStringLiteral("file is not a database")));

    app.open_page(QStringLiteral("Contacts"));
    ASSERT_EQ(boxes.shown.size(), 2u);
    EXPECT_EQ(boxes.shown[1].title, QStringLiteral("Cannot open family records"));
    EXPECT_TRUE(boxes.shown[1].text.startsWith(db + QStringLiteral(" is damaged")));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "the waiting cursor is gone";
}

TEST_F(TillbrookAppTest, UnreadablePreferencesShowErrorAndRunOnDefaults)
{
    {
        FamilyStore family;
        PreferencesStore store(family);
        store.save({{"display_name", "Ada"}});
        auto db = family.connect();
        db.exec("UPDATE app_preferences SET fields = '{\"theme\": ' WHERE id = 1");
    }
    MessageBoxScript boxes;
    TillbrookApp& app = start();
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].title, QStringLiteral("Preferences could not be loaded"));
    EXPECT_EQ(boxes.shown[0].text,
              QStringLiteral("The saved preferences are damaged and could not be read."));
    EXPECT_EQ(app.preferences(), DEFAULTS);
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
    name->setText(QStringLiteral("  Mary   Ann "));
    app.close_section();
    EXPECT_TRUE(greeting(app).endsWith(QStringLiteral(", Mary Ann")));
}

TEST_F(TillbrookAppTest, QuietStartWithoutTrayEndsAtOnce)
{
    FamilyStore family;
    PreferencesStore(family).save({{"windows_startup", false}});
    TillbrookApp app(TillbrookApp::StartMode::Login);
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
    const double standard = style::font(11).pointSizeF();
    TillbrookApp& app = start();
    auto* header = app.findChild<QFrame*>(QStringLiteral("homeHeader"));
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(shown_at(header, QPoint(3, 3)), QColor(QStringLiteral("#EAE3F1")));

    app.open_page(QStringLiteral("Backup & Restore"));
    auto* band = new HeaderBand(QStringLiteral("Later"), {}, app.current_section());
    band->show();
    EXPECT_EQ(shown_at(band, QPoint(3, 3)), QColor(QStringLiteral("#EAE3F1")));
    EXPECT_DOUBLE_EQ(band->title_label()->font().pointSizeF(), style::font(17).pointSizeF());
    EXPECT_DOUBLE_EQ(style::font(11).pointSizeF(), standard * 1.15);

    app.close_section();
    window.reset();
    EXPECT_DOUBLE_EQ(style::font(11).pointSizeF(), standard);
}

TEST_F(TillbrookAppTest, EditingMenusServeWindowsMadeAfterStartUp)
{
    start();
    auto* support = qApp->findChild<ClipboardSupport*>();
    ASSERT_NE(support, nullptr) << "the main window installs the editing menus";

    QLabel later(QStringLiteral("Blood type O+"));
    later.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&later));
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5),
                            later.mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(&later, &event);
    ASSERT_NE(support->last_menu(), nullptr);
    QTRY_VERIFY(support->last_menu()->isVisible());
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
    when_modal([&](QWidget* dialog) {
        band = shown_at(dialog->findChild<HeaderBand*>(), QPoint(3, 3));
        action = face_of(dialog->findChild<QPushButton*>(QStringLiteral("confirmAction")));
        cancel = face_of(dialog->findChild<QPushButton*>(QStringLiteral("confirmCancel")));
        QTest::keyClick(dialog, Qt::Key_Escape);
    });
    EXPECT_FALSE(confirm_action(&app, QStringLiteral("Delete profile?"),
                                QStringLiteral("This removes everything."),
                                QStringLiteral("Delete Profile")));
    EXPECT_EQ(band, QColor(QStringLiteral("#E3EDE3")));
    EXPECT_EQ(action, QColor(QStringLiteral("#E3EDE3")));
    EXPECT_EQ(cancel, QColor(QStringLiteral("#ECE8E4")));
}

namespace {

// A section with work of its own: it may refuse to close, count what it stored and go back a
// step on the close box.
class WorkPage : public SectionPage
{
public:
    WorkPage(const SectionContext& context, QWidget* parent)
        : SectionPage(parent), title(context.title), heading(context.heading),
          has_records(context.family.has_value())
    {
        setObjectName(QStringLiteral("workPage"));
        last = this;
    }
    ~WorkPage() override
    {
        if (last == this)
            last = nullptr;
    }

    bool can_close() override
    {
        ++close_questions;
        return may_close;
    }
    bool store_unfinished() override
    {
        ++stores;
        return true;
    }
    void handle_window_close() override
    {
        if (steps_back > 0)
            --steps_back;
        else
            Q_EMIT close_requested();
    }

    static inline WorkPage* last = nullptr;
    QString title, heading;
    bool has_records;
    bool may_close = true;
    int close_questions = 0;
    int stores = 0;
    int steps_back = 0;
};

} // namespace

TEST_F(TillbrookAppTest, ANewSectionIsItsPageClassAndOneRoute)
{
    const ScopedRoute route({"Garden Log", nullptr, true, make_section<WorkPage>});
    const ScopedRoute alias({"Garden", "Garden Log", false, make_section<WorkPage>});
    TillbrookApp& app = start();

    app.open_page(QStringLiteral("Garden Log"));
    ASSERT_NE(WorkPage::last, nullptr);
    EXPECT_EQ(app.current_section(), WorkPage::last);
    EXPECT_TRUE(WorkPage::last->isVisible());
    EXPECT_TRUE(WorkPage::last->has_records);
    EXPECT_EQ(app.windowTitle(), QStringLiteral("Garden Log — Tillbrook PHR"));
    app.close_section();
    flush_deletions();
    EXPECT_EQ(WorkPage::last, nullptr) << "leaving the section destroys its page";

    app.open_page(QStringLiteral("Garden"));
    ASSERT_NE(WorkPage::last, nullptr);
    EXPECT_EQ(WorkPage::last->title, QStringLiteral("Garden"));
    EXPECT_EQ(WorkPage::last->heading, QStringLiteral("Garden Log"));
    EXPECT_FALSE(WorkPage::last->has_records);
    EXPECT_EQ(app.windowTitle(), QStringLiteral("Garden Log — Tillbrook PHR"));
}

TEST_F(TillbrookAppTest, ASectionThatCannotCloseKeepsTheWindowOpen)
{
    const ScopedRoute route({"Garden Log", nullptr, false, make_section<WorkPage>});
    TillbrookApp& app = start();
    app.open_page(QStringLiteral("Garden Log"));
    WorkPage* page = WorkPage::last;
    page->may_close = false;

    app.close_section();
    EXPECT_FALSE(app.close()) << "the close box";
    app.close_app();
    EXPECT_EQ(app.current_section(), page);
    EXPECT_TRUE(page->isVisible());
    EXPECT_FALSE(app.is_closing());
    EXPECT_TRUE(app.isVisible());
    EXPECT_EQ(page->close_questions, 3);

    page->may_close = true;
    app.close_app();
    EXPECT_TRUE(app.is_closing());
}

TEST_F(TillbrookAppTest, TheCloseBoxLetsTheSectionGoBackAStepFirst)
{
    const ScopedRoute route({"Garden Log", nullptr, false, make_section<WorkPage>});
    TillbrookApp& app = start();
    app.open_page(QStringLiteral("Garden Log"));
    WorkPage::last->steps_back = 1;
    EXPECT_FALSE(app.close());
    EXPECT_NE(app.current_section(), nullptr);
    EXPECT_FALSE(app.close());
    EXPECT_EQ(app.current_section(), nullptr);
    EXPECT_TRUE(app.isVisible());
}

TEST_F(TillbrookAppTest, ASectionCanOpenAnotherAndLogoutStoresItsWork)
{
    const ScopedRoute route({"Garden Log", nullptr, false, make_section<WorkPage>});
    TillbrookApp& app = start();
    QSignalSpy opened(&app, &TillbrookApp::section_opened);
    app.open_page(QStringLiteral("Garden Log"));
    WorkPage* page = WorkPage::last;
    app.store_unfinished_work();
    EXPECT_EQ(page->stores, 1);

    Q_EMIT page->open_requested(QStringLiteral("Help & Support"));
    EXPECT_EQ(section_heading(app), QStringLiteral("Help & Support"));
    ASSERT_EQ(opened.count(), 2);
    EXPECT_EQ(opened.at(1).at(0).toString(), QStringLiteral("Help & Support"));

    // A section that refuses to close stays, and nothing else opens.
    Q_EMIT app.current_section()->close_requested();
    app.open_page(QStringLiteral("Garden Log"));
    WorkPage::last->may_close = false;
    Q_EMIT WorkPage::last->open_requested(QStringLiteral("Contacts"));
    EXPECT_EQ(app.current_section(), WorkPage::last);
}

TEST_F(TillbrookAppTest, APageThatFailsToBuildShowsWhy)
{
    const ScopedRoute route({"Garden Log", nullptr, false, [](SectionContext&, QWidget*) {
                                 throw std::runtime_error("The garden is closed.");
                                 return static_cast<SectionPage*>(nullptr);
                             }});
    TillbrookApp& app = start();
    app.open_page(QStringLiteral("Garden Log"));
    EXPECT_EQ(section_heading(app), QStringLiteral("Garden Log"));
    auto* note = app.current_section()->findChild<QLabel*>(QStringLiteral("placeholderNote"));
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->text(), QStringLiteral("This page could not be opened. The garden is closed."));
}

// The family spaces come first on the way out; typing not yet stored survives the end of the
// session.
TEST_F(TillbrookAppTest, FamilyMembersStepsBackToTheSpacesAndKeepsTypingAtLogout)
{
    TillbrookApp& app = start();
    app.open_page(QStringLiteral("Family Members"));
    auto* wizard = qobject_cast<FamilyWizard*>(app.current_section());
    ASSERT_NE(wizard, nullptr);
    wizard->set_autosave_delay(60000); // nothing stored by the timer in this test
    wizard->start();
    auto* name = wizard->body()->findChild<QLineEdit*>(QStringLiteral("nameField"));
    QTest::keyClicks(name, "Ada");
    app.store_unfinished_work();
    EXPECT_EQ(text_field(FamilyStore().drafts().at(QStringLiteral("new")), "name"), "Ada");

    QTest::keyClicks(name, "m");
    EXPECT_FALSE(app.close()); // the close box: back to the spaces, the typing stored
    EXPECT_EQ(app.current_section(), wizard);
    EXPECT_EQ(wizard->current_page(), FamilyWizard::Page::Family);
    EXPECT_EQ(text_field(FamilyStore().drafts().at(QStringLiteral("new")), "name"), "Adam");
    EXPECT_FALSE(app.close()); // and then back home
    EXPECT_EQ(app.current_section(), nullptr);
}

// A new user's first visit to the list sections: a contact and two appointments, one editor
// left half-way when the program ends, and that appointment finished after a restart.
TEST_F(TillbrookAppTest, UnfinishedAppointmentOutlivesARestart)
{
    FamilyStore().save({{"name", "Ada"}});
    TillbrookApp& app = start();
    auto editor_field = [&](const char* name) {
        auto* section = app.current_section();
        auto* editor = section->findChild<AutosaveEditor*>();
        return editor ? editor->findChild<QWidget*>(QString::fromLatin1(name)) : nullptr;
    };
    auto editor = [&] { return app.current_section()->findChild<AutosaveEditor*>(); };
    auto choose_member = [&] {
        auto* box = qobject_cast<QComboBox*>(editor_field("memberBox"));
        box->setCurrentIndex(0);
        Q_EMIT box->activated(0);
    };

    app.open_page(QStringLiteral("Contacts"));
    QTest::mouseClick(app.current_section()->findChild<QPushButton*>("addButton"), Qt::LeftButton);
    ASSERT_NE(editor(), nullptr);
    choose_member();
    QTest::keyClicks(editor_field("nameField"), QStringLiteral("Grace"));
    qobject_cast<ChoiceCombobox*>(editor_field("typeBox"))->value()->set("Caregiver");
    ASSERT_TRUE(editor()->save());
    flush_deletions();
    app.close_section();
    flush_deletions();

    app.open_page(QStringLiteral("Appointments"));
    for (const char* reason : {"Dentist", "Physio"}) {
        QTest::mouseClick(app.current_section()->findChild<QPushButton*>("addButton"),
                          Qt::LeftButton);
        ASSERT_NE(editor(), nullptr);
        choose_member();
        QTest::keyClicks(editor_field("reasonField"), QString::fromUtf8(reason));
        QTest::keyClicks(editor_field("dateField"), QStringLiteral("2026-12-20"));
        if (std::string_view(reason) == "Dentist") {
            ASSERT_TRUE(editor()->save());
            flush_deletions();
        }
    }
    // The program ends with the second editor open and its typing not yet stored.
    app.store_unfinished_work();
    window.reset();
    flush_deletions();

    TillbrookApp& again = start();
    again.open_page(QStringLiteral("Appointments"));
    auto* page = again.current_section();
    auto* continue_button = page->findChild<QPushButton*>("continueButton");
    ASSERT_TRUE(continue_button->isEnabled());
    QTest::mouseClick(continue_button, Qt::LeftButton);
    auto* reopened = page->findChild<AutosaveEditor*>();
    ASSERT_NE(reopened, nullptr);
    EXPECT_EQ(reopened->findChild<QLineEdit*>("reasonField")->text(), QStringLiteral("Physio"));
    ASSERT_TRUE(reopened->save());
    flush_deletions();
    EXPECT_FALSE(continue_button->isEnabled());

    const Json records = AppointmentStore(FamilyStore()).records();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(FamilyStore().members()[0]["contacts"][0]["name"], "Grace");
}

// A new user records a week of blood pressure for an adult, then sees the guidance and the
// chart.
TEST_F(TillbrookAppTest, AWeekOfBloodPressureShowsGuidanceAndAChart)
{
    FamilyStore().save({{"name", "Ada"}, {"birth_date", "1970-05-01"}});
    TillbrookApp& app = start();
    app.open_page(QStringLiteral("Vitals & Tracking"));
    auto* page = app.current_section();
    ASSERT_NE(page, nullptr);
    auto editor = [&] { return page->findChild<AutosaveEditor*>(); };
    auto field = [&](const char* name) {
        return editor()->findChild<QWidget*>(QString::fromLatin1(name));
    };
    for (int day = 1; day <= 7; ++day) {
        QTest::mouseClick(page->findChild<QPushButton*>("addButton"), Qt::LeftButton);
        ASSERT_NE(editor(), nullptr);
        auto* member = qobject_cast<QComboBox*>(field("memberBox"));
        member->setCurrentIndex(0);
        Q_EMIT member->activated(0);
        qobject_cast<ChoiceCombobox*>(field("typeBox"))->value()->set("Blood Pressure");
        auto* date = qobject_cast<QLineEdit*>(field("dateField"));
        date->setText(QStringLiteral("2026-12-0%1").arg(day));
        QTest::keyClicks(field("readingField"), QStringLiteral("%1/82").arg(124 + day));
        ASSERT_TRUE(editor()->save());
        flush_deletions();
    }
    auto* member_filter = page->findChild<QComboBox*>("filterBox");
    auto* type_filter = page->findChild<QComboBox*>("secondFilterBox");
    member_filter->setCurrentIndex(1);
    type_filter->setCurrentIndex(type_filter->findText("Blood Pressure"));
    auto* table = page->findChild<RecordTable*>();
    ASSERT_EQ(table->shown_count(), 7);
    table->selectRow(0);
    EXPECT_TRUE(page->findChild<DetailsPane*>()->text().contains(
        QStringLiteral("General range guide: Blood pressure is above the usual range")));
    auto* chart = page->findChild<TrendChart*>();
    ASSERT_TRUE(chart->has_trend());
    EXPECT_EQ(chart->chart()->title(), QStringLiteral("Blood Pressure (mmHg)"));
}

TEST_F(TillbrookAppTest, WeatherCardLooksAgainAfterSettingsAndOpensSettingsAtTheCity)
{
    // No answer from anywhere: nothing here reaches the internet.
    qputenv("TILLBROOK_GEOCODING_URL", "http://127.0.0.1:9");
    qputenv("TILLBROOK_FORECAST_URL", "http://127.0.0.1:9");
    TillbrookApp& app = start();
    QLabel* card = dashboard(app)->weather_text();
    EXPECT_EQ(
        card->text(),
        QStringLiteral("Choose your city in Settings.\nClick here to set the weather location."));

    app.open_page(QStringLiteral("Weather"));
    ASSERT_NE(app.current_section(), nullptr);
    auto* city = app.current_section()->findChild<QComboBox*>(QStringLiteral("weatherCity"));
    auto* region = app.current_section()->findChild<QComboBox*>(QStringLiteral("weatherRegion"));
    ASSERT_NE(city, nullptr);
    EXPECT_TRUE(QTest::qWaitFor([&] { return city->hasFocus(); }, 2000) || !app.isActiveWindow());
    region->setEditText(QStringLiteral("Ontario"));
    city->setEditText(QStringLiteral("Hamilton"));
    const quint64 before = dashboard(app)->weather()->generation();
    app.close_section();
    EXPECT_EQ(app.current_section(), nullptr);
    EXPECT_GT(dashboard(app)->weather()->generation(), before);
    EXPECT_EQ(card->text(), QStringLiteral("Hamilton, Ontario\nLoading weather…"));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return card->text() == QStringLiteral("Hamilton, Ontario\nWeather unavailable. Check "
                                                  "your internet connection.");
        },
        5000));
    qunsetenv("TILLBROOK_GEOCODING_URL");
    qunsetenv("TILLBROOK_FORECAST_URL");
}
