// The profile wizard's allergy and condition pages: one page class shown twice.

#include "profiles/wizard_care_fixture.h"
#include "support/accessibility_check.h"

// ---- The allergy and condition twins ----------------------------------------------------

namespace {

struct TwinCase
{
    // Each case names one of the two twin pages and the draft list it edits. It also holds a
    // common choice, a second choice, and the texts the page and its boxes must show.
    const char* name;
    Twin twin;
    List list;
    const char* choice;
    const char* other;
    // Entries of a new profile: allergies start with a blank one, conditions with none.
    int entries_of_new;
    const char* dialog_title;
    const char* empty_text;
    // Label listed for an entry that has details but no name.
    const char* unnamed;
    const char* remove_title;
    const char* remove_question;
};

// Every TEST_P of WizardCareTwinTest runs once with each of these two rows.
const TwinCase TWINS[] = {
    {"Allergies", Twin::Allergies, List::Allergies, "Peanuts", "Latex", 1, "Allergy treatment",
     "Choose an allergy above to open its treatment box.", "Unfinished allergy", "Remove allergy",
     "Remove this allergy and its details?"},
    {"Conditions", Twin::Conditions, List::Conditions, "Asthma", "Migraine", 0,
     "Condition treatment", "Choose a condition above to open its treatment box.",
     "Unfinished condition", "Remove condition", "Remove this condition and its details?"},
};

// Lets gtest print a parameter by its name instead of its bytes.
void PrintTo(const TwinCase& c, std::ostream* out)
{
    *out << c.name;
}

// Builds the expected text of an entry button: the name line, the treatment summary line, then the
// fixed hint line.
QString details_line(const QString& name, const QString& treatment)
{
    return name + u'\n' + treatment + QStringLiteral("\nClick to view or edit full details");
}

} // namespace

class WizardCareTwinTest : public WizardCareTest, public ::testing::WithParamInterface<TwinCase>
{
protected:
    // Shows the page for the current parameter and lets it settle. It then asserts that this is
    // the right page with one choice button per common item.
    void show_twin()
    {
        if (GetParam().twin == Twin::Allergies)
            wizard->show_allergies_page();
        else
            wizard->show_conditions_page();
        settle();
        ASSERT_EQ(wizard->current_page(),
                  GetParam().twin == Twin::Allergies ? Page::Allergies : Page::Conditions);
        ASSERT_EQ(choice_buttons().size(), GetParam().twin == Twin::Allergies
                                               ? COMMON_ALLERGIES.size()
                                               : COMMON_CONDITIONS.size());
    }
    // Chooses a common item and leaves its dialog with "Done".
    void choose_and_close(const char* name)
    {
        // press_done returns false when the dialog stays open, as in the failed-store test below.
        // Asserting it stops the test at that point.
        click(choice(QString::fromUtf8(name)));
        ASSERT_NE(dialog(), nullptr);
        ASSERT_TRUE(press_done());
    }
    QStringList stored_names() const
    {
        // Reads the names from the stored draft rather than the working copy, so it shows only
        // what reached storage.
        return names_in(stored_draft()[ProfileDraft::json_key(GetParam().list)]);
    }
};

