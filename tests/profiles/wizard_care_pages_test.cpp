// The profile wizard's allergy and condition pages, care and support page, contacts and
// specialists columns, and the medications it carries through to the saved member.

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <span>

#include "app/routes.h"
#include "common/text.h"
#include "profiles/profile_fields.h"
#include "profiles/ui/family_wizard.h"
#include "profiles/ui/wizard_pages.h"
#include "store/family_store.h"
#include "support/test_support.h"
#include "widgets/choice_combobox.h"
#include "widgets/message_boxes.h"
#include "widgets/wrap_button.h"

namespace {

using List = ProfileDraft::List;
using Page = FamilyWizard::Page;
using Twin = FamilyWizard::Twin;
using Kind = MessageBoxScript::Kind;

// Every ticked choice's label begins with this prefix, a tick and two spaces. choice() matches a
// name with or without it, and ticked() cuts it off, so both must use this exact text.
const QString TICK = QStringLiteral("✓  ");
// The wizard's save status and the open dialog's statusLine label both show this text after a
// store fails. Both are compared to it exactly.
const QString FAILED_STATUS =
    QStringLiteral("Could not save. Keep this window open and try again.");

// Picks a row of a choice box the way a user does: open the list, move to the row, Return.
void choose_row(QComboBox* box, int row)
{
    // The popup is opened first so that its view exists. A Return on that view then delivers the
    // row as a user's pick, not as a change of index made in code.
    box->showPopup();
    QAbstractItemView* list = box->view();
    // The row is taken from column 0 of the box's model. Row 0 of a ChoiceCombobox is its ADD_NEW
    // item, and choosing it clears the value for typing.
    list->setCurrentIndex(list->model()->index(row, 0));
    QTest::keyClick(list, Qt::Key_Return);
}

// Runs the work queued for "once idle" (new widgets showing, lists rebuilt) and deletes the
// widgets let go.
void settle()
{
    // Twice: a list rebuilt once idle queues the showing of its new buttons.
    for (int round = 0; round < 2; ++round) {
        // processEvents alone leaves objects passed to deleteLater alive at this level. The
        // explicit DeferredDelete send is what deletes them, so a dropped dialog really leaves the
        // widget tree.
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// click stops at a null or hidden button, so a test cannot press something the user could not see.
// A fatal assert here ends only this helper, and the calling test carries on.
void click(QAbstractButton* button)
{
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(button->isVisible());
    // settle after the click lets dialogs open and lists rebuild before the caller looks at the
    // widgets.
    QTest::mouseClick(button, Qt::LeftButton);
    settle();
}

// The widgets of a kind and name under `root` that are still on show, in the order made.
template <typename W> QList<W*> shown(const QWidget* root, const QString& name)
{
    QList<W*> found;
    // findChildren searches every level below root, not only direct children. Nested cards and
    // buttons are therefore found too.
    for (W* widget : root->findChildren<W*>(name)) {
        // isHidden is true only for a widget that was itself hidden. A widget that is out of sight
        // only because an ancestor is hidden is still counted.
        if (!widget->isHidden())
            found << widget;
    }
    return found;
}

// These are the texts as shown, so ticked choices keep their TICK prefix and entry buttons keep
// their line breaks.
QStringList labels(const QList<WrapButton*>& buttons)
{
    QStringList texts;
    for (const WrapButton* button : buttons)
        texts << button->label_text();
    return texts;
}

// A record of a field table with every field empty.
Json blank_record(std::span<const FieldSpec> fields)
{
    // Starting from an object means a table with no fields gives {} rather than a null Json.
    Json record = Json::object();
    for (const FieldSpec& field : fields)
        record[field.key] = "";
    return record;
}

// The names come back in the order of the list, one per item, read through text_field.
QStringList names_in(const Json& list)
{
    QStringList names;
    for (const Json& item : list)
        names << text_field(item, "name");
    return names;
}

// Runs the event loop until `done` holds, at most two seconds.
bool eventually(const std::function<bool()>& done)
{
    // qWaitFor keeps processing events and returns true as soon as done() holds. It returns false
    // once the two seconds pass, which the EXPECTs then report.
    return QTest::qWaitFor(done, 2000);
}

} // namespace

// The fixture gives each test a fresh store and at most one wizard. Tests open the wizard through
// open_wizard, start_new or start_member.
class WizardCareTest : public DataFolderTest
{
protected:
    void SetUp() override
    {
        DataFolderTest::SetUp();
        // The store is made only after the base SetUp has run. Each test therefore works on a
        // store of its own.
        family.emplace();
    }
    void TearDown() override
    {
        // The wizard is destroyed and its deferred deletions are flushed before the base teardown
        // runs. No widget of this test lives on past that point.
        wizard.reset();
        settle();
        DataFolderTest::TearDown();
    }

    // A fresh wizard on the family page; a short autosave wait keeps timer tests quick.
    FamilyWizard& open_wizard()
    {
        // Any earlier wizard is dropped and its widgets are deleted before a new one is built.
        // Only one wizard exists at a time.
        wizard.reset();
        settle();
        // The error boxes in these tests are expected to carry the title "Family Members", the
        // text passed in here together with the store.
        SectionContext context{"Family Members", "Family Members", family};
        wizard = std::make_unique<FamilyWizard>(context);
        // A 20 ms autosave delay lets eventually(), which waits up to 2000 ms, see stored drafts
        // quickly.
        wizard->set_autosave_delay(20);
        // A fixed size keeps layouts predictable. The checks for three choices to a row and for
        // scrolling a new card into view depend on it.
        wizard->resize(1280, 800);
        wizard->show();
        return *wizard;
    }
    void start_new()
    {
        // start() with no member begins a new profile. Any unfinished entry stored under "new" is
        // loaded into it, as the tests that call save_draft before start_new rely on.
        open_wizard().start();
        settle();
        ASSERT_EQ(wizard->current_page(), Page::Details);
    }
    void start_member(int index)
    {
        // index must name a member already saved in this test; members() lists them in order.
        open_wizard().start(family->members()[index]);
        settle();
        ASSERT_EQ(wizard->current_page(), Page::Details);
    }
    // Cases of a table each begin a new profile with nothing left over from the last one.
    void start_fresh_new()
    {
        // The stored "new" draft is deleted before starting, so a case does not resume what the
        // previous case typed.
        family->connect().exec("DELETE FROM family_drafts");
        start_new();
    }

    // Makes every write of an unfinished entry fail, as a full disk would, or work again.
    void refuse_drafts(bool refuse) const
    {
        // The triggers live in the database file, so writes through the store's other connections
        // are refused too.
        auto db = family->connect();
        if (refuse) {
            // This creates two triggers named refuse_INSERT and refuse_UPDATE, and RAISE(ABORT)
            // makes each insert or update of a draft fail. Calls must alternate: creating a
            // trigger that already exists, or dropping one that does not, fails.
            for (const char* event : {"INSERT", "UPDATE"})
                db.exec(std::string("CREATE TRIGGER refuse_") + event + " BEFORE " + event +
                        " ON family_drafts BEGIN SELECT RAISE(ABORT, 'database or disk is "
                        "full'); END");
        } else {
            // These drop the trigger names made above, one for each event.
            db.exec("DROP TRIGGER refuse_INSERT");
            db.exec("DROP TRIGGER refuse_UPDATE");
        }
    }

    // The key is "new" for a profile being created and "member:<id>" for one being edited.
    Json stored_draft(const QString& key = QStringLiteral("new")) const
    {
        // The stored drafts are read afresh on every call. A key that is missing gives a null
        // Json, which the autosave test waits to see replaced.
        const auto drafts = family->drafts();
        const auto found = drafts.find(key);
        return found == drafts.end() ? Json() : found->second;
    }

    QWidget* body() const { return wizard->body(); }
    QDialog* dialog() const { return wizard->open_dialog(); }
    template <typename W> W* in_body(const QString& name) const
    {
        // Only widgets still on show are searched, and the first one made wins, or nullptr when
        // none is found.
        const QList<W*> found = shown<W>(body(), name);
        return found.isEmpty() ? nullptr : found.first();
    }
    template <typename W> W* in_dialog(const QString& name) const
    {
        // This finds a child at any depth of the open dialog, without the on-show filter used in
        // the body, and gives nullptr when no dialog is open.
        return dialog() ? dialog()->findChild<W*>(name) : nullptr;
    }
    QLineEdit* dialog_line(const QString& name) const { return in_dialog<QLineEdit>(name); }

    QList<WrapButton*> choice_buttons() const
    {
        return shown<WrapButton>(body(), QStringLiteral("choiceButton"));
    }
    // A choice matches whether it is ticked or not. With no match the result is nullptr, which
    // click() then rejects.
    WrapButton* choice(const QString& name) const
    {
        for (WrapButton* button : choice_buttons()) {
            if (button->label_text() == name || button->label_text() == TICK + name)
                return button;
        }
        return nullptr;
    }
    // The choices shown ticked, without their tick.
    QStringList ticked() const
    {
        QStringList names;
        // Only labels that begin with TICK count. For example "✓  Peanuts" gives "Peanuts", and a
        // plain "Latex" is skipped.
        for (const QString& text : labels(choice_buttons())) {
            if (text.startsWith(TICK))
                names << text.mid(TICK.size());
        }
        return names;
    }
    QStringList entry_lines() const
    {
        // These are the labels of the entry list, one per entry the page lists. Blank entries have
        // no line.
        return labels(shown<WrapButton>(body(), QStringLiteral("entryButton")));
    }
    QString empty_list_text() const
    {
        // An empty string comes back when the placeholder label is hidden or absent, meaning at
        // least one entry is listed.
        const auto* empty = in_body<QLabel>(QStringLiteral("emptyListText"));
        return empty ? empty->text() : QString();
    }
    QStringList draft_names(List list) const
    {
        QStringList names;
        // This reads the wizard's working copy, not the store. It shows what the page holds even
        // when storing has failed.
        for (const DraftEntry* entry : wizard->draft()->entries(list))
            names << entry->value("name");
        return names;
    }

    // "Done" in the open dialog; true when it closed.
    bool press_done()
    {
        // Without a Done button, for instance with no dialog open, nothing is clicked and the
        // result is false.
        QAbstractButton* done = in_dialog<QAbstractButton>(QStringLiteral("doneButton"));
        if (!done)
            return false;
        QTest::mouseClick(done, Qt::LeftButton);
        settle();
        // The result is true only if the dialog is gone after settling. A failed store keeps the
        // dialog open, so false means "Done did not close it".
        return dialog() == nullptr;
    }

    // Review and "Save changes"; the wizard is back on the family page when it worked.
    void review_and_save()
    {
        // The script is created before reviewing, so every box shown during review and save is
        // recorded. Any box at all is reported as a failure.
        MessageBoxScript boxes;
        wizard->review();
        settle();
        // A profile that breaks a rule stays on Details and shows a box instead, as the medication
        // test shows, so this assert stops the helper there.
        ASSERT_EQ(wizard->current_page(), Page::Review);
        click(wizard->rail_action(QStringLiteral("Save changes")));
        for (const auto& box : boxes.shown)
            ADD_FAILURE() << "box: " << u8(box.title) << ": " << u8(box.text);
        ASSERT_EQ(wizard->current_page(), Page::Family);
    }

    // The store is an optional so that SetUp can create it after the base is ready.
    std::optional<FamilyStore> family;
    // A unique_ptr lets open_wizard replace the wizard, and lets TearDown destroy it before the
    // store.
    std::unique_ptr<FamilyWizard> wizard;
};

// ---- The allergy and condition twins ----------------------------------------------------

namespace {

// One row of test data drives every TEST_P for one of the two pages, allergies or conditions,
// which behave alike.
struct TwinCase
{
    const char* name;
    Twin twin;
    List list;
    // choice and other are two different items from the page's common list. Tests choose both to
    // check that each gets an entry of its own.
    const char* choice;
    const char* other;
    // Entries of a new profile: allergies start with a blank one, conditions with none.
    int entries_of_new;
    const char* dialog_title;
    const char* empty_text;
    // unnamed is the label for an entry that has details but no name.
    const char* unnamed;
    const char* remove_title;
    const char* remove_question;
};

// Each of these two rows runs every WizardCareTwinTest once, under its name.
const TwinCase TWINS[] = {
    {"Allergies", Twin::Allergies, List::Allergies, "Peanuts", "Latex", 1, "Allergy treatment",
     "Choose an allergy above to open its treatment box.", "Unfinished allergy", "Remove allergy",
     "Remove this allergy and its details?"},
    {"Conditions", Twin::Conditions, List::Conditions, "Asthma", "Migraine", 0,
     "Condition treatment", "Choose a condition above to open its treatment box.",
     "Unfinished condition", "Remove condition", "Remove this condition and its details?"},
};

// gtest calls this to print a parameter in failure messages, showing only the case name.
void PrintTo(const TwinCase& c, std::ostream* out)
{
    *out << c.name;
}

QString details_line(const QString& name, const QString& treatment)
{
    // The expected entry label is three lines joined by '\n': the name, the treatment summary and
    // a fixed hint. For example ("Kiwi", "Treatment not entered yet.") gives "Kiwi\nTreatment not
    // entered yet.\nClick to view or edit full details".
    return name + u'\n' + treatment + QStringLiteral("\nClick to view or edit full details");
}

} // namespace

class WizardCareTwinTest : public WizardCareTest, public ::testing::WithParamInterface<TwinCase>
{
protected:
    void show_twin()
    {
        // The page is opened through the wizard's own method, and the assert checks that the
        // switch actually happened.
        if (GetParam().twin == Twin::Allergies)
            wizard->show_allergies_page();
        else
            wizard->show_conditions_page();
        settle();
        ASSERT_EQ(wizard->current_page(),
                  GetParam().twin == Twin::Allergies ? Page::Allergies : Page::Conditions);
        // One choice button must be shown for each item of the matching common list.
        ASSERT_EQ(choice_buttons().size(), GetParam().twin == Twin::Allergies
                                               ? COMMON_ALLERGIES.size()
                                               : COMMON_CONDITIONS.size());
    }
    // Chooses a common item and leaves its dialog with "Done".
    void choose_and_close(const char* name)
    {
        // Done is pressed rather than Escape, so a failure here points at choosing, not at
        // closing.
        click(choice(QString::fromUtf8(name)));
        ASSERT_NE(dialog(), nullptr);
        ASSERT_TRUE(press_done());
    }
    QStringList stored_names() const
    {
        // This reads the names from the stored draft under the list's key, so it shows what
        // reached the store. draft_names reads the working copy instead.
        return names_in(stored_draft()[ProfileDraft::json_key(GetParam().list)]);
    }
};

TEST_P(WizardCareTwinTest, ChoosingACommonItemFillsOneEntryTicksItAndOpensItsDialog)
{
    const TwinCase& c = GetParam();
    start_new();
    show_twin();
    // On a fresh page nothing is listed, so the empty text shows and nothing is ticked.
    EXPECT_EQ(empty_list_text(), QString::fromUtf8(c.empty_text));
    EXPECT_TRUE(ticked().isEmpty());
    // This holds one blank entry for allergies and none for conditions, from entries_of_new.
    ASSERT_EQ(wizard->draft()->entries(c.list).size(), c.entries_of_new);

    // The choices, in list order, three to a row.
    const QList<WrapButton*> buttons = choice_buttons();
    // The labels must equal wizard_pages::choices of the same list, in the same order.
    EXPECT_EQ(labels(buttons), c.twin == Twin::Allergies
                                   ? wizard_pages::choices(COMMON_ALLERGIES)
                                   : wizard_pages::choices(COMMON_CONDITIONS));
    for (qsizetype i = 1; i < buttons.size(); ++i) {
        // This checks the grid pairwise, worked for i=3: button 3 starts a second row, so its top
        // is below button 2 and its left edge lines up with button 0.
        const QRect before = buttons[i - 1]->geometry(), here = buttons[i]->geometry();
        if (i % 3 == 0) {
            EXPECT_GT(here.top(), before.top()) << i;
            EXPECT_EQ(here.left(), buttons[i - 3]->geometry().left()) << i;
        } else {
            EXPECT_EQ(here.top(), before.top()) << i;
            EXPECT_GT(here.left(), before.right()) << i;
        }
    }

    click(choice(QString::fromUtf8(c.choice)));
    ASSERT_NE(dialog(), nullptr);
    // The dialog is identified by object name, title, modality and a fixed width of 560.
    EXPECT_EQ(dialog()->objectName(), QStringLiteral("treatmentDialog"));
    EXPECT_EQ(dialog()->windowTitle(), QString::fromUtf8(c.dialog_title));
    EXPECT_TRUE(dialog()->isModal());
    EXPECT_EQ(dialog()->width(), 560);
    // The chosen item's name is already in the name field when the dialog opens.
    EXPECT_EQ(dialog_line(QStringLiteral("treatment_nameField"))->text(), c.choice);
    // The name is there already: typing starts at what happens.
    QLineEdit* reaction = dialog_line(QStringLiteral("treatment_reactionField"));
    // Focus is set once the event loop is idle, so the test waits for it rather than checking at
    // once.
    EXPECT_TRUE(eventually([&] { return dialog()->focusWidget() == reaction; }));
    // The blank allergy was filled; conditions had none, so one was added.
    EXPECT_EQ(draft_names(c.list), QStringList{c.choice});
    EXPECT_EQ(ticked(), QStringList{c.choice});

    QTest::keyClicks(reaction, QStringLiteral("Short of breath"));
    ASSERT_TRUE(press_done());
    // Only the reaction was typed, and the line shows the treatment, so the summary still reads
    // "Treatment not entered yet.".
    EXPECT_EQ(entry_lines(),
              QStringList{details_line(c.choice, QStringLiteral("Treatment not entered yet."))});
    EXPECT_TRUE(empty_list_text().isEmpty());
    // Done stored the entry, so the stored draft already holds the chosen name.
    EXPECT_EQ(stored_names(), QStringList{c.choice});

    // Choosing it again opens the same entry: the grid never adds twice nor removes.
    click(choice(QString::fromUtf8(c.choice)));
    ASSERT_NE(dialog(), nullptr);
    // The reaction typed earlier is still there, proving it is the same entry.
    EXPECT_EQ(dialog_line(QStringLiteral("treatment_reactionField"))->text(),
              QStringLiteral("Short of breath"));
    EXPECT_EQ(draft_names(c.list), QStringList{c.choice});
    EXPECT_EQ(ticked(), QStringList{c.choice});
    ASSERT_TRUE(press_done());

    // A second choice goes into an entry of its own.
    choose_and_close(c.other);
    EXPECT_EQ(draft_names(c.list), (QStringList{c.choice, c.other}));
    EXPECT_EQ(ticked().size(), 2);
    EXPECT_EQ(entry_lines().size(), 2);
}

TEST_P(WizardCareTwinTest, AddingAnUnlistedItemTwiceReusesTheSameBlankEntry)
{
    const TwinCase& c = GetParam();
    start_new();
    show_twin();
    // "Add unlisted" fills the existing blank entry for allergies and adds one for conditions.
    // Either way there is exactly one entry afterwards.
    click(in_body<WrapButton>(QStringLiteral("addUnlistedButton")));
    ASSERT_NE(dialog(), nullptr);
    QLineEdit* name = dialog_line(QStringLiteral("treatment_nameField"));
    EXPECT_TRUE(name->text().isEmpty());
    EXPECT_TRUE(eventually([&] { return dialog()->focusWidget() == name; }));
    ASSERT_EQ(wizard->draft()->entries(c.list).size(), 1);
    const DraftEntry* first = wizard->draft()->entries(c.list).first();
    // An entry left blank is not listed, so the page keeps showing the empty text.
    ASSERT_TRUE(press_done());
    EXPECT_TRUE(entry_lines().isEmpty());
    EXPECT_EQ(empty_list_text(), QString::fromUtf8(c.empty_text));

    click(in_body<WrapButton>(QStringLiteral("addUnlistedButton")));
    ASSERT_NE(dialog(), nullptr);
    ASSERT_EQ(wizard->draft()->entries(c.list).size(), 1);
    // Pointer identity is checked, not just the count, so a second press reuses the same
    // DraftEntry object rather than replacing it.
    EXPECT_EQ(wizard->draft()->entries(c.list).first(), first);

    // Filled with a dosage only, it lists without a name.
    QTest::keyClicks(dialog_line(QStringLiteral("treatment_dosageField")), QStringLiteral("5 mg"));
    ASSERT_TRUE(press_done());
    EXPECT_EQ(entry_lines(),
              QStringList{details_line(c.unnamed, QStringLiteral("Treatment not entered yet."))});
    // An entry with no name matches no choice, so nothing is ticked.
    EXPECT_TRUE(ticked().isEmpty());
}

TEST_P(WizardCareTwinTest, ListButtonsShowNameAndTreatmentSummary)
{
    const TwinCase& c = GetParam();
    Json unfinished = Json::object();
    // The list holds three entries: one with a dosage only, one holding only whitespace, and one
    // with a padded name, messy treatment text and a stored severity.
    unfinished[ProfileDraft::json_key(c.list)] = {
        {{"dosage", "5 mg"}},
        {{"name", "  "}, {"notes", "\t"}},
        {{"name", "  Night terrors "},
         {"treatment", "Stay calm,\n\n  speak   softly\t"},
         {"severity", "Life-threatening"}},
    };
    // The draft is stored before start_new so the new profile loads it as its unfinished entry.
    family->save_draft(QStringLiteral("new"), unfinished);
    start_new();
    show_twin();

    // The all-spaces entry is blank: not listed.
    EXPECT_EQ(entry_lines(),
              (QStringList{
                  details_line(c.unnamed, QStringLiteral("Treatment not entered yet.")),
                  details_line(QStringLiteral("Night terrors"),
                               QStringLiteral("Treatment: Stay calm, speak softly")),
              }));

    // Clicking an item opens its entry; a stored severity outside the list is offered last.
    click(shown<WrapButton>(body(), QStringLiteral("entryButton")).last());
    ASSERT_NE(dialog(), nullptr);
    // The dialog shows the name exactly as stored, with its spaces. Only the list line trims it,
    // and that line's treatment "Stay calm,\n\n  speak   softly\t" collapses to "Stay calm, speak
    // softly".
    EXPECT_EQ(dialog_line(QStringLiteral("treatment_nameField"))->text(),
              QStringLiteral("  Night terrors "));
    EXPECT_EQ(in_dialog<QPlainTextEdit>(QStringLiteral("treatment_treatmentField"))->toPlainText(),
              QStringLiteral("Stay calm,\n\n  speak   softly\t"));
    auto* severity = in_dialog<ChoiceCombobox>(QStringLiteral("treatment_severityField"));
    ASSERT_NE(severity, nullptr);
    // The offered values begin with an empty row, and the list ends with "Life-threatening".
    EXPECT_EQ(severity->values(),
              (QStringList{"", "Unknown", "Mild", "Moderate", "Severe", "Life-threatening"}));
    EXPECT_EQ(severity->currentText(), QStringLiteral("Life-threatening"));
    // Counting from the empty row 0, row 4 is "Severe". Choosing it writes to the working copy at
    // once, before Done.
    choose_row(severity, 4);
    EXPECT_EQ(wizard->draft()->entries(c.list).last()->value("severity"), QStringLiteral("Severe"));
    ASSERT_TRUE(press_done());
}

TEST_P(WizardCareTwinTest, RemoveAnsweredNoKeepsTheEntryAndYesRemovesAndUnticksIt)
{
    const TwinCase& c = GetParam();
    start_new();
    show_twin();
    choose_and_close(c.choice);
    choose_and_close(c.other);
    click(choice(QString::fromUtf8(c.choice)));
    ASSERT_NE(dialog(), nullptr);

    {
        // The script answers the one question with No, and it records boxes only while this block
        // lives.
        MessageBoxScript boxes({false});
        click(in_dialog<QAbstractButton>(QStringLiteral("removeButton")));
        ASSERT_EQ(boxes.shown.size(), 1u);
        EXPECT_EQ(boxes.shown[0].kind, Kind::Question);
        EXPECT_EQ(boxes.shown[0].title, QString::fromUtf8(c.remove_title));
        EXPECT_EQ(boxes.shown[0].text, QString::fromUtf8(c.remove_question));
    }
    settle();
    ASSERT_NE(dialog(), nullptr);
    // After No the dialog is still open and both entries remain, in their first order.
    EXPECT_EQ(draft_names(c.list), (QStringList{c.choice, c.other}));

    {
        // The same button answered Yes removes the entry, closes its dialog, unticks the choice
        // and stores the shorter list.
        MessageBoxScript boxes({true});
        click(in_dialog<QAbstractButton>(QStringLiteral("removeButton")));
        EXPECT_EQ(boxes.shown.size(), 1u);
    }
    settle();
    EXPECT_EQ(dialog(), nullptr);
    EXPECT_EQ(draft_names(c.list), QStringList{c.other});
    EXPECT_EQ(ticked(), QStringList{c.other});
    EXPECT_EQ(entry_lines().size(), 1);
    EXPECT_EQ(stored_names(), QStringList{c.other});
}

TEST_P(WizardCareTwinTest, DoneWhenStoringFailsKeepsTheDialogWithEverythingTyped)
{
    const TwinCase& c = GetParam();
    start_new();
    show_twin();
    click(choice(QString::fromUtf8(c.choice)));
    ASSERT_NE(dialog(), nullptr);
    QTest::keyClicks(dialog_line(QStringLiteral("treatment_reactionField")),
                     QStringLiteral("Wheezing"));
    auto* treatment = in_dialog<QPlainTextEdit>(QStringLiteral("treatment_treatmentField"));
    // The plain text edit gets focus before typing so the key clicks go to it.
    treatment->setFocus();
    QTest::keyClicks(treatment, QStringLiteral("Inhaler, then call 911"));
    // Tab moves on to the dosage instead of typing a tab.
    QTest::keyClick(treatment, Qt::Key_Tab);
    EXPECT_EQ(dialog()->focusWidget(), dialog_line(QStringLiteral("treatment_dosageField")));

    // From here on every write of the draft fails, so Done can no longer store.
    refuse_drafts(true);
    {
        MessageBoxScript boxes;
        // A failed Done shows one error box titled with the section text and leaves the dialog
        // open, so press_done gives false.
        EXPECT_FALSE(press_done());
        ASSERT_EQ(boxes.shown.size(), 1u);
        EXPECT_EQ(boxes.shown[0].kind, Kind::Error);
        EXPECT_EQ(boxes.shown[0].title, QStringLiteral("Family Members"));
    }
    ASSERT_NE(dialog(), nullptr);
    EXPECT_TRUE(dialog()->isVisible());
    EXPECT_EQ(dialog_line(QStringLiteral("treatment_reactionField"))->text(),
              QStringLiteral("Wheezing"));
    EXPECT_EQ(treatment->toPlainText(), QStringLiteral("Inhaler, then call 911"));
    // The failure text is shown twice, on the wizard's status and on the dialog's own status line.
    EXPECT_EQ(wizard->save_status(), FAILED_STATUS);
    EXPECT_EQ(dialog()->findChild<QLabel*>(QStringLiteral("statusLine"))->text(), FAILED_STATUS);

    // Once writes work again, the same dialog's Done stores what was typed before the failure.
    refuse_drafts(false);
    ASSERT_TRUE(press_done());
    const Json stored = stored_draft()[ProfileDraft::json_key(c.list)];
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0]["reaction"], "Wheezing");
    EXPECT_EQ(stored[0]["treatment"], "Inhaler, then call 911");
    // The list line now has a real treatment summary, prefixed "Treatment: ".
    EXPECT_EQ(entry_lines(), QStringList{details_line(
                                 c.choice, QStringLiteral("Treatment: Inhaler, then call 911"))});
}

