#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>

#include "common/errors.h"
#include "common/observed_text.h"
#include "common/text.h"
#include "medications/medication_refills.h"
#include "reminders/due_reminders.h"
#include "reminders/ui/reminder_service.h"
#include "settings/ui/settings_page.h"
#include "settings/ui/weather_location_picker.h"
#include "store/preferences_store.h"
#include "support/accessibility_check.h"
#include "support/sample_household.h"
#include "support/test_support.h"
#include "support/waits.h"
#include "widgets/choice_combobox.h"
#include "widgets/message_boxes.h"

namespace {

class SettingsPageTest : public DataFolderTest
{
protected:
    void SetUp() override
    {
        DataFolderTest::SetUp();
        family.emplace();
        members = save_sample_household(*family);
        save_sample_medications(*family, members, 2, QDate(2026, 3, 1));
    }

    // The page, with its medicines and counts read.
    SettingsPage& open(ReminderService* reminders = nullptr, bool at_weather = false)
    {
        SettingsPage& opened = open_unread(reminders, at_weather);
        EXPECT_TRUE(eventually([this] { return !page->loading(); }, "the medicines and counts"));
        return opened;
    }
    SettingsPage& open_unread(ReminderService* reminders = nullptr, bool at_weather = false)
    {
        page = std::make_unique<SettingsPage>(*family, reminders, nullptr, at_weather);
        page->set_login_start([this](bool enabled) {
            login_calls.push_back(enabled);
            if (login_fails)
                throw ValidationError("The login entry could not be written.");
        });
        page->resize(1000, 800);
        page->show();
        return *page;
    }

    std::vector<QLineEdit*> time_entries() const
    {
        std::vector<QLineEdit*> entries;
        for (QLineEdit* entry : page->findChildren<QLineEdit*>()) {
            if (entry->objectName().startsWith(QStringLiteral("times:")))
                entries.push_back(entry);
        }
        return entries;
    }
    static QString key_of(QLineEdit* entry) { return entry->objectName().mid(6); }
    QString status() const { return page->status()->text(); }
    Json stored() const { return PreferencesStore(*family).load(); }
    // Waits for the autosave that follows a change.
    bool autosaved() const
    {
        return QTest::qWaitFor([this] { return status() != QStringLiteral("Saving…"); }, 3000);
    }
    ObservedText* value_of(const char* key) const
    {
        auto* box = page->findChild<ChoiceCombobox*>(QLatin1String(key));
        return box ? box->value() : nullptr;
    }

