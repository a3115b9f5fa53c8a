/*
 * Drives the family wizard from the outside, through the FamilyWizardTest fixture defined here:
 * each test stores members and drafts in a FamilyStore, opens a new FamilyWizard over it, and then
 * clicks, types or calls wizard methods. It then checks the page shown, the header, the rail
 * buttons, the space labels, the message boxes and what the store holds. Calling open() again in
 * the middle of a test stands in for a program restart, because the new wizard reads everything
 * back from the store. A MessageBoxScript or WhenModal that answers boxes and dialogs is set up
 * before the action that raises them. Autosave timing is set with set_autosave_delay and waited
 * out with settle or status_after_waiting_for.
 */
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTextEdit>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include <memory>

#include "common/text.h"
#include "profiles/profile_fields.h"
#include "profiles/ui/family_wizard.h"
#include "support/accessibility_check.h"
#include "support/test_support.h"
#include "support/widget_test_support.h"
#include "widgets/choice_combobox.h"
#include "widgets/message_boxes.h"
#include "widgets/style.h"
#include "widgets/wrap_button.h"

namespace {

// Label of each rail button in rail order, for comparing a whole rail at once.
QStringList texts_of(const QList<WrapButton*>& buttons)
{
    QStringList texts;
    for (const WrapButton* button : buttons)
        texts << button->label_text();
    return texts;
}

} // namespace

// Builds a FamilyStore in a data folder for each test; a wizard exists only after open().
class FamilyWizardTest : public DataFolderTest
{
protected:
    void SetUp() override
    {
        DataFolderTest::SetUp();
        family.emplace();
    }
    // The wizard and its deferred deletions are cleared before the data folder goes.
    void TearDown() override
    {
        wizard.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        DataFolderTest::TearDown();
    }

    // A new wizard over the same store acts as a restart. The 40 ms autosave delay lets settle's
    // 120 ms cover one pending store.
    FamilyWizard& open(QSize size = {1280, 800})
    {
        wizard.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        SectionContext context{"Family Members", "Family Members", family};
        wizard = std::make_unique<FamilyWizard>(context);
        wizard->set_autosave_delay(40);
        wizard->resize(size);
        wizard->show();
        QApplication::processEvents();
        return *wizard;
    }
    qint64 member(const char* name) { return family->save({{"name", name}}); }
    template <typename W = QWidget> W* input(const char* key) const
    {
        return wizard->body()->findChild<W*>(QString::fromLatin1(key) + "Field");
    }
    // Dereferences all seven spaces, so call it only while the family page is shown.
    QStringList space_labels() const
    {
        QStringList labels;
        for (int i = 1; i <= MAX_MEMBERS; ++i) {
            auto* space =
                wizard->body()->findChild<QWidget*>(QStringLiteral("familySpace%1").arg(i));
            labels << space->findChild<WrapButton*>("spaceButton")->label_text();
        }
        return labels;
    }
    WrapButton* space_button(int position) const
    {
        return wizard->body()
            ->findChild<QWidget*>(QStringLiteral("familySpace%1").arg(position))
            ->findChild<WrapButton*>("spaceButton");
    }
    std::map<QString, Json> drafts() const { return family->drafts(); }
    // Waits for the pending autosave to run.
    void settle() { QTest::qWait(120); }
    // Runs the event loop until the status line reads `text`, for at most two seconds.
    QString status_after_waiting_for(const QString& text)
    {
        // At most 200 waits of 10 ms, about two seconds.
        for (int i = 0; i < 200 && wizard->save_status() != text; ++i)
            QTest::qWait(10);
        return wizard->save_status();
    }

    std::optional<FamilyStore> family;
    std::unique_ptr<FamilyWizard> wizard;
};

// Each case starts from empty tables, stores rows, reopens, and checks the header count, the seven
// labels and the rail. Drafts show as Continue but never raise the count. A blank draft name is
// shown as Draft Family Profile.
TEST_F(FamilyWizardTest, FamilySpacesShowMembersUnfinishedProfilesAndWhatCanBeDone)
{
    const QString add = "New Family Profile\n\nAdd Profile";
    struct Case
    {
        const char* name;
        std::function<void(FamilyStore&)> prepare;
        QStringList labels;
        QStringList rail;
        QString description;
    };
    const std::vector<Case> cases{
        {"no members",
         [](FamilyStore&) {},
         QStringList(7, "♟  " + add),
         {"Add Family Profile"},
         "0 of 7 profiles created."},
        {"two members and an untrimmed new name",
         [](FamilyStore& f) {
             f.save({{"name", "Ada"}});
             f.save({{"name", "<b>Bo</b>"}});
             f.save_draft("new", {{"name", "  Cy  "}});
         },
         QStringList{"♟  Ada\n\nEdit Profile", "♟  <b>Bo</b>\n\nEdit Profile",
                     "♟  Cy\n\nContinue Profile"} +
             QStringList(4, "♟  " + add),
         {"Continue Draft Profile"},
         "2 of 7 profiles created."},
        {"a blank new name",
         [](FamilyStore& f) {
             f.save_draft("new", {{"name", "   "}});
         },
         QStringList{"♟  Draft Family Profile\n\nContinue Profile"} + QStringList(6, "♟  " + add),
         {"Continue Draft Profile"},
         "0 of 7 profiles created."},
        {"a member renamed in an unfinished edit",
         [](FamilyStore& f) {
             const qint64 id = f.save({{"name", "Dee"}});
             f.save_draft(QStringLiteral("member:%1").arg(id), {{"name", "Deborah"}});
         },
         QStringList{"♟  Dee\n\nContinue Editing"} + QStringList(6, "♟  " + add),
         {"Add Family Profile"},
         "1 of 7 profiles created."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            auto db = family->connect();
            db.exec("DELETE FROM family_members");
            db.exec("DELETE FROM family_drafts");
        }
        c.prepare(*family);
        open();
        EXPECT_EQ(wizard->header_title(), "Family Profiles");
        EXPECT_EQ(wizard->header_description(), c.description);
        EXPECT_EQ(space_labels(), c.labels);
        EXPECT_EQ(texts_of(wizard->rail_actions()), c.rail);
        EXPECT_EQ(wizard->body()->findChildren<QPushButton*>("deleteProfileButton").size(),
                  family->members().size());
        EXPECT_EQ(wizard->body()->findChild<QLabel*>("allInUse"), nullptr);
    }
}

