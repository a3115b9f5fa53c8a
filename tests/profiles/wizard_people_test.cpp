// The profile wizard's contacts (page 1) and specialists (page 2) columns.

#include "profiles/wizard_care_fixture.h"

// ---- Contacts (page 1) ------------------------------------------------------------------

class WizardCareContactsTest : public WizardCareTest
{
protected:
    QGroupBox* card(int position) const
    {
        return in_body<QGroupBox>(QStringLiteral("contactCard%1").arg(position));
    }
    template <typename W> W* in_card(int position, const char* key) const
    {
        QGroupBox* shown_card = card(position);
        return shown_card ? shown_card->findChild<W*>(QStringLiteral("contact_%1Field").arg(key))
                          : nullptr;
    }
};

TEST_F(WizardCareContactsTest, NewProfileShowsOneBlankContactCard)
{
    start_new();
    QGroupBox* first = card(1);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->title(), QStringLiteral("Contact 1"));
    EXPECT_EQ(card(2), nullptr);
    for (const char* key : {"name", "phone"})
        EXPECT_TRUE(in_card<QLineEdit>(1, key)->text().isEmpty()) << key;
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
    const Case cases[] = {
        {"blank", QString(), {}, false, true},
        {"spaces only count as blank", QStringLiteral("   "), {}, false, true},
        {"filled, No", QStringLiteral("Mia"), {false}, true, false},
        {"filled, Yes", QStringLiteral("Mia"), {true}, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start_fresh_new();
        if (!c.typed_name.isEmpty())
            QTest::keyClicks(in_card<QLineEdit>(1, "name"), c.typed_name);
        {
            MessageBoxScript boxes(c.answers);
            click(card(1)->findChild<WrapButton*>(QStringLiteral("removeContactButton")));
            ASSERT_EQ(boxes.shown.size(), c.asks ? 1u : 0u);
            if (c.asks) {
                EXPECT_EQ(boxes.shown[0].kind, Kind::Question);
                EXPECT_EQ(boxes.shown[0].title, QStringLiteral("Remove contact"));
                EXPECT_EQ(boxes.shown[0].text,
                          QStringLiteral("Remove this contact's details from this family member?"));
            }
        }
        settle();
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
    QTest::keyClicks(in_card<QLineEdit>(1, "name"), QStringLiteral("Mia"));
    click(in_body<WrapButton>(QStringLiteral("addContactButton")));
    settle();
    ASSERT_NE(card(2), nullptr);
    EXPECT_EQ(card(2)->title(), QStringLiteral("Contact 2"));
    EXPECT_EQ(in_card<QLineEdit>(1, "name")->text(), QStringLiteral("Mia"));
    EXPECT_TRUE(in_card<QLineEdit>(2, "name")->text().isEmpty());
    EXPECT_TRUE(eventually([&] { return wizard->focusWidget() == in_card<QLineEdit>(2, "name"); }));
    EXPECT_TRUE(eventually([&] { return stored_draft()["contacts"].size() == 2u; }));
}

TEST_F(WizardCareContactsTest, AddingOnALongPageScrollsTheNewCardIntoView)
{
    start_new();
    for (int added = 0; added < 5; ++added)
        click(in_body<WrapButton>(QStringLiteral("addContactButton")));
    settle();
    QLineEdit* name = in_card<QLineEdit>(6, "name");
    ASSERT_NE(name, nullptr);
    QWidget* view = wizard->scroller()->viewport();
    EXPECT_GT(wizard->scroller()->verticalScrollBar()->value(), 0);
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
    const int offered = relationship->count();
    EXPECT_EQ(relationship->itemText(0), ChoiceCombobox::ADD_NEW);
    EXPECT_EQ(relationship->values().indexOf(QStringLiteral("Godmother")), -1);

    choose_row(relationship, relationship->findText(QStringLiteral("Neighbour")));
    EXPECT_EQ(wizard->draft()->entries(List::Contacts)[0]->value("relationship"),
              QStringLiteral("Neighbour"));
    choose_row(relationship, 0);
    EXPECT_TRUE(relationship->currentText().isEmpty());
    EXPECT_TRUE(wizard->draft()->entries(List::Contacts)[0]->value("relationship").isEmpty());
    QTest::keyClicks(relationship->lineEdit(), QStringLiteral("Godmother"));
    EXPECT_TRUE(
        eventually([&] { return stored_draft()["contacts"][0]["relationship"] == "Godmother"; }));

    wizard->show_care_page();
    wizard->show_details();
    settle();
    relationship = in_card<ChoiceCombobox>(1, "relationship");
    ASSERT_NE(relationship, nullptr);
    EXPECT_EQ(relationship->count(), offered + 1);
    EXPECT_EQ(relationship->itemText(relationship->count() - 1), QStringLiteral("Godmother"));
    EXPECT_EQ(relationship->currentText(), QStringLiteral("Godmother"));
}

TEST_F(WizardCareContactsTest, StoredTextsOutsideTheListsAreOfferedLast)
{
    family->save({{"name", "Ada"},
                  {"contacts", {{{"category", "Pharmacist"}, {"relationship", "Godmother"}}}}});
    start_member(0);
    auto* category = in_card<ChoiceCombobox>(1, "category");
    auto* relationship = in_card<ChoiceCombobox>(1, "relationship");
    ASSERT_NE(category, nullptr);
    ASSERT_NE(relationship, nullptr);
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
    QTest::keyClicks(phone, QStringLiteral("416 555 0199"));
    in_card<QLineEdit>(1, "name")->setFocus();
    EXPECT_EQ(phone->text(), QStringLiteral("(416) 555-0199"));
    EXPECT_EQ(wizard->draft()->entries(List::Contacts)[0]->value("phone"),
              QStringLiteral("(416) 555-0199"));
}

TEST_F(WizardCareContactsTest, ContactHoldingOnlyAnEmailIsKeptAndSaved)
{
    Json ada = {{"name", "Ada"}, {"contacts", {{{"email", "nan@example.com"}}}}};
    family->save(ada);
    start_member(0);
    // Its four shown fields are empty, yet it is not blank.
    ASSERT_NE(card(1), nullptr);
    EXPECT_TRUE(in_card<QLineEdit>(1, "name")->text().isEmpty());
    {
        MessageBoxScript boxes({false});
        click(card(1)->findChild<WrapButton*>(QStringLiteral("removeContactButton")));
        EXPECT_EQ(boxes.shown.size(), 1u);
    }
    settle();
    ASSERT_NE(card(1), nullptr);

    in_body<QLineEdit>(QStringLiteral("nameField"))->setText(QStringLiteral("Ada Byron"));
    review_and_save();
    const Json saved = family->members()[0];
    EXPECT_EQ(saved["name"], "Ada Byron");
    ASSERT_EQ(saved["contacts"].size(), 1u);
    EXPECT_EQ(saved["contacts"][0]["email"], "nan@example.com");
    EXPECT_EQ(saved["contacts"][0]["name"], "");
}

// ---- Specialists (page 2) ---------------------------------------------------------------

class WizardCareSpecialistsTest : public WizardCareTest
{
protected:
    void show_care()
    {
        wizard->show_care_page();
        settle();
        ASSERT_EQ(wizard->current_page(), Page::Care);
    }
    QStringList specialist_lines() const
    {
        return labels(shown<WrapButton>(body(), QStringLiteral("specialistButton")));
    }
    QLineEdit* field(const char* key) const
    {
        return dialog_line(QStringLiteral("specialist_%1Field").arg(key));
    }
    // Adds a specialist through the dialog and types into its plain fields.
    void type_new_specialist(const QString& name, const QString& phone, const QString& postal)
    {
        click(in_body<WrapButton>(QStringLiteral("addSpecialistButton")));
        ASSERT_NE(dialog(), nullptr);
        ASSERT_EQ(dialog()->objectName(), QStringLiteral("specialistDialog"));
        EXPECT_EQ(dialog()->width(), 620);
        QTest::keyClicks(field("name"), name);
        // Each case starts a new profile before typing, so an earlier case's removal cannot leave
        // card 1 missing for the click on its remove button below.
        QTest::keyClicks(field("phone"), phone);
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
    for (const QLabel* label : shown<QLabel>(body(), QString()))
        heading = heading || label->text() == QStringLiteral("Specialists");
    EXPECT_TRUE(heading);

    // The blank entry a new profile starts with is the one the button fills.
    ASSERT_EQ(wizard->draft()->entries(List::Specialists).size(), 1);
    click(add);
    ASSERT_NE(dialog(), nullptr);
    EXPECT_TRUE(eventually([&] { return dialog()->focusWidget() == field("name"); }));
    ASSERT_TRUE(press_done());
    EXPECT_EQ(wizard->draft()->entries(List::Specialists).size(), 1);
    EXPECT_TRUE(specialist_lines().isEmpty());
}

TEST_F(WizardCareSpecialistsTest, FilledSpecialistsAreListedInOrderWithTheirShownLines)
{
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
    EXPECT_EQ(specialist_lines(),
              (QStringList{
                  QStringLiteral("Dr. Ng\nClick to view or edit"),
                  QStringLiteral("Unfinished specialist\nCardiologist\nClick to view or edit"),
                  QStringLiteral("Dr. Osei\nNeurologist\nWest Clinic\n(416) 555-0100\nClick to "
                                 "view or edit"),
              }));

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
    EXPECT_EQ(hale->value("postal_code"), QStringLiteral("M5V 3L9"));
    const Json stored = stored_draft()["specialists"];
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0]["phone"], "(416) 555-0123");
    EXPECT_EQ(stored[0]["postal_code"], "M5V 3L9");
    EXPECT_EQ(specialist_lines(),
              QStringList{QStringLiteral("Dr. Hale\n(416) 555-0123\nClick to view or edit")});
}