TEST_P(WizardCareTwinTest, RemoveWhenStoringFailsPutsTheEntryBackAtTheEnd)
{
    const TwinCase& c = GetParam();
    start_new();
    show_twin();
    choose_and_close(c.choice);
    choose_and_close(c.other);
    click(choice(QString::fromUtf8(c.choice)));
    ASSERT_NE(dialog(), nullptr);

    // Removing while writes fail shows the Yes question first and then the error.
    refuse_drafts(true);
    {
        MessageBoxScript boxes({true});
        click(in_dialog<QAbstractButton>(QStringLiteral("removeButton")));
        ASSERT_EQ(boxes.shown.size(), 2u);
        EXPECT_EQ(boxes.shown[0].kind, Kind::Question);
        EXPECT_EQ(boxes.shown[1].kind, Kind::Error);
        EXPECT_EQ(boxes.shown[1].title, QStringLiteral("Family Members"));
    }
    settle();
    ASSERT_NE(dialog(), nullptr);
    // The removed entry is put back at the end rather than at its old place, so the order becomes
    // other, choice. The dialog stays open on it.
    EXPECT_EQ(draft_names(c.list), (QStringList{c.other, c.choice}));
    EXPECT_EQ(ticked().size(), 2);
    EXPECT_EQ(dialog_line(QStringLiteral("treatment_nameField"))->text(), c.choice);

    // A second removal, with writes working, goes through and stores the list with only the other
    // item.
    refuse_drafts(false);
    {
        MessageBoxScript boxes({true});
        click(in_dialog<QAbstractButton>(QStringLiteral("removeButton")));
        EXPECT_EQ(boxes.shown.size(), 1u);
    }
    settle();
    EXPECT_EQ(dialog(), nullptr);
    EXPECT_EQ(draft_names(c.list), QStringList{c.other});
    EXPECT_EQ(stored_names(), QStringList{c.other});
}

