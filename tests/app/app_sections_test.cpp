#include <QApplication>
#include <QChart>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include <string_view>

#include "app/dashboard_page.h"
#include "app/routes.h"
#include "app/tillbrook_app.h"
#include "app_window_fixture.h"
#include "appointments/appointment_store.h"
#include "exports/ui/export_window.h"
#include "records/emergency_card_sheet.h"
#include "records/ui/emergency_card_window.h"
#include "settings/ui/dashboard_weather.h"
#include "store/family_store.h"
#include "support/test_support.h"
#include "support/waits.h"
#include "vitals/ui/trend_chart.h"
#include "widgets/autosave_editor.h"
#include "widgets/choice_combobox.h"
#include "widgets/record_page.h"
#include "widgets/section_page.h"

// The sections the window hosts: the page contract through a stand-in section, then a new
// user's ways through real ones.

namespace {

// A section with work of its own: it may refuse to close, count what it stored and go back a
// step on the close box.
class WorkPage : public SectionPage
{
public:
    // The page keeps the context's title and heading as given and notes whether the context
    // carried a family.
    WorkPage(const SectionContext& context, QWidget* parent)
        : SectionPage(parent), title(context.title), heading(context.heading),
          has_records(context.family.has_value())
    {
        setObjectName(QStringLiteral("workPage"));
        // Each new page replaces last, so a test reaches the page the shell just built without
        // searching for it.
        last = this;
    }
    ~WorkPage() override
    {
        // last is cleared only while this page is still the latest, so destroying an older page
        // never hides a newer one.
        if (last == this)
            last = nullptr;
    }