// Seven members fill every space. The stored "new" draft then gets no space or rail button, the
// full notice appears, and start() stays on the spaces.
TEST_F(FamilyWizardTest, SevenMembersLeaveNothingToAddAndEverySpaceCanBeDeleted)
{
    for (int i = 0; i < MAX_MEMBERS; ++i)
        member(QStringLiteral("Member %1").arg(i + 1).toUtf8().constData());
    family->save_draft("new", {{"name", "Extra"}});
    open();
    EXPECT_TRUE(wizard->rail_actions().isEmpty());
    auto* full = wizard->body()->findChild<QLabel*>("allInUse");
    ASSERT_NE(full, nullptr);
    EXPECT_EQ(full->text(),
              "All seven profiles are in use. Select a profile to update its details.");
    EXPECT_EQ(wizard->body()->findChildren<QPushButton*>("deleteProfileButton").size(), 7);
    EXPECT_EQ(space_labels().last(), "♟  Member 7\n\nEdit Profile");
    // A new profile cannot be started over a full family: the spaces stay.
    wizard->start();
    EXPECT_EQ(wizard->current_page(), FamilyWizard::Page::Family);
}

// Any empty space, here 2, 5 or 7, opens the single "new" draft with its name Cy.
TEST_F(FamilyWizardTest, EveryEmptySpaceOpensTheOneNewProfile)
{
    member("Ada");
    family->save_draft("new", {{"name", "Cy"}});
    open();
    for (int position : {2, 5, 7}) {
        SCOPED_TRACE(position);
        QTest::mouseClick(space_button(position), Qt::LeftButton);
        ASSERT_EQ(wizard->current_page(), FamilyWizard::Page::Details);
        EXPECT_EQ(wizard->draft_key(), "new");
        EXPECT_EQ(input<QLineEdit>("name")->text(), "Cy");
        wizard->cancel();
    }
}

// Removing Bo from space 2 shifts Cy and Dee up a space, while each stripe keeps its position's
// colour. The box ends with the backup path, taken from line index 3 onward.
TEST_F(FamilyWizardTest, DeletingAMemberMovesLaterMembersBackIntoTheirSpacesColours)
{
    for (const char* name : {"Ada", "Bo", "Cy", "Dee"})
        member(name);
    open();
    MessageBoxScript boxes;
    QSignalSpy finished(wizard.get(), &FamilyWizard::deletion_finished);
    const WhenModal answer([](QWidget* dialog) {
        QTest::mouseClick(dialog->findChild<QPushButton*>("confirmAction"), Qt::LeftButton);
    });
    QTest::mouseClick(wizard->body()
                          ->findChild<QWidget*>("familySpace2")
                          ->findChild<QPushButton*>("deleteProfileButton"),
                      Qt::LeftButton);
    ASSERT_TRUE(finished.wait(20000));

    EXPECT_EQ(space_labels().mid(0, 4),
              (QStringList{"♟  Ada\n\nEdit Profile", "♟  Cy\n\nEdit Profile",
                           "♟  Dee\n\nEdit Profile", "♟  New Family Profile\n\nAdd Profile"}));
    for (int position = 1; position <= 4; ++position) {
        auto* stripe = wizard->body()
                           ->findChild<QWidget*>(QStringLiteral("familySpace%1").arg(position))
                           ->findChild<QWidget*>("stripe");
        EXPECT_EQ(stripe->palette().color(QPalette::Window),
                  QColor(QLatin1String(style::SLOT_COLOURS[position - 1])));
    }
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].title, "Profile deleted");
    EXPECT_TRUE(
        boxes.shown[0].text.startsWith("Bo's profile was deleted.\n\nSafety backup saved to:\n"));
    const QString path = boxes.shown[0].text.section('\n', 3);
    EXPECT_TRUE(QFileInfo::exists(path)) << path.toStdString();
}