TEST_P(WizardCareTwinTest, EscapeAndTheCloseBoxStoreLikeDone)
{
    const TwinCase& c = GetParam();
    // Each way closes the dialog without pressing Done. Both must store like Done does.
    struct Way
    {
        const char* name;
        std::function<void(QDialog*)> leave;
    };
    const Way ways[] = {
        {"Escape", [](QDialog* open) { QTest::keyClick(open, Qt::Key_Escape); }},
        {"close box", [](QDialog* open) { open->close(); }},
    };
    start_new();
    show_twin();
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        click(choice(QString::fromUtf8(c.choice)));
        ASSERT_NE(dialog(), nullptr);
        QLineEdit* notes = dialog_line(QStringLiteral("treatment_notesField"));
        // The notes field is cleared first because both passes reuse the same entry. The second
        // pass would otherwise add to the first one's text.
        notes->clear();
        QTest::keyClicks(notes, QString::fromUtf8(way.name));

        // While storing fails, leaving is the user's choice: "No" keeps the dialog.
        refuse_drafts(true);
        {
            // The error box for the failed store comes first, then a question whether to leave
            // anyway. The answer No keeps the dialog and what was typed.
            MessageBoxScript boxes({false});
            way.leave(dialog());
            settle();
            ASSERT_EQ(boxes.shown.size(), 2u);
            EXPECT_EQ(boxes.shown[0].kind, Kind::Error);
            EXPECT_EQ(boxes.shown[1].kind, Kind::Question);
        }
        ASSERT_NE(dialog(), nullptr);
        EXPECT_EQ(dialog_line(QStringLiteral("treatment_notesField"))->text(), way.name);

        refuse_drafts(false);
        {
            // With writes working, leaving shows no box and closes the dialog.
            MessageBoxScript boxes;
            way.leave(dialog());
            settle();
            EXPECT_TRUE(boxes.shown.empty());
        }
        EXPECT_EQ(dialog(), nullptr);
        // The chosen item is the list's first entry for both pages: the filled blank allergy, or
        // the one condition added.
        EXPECT_EQ(stored_draft()[ProfileDraft::json_key(c.list)][0]["notes"], way.name);
    }
}