    std::optional<FamilyStore> family;
    std::vector<qint64> members;
    std::unique_ptr<SettingsPage> page;
    std::vector<bool> login_calls;
    bool login_fails = false;
};

TEST_F(SettingsPageTest, ShowsEveryPanelWithNamedControls)
{
    SettingsPage& settings = open();
    EXPECT_EQ(status(), QStringLiteral("Changes save automatically."));
    for (const char* panel : {"welcomePanel", "appearancePanel", "weatherPanel", "startupPanel",
                              "remindersPanel", "dataPanel", "summaryPanel"})
        EXPECT_NE(settings.findChild<QFrame*>(QLatin1String(panel)), nullptr) << panel;
    EXPECT_EQ(unnamed_controls(&settings), std::vector<std::string>{});

    // One entry per medicine in use that is not taken only when needed, labelled with the
    // member, the medicine and its dose.
    size_t expected = 0;
    for (const Medicine& medicine : medicines(*family))
        expected += !is_as_needed(medicine.medication);
    ASSERT_GT(expected, 0u);
    EXPECT_EQ(time_entries().size(), expected);
    const Medicine first = medicines(*family).front();
    QLineEdit* first_entry = page->findChild<QLineEdit*>(QStringLiteral("times:") + first.key);
    ASSERT_NE(first_entry, nullptr);
    EXPECT_EQ(first_entry->accessibleName(),
              QStringLiteral("Dose times for ") + text_field(first.member, "name") +
                  QStringLiteral(" — ") + text_field(first.medication, "name") + u' ' +
                  text_field(first.medication, "dose"));

    // Counted once, in order.
    const auto tiles =
        settings.findChildren<QFrame*>(QRegularExpression(QStringLiteral("^count:")));
    ASSERT_EQ(tiles.size(), 7);
    EXPECT_EQ(tiles[0]->objectName(), QStringLiteral("count:Family Members"));
    EXPECT_EQ(tiles[0]->findChild<QLabel*>(QStringLiteral("countNumber"))->text(),
              QStringLiteral("7"));
}

TEST_F(SettingsPageTest, ShowsAtOnceAndFillsInTheMedicinesAndCountsWhenRead)
{
    // Dozens of medicines (the sample's unfinished entries go first: it writes them again).
    family->connect().exec("DELETE FROM medication_editor_drafts");
    save_sample_medications(*family, members, 12, QDate(2026, 3, 1));
    SettingsPage& settings = open_unread();
    EXPECT_TRUE(settings.loading());
    EXPECT_NE(settings.findChild<QLabel*>(QStringLiteral("medicinesLoading")), nullptr);
    EXPECT_NE(settings.findChild<QLabel*>(QStringLiteral("countsWaiting")), nullptr);
    EXPECT_TRUE(time_entries().empty());
    ASSERT_TRUE(eventually([&] { return !settings.loading(); }, "the medicines and counts"));
    EXPECT_EQ(settings.findChild<QLabel*>(QStringLiteral("medicinesLoading")), nullptr);
    EXPECT_EQ(settings.findChild<QLabel*>(QStringLiteral("countsWaiting")), nullptr);
    size_t expected = 0;
    for (const Medicine& medicine : medicines(*family))
        expected += !is_as_needed(medicine.medication);
    ASSERT_GT(expected, 40u);
    const std::vector<QLineEdit*> entries = time_entries();
    ASSERT_EQ(entries.size(), expected);
    // Tab goes from the box's own controls to each entry in the order they are listed, then on
    // to the next panel: entries added to a shown page would otherwise come last.
    const auto next_stop = [](QWidget* from) {
        QWidget* next = from->nextInFocusChain();
        while (next != from && !(next->focusPolicy() & Qt::TabFocus))
            next = next->nextInFocusChain();
        return next;
    };
    EXPECT_EQ(next_stop(settings.findChild<QWidget*>(QStringLiteral("medication_repeat"))),
              entries.front());
    for (size_t i = 1; i < entries.size(); ++i)
        EXPECT_EQ(next_stop(entries[i - 1]), entries[i]) << i;
    EXPECT_EQ(next_stop(entries.back()),
              settings.findChild<QWidget*>(QStringLiteral("checkIntegrity")));

    // Records that cannot be counted are said so; the rest of the page works.
    family->connect().exec("DROP TABLE vital_readings");
    SettingsPage& again = open();
    auto* error = again.findChild<QLabel*>(QStringLiteral("countsError"));
    ASSERT_NE(error, nullptr);
    EXPECT_TRUE(error->text().startsWith(QStringLiteral("The records could not be counted: ")));
    EXPECT_FALSE(time_entries().empty());
    EXPECT_TRUE(again.save());
}

TEST_F(SettingsPageTest, DoseTimesAreCheckedSplitAndStored)
{
    open();
    ASSERT_FALSE(time_entries().empty());
    QLineEdit* entry = time_entries().front();
    const QString key = key_of(entry);
    struct Case
    {
        const char* typed;
        std::optional<Json> stored; // nothing: refused, the stored times stay
        const char* status;
    };
    const Case table[] = {
        {"8:00", std::nullopt, "Enter medication times such as 08:00, 20:00."},
        {"08:00", Json{"08:00"}, "Preferences saved."},
        {"08:00, 20:00, 08:00", Json{"08:00", "20:00"}, "Preferences saved."},
        {" 07:30 ,, 21:00 ", Json{"07:30", "21:00"}, "Preferences saved."},
        {"24:00", std::nullopt, "Enter medication times such as 08:00, 20:00."},
        {"", Json::array(), "Preferences saved."},
    };
    AccessibleEvents events;
    for (const Case& c : table) {
        SCOPED_TRACE(c.typed);
        const Json before = stored();
        entry->setText(QString::fromUtf8(c.typed));
        EXPECT_EQ(status(), QStringLiteral("Saving…"));
        events.clear();
        ASSERT_TRUE(autosaved());
        EXPECT_EQ(status(), QString::fromUtf8(c.status));
        // What a screen reader reads and hears is what the line shows, errors first of all.
        EXPECT_TRUE(reads_as_shown(page->status(), events));
        if (c.stored)
            EXPECT_EQ(stored()["medication_times"][u8(key)], *c.stored);
        else
            EXPECT_EQ(stored(), before);
    }
}

TEST_F(SettingsPageTest, LoginStartIsRegisteredFirstAndUndoneWhenSavingFails)
{
    open();
    auto* startup = page->findChild<QCheckBox*>(QStringLiteral("windows_startup"));
    ASSERT_NE(startup, nullptr);
    startup->setChecked(true);
    ASSERT_TRUE(autosaved());
    EXPECT_EQ(login_calls, std::vector<bool>{true});
    EXPECT_EQ(stored()["windows_startup"], true);

    // Turned off together with a time the preferences refuse: the entry comes back.
    login_calls.clear();
    startup->setChecked(false);
    time_entries().front()->setText(QStringLiteral("8:00"));
    ASSERT_TRUE(autosaved());
    EXPECT_EQ(login_calls, (std::vector<bool>{false, true}));
    EXPECT_EQ(stored()["windows_startup"], true);
    EXPECT_EQ(status(), QStringLiteral("Enter medication times such as 08:00, 20:00."));

    // A login entry that cannot be written: nothing is stored.
    login_calls.clear();
    time_entries().front()->setText(QStringLiteral("08:00"));
    login_fails = true;
    EXPECT_FALSE(page->save());
    EXPECT_EQ(status(), QStringLiteral("The login entry could not be written."));
    EXPECT_EQ(stored()["windows_startup"], true);
    EXPECT_EQ(login_calls, std::vector<bool>{false});

    // Unchanged: the login entry is left alone.
    login_fails = false;
    login_calls.clear();
    startup->setChecked(true);
    EXPECT_TRUE(page->save());
    EXPECT_TRUE(login_calls.empty());
}

TEST_F(SettingsPageTest, AppearanceSentenceStaysAfterAThemeChange)
{
    open();
    value_of("theme")->set(QStringLiteral("Soft Blue"));
    ASSERT_TRUE(autosaved());
    EXPECT_EQ(status(), QStringLiteral("Saved. Reopen Tillbrook to apply appearance changes."));
    value_of("weather_unit")->set(QStringLiteral("F"));
    ASSERT_TRUE(autosaved());
    EXPECT_EQ(status(), QStringLiteral("Saved. Reopen Tillbrook to apply appearance changes."));
    EXPECT_EQ(stored()["theme"], "Soft Blue");
    EXPECT_EQ(stored()["weather_unit"], "F");

    QTest::mouseClick(page->findChild<QPushButton*>(QStringLiteral("resetAppearance")),
                      Qt::LeftButton);
    ASSERT_TRUE(autosaved());
    EXPECT_EQ(status(), QStringLiteral("Preferences saved."));
    EXPECT_EQ(stored()["theme"], "Soft Rose");
}

TEST_F(SettingsPageTest, SaveAndCloseStaysOnAnInvalidTime)
{
    open();
    QSignalSpy closed(page.get(), &SectionPage::close_requested);
    time_entries().front()->setText(QStringLiteral("8:00"));
    auto* save_close = page->findChild<QPushButton*>(QStringLiteral("saveClose"));
    save_close->click();
    EXPECT_EQ(closed.count(), 0);
    EXPECT_EQ(status(), QStringLiteral("Enter medication times such as 08:00, 20:00."));
    {
        MessageBoxScript boxes;
        EXPECT_FALSE(page->can_close());
        ASSERT_EQ(boxes.shown.size(), 1u);
        EXPECT_EQ(boxes.shown[0].title, QStringLiteral("Check preferences"));
        EXPECT_EQ(boxes.shown[0].text,
                  QStringLiteral("Enter medication times such as 08:00, 20:00."));
        // Exiting or going to the tray says it in its own words.
        EXPECT_FALSE(page->can_leave_program());
        ASSERT_EQ(boxes.shown.size(), 2u);
        EXPECT_EQ(boxes.shown[1].title, QStringLiteral("Could not save preferences"));
    }

    time_entries().front()->setText(QStringLiteral("08:00"));
    save_close->click();
    EXPECT_EQ(closed.count(), 1);
    // Saved at once, not half a second later.
    EXPECT_EQ(stored()["medication_times"][u8(key_of(time_entries().front()))], Json{"08:00"});
}

TEST_F(SettingsPageTest, ClosingThePageCancelsAPendingAutosave)
{
    open();
    const Json before = stored();
    page->findChild<QLineEdit*>(QStringLiteral("displayName"))->setText(QStringLiteral("Ada"));
    page->check_integrity();
    page.reset();
    // Longer than the autosave delay: nothing is stored by a page that is gone.
    EXPECT_FALSE(QTest::qWaitFor([&] { return stored() != before; }, 900));
}

TEST_F(SettingsPageTest, IntegrityCheckRunsOnceAtATime)
{
    open();
    auto* button = page->findChild<QPushButton*>(QStringLiteral("checkIntegrity"));
    auto* result = page->findChild<QLabel*>(QStringLiteral("integrityResult"));
    EXPECT_EQ(result->text(), QStringLiteral("Data integrity has not been checked yet."));
    button->click();
    EXPECT_FALSE(button->isEnabled());
    EXPECT_EQ(result->text(), QStringLiteral("Checking saved data…"));
    page->check_integrity(); // a second press while it runs starts nothing
    ASSERT_TRUE(QTest::qWaitFor([&] { return button->isEnabled(); }, 10000));
    EXPECT_EQ(result->text(),
              QStringLiteral("Check passed: the database and saved record links are readable."));
}

TEST_F(SettingsPageTest, IntegrityProblemsAreListed)
{
    {
        auto db = family->connect();
        db.exec("UPDATE family_members SET contacts = '[1]' WHERE id = " +
                std::to_string(members[0]));
    }
    open();
    auto* button = page->findChild<QPushButton*>(QStringLiteral("checkIntegrity"));
    button->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return button->isEnabled(); }, 10000));
    EXPECT_EQ(page->findChild<QLabel*>(QStringLiteral("integrityResult"))->text(),
              QStringLiteral("A family profile has unreadable contacts."));
}

