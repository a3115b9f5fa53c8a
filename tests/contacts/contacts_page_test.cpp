/*
 * Tests the contacts page through its list-page fixture: each test saves family records into the
 * store, opens the page, then drives and reads back its table, details text, controls and
 * add-contact editor. One saved member can yield several rows, built from the doctor fields, the
 * pharmacy fields and each entry in its contacts list. The tests cover narrowing by category and
 * search, a selection that follows across refresh and search, error boxes captured by
 * MessageBoxScript, and drafts the editor stores as it goes. shown_rows flattens the table model
 * into joined strings so that whole rows compare in one expectation. After the editor closes,
 * deferred deletes are flushed so that editor() can report it gone.
 */
#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include "contacts/contact_entry_store.h"
#include "contacts/ui/contacts_page.h"
#include "support/list_page_fixture.h"
#include "support/sample_household.h"
#include "support/test_support.h"
#include "widgets/choice_combobox.h"
#include "widgets/message_boxes.h"

namespace {

// The cells of the shown rows, one "name | type | phone | member" line each.
QStringList shown_rows(const RecordTable* table)
{
    // Reads the model rather than the view, so rows come out in model order with every column;
    // Sam's row becomes "Sam | Personal contacts | Not entered | Ada".
    QStringList rows;
    for (int r = 0; r < table->model()->rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < table->model()->columnCount(); ++c)
            cells << table->model()->index(r, c).data().toString();
        rows << cells.join(QStringLiteral(" | "));
    }
    return rows;
}

} // namespace

// open passes the section name to the fixture's open_page; search only sets the field's text, and
// the cases below expect the table to narrow from that alone, with no key press.
class ContactsPageTest : public ListPageFixture<ContactsPage>
{
protected:
    ContactsPage& open() { return open_page("Contacts"); }
    void search(const QString& text) { page->controls()->search_field()->setText(text); }
};

TEST_F(ContactsPageTest, CategoryAndSearchNarrowTheDirectory)
{
    // Ada's one record yields three rows (her listed contact Sam, her doctor, and a pharmacy with
    // only a phone), and Ben's yields one doctor row, so four rows in all.
    family->save(
        {{"name", "Ada"},
         {"doctor_name", "Dr. Hale"},
         {"doctor_city", "Dartmouth"},
         {"pharmacy_phone", "(902) 555-0199"},
         {"contacts", {{{"name", "Sam"}, {"category", "Neighbour"}, {"address", "1 Main St"}}}}});
    family->save({{"name", "Ben"}, {"doctor_name", "Dr. Hale"}, {"doctor_city", "Dartmouth"}});
    ContactsPage& p = open();
    // Listed contacts come before the doctor and pharmacy rows; a missing phone reads "Not
    // entered" and a pharmacy with no name reads "Not named yet".
    EXPECT_EQ(shown_rows(p.table()),
              (QStringList{"Sam | Personal contacts | Not entered | Ada",
                           "Dr. Hale | Doctors | Not entered | Ada",
                           "Not named yet | Pharmacies | (902) 555-0199 | Ada",
                           "Dr. Hale | Doctors | Not entered | Ben"}));

    // Each case gives a filter position, a search text and the count expected; "DARTMOUTH" matches
    // both Dr. Hale rows through a city that is not a shown column, " ben " matches despite its
    // spaces and case, "address" matches no field name while "main st" matches Sam's address, and
    // "doctors" matches the type column.
    const struct
    {
        int category; // position in the box: 0 is "All Contacts"
        const char* search;
        int shown;
    } cases[] = {
        {0, "", 4},          {2, "", 2},      {6, "", 1},        {5, "", 1},
        {0, "DARTMOUTH", 2}, {0, " ben ", 1}, {0, "address", 0}, {0, "main st", 1},
        {0, "doctors", 2},   {2, "ada", 1},   {1, "", 0},
    };
    for (const auto& c : cases) {
        // Labels any failure with its search text and category, since the loop runs eleven cases.
        SCOPED_TRACE(std::string(c.search) + " in category " + std::to_string(c.category));
        // Both the filter and the search are set in every case, so no case depends on the one
        // before it.
        p.controls()->choose_filter(c.category);
        search(QString::fromUtf8(c.search));
        EXPECT_EQ(p.table()->shown_count(), c.shown);
    }
    // Pins position 6 to Pharmacies, which makes the {6, "", 1} case count the single pharmacy
    // row.
    EXPECT_EQ(p.controls()->filter_box()->itemText(6), QStringLiteral("Pharmacies"));
}