TEST_P(WizardCareTwinTest, ClosingAnywayWhileStoringFailsStillListsWhatWasTyped)
{
    const TwinCase& c = GetParam();
    start_new();
    show_twin();
    click(in_body<WrapButton>(QStringLiteral("addUnlistedButton")));
    ASSERT_NE(dialog(), nullptr);
    QTest::keyClicks(dialog_line(QStringLiteral("treatment_nameField")), QStringLiteral("Kiwi"));
    refuse_drafts(true);
    {
        // Yes to the question closes the dialog even though the store failed. Two boxes are shown:
        // the error, then the question.
        MessageBoxScript boxes({true});
        QTest::keyClick(dialog(), Qt::Key_Escape);
        settle();
        EXPECT_EQ(boxes.shown.size(), 2u);
    }
    ASSERT_EQ(dialog(), nullptr);
    // The working copy still holds it, so the page must show it.
    EXPECT_EQ(draft_names(c.list), QStringList{"Kiwi"});
    EXPECT_EQ(entry_lines(),
              QStringList{details_line(QStringLiteral("Kiwi"),
                                       QStringLiteral("Treatment not entered yet."))});
    // The failure is still reported on the wizard after the dialog has closed.
    EXPECT_EQ(wizard->save_status(), FAILED_STATUS);
}

