/*
 * Drives the Appointments page through the list-page fixture. Each test saves family members and
 * appointments through the stores, opens the page, then checks the table rows, filtering and
 * search, the details pane and the editor. It also covers unfinished entries kept as drafts, the
 * date picker and the tab order. A MessageBoxScript records every message box shown while it
 * exists. flush_deletions runs after an editor closes so that editor() reports nullptr afterwards.
 */
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include "appointments/appointment_store.h"
#include "appointments/ui/appointments_page.h"
#include "common/text.h"
#include "support/list_page_fixture.h"
#include "support/test_support.h"
#include "widgets/birthday_picker.h"
#include "widgets/choice_combobox.h"
#include "widgets/message_boxes.h"

class AppointmentsPageTest : public ListPageFixture<AppointmentsPage>
{
protected:
    void SetUp() override
    {
        // The fixture's own setup runs first because the appointment store is built on the
        // fixture's family store.
        ListPageFixture::SetUp();
        store.emplace(*family);
    }
    AppointmentsPage& open() { return open_page("Appointments"); }
    // Saves one appointment with member_id passed as text and returns the id the store gives it.
    qint64 add(qint64 member, const char* date, const char* time, const char* reason,
               const char* status = "Scheduled")
    {
        return store->save({{"member_id", std::to_string(member)},
                            {"date", date},
                            {"time", time},
                            {"reason", reason},
                            {"status", status}});
    }
    // Reads the display text of one cell straight from the table's model, so it sees the shown
    // form such as "02:30 PM" rather than the stored value.
    QString cell(int row, int column) const
    {
        return page->table()->model()->index(row, column).data().toString();
    }

    std::optional<AppointmentStore> store;
};

TEST_F(AppointmentsPageTest, NoMembersNoEditor)
{
    AppointmentsPage& p = open();
    ASSERT_TRUE(loaded());
    MessageBoxScript boxes;
    // With no family members, the add button shows only an information box and opens no editor.
    QTest::mouseClick(p.controls()->add_button(), Qt::LeftButton);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].kind, MessageBoxScript::Kind::Info);
    EXPECT_EQ(boxes.shown[0].title, QStringLiteral("Add a family member"));
    EXPECT_EQ(boxes.shown[0].text,
              QStringLiteral("Please save a family member in Family Members first."));
    EXPECT_EQ(editor(), nullptr);
}

TEST_F(AppointmentsPageTest, RowsFilterAndSearchOverStoredValues)
{
    const qint64 ada = family->save({{"name", "Ada"}});
    const qint64 ben = family->save({{"name", "Ben"}});
    add(ada, "2026-03-01", "14:30", "Dentist");
    add(ben, "2026-03-01", "", "Eye test", "Cancelled");
    add(ben, "2026-02-01", "08:05", "Flu shot");
    AppointmentsPage& p = open();
    ASSERT_TRUE(loaded());
    ASSERT_EQ(p.table()->shown_count(), 3);
    // The expected order puts the earlier date first. On 2026-03-01 the entry with no time, shown
    // as "Not set", comes before 14:30.
    EXPECT_EQ(QStringList({cell(0, 0), cell(0, 1), cell(0, 2), cell(0, 3)}),
              QStringList({"2026-02-01", "08:05 AM", "Ben", "Flu shot"}));
    EXPECT_EQ(cell(1, 1), QStringLiteral("Not set"));
    EXPECT_EQ(cell(2, 1), QStringLiteral("02:30 PM"));

    const struct
    {
        int member; // position in the filter: 0 is "All Family Members"
        const char* search;
        int shown;
    } cases[] = {
        {0, "14:30", 1}, {0, "02:30 PM", 0}, {0, "cancelled", 1}, {0, " BEN ", 2},
        {1, "", 1},      {2, "", 2},         {2, "dentist", 0},   {0, "2026-03", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.search) + " for member " + std::to_string(c.member));
        p.controls()->choose_filter(c.member);
        p.controls()->search_field()->setText(QString::fromUtf8(c.search));
        EXPECT_EQ(p.table()->shown_count(), c.shown);
    }
}