// Closing the confirm dialog without confirming leaves the one member stored.
TEST_F(FamilyWizardTest, CancellingTheDeletionKeepsEveryone)
{
    member("Ada");
    open();
    const WhenModal answer2([](QWidget* dialog) { dialog->close(); });
    wizard->delete_profile(family->members()[0]);
    EXPECT_EQ(family->members().size(), 1u);
}

// A close from a profile page goes back to the spaces and stores the draft. Only a second close,
// from the spaces, asks to close.
TEST_F(FamilyWizardTest, TheCloseBoxLeadsFromAProfileToTheSpacesAndOnlyThenCloses)
{
    open();
    QSignalSpy closing(wizard.get(), &SectionPage::close_requested);
    wizard->start();
    wizard->show_care_page();
    wizard->show_allergies_page();
    wizard->draft()->text("name")->set("Eve");
    wizard->handle_window_close();
    EXPECT_EQ(wizard->current_page(), FamilyWizard::Page::Family);
    EXPECT_EQ(closing.count(), 0);
    EXPECT_EQ(text_field(drafts().at("new"), "name"), "Eve"); // stored on the way out
    wizard->handle_window_close();
    EXPECT_EQ(closing.count(), 1);
}

// The first press of Escape or Home leaves the profile page, and the second asks to close.
TEST_F(FamilyWizardTest, EscapeAndHomeOnAProfilePageGoBackToTheSpacesFirst)
{
    open();
    auto* home = wizard->findChild<QPushButton*>("homeButton");
    const std::vector<std::pair<const char*, std::function<void()>>> ways{
        {"Escape", [&] { QTest::keyClick(wizard.get(), Qt::Key_Escape); }},
        {"Home", [&] { QTest::mouseClick(home, Qt::LeftButton); }},
    };
    for (const auto& [name, leave] : ways) {
        SCOPED_TRACE(name);
        QSignalSpy closing(wizard.get(), &SectionPage::close_requested);
        wizard->start();
        leave();
        EXPECT_EQ(wizard->current_page(), FamilyWizard::Page::Family);
        EXPECT_EQ(closing.count(), 0);
        leave();
        EXPECT_EQ(closing.count(), 1);
    }
}

// A draft with invalid JSON yields one box, a Try again rail and no spaces. After the row is
// deleted, Try again shows Ada.
TEST_F(FamilyWizardTest, UnreadableRecordsAreSaidSoWithARetryNotShownAsAnEmptyFamily)
{
    member("Ada");
    family->connect().exec("INSERT INTO family_drafts (draft_key, fields) VALUES ('new', '{oops')");
    MessageBoxScript boxes;
    open();
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].title, "Family Members");
    EXPECT_EQ(texts_of(wizard->rail_actions()), QStringList{"Try again"});
    EXPECT_NE(wizard->body()->findChild<QLabel*>("unreadableLine"), nullptr);
    EXPECT_EQ(wizard->body()->findChild<QWidget*>("familySpace1"), nullptr);

    family->connect().exec("DELETE FROM family_drafts");
    QTest::mouseClick(wizard->rail_action("Try again"), Qt::LeftButton);
    EXPECT_EQ(space_labels().first(), "♟  Ada\n\nEdit Profile");
}