// Test names take the parameter's name, so runs appear as .../Allergies and .../Conditions.
INSTANTIATE_TEST_SUITE_P(WizardCare, WizardCareTwinTest, ::testing::ValuesIn(TWINS),
                         [](const ::testing::TestParamInfo<TwinCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(WizardCareTest, TypedNameTicksTheChoiceItMatchesAfterFullCaseFolding)
{
    struct Case
    {
        Twin twin;
        QString typed;
        QString ticks; // empty: no choice
    };
    // Trimming and full case folding decide a match. "  PEANUTS " becomes "peanuts", the same as
    // "Peanuts". "Pea nuts" and "Peanut" match nothing, so inner spaces are kept and prefixes do
    // not count.
    const Case cases[] = {
        {Twin::Allergies, QStringLiteral("  PEANUTS "), QStringLiteral("Peanuts")},
        {Twin::Allergies, QStringLiteral("\tshellfish\n"), QStringLiteral("Shellfish")},
        // Full folding: the ligature is "fi", the sharp s is "ss".
        {Twin::Allergies, QStringLiteral("ﬁsh"), QStringLiteral("Fish")},
        {Twin::Conditions, QStringLiteral("DEPREẞION"), QStringLiteral("Depression")},
        {Twin::Conditions, QStringLiteral("depreßion"), QStringLiteral("Depression")},
        {Twin::Conditions, QStringLiteral("Straße"), QString()},
        {Twin::Allergies, QStringLiteral("Peanut"), QString()},
        {Twin::Allergies, QStringLiteral("Pea nuts"), QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(u8(c.typed));
        // Each case starts from an empty "new" draft, so earlier cases' entries do not add ticks.
        start_fresh_new();
        // list is only needed for draft_names below; the page is chosen from twin.
        const List list = c.twin == Twin::Allergies ? List::Allergies : List::Conditions;
        if (c.twin == Twin::Allergies)
            wizard->show_allergies_page();
        else
            wizard->show_conditions_page();
        settle();
        // Both pages use the same unlisted button, so each case types into a single new entry.
        click(in_body<WrapButton>(QStringLiteral("addUnlistedButton")));
        ASSERT_NE(dialog(), nullptr);
        QLineEdit* name = dialog_line(QStringLiteral("treatment_nameField"));
        // The name field gets focus first so insert() acts as typing in it.
        name->setFocus();
        name->insert(c.typed); // as typed; key clicks carry ASCII only
        ASSERT_EQ(name->text(), c.typed);
        // Ticked while the dialog is still open.
        EXPECT_EQ(ticked(), c.ticks.isEmpty() ? QStringList() : QStringList{c.ticks});
        ASSERT_TRUE(press_done());
        // An unmatched name is still listed under what was typed.
        if (c.ticks.isEmpty()) {
            EXPECT_EQ(entry_lines().size(), 1);
            continue;
        }
        // Choosing the ticked item opens the typed entry instead of adding one.
        click(choice(c.ticks));
        ASSERT_NE(dialog(), nullptr);
        // The entry keeps the raw typed text. Only the matching is trimmed and folded.
        EXPECT_EQ(dialog_line(QStringLiteral("treatment_nameField"))->text(), c.typed);
        EXPECT_EQ(draft_names(list), QStringList{c.typed});
        ASSERT_TRUE(press_done());
    }
}

// This exercises the plain summary function directly, with no wizard or store.
TEST(WizardCareTreatmentSummary, CollapsesWhiteSpaceAndCutsLongTextAtAWord)
{
    // a179 is 179 characters, one short of the 180-character limit the cases show.
    const QString a179(179, u'a');
    const QString emoji = QStringLiteral("😀");
    struct Case
    {
        const char* name;
        QString treatment;
        QString shown;
    };
    // Worked limits: 180 x's are kept whole, while 200 are cut to 180 plus "…". For a179 + "
    // bbbb", position 180 falls at the space, so the cut goes back to it and "bbbb" is dropped.
    const Case cases[] = {
        {"empty", QString(), QStringLiteral("Treatment not entered yet.")},
        {"white space only", QStringLiteral(" \n\t "),
         QStringLiteral("Treatment not entered yet.")},
        {"runs of white space", QStringLiteral("  Epi\r\n\tpen   now "),
         QStringLiteral("Treatment: Epi pen now")},
        {"exactly 180 kept whole", QString(180, u'x'),
         QStringLiteral("Treatment: ") + QString(180, u'x')},
        {"200 without spaces", QString(200, u'x'),
         QStringLiteral("Treatment: ") + QString(180, u'x') + QStringLiteral("…")},
        {"cut inside a word goes back to its space", a179 + QStringLiteral(" bbbb"),
         QStringLiteral("Treatment: ") + a179 + QStringLiteral("…")},
        {"a whole word ending at 180 still goes",
         QString(100, u'a') + u' ' + QString(79, u'b') + QStringLiteral(" c"),
         QStringLiteral("Treatment: ") + QString(100, u'a') + QStringLiteral("…")},
        {"collapsed first, then measured",
         QString(90, u'a') + QStringLiteral("\n\n\n\n") + QString(89, u'b'),
         QStringLiteral("Treatment: ") + QString(90, u'a') + u' ' + QString(89, u'b')},
        {"characters, not UTF-16 units", emoji.repeated(200),
         QStringLiteral("Treatment: ") + emoji.repeated(180) + QStringLiteral("…")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case is checked on its own output string, with its name traced on failure.
        EXPECT_EQ(wizard_pages::treatment_summary(c.treatment), c.shown);
    }
}

// ---- Contacts (page 1) ------------------------------------------------------------------

class WizardCareContactsTest : public WizardCareTest
{
protected:
    QGroupBox* card(int position) const
    {
        // Cards are named contactCard1, contactCard2 and so on, numbered from 1 in the order
        // shown.
        return in_body<QGroupBox>(QStringLiteral("contactCard%1").arg(position));
    }
    template <typename W> W* in_card(int position, const char* key) const
    {
        QGroupBox* shown_card = card(position);
        // The field is looked up inside one card by the name contact_<key>Field, or nullptr when
        // that card is not shown.
        return shown_card ? shown_card->findChild<W*>(QStringLiteral("contact_%1Field").arg(key))
                          : nullptr;
    }
};

TEST_F(WizardCareContactsTest, NewProfileShowsOneBlankContactCard)
{
    start_new();
    // A new profile starts with exactly one card, titled "Contact 1", and no second card.
    QGroupBox* first = card(1);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->title(), QStringLiteral("Contact 1"));
    EXPECT_EQ(card(2), nullptr);
    for (const char* key : {"name", "phone"})
        EXPECT_TRUE(in_card<QLineEdit>(1, key)->text().isEmpty()) << key;
    // The two choice fields show as empty, like the two line fields above.
    for (const char* key : {"category", "relationship"})
        EXPECT_TRUE(in_card<QComboBox>(1, key)->currentText().isEmpty()) << key;
    EXPECT_NE(first->findChild<WrapButton*>(QStringLiteral("removeContactButton")), nullptr);
    EXPECT_NE(in_body<WrapButton>(QStringLiteral("addContactButton")), nullptr);
}

TEST_F(WizardCareContactsTest, RemovingAContactAsksOnlyWhenItHoldsSomething)
{
    struct Case
    {
        const char* name;
        QString typed_name;
        std::deque<bool> answers;
        bool asks;
        bool removed;
    };
    // A name of blank or spaces only removes the contact without asking. A filled name asks, where
    // No keeps the contact and Yes removes it.
    const Case cases[] = {
        {"blank", QString(), {}, false, true},
        {"spaces only count as blank", QStringLiteral("   "), {}, false, true},
        {"filled, No", QStringLiteral("Mia"), {false}, true, false},
        {"filled, Yes", QStringLiteral("Mia"), {true}, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start_fresh_new();
        // keyClicks is skipped for the blank case so the card stays untouched.
        if (!c.typed_name.isEmpty())
            QTest::keyClicks(in_card<QLineEdit>(1, "name"), c.typed_name);
        {
            MessageBoxScript boxes(c.answers);
            click(card(1)->findChild<WrapButton*>(QStringLiteral("removeContactButton")));
            // A count other than the expected one stops the case before reading boxes that may not
            // exist.
            ASSERT_EQ(boxes.shown.size(), c.asks ? 1u : 0u);
            if (c.asks) {
                EXPECT_EQ(boxes.shown[0].kind, Kind::Question);
                EXPECT_EQ(boxes.shown[0].title, QStringLiteral("Remove contact"));
                EXPECT_EQ(boxes.shown[0].text,
                          QStringLiteral("Remove this contact's details from this family member?"));
            }
        }
        settle();
        // Removing the only contact leaves no entry and no card, but the add button stays to start
        // another.
        EXPECT_EQ(wizard->draft()->entries(List::Contacts).size(), c.removed ? 0 : 1);
        EXPECT_EQ(card(1) == nullptr, c.removed);
        EXPECT_NE(in_body<WrapButton>(QStringLiteral("addContactButton")), nullptr);
        // The removal is stored like any other change.
        EXPECT_TRUE(
            eventually([&] { return stored_draft()["contacts"].size() == (c.removed ? 0u : 1u); }));
    }
}

TEST_F(WizardCareContactsTest, AddAnotherContactAppendsABlankCardAndFocusesItsName)
{
    start_new();
    // A name is typed first, to prove that adding a card keeps what earlier cards hold.
    QTest::keyClicks(in_card<QLineEdit>(1, "name"), QStringLiteral("Mia"));
    click(in_body<WrapButton>(QStringLiteral("addContactButton")));
    settle();
    ASSERT_NE(card(2), nullptr);
    EXPECT_EQ(card(2)->title(), QStringLiteral("Contact 2"));
    EXPECT_EQ(in_card<QLineEdit>(1, "name")->text(), QStringLiteral("Mia"));
    EXPECT_TRUE(in_card<QLineEdit>(2, "name")->text().isEmpty());
    // Focus moves to the new card's name once idle, so the test waits for it.
    EXPECT_TRUE(eventually([&] { return wizard->focusWidget() == in_card<QLineEdit>(2, "name"); }));
    EXPECT_TRUE(eventually([&] { return stored_draft()["contacts"].size() == 2u; }));
}

TEST_F(WizardCareContactsTest, AddingOnALongPageScrollsTheNewCardIntoView)
{
    start_new();
    // Five adds give six cards, enough at 1280x800 to push the last one below the fold.
    for (int added = 0; added < 5; ++added)
        click(in_body<WrapButton>(QStringLiteral("addContactButton")));
    settle();
    QLineEdit* name = in_card<QLineEdit>(6, "name");
    ASSERT_NE(name, nullptr);
    QWidget* view = wizard->scroller()->viewport();
    // The page must have scrolled, and the new name field must lie wholly inside the viewport's
    // height.
    EXPECT_GT(wizard->scroller()->verticalScrollBar()->value(), 0);
    // Mapping to the viewport gives the field's top in visible coordinates. A value below 0 would
    // mean it was scrolled past.
    const int top = name->mapTo(view, QPoint(0, 0)).y();
    EXPECT_GE(top, 0);
    EXPECT_LE(top + name->height(), view->height());
    EXPECT_TRUE(eventually([&] { return wizard->focusWidget() == name; }));
}

TEST_F(WizardCareContactsTest, RelationshipTypedThroughAddNewIsStoredAndOfferedNextTime)
{
    start_new();
    auto* relationship = in_card<ChoiceCombobox>(1, "relationship");
    ASSERT_NE(relationship, nullptr);
    // The count offered before anything is typed. Adding a relationship should grow it by exactly
    // one.
    const int offered = relationship->count();
    // Row 0 is the box's ADD_NEW item and "Godmother" is not offered yet.
    EXPECT_EQ(relationship->itemText(0), ChoiceCombobox::ADD_NEW);
    EXPECT_EQ(relationship->values().indexOf(QStringLiteral("Godmother")), -1);

    // findText locates "Neighbour" by its row, and choosing it writes that value into the first
    // contact.
    choose_row(relationship, relationship->findText(QStringLiteral("Neighbour")));
    EXPECT_EQ(wizard->draft()->entries(List::Contacts)[0]->value("relationship"),
              QStringLiteral("Neighbour"));
    // Choosing ADD_NEW empties both the box and the stored value, then lets the user type a new
    // one in the edit line.
    choose_row(relationship, 0);
    EXPECT_TRUE(relationship->currentText().isEmpty());
    EXPECT_TRUE(wizard->draft()->entries(List::Contacts)[0]->value("relationship").isEmpty());
    QTest::keyClicks(relationship->lineEdit(), QStringLiteral("Godmother"));
    EXPECT_TRUE(
        eventually([&] { return stored_draft()["contacts"][0]["relationship"] == "Godmother"; }));

    // Moving to another page and back rebuilds the cards from the working copy, so the box is
    // found again.
    wizard->show_care_page();
    wizard->show_details();
    settle();
    relationship = in_card<ChoiceCombobox>(1, "relationship");
    ASSERT_NE(relationship, nullptr);
    // The typed value is now offered once, as the last row, and it is selected.
    EXPECT_EQ(relationship->count(), offered + 1);
    EXPECT_EQ(relationship->itemText(relationship->count() - 1), QStringLiteral("Godmother"));
    EXPECT_EQ(relationship->currentText(), QStringLiteral("Godmother"));
}

TEST_F(WizardCareContactsTest, StoredTextsOutsideTheListsAreOfferedLast)
{
    // "Pharmacist" in category and "Godmother" in relationship are stored texts. The cases below
    // show how the boxes offer them.
    family->save({{"name", "Ada"},
                  {"contacts", {{{"category", "Pharmacist"}, {"relationship", "Godmother"}}}}});
    start_member(0);
    auto* category = in_card<ChoiceCombobox>(1, "category");
    auto* relationship = in_card<ChoiceCombobox>(1, "relationship");
    ASSERT_NE(category, nullptr);
    ASSERT_NE(relationship, nullptr);
    // The category values start with an empty row and end with the stored "Pharmacist".
    EXPECT_EQ(category->values(), (QStringList{"", "Emergency contact", "Personal contact",
                                               "Doctor", "Specialist", "Caregiver", "Pharmacist"}));
    EXPECT_EQ(category->currentText(), QStringLiteral("Pharmacist"));
    EXPECT_EQ(relationship->values().last(), QStringLiteral("Godmother"));
    EXPECT_EQ(relationship->currentText(), QStringLiteral("Godmother"));
    // Choosing from the read-only list writes the choice.
    choose_row(category, 1);
    EXPECT_EQ(wizard->draft()->entries(List::Contacts)[0]->value("category"),
              QStringLiteral("Emergency contact"));
}

TEST_F(WizardCareContactsTest, PhoneIsFormattedOnLeavingTheField)
{
    start_new();
    QLineEdit* phone = in_card<QLineEdit>(1, "phone");
    phone->setFocus();
    // The raw digits stay as typed until focus leaves the field.
    QTest::keyClicks(phone, QStringLiteral("416 555 0199"));
    // Moving focus to the name field triggers the format. "416 555 0199" becomes "(416) 555-0199"
    // in both the field and the working copy.
    in_card<QLineEdit>(1, "name")->setFocus();
    EXPECT_EQ(phone->text(), QStringLiteral("(416) 555-0199"));
    EXPECT_EQ(wizard->draft()->entries(List::Contacts)[0]->value("phone"),
              QStringLiteral("(416) 555-0199"));
}

TEST_F(WizardCareContactsTest, ContactHoldingOnlyAnEmailIsKeptAndSaved)
{
    // The email is not one of the card's four shown fields.
    Json ada = {{"name", "Ada"}, {"contacts", {{{"email", "nan@example.com"}}}}};
    family->save(ada);
    start_member(0);
    // Its four shown fields are empty, yet it is not blank.
    ASSERT_NE(card(1), nullptr);
    EXPECT_TRUE(in_card<QLineEdit>(1, "name")->text().isEmpty());
    {
        // Removing asks, showing that the hidden email makes the card count as filled. The answer
        // No keeps it.
        MessageBoxScript boxes({false});
        click(card(1)->findChild<WrapButton*>(QStringLiteral("removeContactButton")));
        EXPECT_EQ(boxes.shown.size(), 1u);
    }
    settle();
    ASSERT_NE(card(1), nullptr);

    // Renaming gives the save a change to make while the contact rides along.
    in_body<QLineEdit>(QStringLiteral("nameField"))->setText(QStringLiteral("Ada Byron"));
    review_and_save();
    const Json saved = family->members()[0];
    EXPECT_EQ(saved["name"], "Ada Byron");
    ASSERT_EQ(saved["contacts"].size(), 1u);
    EXPECT_EQ(saved["contacts"][0]["email"], "nan@example.com");
    // Saving keeps the email and stores the empty name as "", not as a missing key.
    EXPECT_EQ(saved["contacts"][0]["name"], "");
}

// ---- Specialists (page 2) ---------------------------------------------------------------

class WizardCareSpecialistsTest : public WizardCareTest
{
protected:
    void show_care()
    {
        // The care page holds the specialists column. The assert checks the switch took effect.
        wizard->show_care_page();
        settle();
        ASSERT_EQ(wizard->current_page(), Page::Care);
    }
    QStringList specialist_lines() const
    {
        // These are the labels of the specialist buttons shown, one per listed specialist.
        return labels(shown<WrapButton>(body(), QStringLiteral("specialistButton")));
    }
    QLineEdit* field(const char* key) const
    {
        // The plain line field of the specialist dialog, named specialist_<key>Field.
        return dialog_line(QStringLiteral("specialist_%1Field").arg(key));
    }
    // Adds a specialist through the dialog and types into its plain fields.
    void type_new_specialist(const QString& name, const QString& phone, const QString& postal)
    {
        // The dialog opened must be the specialist one, 620 wide.
        click(in_body<WrapButton>(QStringLiteral("addSpecialistButton")));
        ASSERT_NE(dialog(), nullptr);
        ASSERT_EQ(dialog()->objectName(), QStringLiteral("specialistDialog"));
        EXPECT_EQ(dialog()->width(), 620);
        QTest::keyClicks(field("name"), name);
        QTest::keyClicks(field("phone"), phone);
        // No focus change is made between fields, so any format applied on leaving a field does
        // not run here.
        QTest::keyClicks(field("postal_code"), postal);
    }
};

TEST_F(WizardCareSpecialistsTest, ProfileWithoutSpecialistsShowsOnlyTheHeadingAndAddButton)
{
    start_new();
    show_care();
    EXPECT_TRUE(specialist_lines().isEmpty());
    auto* add = in_body<WrapButton>(QStringLiteral("addSpecialistButton"));
    ASSERT_NE(add, nullptr);
    EXPECT_EQ(add->label_text(), QStringLiteral("Add specialist"));
    bool heading = false;
    // An empty name makes findChildren return every label, so this scans all shown labels for the
    // heading.
    for (const QLabel* label : shown<QLabel>(body(), QString()))
        heading = heading || label->text() == QStringLiteral("Specialists");
    EXPECT_TRUE(heading);

    // The blank entry a new profile starts with is the one the button fills.
    ASSERT_EQ(wizard->draft()->entries(List::Specialists).size(), 1);
    // The add button opens the existing blank entry rather than adding one, so the count stays at
    // 1.
    click(add);
    ASSERT_NE(dialog(), nullptr);
    EXPECT_TRUE(eventually([&] { return dialog()->focusWidget() == field("name"); }));
    ASSERT_TRUE(press_done());
    EXPECT_EQ(wizard->draft()->entries(List::Specialists).size(), 1);
    // The entry is still blank after Done, so nothing is listed.
    EXPECT_TRUE(specialist_lines().isEmpty());
}

TEST_F(WizardCareSpecialistsTest, FilledSpecialistsAreListedInOrderWithTheirShownLines)
{
    // There are four entries: a padded name, a blank one whose city holds only spaces, one with
    // specialty and address but no name, and a full one.
    Json member = {{"name", "Ada"},
                   {"specialists",
                    {{{"name", "  Dr. Ng "}},
                     {{"city", "  "}},
                     {{"specialty", "Cardiologist"}, {"address", "1 Main St"}},
                     {{"name", "Dr. Osei"},
                      {"specialty", "Neurologist"},
                      {"clinic", "West Clinic"},
                      {"phone", "(416) 555-0100"},
                      {"city", "Toronto"}}}}};
    family->save(member);
    start_member(0);
    show_care();
    // The blank entry is skipped and the name is trimmed. Address and city never appear, while
    // name, specialty, clinic and phone show in that order.
    EXPECT_EQ(specialist_lines(),
              (QStringList{
                  QStringLiteral("Dr. Ng\nClick to view or edit"),
                  QStringLiteral("Unfinished specialist\nCardiologist\nClick to view or edit"),
                  QStringLiteral("Dr. Osei\nNeurologist\nWest Clinic\n(416) 555-0100\nClick to "
                                 "view or edit"),
              }));

    // Button 1 is the second listed one, the third stored entry. Its dialog shows the address that
    // the line leaves out.
    click(shown<WrapButton>(body(), QStringLiteral("specialistButton"))[1]);
    ASSERT_NE(dialog(), nullptr);
    EXPECT_EQ(field("address")->text(), QStringLiteral("1 Main St"));
    EXPECT_EQ(in_dialog<QComboBox>(QStringLiteral("specialist_specialtyField"))->currentText(),
              QStringLiteral("Cardiologist"));
    ASSERT_TRUE(press_done());
}

TEST_F(WizardCareSpecialistsTest, DoneFormatsPhoneAndPostalCodeBeforeStoring)
{
    start_new();
    show_care();
    // Raw digits and a lowercase postal code are typed for Done to format.
    type_new_specialist(QStringLiteral("Dr. Hale"), QStringLiteral("4165550123"),
                        QStringLiteral("m5v3l9"));
    // Leaving the phone field already formats it; the postal code waits for "Done".
    field("phone")->setFocus();
    field("city")->setFocus();
    EXPECT_EQ(field("phone")->text(), QStringLiteral("(416) 555-0123"));
    EXPECT_EQ(field("postal_code")->text(), QStringLiteral("m5v3l9"));
    ASSERT_TRUE(press_done());
    const DraftEntry* hale = wizard->draft()->entries(List::Specialists).first();
    EXPECT_EQ(hale->value("phone"), QStringLiteral("(416) 555-0123"));
    // On Done, "m5v3l9" becomes "M5V 3L9" in the working copy and in the stored draft alike.
    EXPECT_EQ(hale->value("postal_code"), QStringLiteral("M5V 3L9"));
    const Json stored = stored_draft()["specialists"];
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0]["phone"], "(416) 555-0123");
    EXPECT_EQ(stored[0]["postal_code"], "M5V 3L9");
    // With only name and phone filled, the line has just those plus the hint.
    EXPECT_EQ(specialist_lines(),
              QStringList{QStringLiteral("Dr. Hale\n(416) 555-0123\nClick to view or edit")});
}

TEST_F(WizardCareSpecialistsTest, DoneWhenStoringFailsStaysOpenWithTheFormattedText)
{
    start_new();
    show_care();
    // The postal code here is a five-digit code with four more digits.
    type_new_specialist(QStringLiteral("Dr. Hale"), QStringLiteral("4165550123"),
                        QStringLiteral("90210 1234"));
    refuse_drafts(true);
    {
        MessageBoxScript boxes;
        EXPECT_FALSE(press_done());
        ASSERT_EQ(boxes.shown.size(), 1u);
        EXPECT_EQ(boxes.shown[0].title, QStringLiteral("Family Members"));
    }
    ASSERT_NE(dialog(), nullptr);
    EXPECT_EQ(field("name")->text(), QStringLiteral("Dr. Hale"));
    EXPECT_EQ(field("phone")->text(), QStringLiteral("(416) 555-0123"));
    // The text is formatted even though the store failed: "90210 1234" becomes "90210-1234" and
    // stays in the open dialog.
    EXPECT_EQ(field("postal_code")->text(), QStringLiteral("90210-1234"));

    refuse_drafts(false);
    ASSERT_TRUE(press_done());
    EXPECT_EQ(stored_draft()["specialists"][0]["name"], "Dr. Hale");
}

TEST_F(WizardCareSpecialistsTest, ClosingAnywayWhileStoringFailsStillListsWhatWasTyped)
{
    start_new();
    show_care();
    type_new_specialist(QStringLiteral("Dr. Hale"), QString(), QString());
    refuse_drafts(true);
    {
        // The answer Yes closes anyway. The two boxes are the store error and the question.
        MessageBoxScript boxes({true});
        dialog()->close();
        settle();
        EXPECT_EQ(boxes.shown.size(), 2u);
    }
    ASSERT_EQ(dialog(), nullptr);
    // The working copy still holds the typed name, so the page lists it.
    EXPECT_EQ(specialist_lines(), QStringList{QStringLiteral("Dr. Hale\nClick to view or edit")});
}

TEST_F(WizardCareSpecialistsTest, RemoveSpecialistAsksAndPutsTheEntryBackWhenStoringFails)
{
    Json member = {{"name", "Ada"},
                   {"specialists", {{{"name", "Dr. Ng"}}, {{"name", "Dr. Osei"}}}}};
    // The id is kept to find this member's draft, stored under "member:<id>".
    const qint64 id = family->save(member);
    start_member(0);
    show_care();
    // The lambda opens the first listed specialist and presses Remove with the given answers. It
    // checks the box count and the first box's title and text.
    auto remove_first = [&](std::deque<bool> answers, size_t boxes_expected) {
        click(shown<WrapButton>(body(), QStringLiteral("specialistButton")).first());
        ASSERT_NE(dialog(), nullptr);
        MessageBoxScript boxes(std::move(answers));
        click(in_dialog<QAbstractButton>(QStringLiteral("removeButton")));
        ASSERT_EQ(boxes.shown.size(), boxes_expected);
        EXPECT_EQ(boxes.shown[0].title, QStringLiteral("Remove specialist"));
        EXPECT_EQ(boxes.shown[0].text, QStringLiteral("Remove this specialist's details?"));
    };

    // No keeps both specialists in order, and Done closes the dialog.
    remove_first({false}, 1);
    EXPECT_EQ(draft_names(List::Specialists), (QStringList{"Dr. Ng", "Dr. Osei"}));
    ASSERT_TRUE(press_done());

    refuse_drafts(true);
    // With writes refused, Yes gives the question plus an error.
    remove_first({true}, 2);
    settle();
    ASSERT_NE(dialog(), nullptr);
    EXPECT_EQ(field("name")->text(), QStringLiteral("Dr. Ng"));
    // The entry comes back at the end, Osei then Ng, and its dialog stays open on it.
    EXPECT_EQ(draft_names(List::Specialists), (QStringList{"Dr. Osei", "Dr. Ng"}));

    refuse_drafts(false);
    {
        MessageBoxScript boxes({true});
        click(in_dialog<QAbstractButton>(QStringLiteral("removeButton")));
    }
    settle();
    EXPECT_EQ(dialog(), nullptr);
    EXPECT_EQ(draft_names(List::Specialists), QStringList{"Dr. Osei"});
    EXPECT_EQ(specialist_lines(), QStringList{QStringLiteral("Dr. Osei\nClick to view or edit")});
    // The successful removal is stored under the member's draft key, not under "new".
    EXPECT_EQ(names_in(stored_draft(QStringLiteral("member:%1").arg(id))["specialists"]),
              QStringList{"Dr. Osei"});
}

// ---- Care and support (page 5) ----------------------------------------------------------

TEST_F(WizardCareTest, ProfileTypeLineNamesAgeGroupAndNeeds)
{
    struct Case
    {
        const char* age_group;
        const char* special_needs;
        const char* assistance;
        const char* line;
    };
    // Worked format: "Profile type: " followed by the age group, or "Not entered" when it is
    // empty. Then come " · Special needs" and " · Assistance needed", each only when its field is
    // "Yes".
    const Case cases[] = {
        {"Senior", "Yes", "Yes", "Profile type: Senior · Special needs · Assistance needed"},
        {"", "", "", "Profile type: Not entered"},
        {"Child", "", "Yes", "Profile type: Child · Assistance needed"},
        {"", "Yes", "", "Profile type: Not entered · Special needs"},
        {"Adult", "", "", "Profile type: Adult"},
    };
    // One wizard serves every case. Values are set straight into the draft, and showing the page
    // again builds the line afresh.
    start_new();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        wizard->draft()->text("age_group")->set(QString::fromUtf8(c.age_group));
        wizard->draft()->text("special_needs")->set(QString::fromUtf8(c.special_needs));
        wizard->draft()->text("assistance_needed")->set(QString::fromUtf8(c.assistance));
        wizard->show_support_page();
        ASSERT_EQ(wizard->current_page(), Page::Support);
        settle();
        const auto* line = in_body<QLabel>(QStringLiteral("profileTypeLine"));
        ASSERT_NE(line, nullptr);
        EXPECT_EQ(line->text(), QString::fromUtf8(c.line));
    }
}

TEST_F(WizardCareTest, CareChecksStoreYesOrEmptyTextAndNotesAreKept)
{
    start_new();
    wizard->show_support_page();
    settle();
    ASSERT_EQ(wizard->current_page(), Page::Support);
    // The count of shown check boxes must equal the size of CARE_SUPPORT_FIELDS.
    EXPECT_EQ(shown<QCheckBox>(body(), QString()).size(), CARE_SUPPORT_FIELDS.size());
    auto* wheelchair = in_body<QCheckBox>(QStringLiteral("care_wheelchairField"));
    ASSERT_NE(wheelchair, nullptr);
    EXPECT_FALSE(wheelchair->isChecked());

    click(wheelchair);
    // A ticked box is stored as "Yes".
    EXPECT_TRUE(eventually([&] { return stored_draft()["care_support"]["wheelchair"] == "Yes"; }));
    const Json care = stored_draft()["care_support"];
    // Every other field is stored as an empty string, not left out.
    for (const FieldSpec& field : CARE_SUPPORT_FIELDS) {
        if (std::string_view(field.key) != "wheelchair") {
            EXPECT_EQ(care[field.key], "") << field.key;
        }
    }

    auto* notes = in_body<QPlainTextEdit>(QStringLiteral("care_notesField"));
    ASSERT_NE(notes, nullptr);
    notes->setFocus();
    QTest::keyClicks(notes, QStringLiteral("Folding chair in the car"));
    EXPECT_TRUE(eventually(
        [&] { return stored_draft()["care_support"]["notes"] == "Folding chair in the car"; }));

    // Leaving and coming back shows the tick from the working copy.
    wizard->show_conditions_page();
    wizard->show_support_page();
    settle();
    wheelchair = in_body<QCheckBox>(QStringLiteral("care_wheelchairField"));
    EXPECT_TRUE(wheelchair->isChecked());
    EXPECT_EQ(in_body<QPlainTextEdit>(QStringLiteral("care_notesField"))->toPlainText(),
              QStringLiteral("Folding chair in the car"));

    click(wheelchair);
    // Unticking stores "" rather than removing the key.
    EXPECT_TRUE(eventually([&] { return stored_draft()["care_support"]["wheelchair"] == ""; }));

    // The wrapping text beside a box ticks it too.
    auto* walker = in_body<QCheckBox>(QStringLiteral("care_walkerField"));
    // The label is found among the check box's parent's children, and the first label found is
    // taken.
    auto* walker_text = walker->parentWidget()->findChild<QLabel*>();
    ASSERT_NE(walker_text, nullptr);
    EXPECT_EQ(walker_text->text(), QStringLiteral("Uses walker"));
    QTest::mouseClick(walker_text, Qt::LeftButton);
    EXPECT_TRUE(walker->isChecked());
    // Clicking the label ticks the box and writes "Yes" into the working copy, like clicking the
    // box.
    EXPECT_EQ(wizard->draft()->care_support()->value("walker"), QStringLiteral("Yes"));
}

TEST_F(WizardCareTest, OpeningAPageWhenStoringFailsStaysOnThePage)
{
    struct Case
    {
        const char* name;
        void (FamilyWizard::*show)();
        Page from;
    };
    // Each case opens one page from a different page, so the failed switch has a starting page to
    // stay on.
    const Case cases[] = {
        {"allergies", &FamilyWizard::show_allergies_page, Page::Care},
        {"conditions", &FamilyWizard::show_conditions_page, Page::Allergies},
        {"care and support", &FamilyWizard::show_support_page, Page::Conditions},
    };
    start_new();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.from == Page::Care)
            wizard->show_care_page();
        else if (c.from == Page::Allergies)
            wizard->show_allergies_page();
        else
            wizard->show_conditions_page();
        settle();
        // The starting page must really be shown before the test counts on staying there.
        ASSERT_EQ(wizard->current_page(), c.from);
        // This sets a new draft value before the page switch.
        wizard->draft()->text("name")->set(QString::fromUtf8(c.name));
        refuse_drafts(true);
        {
            MessageBoxScript boxes;
            (wizard.get()->*c.show)();
            ASSERT_EQ(boxes.shown.size(), 1u);
            EXPECT_EQ(boxes.shown[0].title, QStringLiteral("Family Members"));
        }
        EXPECT_EQ(wizard->current_page(), c.from);
        // Writes are allowed again so the next case can reach its starting page.
        refuse_drafts(false);
    }
}

