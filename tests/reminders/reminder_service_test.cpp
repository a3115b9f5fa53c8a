/*
 * Runs ReminderService against a real data folder with a clock that the test moves by hand. The
 * tests check which reminder kinds a tick shows and that shown reminders land in reminder_receipts
 * and are not shown again. They also check how the first check after opening repeats appointments
 * and refills, how holds and modal dialogs defer that check, and how the reminders window looks
 * and behaves. Each test starts the service with `start`, assigns `now`, ticks through `check_at`,
 * and reads the window's plain text back as one kind per message.
 */
#include <QDialog>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include "common/text.h"
#include "reminders/reminder_fixtures.h"
#include "reminders/ui/reminder_service.h"
#include "support/accessibility_check.h"
#include "support/test_support.h"

using namespace fixture;

// A household with an appointment tomorrow, a refill due today and a dose at 08:00, every
// reminder kind on; the service's clock is moved by the test.
class ReminderServiceTest : public DataFolderTest
{
protected:
    void SetUp() override
    {
        DataFolderTest::SetUp();
        family.emplace();
        auto db = family->connect();
        // The refill is due today, so with the default "7 days before" start it is due at every
        // check in these tests.
        const Json medications = Json::array({medication("Zinc", {{"refill_date", day(0)}})});
        SQLite::Statement insert(db,
                                 "INSERT INTO family_members (name, medications) VALUES (?, ?)");
        insert.bind(1, "Ada");
        insert.bind(2, to_compact_json(medications));
        insert.exec();
        // The appointment is dated tomorrow, which falls inside the default "1 day before" start,
        // so it is due today as well.
        db.exec("INSERT INTO appointments (member_id, date, reason, status) VALUES (1, '" + day(1) +
                "', 'Check-up', 'Scheduled')");
        // The member is read back after insertion so that `with_times` derives the same medicine
        // key the service computes from the stored row.
        const Json ada = family->members()[0];
        // Setting both repeats to "Once only" means a receipt stops a second showing. The single
        // dose time 08:00 belongs to Zinc, the medicine at position 0.
        store().save(with_times(
            settings({{"appointment_repeat", "Once only"}, {"refill_repeat", "Once only"}}), ada, 0,
            {"08:00"}));
    }

    void TearDown() override
    {
        // The service is destroyed before the base class tears down the data folder it was started
        // on.
        service.reset();
        DataFolderTest::TearDown();
    }

    PreferencesStore store() const { return PreferencesStore(*family); }

    ReminderService& start(const QDateTime& at_start)
    {
        now = at_start;
        // The clock lambda reads `now` on every call, so assigning `now` moves the service's time
        // without restarting it.
        service = std::make_unique<ReminderService>(nullptr, *family, [this] { return now; });
        return *service;
    }

    // The kinds shown by one check, by their first words; the window is closed again.
    QStringList check_at(const QDateTime& moment)
    {
        now = moment;
        service->tick();
        return shown_and_closed();
    }