TEST_P(WizardCareTwinTest, ChoosingACommonItemFillsOneEntryTicksItAndOpensItsDialog)
{
    const TwinCase& c = GetParam();
    start_new();
    show_twin();
    EXPECT_EQ(empty_list_text(), QString::fromUtf8(c.empty_text));
    EXPECT_TRUE(ticked().isEmpty());
    // A new profile starts with one blank allergy and with no conditions.
    ASSERT_EQ(wizard->draft()->entries(c.list).size(), c.entries_of_new);

    // The choices, in list order, three to a row.
    const QList<WrapButton*> buttons = choice_buttons();
    EXPECT_EQ(labels(buttons), c.twin == Twin::Allergies ? choice_texts(COMMON_ALLERGIES)
                                                         : choice_texts(COMMON_CONDITIONS));
    // An index that is a multiple of 3 starts a new row: it sits lower and is aligned with the
    // button three before it. Any other button sits to the right on the same row. For example,
    // button 3 is below button 0 and starts at the same left edge.
    for (qsizetype i = 1; i < buttons.size(); ++i) {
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
    EXPECT_EQ(dialog()->objectName(), QStringLiteral("treatmentDialog"));
    EXPECT_EQ(dialog()->windowTitle(), QString::fromUtf8(c.dialog_title));
    EXPECT_TRUE(dialog()->isModal());
    EXPECT_EQ(dialog()->width(), 560);
    EXPECT_EQ(dialog_line(QStringLiteral("treatment_nameField"))->text(), c.choice);
    // The name is there already: typing starts at what happens.
    QLineEdit* reaction = dialog_line(QStringLiteral("treatment_reactionField"));
    // eventually waits until the focus reaches the reaction field, skipping the name that is
    // already filled.
    EXPECT_TRUE(eventually([&] { return dialog()->focusWidget() == reaction; }));
    // The blank allergy was filled; conditions had none, so one was added.
    EXPECT_EQ(draft_names(c.list), QStringList{c.choice});
    EXPECT_EQ(ticked(), QStringList{c.choice});

    QTest::keyClicks(reaction, QStringLiteral("Short of breath"));
    ASSERT_TRUE(press_done());
    // A reaction is not a treatment, so the summary still reads "Treatment not entered yet."
    EXPECT_EQ(entry_lines(),
              QStringList{details_line(c.choice, QStringLiteral("Treatment not entered yet."))});
    // Once an entry is listed, the empty-list hint is cleared.
    EXPECT_TRUE(empty_list_text().isEmpty());
    EXPECT_EQ(stored_names(), QStringList{c.choice});

    // Choosing it again opens the same entry: the grid never adds twice nor removes.
    click(choice(QString::fromUtf8(c.choice)));
    ASSERT_NE(dialog(), nullptr);
    EXPECT_EQ(dialog_line(QStringLiteral("treatment_reactionField"))->text(),
              QStringLiteral("Short of breath"));
    // The second click found the same entry, so the list still has exactly one name.
    EXPECT_EQ(draft_names(c.list), QStringList{c.choice});
    EXPECT_EQ(ticked(), QStringList{c.choice});
    ASSERT_TRUE(press_done());

    // A second choice goes into an entry of its own.
    choose_and_close(c.other);
    // The second choice is appended after the first.
    EXPECT_EQ(draft_names(c.list), (QStringList{c.choice, c.other}));
    EXPECT_EQ(ticked().size(), 2);
    EXPECT_EQ(entry_lines().size(), 2);
}

TEST_P(WizardCareTwinTest, AddingAnUnlistedItemTwiceReusesTheSameBlankEntry)
{
    const TwinCase& c = GetParam();
    start_new();
    show_twin();
    click(in_body<WrapButton>(QStringLiteral("addUnlistedButton")));
    ASSERT_NE(dialog(), nullptr);
    QLineEdit* name = dialog_line(QStringLiteral("treatment_nameField"));
    EXPECT_TRUE(name->text().isEmpty());
    EXPECT_TRUE(eventually([&] { return dialog()->focusWidget() == name; }));
    // The unlisted dialog leaves exactly one entry on both pages: the reused blank allergy, or one
    // new condition.
    ASSERT_EQ(wizard->draft()->entries(c.list).size(), 1);
    const DraftEntry* first = wizard->draft()->entries(c.list).first();
    ASSERT_TRUE(press_done());
    // An entry with nothing filled in is not listed, and the empty-list hint comes back.
    EXPECT_TRUE(entry_lines().isEmpty());
    EXPECT_EQ(empty_list_text(), QString::fromUtf8(c.empty_text));

    click(in_body<WrapButton>(QStringLiteral("addUnlistedButton")));
    ASSERT_NE(dialog(), nullptr);
    ASSERT_EQ(wizard->draft()->entries(c.list).size(), 1);
    // The second click gives back the same DraftEntry pointer, so the blank entry is reused and no
    // new one is added.
    EXPECT_EQ(wizard->draft()->entries(c.list).first(), first);

    // Filled with a dosage only, it lists without a name.
    QTest::keyClicks(dialog_line(QStringLiteral("treatment_dosageField")), QStringLiteral("5 mg"));
    ASSERT_TRUE(press_done());
    // With only a dosage filled in, the entry is listed under the unnamed label.
    EXPECT_EQ(entry_lines(),
              QStringList{details_line(c.unnamed, QStringLiteral("Treatment not entered yet."))});
    // The entry has no name, so no choice is ticked.
    EXPECT_TRUE(ticked().isEmpty());
}

TEST_P(WizardCareTwinTest, ListButtonsShowNameAndTreatmentSummary)
{
    const TwinCase& c = GetParam();
    Json unfinished = Json::object();
    // Three stored entries: one with only a dosage, one whose name and notes are only white space,
    // and one with a padded name, a multi-line treatment and a severity.
    unfinished[ProfileDraft::json_key(c.list)] = {
        {{"dosage", "5 mg"}},
        {{"name", "  "}, {"notes", "\t"}},
        {{"name", "  Night terrors "},
         {"treatment", "Stay calm,\n\n  speak   softly\t"},
         {"severity", "Life-threatening"}},
    };
    // Stored as the "new" draft before starting, so the page opens holding these entries.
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
    // The dialog shows the stored name and treatment untouched; trimming happens only in the list.
    EXPECT_EQ(dialog_line(QStringLiteral("treatment_nameField"))->text(),
              QStringLiteral("  Night terrors "));
    EXPECT_EQ(in_dialog<QPlainTextEdit>(QStringLiteral("treatment_treatmentField"))->toPlainText(),
              QStringLiteral("Stay calm,\n\n  speak   softly\t"));
    auto* severity = in_dialog<ChoiceCombobox>(QStringLiteral("treatment_severityField"));
    ASSERT_NE(severity, nullptr);
    // Row 0 is the empty value, and the stored "Life-threatening" comes last.
    EXPECT_EQ(severity->values(),
              (QStringList{"", "Unknown", "Mild", "Moderate", "Severe", "Life-threatening"}));
    EXPECT_EQ(severity->currentText(), QStringLiteral("Life-threatening"));
    // Choosing row 4, "Severe", writes it into the entry before Done is pressed.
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
        // The script answers the boxes in order, here "no" to the first, and records each box
        // shown.
        MessageBoxScript boxes({false});
        click(in_dialog<QAbstractButton>(QStringLiteral("removeButton")));
        ASSERT_EQ(boxes.shown.size(), 1u);
        EXPECT_EQ(boxes.shown[0].kind, Kind::Question);
        EXPECT_EQ(boxes.shown[0].title, QString::fromUtf8(c.remove_title));
        EXPECT_EQ(boxes.shown[0].text, QString::fromUtf8(c.remove_question));
    }
    settle();
    // Answering "no" keeps the dialog and both entries.
    ASSERT_NE(dialog(), nullptr);
    EXPECT_EQ(draft_names(c.list), (QStringList{c.choice, c.other}));

    {
        MessageBoxScript boxes({true});
        click(in_dialog<QAbstractButton>(QStringLiteral("removeButton")));
        EXPECT_EQ(boxes.shown.size(), 1u);
    }
    settle();
    // Answering "yes" closes the dialog, removes the entry, unticks its choice, and stores the
    // shorter list.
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
    treatment->setFocus();
    QTest::keyClicks(treatment, QStringLiteral("Inhaler, then call 911"));
    // Tab moves on to the dosage instead of typing a tab.
    QTest::keyClick(treatment, Qt::Key_Tab);
    EXPECT_EQ(dialog()->focusWidget(), dialog_line(QStringLiteral("treatment_dosageField")));

    // Storing fails until refuse_drafts(false) is called.
    refuse_drafts(true);
    // Accessible events are recorded from here on, for reads_as_shown to check the status line
    // against.
    AccessibleEvents events;
    {
        MessageBoxScript boxes;
        // With no scripted answers, Done shows one error box titled "Family Members" and returns
        // false.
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
    // The wizard's save status and the dialog's status line both show FAILED_STATUS.
    EXPECT_EQ(wizard->save_status(), FAILED_STATUS);
    EXPECT_EQ(dialog()->findChild<QLabel*>(QStringLiteral("statusLine"))->text(), FAILED_STATUS);
    EXPECT_TRUE(reads_as_shown(dialog()->findChild<QLabel*>(QStringLiteral("statusLine")), events));

    refuse_drafts(false);
    // Once storing works again, Done on the same dialog stores the typed reaction and treatment as
    // one entry.
    ASSERT_TRUE(press_done());
    const Json stored = stored_draft()[ProfileDraft::json_key(c.list)];
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0]["reaction"], "Wheezing");
    EXPECT_EQ(stored[0]["treatment"], "Inhaler, then call 911");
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

    refuse_drafts(true);
    {
        MessageBoxScript boxes({true});
        click(in_dialog<QAbstractButton>(QStringLiteral("removeButton")));
        // The "yes" answer is followed by a failed store, so an error box comes second.
        ASSERT_EQ(boxes.shown.size(), 2u);
        EXPECT_EQ(boxes.shown[0].kind, Kind::Question);
        EXPECT_EQ(boxes.shown[1].kind, Kind::Error);
        EXPECT_EQ(boxes.shown[1].title, QStringLiteral("Family Members"));
    }
    settle();
    ASSERT_NE(dialog(), nullptr);
    // The removed entry is put back at the end, so the order changes from choice, other to other,
    // choice. The dialog stays open on that entry.
    EXPECT_EQ(draft_names(c.list), (QStringList{c.other, c.choice}));
    EXPECT_EQ(ticked().size(), 2);
    EXPECT_EQ(dialog_line(QStringLiteral("treatment_nameField"))->text(), c.choice);

    refuse_drafts(false);
    {
        MessageBoxScript boxes({true});
        click(in_dialog<QAbstractButton>(QStringLiteral("removeButton")));
        // With storing allowed, removing again shows only the question and leaves just the other
        // entry, in storage as well.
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
    struct Way
    {
        const char* name;
        std::function<void(QDialog*)> leave;
    };
    // Escape and close() are the two ways of leaving tested here besides Done.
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
        // Clearing the notes first means each way stores only its own name, "Escape" or "close
        // box".
        notes->clear();
        QTest::keyClicks(notes, QString::fromUtf8(way.name));

        // While storing fails, leaving is the user's choice: "No" keeps the dialog.
        refuse_drafts(true);
        {
            // The error box comes first, then a question whether to leave anyway. Answering "no"
            // keeps the dialog with the typed notes.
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
            MessageBoxScript boxes;
            way.leave(dialog());
            settle();
            // When storing works, leaving shows no box at all, the same as Done.
            EXPECT_TRUE(boxes.shown.empty());
        }
        EXPECT_EQ(dialog(), nullptr);
        // The first stored entry holds that way's notes.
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
        // Answering "yes" to leaving anyway gives two boxes, the error and then the question, and
        // the dialog closes.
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
    // The failed store still shows in the wizard's save status after the dialog has closed.
    EXPECT_EQ(wizard->save_status(), FAILED_STATUS);
}