TEST_F(WizardCareSpecialistsTest, DoneWhenStoringFailsStaysOpenWithTheFormattedText)
{
    start_new();
    show_care();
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
        MessageBoxScript boxes({true});
        dialog()->close();
        settle();
        EXPECT_EQ(boxes.shown.size(), 2u);
    }
    ASSERT_EQ(dialog(), nullptr);
    EXPECT_EQ(specialist_lines(), QStringList{QStringLiteral("Dr. Hale\nClick to view or edit")});
}

TEST_F(WizardCareSpecialistsTest, RemoveSpecialistAsksAndPutsTheEntryBackWhenStoringFails)
{
    Json member = {{"name", "Ada"},
                   {"specialists", {{{"name", "Dr. Ng"}}, {{"name", "Dr. Osei"}}}}};
    const qint64 id = family->save(member);
    start_member(0);
    show_care();
    auto remove_first = [&](std::deque<bool> answers, size_t boxes_expected) {
        click(shown<WrapButton>(body(), QStringLiteral("specialistButton")).first());
        ASSERT_NE(dialog(), nullptr);
        MessageBoxScript boxes(std::move(answers));
        click(in_dialog<QAbstractButton>(QStringLiteral("removeButton")));
        ASSERT_EQ(boxes.shown.size(), boxes_expected);
        EXPECT_EQ(boxes.shown[0].title, QStringLiteral("Remove specialist"));
        EXPECT_EQ(boxes.shown[0].text, QStringLiteral("Remove this specialist's details?"));
    };

    remove_first({false}, 1);
    EXPECT_EQ(draft_names(List::Specialists), (QStringList{"Dr. Ng", "Dr. Osei"}));
    ASSERT_TRUE(press_done());

    refuse_drafts(true);
    remove_first({true}, 2);
    settle();
    ASSERT_NE(dialog(), nullptr);
    EXPECT_EQ(field("name")->text(), QStringLiteral("Dr. Ng"));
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
    EXPECT_EQ(names_in(stored_draft(QStringLiteral("member:%1").arg(id))["specialists"]),
              QStringList{"Dr. Osei"});
}