    QStringList shown_and_closed()
    {
        QStringList kinds;
        if (RemindersWindow* window = service->window()) {
            // Messages are joined with a rule of twenty U+2500 characters. A message's kind is the
            // text before its first " — ", so "Appointment — Ada" gives "Appointment".
            for (const QString& message :
                 window->text()->toPlainText().split(QString(20, QChar(0x2500))))
                kinds << message.trimmed().section(QStringLiteral(" — "), 0, 0);
            // Closing and then flushing DeferredDelete really removes the window, so
            // service->window() is null again. While a window is open, the next check shows
            // nothing new.
            window->close();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        return kinds;
    }

    std::optional<FamilyStore> family;
    QDateTime now;
    std::unique_ptr<ReminderService> service;
};

TEST_F(ReminderServiceTest, ShowsEachReminderOnceAndRecordsIt)
{
    start(at("07:00"));
    EXPECT_EQ(service->next_check_interval(), ReminderService::CHECK_INTERVAL_MS);
    // At 08:00 the dose falls due alongside the appointment and the refill, so all three kinds
    // show in one window.
    EXPECT_EQ(check_at(at("08:00")),
              QStringList({"Appointment", "Medication refill", "Medication reminder"}));
    EXPECT_TRUE(service->check_scheduled());
    EXPECT_EQ(service->next_check_interval(), ReminderService::CHECK_INTERVAL_MS);
    // A minute later all three have receipts and repeat only once, so nothing shows.
    EXPECT_EQ(check_at(at("08:01")), QStringList());

    auto db = family->connect();
    // There is one receipt per shown reminder. shown_at comes from the service's clock (08:00),
    // not from wall time.
    EXPECT_EQ(db.execAndGet("SELECT count(*) FROM reminder_receipts").getInt(), 3);
    EXPECT_EQ(db.execAndGet("SELECT min(shown_at) FROM reminder_receipts").getString(),
              day(0) + "T08:00:00");
}

TEST_F(ReminderServiceTest, AReopenedProgramRepeatsAppointmentsAndRefillsButNotDoses)
{
    start(at("07:00"));
    ASSERT_EQ(check_at(at("08:00")).size(), 3);

    service.reset();
    start(at("08:02"));
    // check_on_open shortens the next wait to OPEN_CHECK_MS. That check then repeats the
    // appointment and refill despite their receipts, but not the already-shown dose.
    service->check_on_open();
    EXPECT_EQ(service->next_check_interval(), ReminderService::OPEN_CHECK_MS);
    EXPECT_EQ(check_at(at("08:02")), QStringList({"Appointment", "Medication refill"}));
    // Only the first check after opening repeats them.
    EXPECT_EQ(check_at(at("08:03")), QStringList());

    // Switched off, opening asks for nothing.
    Json off = store().load();
    // With startup_reminders false, check_on_open leaves the normal interval in place, and the
    // receipts keep everything hidden.
    off["startup_reminders"] = false;
    store().save(off);
    service.reset();
    start(at("08:04"));
    service->check_on_open();
    EXPECT_EQ(service->next_check_interval(), ReminderService::CHECK_INTERVAL_MS);
    EXPECT_EQ(check_at(at("08:05")), QStringList());
}

TEST_F(ReminderServiceTest, NothingShowsWhileTheWindowIsOpenAndAMissedDoseComesLate)
{
    start(at("07:00"));
    now = at("07:58");
    service->tick(); // appointment and refill; the window stays open
    ASSERT_NE(service->window(), nullptr);
    const QString first = service->window()->text()->toPlainText();

    // The dose comes due at 08:01 while the window is still open. The text stays as it was, and
    // the dose waits for a later check.
    now = at("08:01");
    service->tick();
    EXPECT_EQ(service->window()->text()->toPlainText(), first);
    EXPECT_TRUE(service->check_scheduled());
    shown_and_closed();

    // At 08:40, with the window closed, the held-back dose finally shows.
    const QStringList late = check_at(at("08:40"));
    EXPECT_EQ(late, QStringList({"Medication reminder"}));
    // Shown once: the receipt key is the on-time one.
    EXPECT_EQ(check_at(at("08:41")), QStringList());
    auto db = family->connect();
    // The stored key ends in the scheduled 08:00, not 08:40. A later check therefore finds the
    // same receipt and does not show the dose again.
    EXPECT_EQ(db.execAndGet("SELECT count(*) FROM reminder_receipts WHERE reminder_key LIKE "
                            "'medication:%:08:00:0'")
                  .getInt(),
              1);
}

TEST_F(ReminderServiceTest, AModalDialogOrAHoldDefersTheStartUpCheck)
{
    start(at("07:00"));
    // At 07:30 only the appointment and refill are due. They are shown and recorded, so only the
    // start-up repeat could bring them back.
    ASSERT_EQ(check_at(at("07:30")).size(), 2);
    bool splash = true;
    // The hold lambda reads `splash` by reference. While it returns true, the start-up check is
    // kept back.
    service->set_hold([&] { return splash; });
    service->check_on_open();
    EXPECT_EQ(check_at(at("07:31")), QStringList());
    splash = false;
    // Released, the held request comes at once rather than at the next minute.
    service->hold_released();
    EXPECT_EQ(service->next_check_interval(), ReminderService::OPEN_CHECK_MS);

    // A modal dialog that is actually on screen also defers the check, so the test waits for it to
    // be exposed.
    QDialog dialog;
    dialog.setModal(true);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    EXPECT_EQ(check_at(at("07:32")), QStringList());
    dialog.close();
    // The start-up request waited for both.
    EXPECT_EQ(check_at(at("07:33")), QStringList({"Appointment", "Medication refill"}));
    // With nothing held back, a released hold asks for no early check.
    service->hold_released();
    EXPECT_EQ(service->next_check_interval(), ReminderService::CHECK_INTERVAL_MS);
}

TEST_F(ReminderServiceTest, ErrorsAreSwallowedAndStopEndsTheChecks)
{
    start(at("07:00"));
    // Unreadable preferences make the check fail. The failure is swallowed, and another check is
    // still scheduled.
    family->connect().exec("UPDATE app_preferences SET fields = 'not json'");
    EXPECT_NO_THROW(check_at(at("08:00")));
    EXPECT_TRUE(service->check_scheduled());

    // After stop(), neither tick() nor check_on_open() schedules anything again.
    service->stop();
    EXPECT_FALSE(service->check_scheduled());
    service->tick();
    EXPECT_FALSE(service->check_scheduled());
    service->check_on_open();
    EXPECT_FALSE(service->check_scheduled());
}

TEST_F(ReminderServiceTest, TheTooltipListsWhatIsComingByTheServicesClock)
{
    start(at("07:00"));
    // The first line is the program name. Today's 08:00 dose must come before tomorrow's untimed
    // appointment, because lines are ordered by when they happen.
    const QStringList lines = service->tooltip().split(u'\n');
    ASSERT_GE(lines.size(), 3);
    EXPECT_EQ(lines[0], QStringLiteral("Tillbrook"));
    const qsizetype dose = lines.indexOf(QString::fromStdString(day(0)) +
                                         QStringLiteral(" 08:00 Medication: Ada — Zinc"));
    const qsizetype visit = lines.indexOf(QString::fromStdString(day(1)) +
                                          QStringLiteral(" Appointment: Ada — Check-up"));
    EXPECT_NE(dose, -1) << service->tooltip().toStdString();
    EXPECT_GT(visit, dose) << service->tooltip().toStdString();

    // With unreadable preferences, the tooltip falls back to a single fixed line.
    family->connect().exec("UPDATE app_preferences SET fields = 'not json'");
    EXPECT_EQ(service->tooltip(),
              QStringLiteral("Tillbrook — reminders unavailable; open app to check Settings"));
}

TEST_F(ReminderServiceTest, TheWindowShowsMessagesAsPlainTextWithItsLooks)
{
    start(at("07:00"));
    // The markup has to come back literally, which shows that the window's text is plain and not
    // rich text.
    service->show_messages({"<b>Appointment</b> — Ada", "second"});
    RemindersWindow* window = service->window();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowTitle(), "Tillbrook reminders");
    EXPECT_EQ(window->size(), QSize(560, 420));
    EXPECT_FALSE(window->isModal());
    EXPECT_EQ(window->text()->toPlainText(),
              "<b>Appointment</b> — Ada\n\n" + QString(20, QChar(0x2500)) + "\n\nsecond");
    EXPECT_TRUE(window->text()->isReadOnly());
    // Every control carries an accessible name.
    EXPECT_TRUE(unnamed_controls(window).empty());
    // A window to screen readers, opening on the reminders themselves.
    EXPECT_EQ(QAccessible::queryAccessibleInterface(window)->role(), QAccessible::Window);
    EXPECT_EQ(window->focusWidget(), window->text());
    // A second call only raises the open window.
    service->show_messages({"other"});
    EXPECT_EQ(service->window(), window);
    EXPECT_TRUE(window->text()->toPlainText().startsWith("<b>"));

    // Pressing Return on the named close button closes the window. After deferred deletion,
    // window() is null.
    QTest::keyClick(window->findChild<QPushButton*>("remindersClose"), Qt::Key_Return);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(service->window(), nullptr);
}

TEST_F(ReminderServiceTest, AWindowHiddenWithItsOwnerComesBackOnItsOwnWithNothingLost)
{
    QWidget main_window;
    main_window.show();
    // Given a parent, the service makes the main window the owner of its reminders window.
    ReminderService with_owner(&main_window, *family, [this] { return now; });
    with_owner.show_messages({"first"});
    ASSERT_EQ(with_owner.window()->parentWidget(), &main_window);

    // Some desktops hide a window's own windows when it goes to the tray.
    main_window.hide();
    // Once the owner and window are hidden, the next show_messages shows the window again without
    // a parent, keeping the earlier text and appending the new message.
    with_owner.window()->hide();
    with_owner.show_messages({"second"});
    RemindersWindow* window = with_owner.window();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->parentWidget(), nullptr);
    EXPECT_EQ(window->text()->toPlainText(),
              "first\n\n" + QString(20, QChar(0x2500)) + "\n\nsecond");
}