// Names each instance after its case, so results read as Allergies and Conditions.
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
    // Matching trims the surrounding white space and compares case-folded text. "Straße" folds to
    // "strasse", which ticks no choice. "Peanut" and "Pea nuts" are not "Peanuts", so they tick
    // nothing either.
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
        // A fresh new profile for each case keeps entries from the case before from carrying over.
        start_fresh_new();
        const List list = c.twin == Twin::Allergies ? List::Allergies : List::Conditions;
        if (c.twin == Twin::Allergies)
            wizard->show_allergies_page();
        else
            wizard->show_conditions_page();
        settle();
        click(in_body<WrapButton>(QStringLiteral("addUnlistedButton")));
        ASSERT_NE(dialog(), nullptr);
        QLineEdit* name = dialog_line(QStringLiteral("treatment_nameField"));
        name->setFocus();
        name->insert(c.typed); // as typed; key clicks carry ASCII only
        // The field must hold the string exactly as given before the tick is checked.
        ASSERT_EQ(name->text(), c.typed);
        // Ticked while the dialog is still open.
        EXPECT_EQ(ticked(), c.ticks.isEmpty() ? QStringList() : QStringList{c.ticks});
        ASSERT_TRUE(press_done());
        if (c.ticks.isEmpty()) {
            // Without a tick, the typed name stays an entry of its own and is listed once.
            EXPECT_EQ(entry_lines().size(), 1);
            continue;
        }
        // Choosing the ticked item opens the typed entry instead of adding one.
        click(choice(c.ticks));
        ASSERT_NE(dialog(), nullptr);
        EXPECT_EQ(dialog_line(QStringLiteral("treatment_nameField"))->text(), c.typed);
        // The draft still has one entry, and it holds the text as typed, untrimmed.
        EXPECT_EQ(draft_names(list), QStringList{c.typed});
        ASSERT_TRUE(press_done());
    }
}

// The summary shrinks runs of white space to single spaces, then limits the result to 180
// characters. A cut inside a word goes back to the space before that word, and "…" is added.
TEST(WizardCareTreatmentSummary, CollapsesWhiteSpaceAndCutsLongTextAtAWord)
{
    const QString a179(179, u'a');
    // The emoji is one character but two UTF-16 units, so 200 of them make 400 units.
    const QString emoji = QStringLiteral("😀");
    struct Case
    {
        const char* name;
        QString treatment;
        QString shown;
    };
    // 180 x's fit exactly. 200 x's contain no space, so the text is cut hard after 180 and "…" is
    // added. With 179 a's, a space and bbbb, the limit falls inside bbbb, so the cut goes back to
    // the space and leaves the a's.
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
    // In the case with 100 a's, a space, 79 b's and " c", the b's end exactly at 180. The cut
    // still goes back to the space after the a's, which keeps only the a's. The four newlines
    // shrink to one space, giving exactly 180 characters, which are kept whole.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(wizard_pages::treatment_summary(c.treatment), c.shown);
    }
}