// A wheel turn over the province combo box must scroll the body and never change the choice. The
// test expects 72 pixels per notch of 120, which is 24 per third. Partial deltas add up, so two
// turns of -20 move 24 pixels like one of -40, and a positive delta scrolls back up.
TEST_F(FamilyWizardTest, TheWheelScrollsTheBodyThreeUnitsANotchAndNeverTurnsAComboBox)
{
    // A 600-pixel height makes page 1 taller than the view, so the bar has room to move both ways
    // from 100.
    open({1280, 600});
    wizard->start();
    // Three passes give the new page time to lay out before its scroll range is read.
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
    auto* province = input<QComboBox>("province_state");
    ASSERT_NE(province, nullptr);
    const int index = province->currentIndex();
    QScrollBar* bar = wizard->scroller()->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 200);
    auto turn = [&](int delta) {
        QWheelEvent wheel(QPointF(5, 5), province->mapToGlobal(QPointF(5, 5)), QPoint(),
                          QPoint(0, delta), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(province, &wheel);
    };
    struct Case
    {
        const char* name;
        std::vector<int> deltas;
        int pixels;
    };
    for (const Case& c : std::vector<Case>{{"a third of a notch", {-40}, 24},
                                           {"two sixths", {-20, -20}, 24},
                                           {"one notch", {-120}, 72},
                                           {"back up", {120}, -72}}) {
        SCOPED_TRACE(c.name);
        // Each case starts from 100, so "back up" ends at 28 and every expectation is measured
        // from the same point.
        bar->setValue(100);
        for (int delta : c.deltas)
            turn(delta);
        EXPECT_EQ(bar->value(), 100 + c.pixels);
    }
    EXPECT_EQ(province->currentIndex(), index);

    // A page shorter than the view does not move.
    open({1280, 800});
    // At 800 pixels high the page fits, so the maximum is 0 and a full notch leaves the value at
    // 0.
    bar = wizard->scroller()->verticalScrollBar();
    ASSERT_EQ(bar->maximum(), 0);
    QWheelEvent wheel(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(wizard->body(), &wheel);
    EXPECT_EQ(bar->value(), 0);
}

// Without a member, start() shows the setup title. With a member, the draft key becomes
// "member:<id>" and the title becomes Edit. Page 1 takes focus on name and shows stored values,
// then Next moves to page 2 with its own rail.
TEST_F(FamilyWizardTest, PageOneAndTwoShowTheirTitlesActionsAndStoredValues)
{
    const qint64 id = family->save({{"name", "Ada"},
                                    {"special_needs", "Yes"},
                                    {"province_state", "Bavaria"},
                                    {"doctor_clinic", "Lakeside"}});
    open();
    wizard->start();
    EXPECT_EQ(wizard->header_title(), "Family setup wizard");
    wizard->cancel();
    wizard->start(family->members()[0]);
    EXPECT_EQ(wizard->draft_key(), QStringLiteral("member:%1").arg(id));
    EXPECT_EQ(wizard->header_title(), "Edit family member");
    EXPECT_EQ(wizard->header_description(), "Page 1 of 5 · Personal and contact information.");
    EXPECT_EQ(
        texts_of(wizard->rail_actions()),
        (QStringList{"Next: Doctors & Specialists", "Review details", "Save for later", "Help"}));
    EXPECT_EQ(QApplication::focusWidget(), input("name"));
    EXPECT_TRUE(input<QCheckBox>("special_needs")->isChecked());
    // A stored province outside the list is offered last and stays chosen.
    auto* province = input<QComboBox>("province_state");
    EXPECT_EQ(province->itemText(province->count() - 1), "Bavaria");
    EXPECT_EQ(province->currentText(), "Bavaria");
    // unnamed_controls lists the controls that lack an accessible name, so an empty vector means
    // every control is named.
    EXPECT_EQ(unnamed_controls(wizard.get()), std::vector<std::string>());

    QTest::mouseClick(wizard->rail_action("Next: Doctors & Specialists"), Qt::LeftButton);
    EXPECT_EQ(wizard->header_title(), "Doctors & Specialists");
    EXPECT_EQ(texts_of(wizard->rail_actions()),
              (QStringList{"Next: Allergies", "Previous: Personal Information", "Save for later",
                           "Help"}));
    EXPECT_EQ(input<QComboBox>("doctor_clinic")->currentText(), "Lakeside");
    EXPECT_EQ(unnamed_controls(wizard.get()), std::vector<std::string>());
    // Opening and paging through a saved member stores nothing.
    wizard->cancel();
    // Only viewing a saved member must not create a "member:<id>" draft.
    EXPECT_TRUE(drafts().empty());
}

// Ticking stores "Yes"; unticking stores the empty string, not "No".
TEST_F(FamilyWizardTest, TheNeedsBoxesStoreYesOrNothing)
{
    open();
    wizard->start();
    auto* needs = input<QCheckBox>("special_needs");
    needs->click();
    EXPECT_EQ(wizard->draft()->value("special_needs"), "Yes");
    needs->click();
    EXPECT_EQ(wizard->draft()->value("special_needs"), "");
}

// Each letter press moves to the next province that starts with that letter, in list order, and
// wraps. There are 14 names starting with N, so the 15th press returns to New Brunswick. 'x'
// matches nothing and keeps the current choice.
TEST_F(FamilyWizardTest, TypingALetterCyclesThroughTheProvincesStartingWithIt)
{
    open();
    wizard->start();
    auto* province = input<QComboBox>("province_state");
    QTest::keyClick(province, 'o');
    EXPECT_EQ(wizard->draft()->value("province_state"), "Ontario");
    const QStringList n_names{"New Brunswick",
                              "Newfoundland and Labrador",
                              "Northwest Territories",
                              "Nova Scotia",
                              "Nunavut",
                              "Nebraska",
                              "Nevada",
                              "New Hampshire",
                              "New Jersey",
                              "New Mexico",
                              "New York",
                              "North Carolina",
                              "North Dakota",
                              "Northern Mariana Islands",
                              "New Brunswick"};
    QStringList seen;
    for (qsizetype i = 0; i < n_names.size(); ++i) {
        QTest::keyClick(province, 'n');
        seen << wizard->draft()->value("province_state");
    }
    EXPECT_EQ(seen, n_names);
    QTest::keyClick(province, 'x');
    EXPECT_EQ(wizard->draft()->value("province_state"), "New Brunswick");
}

// Each field gets text, and then focus moves to name, so the field's focus-out formats it. Ten
// digits become (613) 555-0123, a code is trimmed and uppercased, a postal code gets uppercase
// letters and a space after three characters, empty stays empty, and city keeps its spaces. The
// draft holds exactly what is shown.
TEST_F(FamilyWizardTest, LeavingAFieldFormatsIt)
{
    open();
    wizard->start();
    struct Case
    {
        const char* key;
        QString typed;
        QString shown;
    };
    const std::vector<Case> cases{
        {"phone_number", "6135550123", "(613) 555-0123"},
        {"conversion_code", "  ab  ", "AB"},
        {"postal_code", "", ""},
        {"postal_code", "k1a0b1", "K1A 0B1"},
        {"city", " Ottawa ", " Ottawa "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        auto* field = input<QLineEdit>(c.key);
        field->setFocus();
        field->setText(c.typed);
        input("name")->setFocus();
        EXPECT_EQ(field->text(), c.shown);
        EXPECT_EQ(wizard->draft()->value(c.key), c.shown);
    }
    // The doctor's phone on page 2 is formatted the same way when it loses focus.
    wizard->show_care_page();
    auto* doctor_phone = input<QLineEdit>("doctor_phone");
    doctor_phone->setFocus();
    doctor_phone->setText("6135550199");
    input("doctor_name")->setFocus();
    EXPECT_EQ(wizard->draft()->value("doctor_phone"), "(613) 555-0199");
}

// cancel() tears the page down while the phone field still has focus. The stored draft keeps the
// unformatted digits, so the focus-out caused by the teardown writes nothing more.
TEST_F(FamilyWizardTest, LeavingAFieldAsTheProfileClosesWritesNothingMore)
{
    open();
    wizard->start();
    auto* phone = input<QLineEdit>("phone_number");
    phone->setFocus();
    phone->setText("6135550123");
    ProfileDraft* closed = wizard->draft();
    const QString before = closed->value("phone_number");
    wizard->cancel(); // tears the page down while the phone field has the focus
    QApplication::processEvents();
    settle();
    EXPECT_EQ(wizard->current_page(), FamilyWizard::Page::Family);
    EXPECT_EQ(text_field(drafts().at("new"), "phone_number"), "6135550123");
    EXPECT_EQ(before, "6135550123");
}

// Three quick keystrokes must produce exactly one write to family_drafts, made after the 300 ms
// pause. The status shows Saving… until then.
TEST_F(FamilyWizardTest, QuickTypingIsStoredOnceAfterThePause)
{
    open();
    wizard->set_autosave_delay(300);
    {
        auto db = family->connect();
        // Every insert or update on family_drafts adds a row to store_log, so its row count is the
        // number of draft writes.
        db.exec("CREATE TABLE store_log (n INTEGER)");
        db.exec("CREATE TRIGGER log_insert AFTER INSERT ON family_drafts "
                "BEGIN INSERT INTO store_log VALUES (1); END");
        db.exec("CREATE TRIGGER log_update AFTER UPDATE ON family_drafts "
                "BEGIN INSERT INTO store_log VALUES (1); END");
    }
    auto stores = [&] {
        auto db = family->connect();
        return db.execAndGet("SELECT count(*) FROM store_log").getInt();
    };
    wizard->start();
    EXPECT_EQ(wizard->save_status(), "Changes save automatically on this computer.");
    QTest::keyClicks(input<QLineEdit>("name"), "Ann");
    EXPECT_EQ(wizard->save_status(), "Saving…");
    // 150 ms is half the delay, so the pending store has not run yet.
    QTest::qWait(150);
    EXPECT_EQ(stores(), 0);
    EXPECT_EQ(status_after_waiting_for("Saved automatically on this computer."),
              "Saved automatically on this computer.");
    EXPECT_EQ(stores(), 1);
    EXPECT_EQ(text_field(drafts().at("new"), "name"), "Ann");
    // Nothing new: the next store writes nothing.
    EXPECT_TRUE(wizard->flush_draft());
    EXPECT_EQ(stores(), 1);
}

// Every draft insert is made to fail. The status then shows the failure, changing page is refused
// with one box, can_close is false, and the typed name stays on screen.
TEST_F(FamilyWizardTest, AStoreThatFailsSaysSoAndKeepsTheWizardOnItsPage)
{
    open();
    wizard->start();
    {
        auto db = family->connect();
        // The trigger blocks only inserts. No draft row exists yet, so the first autosave is an
        // insert and fails.
        db.exec("CREATE TRIGGER refuse BEFORE INSERT ON family_drafts "
                "BEGIN SELECT RAISE(ABORT, 'disk is full'); END");
    }
    QTest::keyClicks(input<QLineEdit>("name"), "Ann");
    const QString failed = "Could not save. Keep this window open and try again.";
    EXPECT_EQ(status_after_waiting_for(failed), failed);
    MessageBoxScript boxes;
    wizard->show_care_page();
    EXPECT_EQ(wizard->current_page(), FamilyWizard::Page::Details);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].title, "Family Members");
    EXPECT_FALSE(wizard->can_close());
    EXPECT_EQ(input<QLineEdit>("name")->text(), "Ann");
}