TEST_F(SettingsPageTest, TestReminderOnlyRaisesAnOpenWindow)
{
    QWidget owner;
    ReminderService service(&owner, *family);
    service.stop();
    open(&service);
    auto* test = page->findChild<QPushButton*>(QStringLiteral("testReminder"));
    test->click();
    ASSERT_NE(service.window(), nullptr);
    EXPECT_EQ(service.window()->text()->toPlainText(),
              QStringLiteral("This is a test reminder.\nTillbrook reminder pop-ups are working.\n"
                             "Your saved reminders and medication records have not been "
                             "changed."));
    EXPECT_TRUE(receipted_keys(*family, {QStringLiteral("test")}).isEmpty());

    service.window()->text()->setPlainText(QStringLiteral("Appointment reminder"));
    test->click();
    EXPECT_EQ(service.window()->text()->toPlainText(), QStringLiteral("Appointment reminder"));
    delete service.window();
}

TEST_F(SettingsPageTest, TestReminderWithoutTheService)
{
    open(nullptr);
    MessageBoxScript boxes;
    page->test_reminder();
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].title, QStringLiteral("Test reminder"));
    EXPECT_EQ(boxes.shown[0].text, QStringLiteral("The reminder service is unavailable."));
}

TEST_F(SettingsPageTest, OutOfListPreferencesAreMendedSoSavingWorks)
{
    // As an older version or an old backup may have left them; written past the checks.
    Json old = DEFAULTS;
    old["theme"] = "Midnight";
    old["appointment_start"] = "2 weeks before";
    old["medication_times"] = {{"gone-medicine", {"8:00"}}};
    {
        auto db = family->connect();
        SQLite::Statement write(db, "INSERT OR REPLACE INTO app_preferences (id, fields) "
                                    "VALUES (1, ?)");
        write.bind(1, old.dump());
        write.exec();
    }
    open();
    EXPECT_EQ(status(), QStringLiteral("Some saved settings were out of date and have been reset "
                                       "to their usual choices."));
    EXPECT_EQ(value_of("theme")->value(), QStringLiteral("Soft Rose"));
    ASSERT_TRUE(page->save());
    EXPECT_EQ(stored()["appointment_start"], "1 day before");
    EXPECT_FALSE(stored()["medication_times"].contains("gone-medicine"));
}