TEST_F(ContactsPageTest, DetailsFollowTheSelectionThroughRefreshAndSearch)
{
    // Sam's email is empty, and the details checked below must leave the Email label out entirely,
    // while the missing phone still shows as "Not entered".
    const qint64 ada =
        family->save({{"name", "Ada"},
                      {"contacts", {{{"name", "Sam"}, {"category", "Caregiver"}, {"email", ""}}}},
                      {"doctor_name", "Dr. Hale"}});
    ContactsPage& p = open();
    // With no row selected, the details show only this prompt.
    EXPECT_EQ(p.details()->text(), QStringLiteral("Choose a contact from the list."));

    // Row 0 is Sam, since listed contacts sort before the doctor row.
    p.table()->select_key(p.table()->records()->row_at(0).key);
    const QString details = p.details()->text();
    EXPECT_TRUE(details.startsWith(QStringLiteral("Contact name:\nSam\n\nContact type:\n"
                                                  "Caregivers\n\nFamily member:\nAda\n\n")));
    EXPECT_TRUE(details.contains(QStringLiteral("Phone number:\nNot entered")));
    EXPECT_FALSE(details.contains(QStringLiteral("Email")));

    // An unfinished profile changes Sam's phone and adds a contact: Sam stays selected, now
    // with the unfinished values and marked.
    family->save_draft("member:" + QString::number(ada),
                       {{"name", "Ada"},
                        {"contacts",
                         {{{"name", "Sam"}, {"category", "Caregiver"}, {"phone", "555-0101"}},
                          {{"name", "Zed"}, {"category", "Doctor"}}}}});
    // The draft is keyed "member:<id>", and the refresh shows its values in place of the saved
    // record's while keeping Sam selected.
    QTest::mouseClick(p.controls()->refresh_button(), Qt::LeftButton);
    EXPECT_TRUE(p.details()->text().startsWith(QStringLiteral("Contact name:\nSam")));
    EXPECT_TRUE(p.details()->text().contains(QStringLiteral("Phone number:\n555-0101")));
    EXPECT_TRUE(
        p.details()->text().contains(QStringLiteral("Includes unfinished family-member changes.")));

    // "hale" hides Sam's row, so the selection is dropped and the prompt comes back.
    search(QStringLiteral("hale"));
    EXPECT_EQ(p.details()->text(), QStringLiteral("Choose a contact from the list."));
}

TEST_F(ContactsPageTest, UnreadableRecordsKeepWhatIsShown)
{
    family->save({{"name", "Ada"}, {"doctor_name", "Dr. Hale"}});
    ContactsPage& p = open();
    ASSERT_EQ(p.table()->shown_count(), 1);
    // Puts malformed JSON straight into the draft table, past the store, so the next load fails to
    // parse.
    family->connect().exec("INSERT INTO contact_entry_draft (id, fields) VALUES (1, '{not json')");
    // Records each box the page raises in shown, with its title and text, for the checks below.
    MessageBoxScript boxes;
    p.refresh();
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].title, QStringLiteral("Cannot load contacts"));
    // The failed load keeps the row that was shown before the refresh.
    EXPECT_EQ(p.table()->shown_count(), 1);
}

TEST_F(ContactsPageTest, AddingAContactNeedsAMember)
{
    // No member has been saved, so a new contact has nothing to link to.
    ContactsPage& p = open();
    MessageBoxScript boxes;
    QTest::mouseClick(p.controls()->add_button(), Qt::LeftButton);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].title, QStringLiteral("Add a family member"));
    EXPECT_EQ(boxes.shown[0].text,
              QStringLiteral("Save a family member first so this contact can be linked to them."));
    // The refusal opens no editor at all.
    EXPECT_EQ(editor(), nullptr);
}

TEST_F(ContactsPageTest, LeavingAnUntouchedWindowLeavesNothingUnfinished)
{
    save_sample_household(*family);
    ContactsPage& p = open();
    QTest::mouseClick(p.controls()->add_button(), Qt::LeftButton);
    ASSERT_NE(editor(), nullptr);
    QTest::keyClick(editor(), Qt::Key_Escape);
    // The editor is deleted later, so deferred deletes are flushed before editor() can read null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(editor(), nullptr);
    // Closing with nothing typed stores an empty draft, which leaves continue disabled.
    EXPECT_EQ(ContactEntryStore(*family).draft(), Json::object());
    EXPECT_FALSE(p.controls()->continue_button()->isEnabled());
}