// Save for later stores name and city with their spaces. After the restart, the rail and space 1
// offer the draft, and restoring it gives back both texts unchanged.
TEST_F(FamilyWizardTest, AnUnfinishedProfileComesBackAfterARestartExactlyAsTyped)
{
    open();
    wizard->start();
    input<QLineEdit>("name")->setText("  Nora  ");
    input<QLineEdit>("city")->setText("Halifax ");
    QTest::mouseClick(wizard->rail_action("Save for later"), Qt::LeftButton);
    EXPECT_EQ(wizard->current_page(), FamilyWizard::Page::Family);

    open();
    EXPECT_EQ(texts_of(wizard->rail_actions()), QStringList{"Continue Draft Profile"});
    EXPECT_EQ(space_labels().first(), "♟  Nora\n\nContinue Profile");
    QTest::mouseClick(wizard->rail_action("Continue Draft Profile"), Qt::LeftButton);
    EXPECT_EQ(wizard->save_status(), "Unfinished entry restored. Changes save automatically.");
    EXPECT_EQ(input<QLineEdit>("name")->text(), "  Nora  ");
    EXPECT_EQ(input<QLineEdit>("city")->text(), "Halifax ");
}

// A draft for a saved member holds every key in PROFILE_TEXT_KEYS order, then six list keys in a
// fixed order. Lists the stored draft lacked are taken from the member. The member had no
// allergies, so allergies comes back as one blank entry.
TEST_F(FamilyWizardTest, TheUnfinishedEntryKeepsItsKeysInOrderAndTheListsOfTheMember)
{
    const qint64 id =
        family->save({{"name", "Ada"},
                      {"conditions", Json::array({{{"name", "Asthma"}}})},
                      {"contacts", Json::array({{{"name", "Bo"}, {"email", "bo@example.org"}}})},
                      {"medications", Json::array({{{"name", "Metformin"}, {"dose", "500 mg"}}})}});
    family->save_draft(QStringLiteral("member:%1").arg(id), {{"name", "Ada B"}});
    open();
    wizard->start(family->members()[0]);
    wizard->draft()->text("city")->set("Truro");
    // flush_draft stores now instead of waiting for the timer, and returns true once stored.
    ASSERT_TRUE(wizard->flush_draft());
    const Json stored = drafts().at(QStringLiteral("member:%1").arg(id));
    std::vector<std::string> keys;
    for (const auto& [key, value] : stored.items())
        keys.push_back(key);
    std::vector<std::string> expected(PROFILE_TEXT_KEYS.begin(), PROFILE_TEXT_KEYS.end());
    for (const char* key :
         {"specialists", "contacts", "allergies", "conditions", "medications", "care_support"})
        expected.emplace_back(key);
    EXPECT_EQ(keys, expected);
    EXPECT_EQ(text_field(stored, "name"), "Ada B");
    EXPECT_EQ(stored["conditions"][0]["name"], "Asthma");
    EXPECT_EQ(stored["contacts"][0]["email"], "bo@example.org");
    EXPECT_EQ(stored["medications"][0]["dose"], "500 mg");
    EXPECT_EQ(stored["allergies"].size(), 1u); // one blank entry
    EXPECT_EQ(stored["care_support"].size(), CARE_SUPPORT_FIELDS.size() + 1);
}

