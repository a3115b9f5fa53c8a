// The family wizard's family spaces: what they show, opening and deleting profiles, and
// the ways out of a profile back to them.

#include "profiles/family_wizard_fixture.h"

// Table-driven: each case empties both tables, lets prepare store rows, opens a new wizard and
// compares the header, all seven space labels and the rail. For example, "two members and an
// untrimmed new name" expects Ada and Bo in spaces 1 and 2, the "new" draft shown trimmed as Cy in
// space 3, and four Add spaces after it. The header still reads "2 of 7", because drafts are not
// counted as created profiles.
TEST_F(FamilyWizardTest, FamilySpacesShowMembersUnfinishedProfilesAndWhatCanBeDone)
{
    // Label of an empty space: each expected label is the prefix glyph, a name line and an action
    // line, with a blank line between the name and the action.
    const QString add = "New Family Profile\n\nAdd Profile";
    struct Case
    {
        const char* name;
        std::function<void(FamilyStore&)> prepare;
        QStringList labels;
        QStringList rail;
        QString description;
    };
    // The last case shows that a "member:<id>" draft keeps the saved name on the space (Dee, not
    // Deborah) and only changes the action to Continue Editing. The rail stays at Add Family
    // Profile because no "new" draft exists.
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
            // Both tables are emptied on each pass, so a case never sees rows left behind by the
            // case before it.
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
        // One delete button per saved member and none for drafts, so the draft-only case expects
        // zero.
        EXPECT_EQ(wizard->body()->findChildren<QPushButton*>("deleteProfileButton").size(),
                  family->members().size());
        // The "all in use" notice belongs only to a full family, and none of these cases fill all
        // seven spaces.
        EXPECT_EQ(wizard->body()->findChild<QLabel*>("allInUse"), nullptr);
    }
}

// Every space holds a saved member and a "new" draft also exists. The draft must get neither a
// space nor a rail button, the full-family notice replaces the rail, and every space offers
// delete.
TEST_F(FamilyWizardTest, SevenMembersLeaveNothingToAddAndEverySpaceCanBeDeleted)
{
    for (int i = 0; i < MAX_MEMBERS; ++i)
        member(QStringLiteral("Member %1").arg(i + 1).toUtf8().constData());
    // Without a full family this draft would put Continue Draft Profile on the rail.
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
    // start() without a member must not leave the spaces when no space is free.
    EXPECT_EQ(wizard->current_page(), FamilyWizard::Page::Family);
}

// With one member and a "new" draft, spaces 2, 5 and 7 are all empty. Each of them must open the
// same "new" draft with its stored name, so there is only ever one new profile in progress,
// whichever space is clicked.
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
        // Returns to the family page so the next space button exists again.
        wizard->cancel();
    }
}

// Deletes Bo from space 2 of four members through the confirm dialog. Cy and Dee must move up into
// spaces 2 and 3. The stripe colour follows the position, SLOT_COLOURS[position - 1], and not the
// member. One box reports the safety backup.
TEST_F(FamilyWizardTest, DeletingAMemberMovesLaterMembersBackIntoTheirSpacesColours)
{
    for (const char* name : {"Ada", "Bo", "Cy", "Dee"})
        member(name);
    open();
    // Collects the message boxes shown while it lives; the checks read them through boxes.shown.
    MessageBoxScript boxes;
    QSignalSpy finished(wizard.get(), &FamilyWizard::deletion_finished);
    // Presses confirm on the dialog that asks before deleting, so the click below does not wait
    // for a person.
    const WhenModal answer([](QWidget* dialog) {
        QTest::mouseClick(dialog->findChild<QPushButton*>("confirmAction"), Qt::LeftButton);
    });
    QTest::mouseClick(wizard->body()
                          ->findChild<QWidget*>("familySpace2")
                          ->findChild<QPushButton*>("deleteProfileButton"),
                      Qt::LeftButton);
    // The deletion ends with deletion_finished; the test waits at most 20 seconds for it.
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
    // section('\n', 3) takes everything from line index 3 onwards. Index 0 is "Bo's profile was
    // deleted.", index 1 is empty and index 2 is "Safety backup saved to:", so the result is the
    // path.
    const QString path = boxes.shown[0].text.section('\n', 3);
    EXPECT_TRUE(QFileInfo::exists(path)) << path.toStdString();
}

// Closing the confirm dialog instead of confirming it must keep the member. delete_profile is
// called directly here rather than through the space's button.
TEST_F(FamilyWizardTest, CancellingTheDeletionKeepsEveryone)
{
    member("Ada");
    open();
    const WhenModal answer2([](QWidget* dialog) { dialog->close(); });
    wizard->delete_profile(family->members()[0]);
    EXPECT_EQ(family->members().size(), 1u);
}