TEST_F(SettingsPageTest, WeatherOpensAtTheCityField)
{
    SettingsPage& settings = open(nullptr, true);
    settings.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&settings));
    auto* city = settings.weather_picker()->city_box();
    ASSERT_TRUE(QTest::qWaitFor([&] { return city->hasFocus(); }, 2000));
    auto* scroll = settings.findChild<QScrollArea*>(QStringLiteral("settingsScroll"));
    const int top = settings.findChild<QFrame*>(QStringLiteral("weatherPanel"))
                        ->mapTo(scroll->widget(), QPoint(0, 0))
                        .y();
    EXPECT_EQ(scroll->verticalScrollBar()->value(),
              std::min(top - 12, scroll->verticalScrollBar()->maximum()));

    // The picker's value is the stored location.
    settings.weather_picker()->region_box()->setEditText(QStringLiteral("Ontario"));
    settings.weather_picker()->city_box()->setEditText(QStringLiteral("Hamilton"));
    ASSERT_TRUE(autosaved());
    EXPECT_EQ(stored()["weather_location"], "Hamilton, Ontario");
}

} // namespace

// A keyboard user always sees the control they are on: Tab round the whole page, and every
// control inside the scrolling body shows in its view.
TEST_F(SettingsPageTest, TabRoundThePageKeepsEveryControlInView)
{
    SettingsPage& settings = open();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&settings));
    auto* body = settings.findChild<QScrollArea*>(QStringLiteral("settingsScroll"));
    ASSERT_NE(body, nullptr);
    // Scrolled to the end by the mouse, then Tab from Home enters the body at its top.
    body->verticalScrollBar()->setValue(body->verticalScrollBar()->maximum());
    settings.findChild<QPushButton*>(QStringLiteral("homeButton"))->setFocus();
    int inside = 0;
    const auto check = [&](QWidget* stop) {
        SCOPED_TRACE(stop->metaObject()->className() + std::string(" ") +
                     stop->objectName().toStdString());
        EXPECT_NE(stop, &settings) << "the page is no Tab stop";
        EXPECT_NE(stop, body) << "the scroll area is no Tab stop";
        if (!body->widget()->isAncestorOf(stop))
            return;
        ++inside;
        const QRect shown(stop->mapTo(body->viewport(), QPoint(0, 0)), stop->size());
        EXPECT_TRUE(body->viewport()->rect().contains(shown))
            << "shown at " << shown.y() << "+" << shown.height() << " in a view of "
            << body->viewport()->height();
    };
    EXPECT_GT(tab_round(&settings, check).size(), 10u);
    EXPECT_GT(inside, 5);
}