// Review without a name shows one warning box and stays on the details page.
TEST_F(FamilyWizardTest, ReviewRefusesAProfileWithoutAName)
{
    open();
    wizard->start();
    MessageBoxScript boxes;
    QTest::mouseClick(wizard->rail_action("Review details"), Qt::LeftButton);
    EXPECT_EQ(wizard->current_page(), FamilyWizard::Page::Details);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].kind, MessageBoxScript::Kind::Warning);
    EXPECT_EQ(boxes.shown[0].title, "Please check the details");
    EXPECT_EQ(boxes.shown[0].text, "Please enter the person's name.");
}

// "member:1" matches Ada only because she is the first member saved in a fresh store. A
// non-numeric refills value stops review with the rule and the page to open.
TEST_F(FamilyWizardTest, AMedicineTheWizardCannotShowSaysWhereToCorrectIt)
{
    family->save({{"name", "Ada"}});
    family->save_draft("member:1",
                       {{"name", "Ada"}, {"medications", Json::array({{{"refills", "two"}}})}});
    open();
    wizard->start(family->members()[0]);
    MessageBoxScript boxes;
    wizard->review();
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text,
              "Refills remaining must be a whole number, such as 0, 1, or 2, or left blank if "
              "unknown.\n\nOpen Medications to correct this medicine.");
}