// ---- Medications, carried through without a page ----------------------------------------

TEST_F(WizardCareTest, RenamedMemberKeepsBothMedicationsTrimmed)
{
    // blank_record gives every medication field, so the expected saved records below compare key
    // for key.
    Json first = blank_record(MEDICATION_FIELDS);
    first["name"] = "Metformin";
    first["dose"] = "500 mg";
    Json second = blank_record(MEDICATION_FIELDS);
    second["name"] = "Ramipril";
    second["refills"] = "2";
    const qint64 id = family->save({{"name", "Ada"}, {"medications", {first, second}}});

    // The medications section rewrote them, as typed, in the member's unfinished entry.
    Json unfinished = family->members()[0];
    unfinished["medications"][0]["dose"] = " 1000 mg ";
    unfinished["medications"][1]["schedule"] = "At bedtime  ";
    // The extra "colour" key is absent from the expected records, so saving keeps only medication
    // fields.
    unfinished["medications"][1]["colour"] = "white"; // not a medication field
    family->save_draft(QStringLiteral("member:%1").arg(id), unfinished);
    start_member(0);
    // Both medications from the unfinished entry are loaded into the working copy.
    ASSERT_EQ(wizard->draft()->entries(List::Medications).size(), 2);

    in_body<QLineEdit>(QStringLiteral("nameField"))->setText(QStringLiteral("Ada Byron"));
    review_and_save();
    const Json saved = family->members();
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0]["name"], "Ada Byron");
    // The expected values are the typed ones trimmed: " 1000 mg " becomes "1000 mg", and "At
    // bedtime  " becomes "At bedtime".
    first["dose"] = "1000 mg";
    second["schedule"] = "At bedtime";
    EXPECT_EQ(saved[0]["medications"], Json::array({first, second}));
    // After a successful save no unfinished entry is left in the store.
    EXPECT_TRUE(family->drafts().empty());
}