    bool can_close() override
    {
        // Counts every question from the shell, then answers with may_close.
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
        // The close box first spends steps_back one at a time. Only when none are left does the
        // page ask to close its section.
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
    // The route built with true gives its page a family in the context, and the alias built with
    // false does not, as has_records shows below. The alias's second field names the route whose
    // heading it shares.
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
    // Only the destructor resets last, so a null here proves the page was deleted and not just
    // hidden.
    EXPECT_EQ(WorkPage::last, nullptr) << "leaving the section destroys its page";

    app.open_page(QStringLiteral("Garden"));
    ASSERT_NE(WorkPage::last, nullptr);
    // Opened through the alias, the page keeps the alias as its title but shows the target's
    // heading, and the window title follows that heading.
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

    // Three ways out are each refused: closing the section, the close box and closing the app.
    // Each one asks can_close once, which makes the 3 below.
    app.close_section();
    EXPECT_FALSE(app.close()) << "the close box";
    app.close_app();
    EXPECT_EQ(app.current_section(), page);
    EXPECT_TRUE(page->isVisible());
    EXPECT_FALSE(app.is_closing());
    EXPECT_TRUE(app.isVisible());
    EXPECT_EQ(page->close_questions, 3);

    page->may_close = true;
    // With may_close now true, the same request goes through and the app enters its closing state.
    app.close_app();
    EXPECT_TRUE(app.is_closing());
}

TEST_F(TillbrookAppTest, TheCloseBoxLetsTheSectionGoBackAStepFirst)
{
    const ScopedRoute route({"Garden Log", nullptr, false, make_section<WorkPage>});
    TillbrookApp& app = start();
    app.open_page(QStringLiteral("Garden Log"));
    WorkPage::last->steps_back = 1;
    // The first close box only spends the single step back. The second closes the section, but the
    // window stays open, and close() refuses both times.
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
    // store_unfinished_work reaches the open page, which counts exactly one store.
    EXPECT_EQ(page->stores, 1);

    Q_EMIT page->open_requested(QStringLiteral("Help & Support"));
    EXPECT_EQ(section_heading(app), QStringLiteral("Help & Support"));
    // There are two openings: Garden Log, then Help & Support at the page's own request.
    ASSERT_EQ(opened.count(), 2);
    EXPECT_EQ(opened.at(1).at(0).toString(), QStringLiteral("Help & Support"));

    // A section that refuses to close stays, and nothing else opens.
    Q_EMIT app.current_section()->close_requested();
    // Help & Support is closed and Garden Log is opened again. This new page refuses to close, so
    // its request for Contacts opens nothing.
    app.open_page(QStringLiteral("Garden Log"));
    WorkPage::last->may_close = false;
    Q_EMIT WorkPage::last->open_requested(QStringLiteral("Contacts"));
    EXPECT_EQ(app.current_section(), WorkPage::last);
}

TEST_F(TillbrookAppTest, APageAsksForTheExportWindowOnAMember)
{
    const qint64 ada = FamilyStore().save({{"name", "Ada"}});
    TillbrookApp& app = start();
    app.open_page(QStringLiteral("Medical Records & Reports"));
    // The member id travels as a string and reaches the export window's choices unchanged.
    Q_EMIT app.current_section()->export_requested(QString::number(ada));
    auto* window = app.findChild<ExportWindow*>();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->choices().member_id, QString::number(ada));
    window->close();
    flush_deletions();
    // After close and the deferred deletions, the window is no longer a child of the app.
    EXPECT_EQ(app.findChild<ExportWindow*>(), nullptr);
}

// Family Members asks the shell for a member's card, as it asks for the export window.
TEST_F(TillbrookAppTest, TheFamilyPageAsksForAMembersEmergencyCard)
{
    FamilyStore().save({{"name", "Ada"}});
    FamilyStore().save({{"name", "Bo"}});
    TillbrookApp& app = start();
    app.open_page(QStringLiteral("Family Members"));
    const auto buttons =
        app.current_section()->findChildren<QPushButton*>(QStringLiteral("emergencyCardButton"));
    // There is one card button per saved member. The second belongs to Bo, as the sheet's name
    // below confirms.
    ASSERT_EQ(buttons.size(), 2);
    // Space presses the button as a keyboard user would.
    QTest::keyClick(buttons[1], Qt::Key_Space);
    auto* card = app.findChild<EmergencyCardWindow*>();
    ASSERT_NE(card, nullptr);
    EXPECT_TRUE(card->isVisible());
    EXPECT_EQ(card->sheet()->content().name, QStringLiteral("Bo"));
    card->close();
}

TEST_F(TillbrookAppTest, APageThatFailsToBuildShowsWhy)
{
    // A factory that throws stands for a page that fails while it is being built. The shell still
    // shows the route's heading, with a note that puts a fixed sentence before the exception's
    // message.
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

// A new user's first visit to the list sections: a contact and two appointments, one editor
// left half-way when the program ends, and that appointment finished after a restart.
TEST_F(TillbrookAppTest, UnfinishedAppointmentOutlivesARestart)
{
    FamilyStore().save({{"name", "Ada"}});
    TillbrookApp& app = start();
    // Fields are found by object name inside the open editor. The lookup yields null when no
    // editor is open.
    auto editor_field = [&](const char* name) {
        auto* section = app.current_section();
        auto* editor = section->findChild<AutosaveEditor*>();
        return editor ? editor->findChild<QWidget*>(QString::fromLatin1(name)) : nullptr;
    };
    auto editor = [&] { return app.current_section()->findChild<AutosaveEditor*>(); };
    // Picks the first member and emits activated by hand, because setCurrentIndex alone does not
    // emit it.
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
    // Saving finishes the contact. The deletions run before the section is left.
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
        // Only Dentist is saved. Physio's editor stays open with its reason and date typed but not
        // saved.
        if (std::string_view(reason) == "Dentist") {
            ASSERT_TRUE(editor()->save());
            flush_deletions();
        }
    }
    // The program ends with the second editor open and its typing not yet stored.
    app.store_unfinished_work();
    window.reset();
    flush_deletions();

    // The second app must find the Physio draft that the first one stored.
    TillbrookApp& again = start();
    again.open_page(QStringLiteral("Appointments"));
    auto* page = again.current_section();
    // loading() must turn false before the continue button is read.
    ASSERT_TRUE(eventually([&] { return !page->loading(); }, "the appointments"));
    auto* continue_button = page->findChild<QPushButton*>("continueButton");
    // An enabled continue button is the sign that the unfinished editor was kept.
    ASSERT_TRUE(continue_button->isEnabled());
    QTest::mouseClick(continue_button, Qt::LeftButton);
    auto* reopened = page->findChild<AutosaveEditor*>();
    ASSERT_NE(reopened, nullptr);
    EXPECT_EQ(reopened->findChild<QLineEdit*>("reasonField")->text(), QStringLiteral("Physio"));
    ASSERT_TRUE(reopened->save());
    flush_deletions();
    ASSERT_TRUE(eventually([&] { return !page->loading(); }, "the appointments"));
    // Once the draft is saved there is nothing left to continue, so the button turns off.
    EXPECT_FALSE(continue_button->isEnabled());

    const Json records = AppointmentStore(FamilyStore()).records();
    // Dentist and Physio are the two stored appointments, and the contact typed first is stored
    // under the member as Grace.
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
    // Seven passes, one per day. The reading runs from 125/82 to 131/82, because the first number
    // is 124 plus the day.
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
    ASSERT_TRUE(eventually([&] { return !page->loading(); }, "the readings"));
    auto* member_filter = page->findChild<QComboBox*>("filterBox");
    auto* type_filter = page->findChild<QComboBox*>("secondFilterBox");
    member_filter->setCurrentIndex(1);
    type_filter->setCurrentIndex(type_filter->findText("Blood Pressure"));
    auto* table = page->findChild<RecordTable*>();
    // The second member entry and the Blood Pressure type must leave all seven readings in the
    // table.
    ASSERT_EQ(table->shown_count(), 7);
    table->selectRow(0);
    // The first row's details carry the range guidance for a reading above the usual range.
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
    // The city box should take the focus on opening. When the window is not active it cannot take
    // focus, so that case is let through.
    EXPECT_TRUE(QTest::qWaitFor([&] { return city->hasFocus(); }, 2000) || !app.isActiveWindow());
    region->setEditText(QStringLiteral("Ontario"));
    city->setEditText(QStringLiteral("Hamilton"));
    // The generation counter shows whether the weather was asked for again.
    const quint64 before = dashboard(app)->weather()->generation();
    app.close_section();
    EXPECT_EQ(app.current_section(), nullptr);
    // Closing the section starts a new look-up with the typed city and region, and the card shows
    // it loading.
    EXPECT_GT(dashboard(app)->weather()->generation(), before);
    EXPECT_EQ(card->text(), QStringLiteral("Hamilton, Ontario\nLoading weather…"));
    // Nothing answers at the local port, so the look-up fails and the card must say so within five
    // seconds.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return card->text() == QStringLiteral("Hamilton, Ontario\nWeather unavailable. Check "
                                                  "your internet connection.");
        },
        5000));
    // The variables are cleared so they do not carry over into later tests in the same process.
    qunsetenv("TILLBROOK_GEOCODING_URL");
    qunsetenv("TILLBROOK_FORECAST_URL");
}

