// The profile wizard's care and support page, staying on a page while storing fails,
// and the medications it carries through to the saved member without a page.

#include <QScopeGuard>

#include <algorithm>

#include "profiles/wizard_care_fixture.h"
#include "widgets/style.h"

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
    const Case cases[] = {
        {"Senior", "Yes", "Yes", "Profile type: Senior · Special needs · Assistance needed"},
        {"", "", "", "Profile type: Not entered"},
        {"Child", "", "Yes", "Profile type: Child · Assistance needed"},
        {"", "Yes", "", "Profile type: Not entered · Special needs"},
        {"Adult", "", "", "Profile type: Adult"},
    };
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
    EXPECT_EQ(shown<QCheckBox>(body(), QString()).size(), CARE_SUPPORT_FIELDS.size());
    auto* wheelchair = in_body<QCheckBox>(QStringLiteral("care_wheelchairField"));
    ASSERT_NE(wheelchair, nullptr);
    EXPECT_FALSE(wheelchair->isChecked());

    click(wheelchair);
    EXPECT_TRUE(eventually([&] { return stored_draft()["care_support"]["wheelchair"] == "Yes"; }));
    const Json care = stored_draft()["care_support"];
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
    EXPECT_TRUE(eventually([&] { return stored_draft()["care_support"]["wheelchair"] == ""; }));

    // The wrapping text beside a box ticks it too.
    auto* walker = in_body<QCheckBox>(QStringLiteral("care_walkerField"));
    auto* walker_text = walker->findChild<QLabel*>();
    ASSERT_NE(walker_text, nullptr);
    EXPECT_EQ(walker_text->text(), QStringLiteral("Uses walker"));
    QTest::mouseClick(walker, Qt::LeftButton, {}, walker_text->geometry().center());
    EXPECT_TRUE(walker->isChecked());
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
        ASSERT_EQ(wizard->current_page(), c.from);
        wizard->draft()->text("name")->set(QString::fromUtf8(c.name));
        refuse_drafts(true);
        {
            MessageBoxScript boxes;
            (wizard.get()->*c.show)();
            ASSERT_EQ(boxes.shown.size(), 1u);
            EXPECT_EQ(boxes.shown[0].title, QStringLiteral("Family Members"));
        }
        EXPECT_EQ(wizard->current_page(), c.from);
        refuse_drafts(false);
    }
}

// ---- Medications, carried through without a page ----------------------------------------

TEST_F(WizardCareTest, RenamedMemberKeepsBothMedicationsTrimmed)
{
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
    unfinished["medications"][1]["colour"] = "white"; // not a medication field
    family->save_draft(QStringLiteral("member:%1").arg(id), unfinished);
    start_member(0);
    ASSERT_EQ(wizard->draft()->entries(List::Medications).size(), 2);

    in_body<QLineEdit>(QStringLiteral("nameField"))->setText(QStringLiteral("Ada Byron"));
    review_and_save();
    const Json saved = family->members();
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0]["name"], "Ada Byron");
    first["dose"] = "1000 mg";
    second["schedule"] = "At bedtime";
    EXPECT_EQ(saved[0]["medications"], Json::array({first, second}));
    EXPECT_TRUE(family->drafts().empty());
}

TEST_F(WizardCareTest, NewProfileSavedWithoutMedicationsStoresOneEmptyEntry)
{
    start_new();
    in_body<QLineEdit>(QStringLiteral("nameField"))->setText(QStringLiteral("Bo"));
    review_and_save();
    const Json saved = family->members();
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0]["medications"], Json::array({blank_record(MEDICATION_FIELDS)}));
}

TEST_F(WizardCareTest, MedicationsAndPharmacyTravelInTheUnfinishedEntryAsTyped)
{
    start_new();
    in_body<QLineEdit>(QStringLiteral("nameField"))->setText(QStringLiteral(" Bo "));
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
    family->save_draft(QStringLiteral("new"), {{"name", "Bo"}, {"medications", {aspirin}}});
    start_new();
    review_and_save();
    const Json saved = family->members();
    ASSERT_EQ(saved.size(), 1u);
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
        ASSERT_EQ(boxes.shown.size(), 1u);
        EXPECT_EQ(boxes.shown[0].title, QStringLiteral("Please check the details"));
        EXPECT_TRUE(boxes.shown[0].text.startsWith(
            QStringLiteral("Refills remaining must be a whole number, such as 0, 1, or 2, or "
                           "left blank if unknown.")))
            << u8(boxes.shown[0].text);
    }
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
    const Case cases[] = {
        {"14165550123", "+1 (416) 555-0123"},
        {" 416.555.0123 ", "(416) 555-0123"},
        {"+44 20 7946 0958", "+44 20 7946 0958"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        family->connect().exec("DELETE FROM family_members");
        family->save_draft(QStringLiteral("new"), {{"name", "Cy"},
                                                   {"pharmacy", " Corner Drugs "},
                                                   {"pharmacy_location", "King St"},
                                                   {"pharmacy_phone", c.typed}});
        start_new();
        review_and_save();
        const Json saved = family->members();
        ASSERT_EQ(saved.size(), 1u);
        EXPECT_EQ(saved[0]["pharmacy"], "Corner Drugs");
        EXPECT_EQ(saved[0]["pharmacy_location"], "King St");
        EXPECT_EQ(saved[0]["pharmacy_phone"], c.stored);
    }
}

// At Extra Large text the care needs wrap onto more lines instead of losing their ends, and
// each stays one check box: one Tab stop, ticked by Space or a click on its text, named by it.
TEST_F(WizardCareTest, CareNeedsWrapWholeAndStayOneControlEach)
{
    style::set_text_scale(1.3);
    const auto restore = qScopeGuard([] { style::set_text_scale(1.0); });
    start_new();
    wizard->show_support_page();
    settle();
    QList<QCheckBox*> boxes;
    for (const FieldSpec& field : CARE_SUPPORT_FIELDS)
        boxes << in_body<QCheckBox>(QStringLiteral("care_%1Field").arg(QLatin1String(field.key)));
    ASSERT_FALSE(boxes.contains(nullptr));
    int wrapped = 0;
    for (QCheckBox* box : boxes) {
        auto* text = box->findChild<QLabel*>();
        ASSERT_NE(text, nullptr) << box->objectName().toStdString();
        SCOPED_TRACE(text->text().toStdString());
        EXPECT_EQ(box->accessibleName(), text->text());
        EXPECT_GE(text->height(), text->heightForWidth(text->width())) << "every line is shown";
        EXPECT_GE(box->height(), text->geometry().bottom() + 1);
        EXPECT_LE(text->geometry().right(), box->width());
        if (text->height() > 2 * QFontMetrics(text->font()).height() - 2)
            ++wrapped;
    }
    EXPECT_GT(wrapped, 0) << "the longest needs wrap at this size";

    // One Tab stop each, and Space ticks the one with the focus.
    boxes[0]->setFocus(Qt::TabFocusReason);
    QTest::keyClick(boxes[0], Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), boxes[1]);
    QTest::keyClick(boxes[1], Qt::Key_Space);
    EXPECT_TRUE(boxes[1]->isChecked());
    // A click on the last line of a wrapped text ticks its box too.
    QCheckBox* longest = *std::max_element(
        boxes.begin(), boxes.end(), [](auto* a, auto* b) { return a->height() < b->height(); });
    const QRect text = longest->findChild<QLabel*>()->geometry();
    QTest::mouseClick(longest, Qt::LeftButton, {}, QPoint(text.left() + 4, text.bottom() - 3));
    EXPECT_TRUE(longest->isChecked());
}