TEST_F(WizardCareTest, NewProfileSavedWithoutMedicationsStoresOneEmptyEntry)
{
    start_new();
    in_body<QLineEdit>(QStringLiteral("nameField"))->setText(QStringLiteral("Bo"));
    review_and_save();
    const Json saved = family->members();
    ASSERT_EQ(saved.size(), 1u);
    // The saved list holds one blank record, not an empty array.
    EXPECT_EQ(saved[0]["medications"], Json::array({blank_record(MEDICATION_FIELDS)}));
}

TEST_F(WizardCareTest, MedicationsAndPharmacyTravelInTheUnfinishedEntryAsTyped)
{
    start_new();
    // Spaces are kept in the name here to show that the draft stores text as typed.
    in_body<QLineEdit>(QStringLiteral("nameField"))->setText(QStringLiteral(" Bo "));
    // The autosave timer writes the draft a little later, so the test waits until a draft exists.
    ASSERT_TRUE(eventually([&] { return !stored_draft().is_null(); }));
    const Json stored = stored_draft();
    EXPECT_EQ(stored["name"], " Bo ");
    EXPECT_EQ(stored["medications"], Json::array({blank_record(MEDICATION_FIELDS)}));
    for (const char* key : {"pharmacy", "pharmacy_location", "pharmacy_phone"})
        EXPECT_EQ(stored[key], "") << key;
}