TEST_F(TillbrookAppTest, TheWheelOverSettingsScrollsThePageAndChangesNoChoice)
{
    TillbrookApp& app = start();
    // The smallest window, where the page is sure to scroll.
    app.resize(800, 580);
    app.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&app));
    app.open_page(QStringLiteral("Settings"));
    ASSERT_NE(app.current_section(), nullptr);
    auto* area = app.current_section()->findChild<QScrollArea*>();
    ASSERT_NE(area, nullptr);
    // The scroll bar needs room to move before any scrolling can be seen, and layout may take a
    // moment.
    ASSERT_TRUE(eventually([&] { return area->verticalScrollBar()->maximum() > 0; },
                           "the page to be laid out taller than its view"));
    const auto boxes = app.current_section()->findChildren<QComboBox*>();
    ASSERT_FALSE(boxes.isEmpty());
    // The focus rests on something that is not a drop-down, as it does while reading the page.
    area->setFocus();
    int scrolled = 0;
    for (QComboBox* box : boxes) {
        SCOPED_TRACE(box->accessibleName().toStdString());
        const QString before = box->currentText();
        const int at = area->verticalScrollBar()->value();
        const QPointF pos(5, 5);
        // One notch downward, since angleDelta counts eighths of a degree and 120 is one notch. It
        // is aimed at a point inside the box and sent to the box itself, as if the pointer rested
        // on it.
        QWheelEvent turn(pos, box->mapToGlobal(pos), QPoint(), QPoint(0, -120), Qt::NoButton,
                         Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(box, &turn);
        EXPECT_EQ(box->currentText(), before);
        // Movement is counted per box rather than required of each one, and at least one turn must
        // move the page.
        scrolled += area->verticalScrollBar()->value() != at;
    }
    EXPECT_GT(scrolled, 0) << "the turns went to the page";
}