TEST_F(AppointmentsPageTest, AHiddenSelectionClearsTheDetails)
{
    const qint64 ada = family->save({{"name", "Ada"}});
    const qint64 id = add(ada, "2026-03-01", "14:30", "Dentist");
    AppointmentsPage& p = open();
    ASSERT_TRUE(loaded());
    p.table()->select_key(QString::number(id));
    // Empty fields are shown as "Not entered", and the stored time is shown in 12-hour form.
    EXPECT_EQ(p.details()->text(),
              QStringLiteral("Family member:\nAda\n\nDate:\n2026-03-01\n\nTime:\n02:30 PM\n\n"
                             "Appointment / Reason:\nDentist\n\nDoctor / Provider:\nNot entered\n\n"
                             "Location:\nNot entered\n\nStatus:\nScheduled\n\n"
                             "Notes / Follow-up:\nNot entered"));
    EXPECT_TRUE(p.details()->button()->isEnabled());
    // A search that hides the selected row clears the details and disables the details button.
    p.controls()->search_field()->setText(QStringLiteral("optician"));
    EXPECT_EQ(p.details()->text(), QStringLiteral("Choose an appointment from the list."));
    EXPECT_FALSE(p.details()->button()->isEnabled());
}

TEST_F(AppointmentsPageTest, EnterEditsTheSelectionAndTheTimeComesBackAsStored)
{
    const qint64 ada = family->save({{"name", "Ada"}, {"doctor_name", "Dr. Hale"}});
    const qint64 id = add(ada, "2026-03-01", "08:05", "Dentist");
    AppointmentsPage& p = open();
    ASSERT_TRUE(loaded());
    p.table()->select_key(QString::number(id));
    p.table()->setFocus();
    // Enter on the focused table opens the editor for the selected row.
    QTest::keyClick(p.table(), Qt::Key_Return);
    ASSERT_NE(editor(), nullptr);
    EXPECT_EQ(in_editor<QComboBox>("timeBox")->currentText(), QStringLiteral("08:05 AM"));
    EXPECT_EQ(in_editor<QComboBox>("memberBox")->currentText(), QStringLiteral("Ada"));
    // The stored 08:05 is not a quarter hour, yet the time box shows it in 12-hour form beside the
    // 96 quarter-hour entries.
    EXPECT_EQ(in_editor<QComboBox>("timeBox")->count(), 97) << "<add new> and 96 quarter-hours";
    // The provider choices include the member's doctor_name.
    EXPECT_TRUE(in_editor<ChoiceCombobox>("providerBox")->values().contains("Dr. Hale"));

    AutosaveEditor* first = editor();
    QTest::mouseClick(p.controls()->add_button(), Qt::LeftButton);
    EXPECT_EQ(editor(), first) << "a second open only raises the open editor";

    ASSERT_TRUE(editor()->save());
    flush_deletions();
    EXPECT_EQ(editor(), nullptr);
    // After saving, the time is written back in the stored 24-hour form, not as the text the time
    // box shows.
    EXPECT_EQ(store->records()[0]["time"], "08:05");
}

TEST_F(AppointmentsPageTest, AnUnfinishedNewAppointmentComesBack)
{
    family->save({{"name", "Ada"}});
    AppointmentsPage& p = open();
    ASSERT_TRUE(loaded());
    // With no drafts stored, the continue button starts disabled.
    EXPECT_FALSE(p.controls()->continue_button()->isEnabled());
    QTest::mouseClick(p.controls()->add_button(), Qt::LeftButton);
    ASSERT_NE(editor(), nullptr);
    EXPECT_EQ(in_editor<QComboBox>("statusBox")->currentText(), QStringLiteral("Scheduled"));
    QTest::keyClicks(in_editor<QLineEdit>("reasonField"), QStringLiteral("Physio"));
    QTest::keyClicks(in_editor<QPlainTextEdit>("notesField"), QStringLiteral("Bring shoes"));
    // The later button stores the unfinished values as a draft under the key "new" and closes the
    // editor.
    QTest::mouseClick(editor()->later_button(), Qt::LeftButton);
    flush_deletions();
    EXPECT_EQ(editor(), nullptr);
    EXPECT_EQ(store->drafts()["new"]["reason"], "Physio");
    ASSERT_TRUE(loaded());
    EXPECT_TRUE(p.controls()->continue_button()->isEnabled());

    // Adding again while a "new" draft exists opens the editor filled from that draft.
    QTest::mouseClick(p.controls()->add_button(), Qt::LeftButton);
    ASSERT_NE(editor(), nullptr);
    EXPECT_EQ(in_editor<QLineEdit>("reasonField")->text(), QStringLiteral("Physio"));
    EXPECT_EQ(in_editor<QPlainTextEdit>("notesField")->toPlainText(),
              QStringLiteral("Bring shoes"));

    // A refused save keeps the values and leaves the stored entry as it was.
    QTest::keyClicks(in_editor<QLineEdit>("reasonField"), QStringLiteral(" again"));
    MessageBoxScript boxes;
    // The save fails because no family member was chosen. The editor stays open with the typed
    // text, and the stored draft keeps its old value until flush writes the current values.
    EXPECT_FALSE(editor()->save());
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].title, QStringLiteral("Please check the appointment"));
    EXPECT_EQ(boxes.shown[0].text, QStringLiteral("Please choose a family member."));
    ASSERT_NE(editor(), nullptr);
    EXPECT_EQ(in_editor<QLineEdit>("reasonField")->text(), QStringLiteral("Physio again"));
    EXPECT_EQ(store->drafts()["new"]["reason"], "Physio");
    EXPECT_TRUE(editor()->flush());
    EXPECT_EQ(store->drafts()["new"]["reason"], "Physio again");
    EXPECT_EQ(editor()->status(), QStringLiteral("Unfinished appointment saved."));
}