// Review writes tidied values, the trimmed name and the formatted phone, back to both the draft
// and the store. Every label is plain text, so "<i>Bo</i>" shows literally. An all-empty first
// contact is left out while Bo keeps the number 2.
TEST_F(FamilyWizardTest, ReviewWritesTheTidiedValuesBackAndListsWhatWasEntered)
{
    family->save_draft("new", {{"name", " Ada "},
                               {"phone_number", "6135550123"},
                               {"contacts", Json::array({Json::object(), {{"name", "<i>Bo</i>"}}})},
                               {"care_support", {{"wheelchair", "Yes"}}}});
    open();
    wizard->start();
    wizard->review();
    ASSERT_EQ(wizard->current_page(), FamilyWizard::Page::Review);
    EXPECT_EQ(wizard->draft()->value("phone_number"), "(613) 555-0123");
    EXPECT_EQ(text_field(drafts().at("new"), "phone_number"), "(613) 555-0123");
    EXPECT_EQ(texts_of(wizard->rail_actions()),
              (QStringList{"Edit Personal Information", "Edit Doctors & Specialists",
                           "Edit Allergies", "Edit Medical Conditions", "Edit Care & Support Needs",
                           "Save changes", "Help"}));
    QStringList lines;
    for (const QLabel* label : wizard->body()->findChildren<QLabel*>()) {
        EXPECT_EQ(label->textFormat(), Qt::PlainText);
        lines << label->text();
    }
    EXPECT_TRUE(lines.contains("Name: Ada"));
    EXPECT_TRUE(lines.contains("Birthday: Not entered"));
    EXPECT_TRUE(lines.contains("Insurance expiry date: Not entered"));
    EXPECT_FALSE(lines.contains("Contact 1"));
    EXPECT_TRUE(lines.contains("Contact 2"));
    EXPECT_TRUE(lines.contains("Contact Name: <i>Bo</i>"));
    EXPECT_TRUE(lines.contains("Uses wheelchair"));
    // The empty doctor name must follow its heading directly.
    EXPECT_EQ(lines.indexOf("Doctor Information") + 1,
              lines.indexOf("Family Doctor's Name: Not entered"));

    QTest::mouseClick(wizard->rail_action("Edit Personal Information"), Qt::LeftButton);
    EXPECT_EQ(input<QLineEdit>("phone_number")->text(), "(613) 555-0123");
    EXPECT_EQ(input<QLineEdit>("name")->text(), "Ada");
}

// Saving a new profile adds the member and deletes its draft. Editing that member and saving again
// updates it in place, so the count stays at one and no draft remains.
TEST_F(FamilyWizardTest, SavingStoresTheMemberAndForgetsTheUnfinishedEntry)
{
    open();
    wizard->start();
    input<QLineEdit>("name")->setText("Ada");
    wizard->review();
    QTest::mouseClick(wizard->rail_action("Save changes"), Qt::LeftButton);
    EXPECT_EQ(wizard->current_page(), FamilyWizard::Page::Family);
    EXPECT_TRUE(drafts().empty());
    ASSERT_EQ(family->members().size(), 1u);
    EXPECT_EQ(space_labels().first(), "♟  Ada\n\nEdit Profile");

    // Editing the saved member updates it in place.
    wizard->start(family->members()[0]);
    input<QLineEdit>("city")->setText("Truro");
    wizard->review();
    wizard->save();
    ASSERT_EQ(family->members().size(), 1u);
    EXPECT_EQ(text_field(family->members()[0], "city"), "Truro");
    EXPECT_TRUE(drafts().empty());
}

// Six members exist when review starts, and a seventh is stored before save. The save must be
// refused, stay on review, and keep the "new" draft.
TEST_F(FamilyWizardTest, TheSeventhMemberRefusalKeepsTheUnfinishedEntry)
{
    for (int i = 0; i < MAX_MEMBERS - 1; ++i)
        member("Someone");
    open();
    wizard->start();
    input<QLineEdit>("name")->setText("Late");
    wizard->review();
    member("Quicker"); // the seventh arrives meanwhile
    MessageBoxScript boxes;
    wizard->save();
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, "Your family already has seven members.");
    EXPECT_EQ(wizard->current_page(), FamilyWizard::Page::Review);
    EXPECT_EQ(text_field(drafts().at("new"), "name"), "Late");
}

// At 1.3 scale the help text is longer than its popup. It must open scrolled to the top, and
// closing it must return focus to the name field.
TEST_F(FamilyWizardTest, HelpOpensOverThePageAndGivesTheFocusBack)
{
    // Extra Large text: the help is longer than its window and must open at its start.
    style::set_text_scale(1.3);
    const auto restore = qScopeGuard([] { style::set_text_scale(1.0); });
    open();
    wizard->start();
    QWidget* name = input("name");
    name->setFocus();
    QTest::mouseClick(wizard->rail_action("Help"), Qt::LeftButton);
    QWidget* popup = wizard->help_popup();
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->windowTitle(), "Help");
    const QString text = popup->findChild<QTextEdit*>("helpText")->toPlainText();
    EXPECT_TRUE(text.startsWith("Page 1 of 5 · Enter this person's personal details"));
    EXPECT_TRUE(text.contains("\nThe more details you include"));
    QApplication::processEvents();
    QScrollBar* bar = popup->findChild<QTextEdit*>("helpText")->verticalScrollBar();
    EXPECT_GT(bar->maximum(), 0);
    EXPECT_EQ(bar->value(), 0);
    QTest::mouseClick(popup->findChild<QPushButton*>("closeHelpButton"), Qt::LeftButton);
    EXPECT_EQ(wizard->help_popup(), nullptr);
    // Focus returns only once the window is active again, so the test waits up to 50 times 10 ms
    // for it.
    for (int i = 0; i < 50 && QApplication::focusWidget() != name; ++i)
        QTest::qWait(10); // the window becomes active again through the event loop
    EXPECT_EQ(QApplication::focusWidget(), name);
}