TEST_F(WizardCareTest, MedicationAddedToTheUnfinishedNewProfileIsSaved)
{
    Json aspirin = blank_record(MEDICATION_FIELDS);
    aspirin["name"] = "Aspirin";
    aspirin["start_date"] = "2026-01-05";
    // The draft is stored under "new", so start_new loads it.
    family->save_draft(QStringLiteral("new"), {{"name", "Bo"}, {"medications", {aspirin}}});
    start_new();
    review_and_save();
    const Json saved = family->members();
    ASSERT_EQ(saved.size(), 1u);
    // The added medication is saved exactly as stored, start date included.
    EXPECT_EQ(saved[0]["medications"], Json::array({aspirin}));
}

TEST_F(WizardCareTest, MedicationThatBreaksTheRulesBlocksTheReview)
{
    Json medication = blank_record(MEDICATION_FIELDS);
    medication["name"] = "Aspirin";
    medication["refills"] = "two";
    family->save_draft(QStringLiteral("new"), {{"name", "Bo"}, {"medications", {medication}}});
    start_new();
    {
        MessageBoxScript boxes;
        wizard->review();
        // Review shows one box whose text starts with the refills rule, and the failing text is
        // printed when it does not.
        ASSERT_EQ(boxes.shown.size(), 1u);
        EXPECT_EQ(boxes.shown[0].title, QStringLiteral("Please check the details"));
        EXPECT_TRUE(boxes.shown[0].text.startsWith(
            QStringLiteral("Refills remaining must be a whole number, such as 0, 1, or 2, or "
                           "left blank if unknown.")))
            << u8(boxes.shown[0].text);
    }
    // The wizard stays on Details and nothing is saved.
    EXPECT_EQ(wizard->current_page(), Page::Details);
    EXPECT_TRUE(family->members().empty());
}

TEST_F(WizardCareTest, PharmacyDetailsAreSavedWithThePhoneFormatted)
{
    struct Case
    {
        const char* typed;
        const char* stored;
    };
    // Worked phones: "14165550123" gains "+1 " and becomes "+1 (416) 555-0123". " 416.555.0123 "
    // becomes "(416) 555-0123", and "+44 20 7946 0958" is kept as typed.
    const Case cases[] = {
        {"14165550123", "+1 (416) 555-0123"},
        {" 416.555.0123 ", "(416) 555-0123"},
        {"+44 20 7946 0958", "+44 20 7946 0958"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // Saved members are cleared so each case finds exactly one.
        family->connect().exec("DELETE FROM family_members");
        // Each case stores its own "new" draft before start_new loads it.
        family->save_draft(QStringLiteral("new"), {{"name", "Cy"},
                                                   {"pharmacy", " Corner Drugs "},
                                                   {"pharmacy_location", "King St"},
                                                   {"pharmacy_phone", c.typed}});
        start_new();
        review_and_save();
        const Json saved = family->members();
        ASSERT_EQ(saved.size(), 1u);
        // The pharmacy name is trimmed on save, from " Corner Drugs " to "Corner Drugs".
        EXPECT_EQ(saved[0]["pharmacy"], "Corner Drugs");
        EXPECT_EQ(saved[0]["pharmacy_location"], "King St");
        EXPECT_EQ(saved[0]["pharmacy_phone"], c.stored);
    }
}