TEST_F(AppointmentsPageTest, AnEntryWhoseAppointmentIsGoneIsContinuedAsANewOne)
{
    const qint64 ada = family->save({{"name", "Ada"}});
    // This draft is keyed by an appointment id that has no record.
    store->save_draft(QStringLiteral("999"), {{"member_id", std::to_string(ada)},
                                              {"date", "2026-05-04"},
                                              {"time", "09:15"},
                                              {"reason", "Orphan"},
                                              {"status", "Scheduled"}});
    store->save_draft(QStringLiteral("new"), {{"reason", "Kept"}});
    AppointmentsPage& p = open();
    ASSERT_TRUE(loaded());
    ASSERT_TRUE(p.controls()->continue_button()->isEnabled());
    // The drafts are read in key order, so "999" comes before "new"; continue resumes this first
    // draft.
    ASSERT_EQ(QString::fromStdString(store->drafts().begin().key()), QStringLiteral("999"));

    QTest::mouseClick(p.controls()->continue_button(), Qt::LeftButton);
    ASSERT_NE(editor(), nullptr);
    EXPECT_EQ(in_editor<QLineEdit>("reasonField")->text(), QStringLiteral("Orphan"));
    EXPECT_EQ(in_editor<QComboBox>("timeBox")->currentText(), QStringLiteral("09:15 AM"));
    // Saving turns the orphaned draft into a new record and removes only draft "999", leaving
    // "new" in place.
    ASSERT_TRUE(editor()->save());
    flush_deletions();

    const Json records = store->records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0]["reason"], "Orphan");
    const Json drafts = store->drafts();
    EXPECT_FALSE(drafts.contains("999"));
    EXPECT_EQ(drafts["new"]["reason"], "Kept") << "another unfinished entry is left alone";
}

TEST_F(AppointmentsPageTest, TheDatePickerWritesTheDateAndHandsTheWindowBack)
{
    family->save({{"name", "Ada"}});
    AppointmentsPage& p = open();
    ASSERT_TRUE(loaded());
    QTest::mouseClick(p.controls()->add_button(), Qt::LeftButton);
    ASSERT_NE(editor(), nullptr);
    QTest::mouseClick(editor()->findChild<QPushButton*>("datePickerButton"), Qt::LeftButton);
    BirthdayPicker* picker = nullptr;
    // The picker is found as a visible top-level window rather than as a child of the editor.
    for (QWidget* window : QApplication::topLevelWidgets())
        if (auto* found = qobject_cast<BirthdayPicker*>(window); found && found->isVisible())
            picker = found;
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->latest_date(), QDate(9999, 12, 31)) << "any date, future ones too";
    EXPECT_EQ(picker->windowTitle(), QStringLiteral("Choose appointment date"));
    // Choosing a date writes it in ISO form into the date field and makes the editor the active
    // modal window again.
    picker->choose(QDate(2031, 7, 9));
    flush_deletions();
    EXPECT_EQ(in_editor<QLineEdit>("dateField")->text(), QStringLiteral("2031-07-09"));
    EXPECT_EQ(QApplication::activeModalWidget(), editor());
}

TEST_F(AppointmentsPageTest, TabGoesThroughTheControlsThenTheListThenTheDetails)
{
    family->save({{"name", "Ada"}});
    AppointmentsPage& p = open();
    ASSERT_TRUE(loaded());
    QStringList chain;
    QWidget* widget = &p;
    // Follows the focus chain from the page, collecting visible descendants that take tab focus.
    // The loop stops on returning to the page or after 20 entries, so a chain that never returns
    // still ends.
    do {
        widget = widget->nextInFocusChain();
        if (widget != &p && p.isAncestorOf(widget) && widget->isVisibleTo(&p) &&
            (widget->focusPolicy() & Qt::TabFocus))
            chain << widget->objectName();
    } while (widget != &p && chain.size() < 20);
    EXPECT_EQ(chain, (QStringList{"homeButton", "addButton", "filterBox", "continueButton",
                                  "searchField", "recordTable", "detailsText", "detailsButton"}));
}
