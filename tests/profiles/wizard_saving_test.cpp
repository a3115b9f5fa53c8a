// The family wizard's unfinished entry (autosave, failures, restore), the review and
// saving a member, and a new user's whole way through.

#include "profiles/family_wizard_fixture.h"

TEST_F(FamilyWizardTest, QuickTypingIsStoredOnceAfterThePause)
{
    open();
    wizard->set_autosave_delay(300);
    {
        auto db = family->connect();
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

TEST_F(FamilyWizardTest, AStoreThatFailsSaysSoAndKeepsTheWizardOnItsPage)
{
    open();
    wizard->start();
    {
        auto db = family->connect();
        db.exec("CREATE TRIGGER refuse BEFORE INSERT ON family_drafts "
                "BEGIN SELECT RAISE(ABORT, 'disk is full'); END");
    }
    AccessibleEvents events;
    QTest::keyClicks(input<QLineEdit>("name"), "Ann");
    const QString failed = "Could not save. Keep this window open and try again.";
    EXPECT_EQ(status_after_waiting_for(failed), failed);
    // The page's status line is read as it shows, and the failure is announced.
    QLabel* line = nullptr;
    for (auto* candidate : wizard->body()->findChildren<QLabel*>(QStringLiteral("statusLine")))
        if (candidate->isVisibleTo(wizard.get()))
            line = candidate;
    EXPECT_TRUE(reads_as_shown(line, events));
    MessageBoxScript boxes;
    wizard->show_care_page();
    EXPECT_EQ(wizard->current_page(), FamilyWizard::Page::Details);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].title, "Family Members");
    EXPECT_FALSE(wizard->can_close());
    EXPECT_EQ(input<QLineEdit>("name")->text(), "Ann");
}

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
    // It opens on its first named control, not on the page itself.
    QWidget* focused = wizard->window()->focusWidget();
    EXPECT_EQ(focused, wizard->rail_action("Edit Personal Information"));
    EXPECT_EQ(accessible_name(focused), "Edit Personal Information");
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
    EXPECT_EQ(lines.indexOf("Doctor Information") + 1,
              lines.indexOf("Family Doctor's Name: Not entered"));

    QTest::mouseClick(wizard->rail_action("Edit Personal Information"), Qt::LeftButton);
    EXPECT_EQ(input<QLineEdit>("phone_number")->text(), "(613) 555-0123");
    EXPECT_EQ(input<QLineEdit>("name")->text(), "Ada");
}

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

TEST_F(FamilyWizardTest, ANewUserAddsLeavesComesBackSavesEditsAndDeletesAMember)
{
    open();
    QTest::mouseClick(wizard->rail_action("Add Family Profile"), Qt::LeftButton);
    QTest::keyClicks(input<QLineEdit>("name"), "Ruth");
    QTest::mouseClick(wizard->rail_action("Next: Doctors & Specialists"), Qt::LeftButton);
    QTest::keyClicks(input<QLineEdit>("doctor_name"), "Dr. Lee");
    QTest::mouseClick(wizard->rail_action("Save for later"), Qt::LeftButton);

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
    const WhenModal answer([](QWidget* dialog) {
        QTest::mouseClick(dialog->findChild<QPushButton*>("confirmAction"), Qt::LeftButton);
    });
    QTest::mouseClick(wizard->body()->findChild<QPushButton*>("deleteProfileButton"),
                      Qt::LeftButton);
    ASSERT_TRUE(finished.wait(20000));
    EXPECT_TRUE(family->members().empty());
    EXPECT_EQ(space_labels().first(), "♟  New Family Profile\n\nAdd Profile");
}