// The member's row is removed after the wizard drew it, so the delete runs against an id that no
// longer exists. The test expects one explanation box and the space left as drawn, not redrawn.
TEST_F(FamilyWizardTest, ADeletionThatFailsSaysWhyAndLeavesThePageAlone)
{
    member("Ada");
    open();
    family->connect().exec("DELETE FROM family_members"); // gone meanwhile, elsewhere
    MessageBoxScript boxes;
    QSignalSpy finished(wizard.get(), &FamilyWizard::deletion_finished);
    const WhenModal answer3([](QWidget* dialog) {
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

// From the allergies page, the first window close returns to the spaces and stores the typed name
// in the "new" draft without emitting close_requested. Only a second close, made from the spaces,
// emits it once.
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

// What was typed is stored when the user leaves, not only when the autosave's timer runs.
TEST_F(FamilyWizardTest, LeavingAfterTypingStoresTheDraft)
{
    // Each way of leaving runs against an empty drafts table and a newly opened wizard. The
    // one-hour autosave delay means only the act of leaving can have stored "Eve".
    const std::vector<std::pair<const char*, std::function<void()>>> ways{
        {"Home",
         [&] { QTest::mouseClick(wizard->findChild<QPushButton*>("homeButton"), Qt::LeftButton); }},
        {"close box", [&] { wizard->handle_window_close(); }},
        {"Escape", [&] { QTest::keyClick(wizard.get(), Qt::Key_Escape); }},
    };
    for (const auto& [name, leave] : ways) {
        SCOPED_TRACE(name);
        family->connect().exec("DELETE FROM family_drafts");
        open();
        wizard->set_autosave_delay(60 * 60 * 1000); // never within the test
        wizard->start();
        auto* field = input<QLineEdit>("name");
        ASSERT_NE(field, nullptr);
        field->setFocus();
        QTest::keyClicks(field, QStringLiteral("Eve"));
        // Checks the premise: had the timer already stored the name, the checks after leaving
        // would pass without proving anything.
        ASSERT_FALSE(drafts().contains("new") && text_field(drafts().at("new"), "name") == "Eve")
            << "stored before leaving";
        leave();
        EXPECT_EQ(wizard->current_page(), FamilyWizard::Page::Family);
        ASSERT_TRUE(drafts().contains("new"));
        EXPECT_EQ(text_field(drafts().at("new"), "name"), "Eve");
    }
}

// From a profile page, Escape and Home first return to the spaces and emit nothing; a second press
// emits close_requested once. The spy is created again for each way, so every count starts at
// zero.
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

// '{oops' is not valid JSON. Loading must report it in a single box, offer only Try again, and
// draw no spaces instead of showing an empty family. Once the bad row is gone, Try again reloads
// and shows Ada.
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

// Space 2 holds Bo. Its export button carries an accessible name with his name and emits
// export_requested with his id as a string. Only the two member spaces have an export button.
TEST_F(FamilyWizardTest, AMembersSpaceOpensTheExportWindowOnThem)
{
    member("Ada");
    const qint64 bo = member("Bo");
    open();
    QSignalSpy asked(wizard.get(), &SectionPage::export_requested);
    auto* button = wizard->body()
                       ->findChild<QWidget*>("familySpace2")
                       ->findChild<QPushButton*>("exportButton");
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->accessibleName(), "Export records of Bo");
    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_EQ(asked.count(), 1);
    EXPECT_EQ(asked.at(0).at(0).toString(), QString::number(bo));
    // Empty spaces have nothing to export.
    EXPECT_EQ(wizard->body()->findChildren<QPushButton*>("exportButton").size(), 2);
}

// At Extra Large text in the smallest window the spaces go two to a row rather than cut their
// buttons' words; at Standard text three fit.
TEST_F(FamilyWizardTest, SpaceButtonsKeepWholeWordsAtEveryTextSize)
{
    for (int i = 0; i < 3; ++i)
        member(QStringLiteral("Member %1").arg(i + 1).toUtf8().constData());
    // 1.0 is Standard text and 1.3 is Extra Large. The scope guard restores 1.0 even when an
    // ASSERT ends the pass early, so later tests start at Standard.
    for (const double scale : {1.0, 1.3}) {
        SCOPED_TRACE(scale);
        style::set_text_scale(scale);
        const auto restore = qScopeGuard([] { style::set_text_scale(1.0); });
        // At 800 by 580 the three emergency card buttons have to share a narrow body.
        open({800, 580});
        QApplication::processEvents();
        const auto buttons = wizard->body()->findChildren<QPushButton*>("emergencyCardButton");
        ASSERT_EQ(buttons.size(), 3);
        for (QPushButton* button : buttons) {
            const int word = QFontMetrics(button->font()).horizontalAdvance("Emergency");
            // Each button must fit the whole word "Emergency" plus 16 pixels, so its label is
            // never cut inside the word.
            EXPECT_GE(button->width(), word + 16) << button->width();
        }
        // Side by side on one row at Standard text.
        if (scale == 1.0) {
            // The first and third buttons have equal global y, so all three sit on one row.
            EXPECT_EQ(buttons[0]->mapToGlobal(QPoint()).y(), buttons[2]->mapToGlobal(QPoint()).y());
        }
    }
}