TEST_F(ContactsPageTest, EscapeClearsTheSearchBeforeLeavingAndDoctorsOpenAtTheDoctors)
{
    family->save({{"name", "Ada"}, {"doctor_name", "Dr. Hale"}, {"pharmacy", "Seaside"}});
    ContactsPage& p = open();
    QSignalSpy leaving(&p, &SectionPage::close_requested);
    QLineEdit* search = p.controls()->search_field();
    search->setText(QStringLiteral("hale"));
    search->setFocus();
    // Key clicks reach the focused search field only while its window is active.
    QApplication::setActiveWindow(&p);
    // The first Escape clears the search and keeps the page open; only a second Escape, on an
    // empty search, emits close_requested.
    QTest::keyClick(search, Qt::Key_Escape);
    EXPECT_EQ(search->text(), QString());
    EXPECT_EQ(leaving.count(), 0);
    QTest::keyClick(search, Qt::Key_Escape);
    EXPECT_EQ(leaving.count(), 1);

    // A page built for the "Doctors & Providers" section opens on the Doctors filter, which keeps
    // Dr. Hale and hides the Seaside pharmacy row.
    SectionContext doctors{"Doctors & Providers", "Contacts", family};
    ContactsPage from_card(doctors);
    EXPECT_EQ(from_card.controls()->filter_key(), QStringLiteral("Doctors"));
    EXPECT_EQ(from_card.table()->shown_count(), 1);
}

TEST_F(ContactsPageTest, TheAddContactWindowStoresAsItGoesAndSavesIntoTheProfile)
{
    save_sample_household(*family);
    ContactsPage& p = open();
    EXPECT_FALSE(p.controls()->continue_button()->isEnabled());
    // A non-default filter and search are set here so the end of the test can check that saving
    // resets both.
    p.controls()->choose_filter(3);
    search(QStringLiteral("nobody"));

    QTest::mouseClick(p.controls()->add_button(), Qt::LeftButton);
    ASSERT_NE(editor(), nullptr);
    AutosaveEditor* first = editor();
    // A second click must not open a second window.
    QTest::mouseClick(p.controls()->add_button(), Qt::LeftButton);
    EXPECT_EQ(editor(), first) << "a second click only raises the open window";

    // Escape right after typing stores at once, before the autosave wait is over.
    QTest::keyClicks(in_editor<QLineEdit>("nameField"), QStringLiteral("Rosa Diaz"));
    // The digits are typed raw, and formatting happens only later, when the field loses focus.
    QTest::keyClicks(in_editor<QLineEdit>("phoneField"), QStringLiteral("9025550123"));
    QTest::keyClick(editor(), Qt::Key_Escape);
    // Escape stores the draft at once and closes the editor; the flush lets editor() report it
    // deleted.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(editor(), nullptr);
    const ContactEntryStore store(*family);
    EXPECT_EQ(store.draft()["name"], "Rosa Diaz");
    // A stored draft enables continue, which reopens the editor with the draft's values.
    EXPECT_TRUE(p.controls()->continue_button()->isEnabled());

    // Continuing shows what was typed; the phone is formatted when the field is left.
    QTest::mouseClick(p.controls()->continue_button(), Qt::LeftButton);
    ASSERT_NE(editor(), nullptr);
    EXPECT_EQ(in_editor<QLineEdit>("nameField")->text(), QStringLiteral("Rosa Diaz"));
    auto* phone = in_editor<QLineEdit>("phoneField");
    // Sends FocusOut directly rather than moving focus, which turns "9025550123" into "(902)
    // 555-0123".
    QFocusEvent leaving(QEvent::FocusOut);
    QApplication::sendEvent(phone, &leaving);
    EXPECT_EQ(phone->text(), QStringLiteral("(902) 555-0123"));

    // Saving without a member or type is refused and the window stays.
    MessageBoxScript boxes;
    // Save returns false and the editor stays open while no member is chosen.
    EXPECT_FALSE(editor()->save());
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].title, QStringLiteral("Please check the contact"));
    EXPECT_EQ(boxes.shown[0].text, QStringLiteral("Please choose a family member."));
    ASSERT_NE(editor(), nullptr);

    auto* member = in_editor<QComboBox>("memberBox");
    // setCurrentIndex does not emit activated, so the test emits it as a user's pick would; the
    // row checked at the end expects index 1 to be Thomas Ellis.
    member->setCurrentIndex(1);
    Q_EMIT member->activated(1);
    auto* type = in_editor<ChoiceCombobox>("typeBox");
    // The type is set through the box's value, and "Pharmacy" is listed under the Pharmacies
    // group.
    type->value()->set(QStringLiteral("Pharmacy"));
    ASSERT_TRUE(editor()->save());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(editor(), nullptr);
    // A successful save clears the draft, so continue is disabled again.
    EXPECT_EQ(store.draft(), Json::object());
    EXPECT_FALSE(p.controls()->continue_button()->isEnabled());

    // The page shows everything again, and the new contact is listed under its group.
    EXPECT_EQ(p.controls()->filter_position(), 0);
    // The search set before adding is cleared, along with the filter.
    EXPECT_EQ(p.controls()->search_text(), QString());
    // The saved row carries the phone as formatted on focus-out.
    EXPECT_TRUE(
        shown_rows(p.table()).contains(QStringLiteral("Rosa Diaz | Pharmacies | (902) 555-0123 | "
                                                      "Thomas Ellis")));
}