// One path through the whole wizard: add, save for later, restart, resume, save, edit, then
// delete. The family must end empty, with space 1 back to Add.
TEST_F(FamilyWizardTest, ANewUserAddsLeavesComesBackSavesEditsAndDeletesAMember)
{
    open();
    QTest::mouseClick(wizard->rail_action("Add Family Profile"), Qt::LeftButton);
    QTest::keyClicks(input<QLineEdit>("name"), "Ruth");
    QTest::mouseClick(wizard->rail_action("Next: Doctors & Specialists"), Qt::LeftButton);
    QTest::keyClicks(input<QLineEdit>("doctor_name"), "Dr. Lee");
    QTest::mouseClick(wizard->rail_action("Save for later"), Qt::LeftButton);

    // With no members yet, space 1 is empty and opens the "new" draft.
    open(); // the program started again
    QTest::mouseClick(space_button(1), Qt::LeftButton);
    EXPECT_EQ(input<QLineEdit>("name")->text(), "Ruth");
    QTest::mouseClick(wizard->rail_action("Review details"), Qt::LeftButton);
    ASSERT_EQ(wizard->current_page(), FamilyWizard::Page::Review);
    QTest::mouseClick(wizard->rail_action("Save changes"), Qt::LeftButton);
    ASSERT_EQ(family->members().size(), 1u);
    EXPECT_EQ(text_field(family->members()[0], "doctor_name"), "Dr. Lee");

    QTest::mouseClick(space_button(1), Qt::LeftButton);
    EXPECT_EQ(wizard->header_title(), "Edit family member");
    input<QLineEdit>("name")->setText("Ruth Ellis");
    wizard->review();
    wizard->save();
    EXPECT_EQ(space_labels().first(), "♟  Ruth Ellis\n\nEdit Profile");

    MessageBoxScript boxes;
    QSignalSpy finished(wizard.get(), &FamilyWizard::deletion_finished);
    const WhenModal answer3([](QWidget* dialog) {
        QTest::mouseClick(dialog->findChild<QPushButton*>("confirmAction"), Qt::LeftButton);
    });
    QTest::mouseClick(wizard->body()->findChild<QPushButton*>("deleteProfileButton"),
                      Qt::LeftButton);
    ASSERT_TRUE(finished.wait(20000));
    EXPECT_TRUE(family->members().empty());
    EXPECT_EQ(space_labels().first(), "♟  New Family Profile\n\nAdd Profile");
}

// Every page of a saved member and both dialogs must name all their controls. Each dialog is
// closed before the next page or dialog is shown.
TEST_F(FamilyWizardTest, EveryPageAndDialogNamesItsControlsForScreenReaders)
{
    family->save({{"name", "Ada"},
                  {"specialists", Json::array({{{"name", "Dr. Bo"}}})},
                  {"allergies", Json::array({{{"name", "Peanuts"}}})},
                  {"conditions", Json::array({{{"name", "Asthma"}}})}});
    open();
    const std::vector<std::string> none;
    EXPECT_EQ(unnamed_controls(wizard.get()), none);
    wizard->start(family->members()[0]);
    for (auto show : std::vector<std::function<void()>>{
             [&] { wizard->show_details(); }, [&] { wizard->show_care_page(); },
             [&] { wizard->show_allergies_page(); }, [&] { wizard->show_conditions_page(); },
             [&] { wizard->show_support_page(); }, [&] { wizard->review(); }}) {
        show();
        SCOPED_TRACE(wizard->header_title().toStdString());
        EXPECT_EQ(unnamed_controls(wizard.get()), none);
    }
    wizard->show_allergies_page();
    // Toggling a stored allergy is expected to open a dialog here, which the next line checks.
    wizard->toggle_choice(FamilyWizard::Twin::Allergies, "Peanuts");
    ASSERT_NE(wizard->open_dialog(), nullptr);
    EXPECT_EQ(unnamed_controls(wizard->open_dialog()), none);
    wizard->open_dialog()->close();
    wizard->show_care_page();
    wizard->add_specialist();
    ASSERT_NE(wizard->open_dialog(), nullptr);
    EXPECT_EQ(unnamed_controls(wizard->open_dialog()), none);
    wizard->open_dialog()->close();
}

// The row is removed after the wizard drew it. The delete then explains itself in one box and
// leaves the space as drawn.
TEST_F(FamilyWizardTest, ADeletionThatFailsSaysWhyAndLeavesThePageAlone)
{
    member("Ada");
    open();
    family->connect().exec("DELETE FROM family_members"); // gone meanwhile, elsewhere
    MessageBoxScript boxes;
    QSignalSpy finished(wizard.get(), &FamilyWizard::deletion_finished);
    const WhenModal answer4([](QWidget* dialog) {
        QTest::mouseClick(dialog->findChild<QPushButton*>("confirmAction"), Qt::LeftButton);
    });
    QTest::mouseClick(wizard->body()->findChild<QPushButton*>("deleteProfileButton"),
                      Qt::LeftButton);
    ASSERT_TRUE(finished.wait(20000));
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].title, "Family Members");
    EXPECT_EQ(boxes.shown[0].text, "This profile no longer exists. Please reopen Family Members.");
    EXPECT_EQ(space_labels().first(), "♟  Ada\n\nEdit Profile"); // not redrawn
}
