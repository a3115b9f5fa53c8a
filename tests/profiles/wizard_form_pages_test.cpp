// The family wizard's pages 1 and 2 (fields, choices, formatting on leaving), the wheel
// over its body, its help, and what every page names for screen readers.

#include "profiles/family_wizard_fixture.h"
#include "widgets/birthday_picker.h"

// Checks that a wheel turned over a combo box scrolls the wizard's body instead of changing the
// choice. Each full notch of 120 eighth-degrees moves the body 72 pixels, three units of 24.
TEST_F(FamilyWizardTest, TheWheelScrollsTheBodyThreeUnitsANotchAndNeverTurnsAComboBox)
{
    open({1280, 600});
    wizard->start();
    // Three passes of the event loop let the started page lay out, so the scroll bar has its range
    // before any wheel is sent.
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
    auto* province = input<QComboBox>("province_state");
    ASSERT_NE(province, nullptr);
    const int index = province->currentIndex();
    QScrollBar* bar = wizard->scroller()->verticalScrollBar();
    // The maximum has to be above 200 so that starting at 100 and moving 72 either way stays
    // inside the range. Without that, the clamping in setValue would hide the scroll amount.
    ASSERT_GT(bar->maximum(), 200);
    auto turn = [&](int delta) {
        // The local position lies inside the combo box, and the global position is mapped from it,
        // so the event looks like one from a real pointer over that widget. The angle delta is
        // vertical only.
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
    // Deltas are in eighths of a degree, 120 to a notch, and the scroll is proportional. A turn of
    // -40 is a third of 72, giving 24. Two turns of -20 also give 24, so small deltas add up
    // instead of being lost one by one. A negative delta scrolls down, and +120 scrolls back 72.
    for (const Case& c : std::vector<Case>{{"a third of a notch", {-40}, 24},
                                           {"two sixths", {-20, -20}, 24},
                                           {"one notch", {-120}, 72},
                                           {"back up", {120}, -72}}) {
        SCOPED_TRACE(c.name);
        // Each case starts again from 100, so its expected value is 100 plus its pixels whatever
        // the case before did.
        bar->setValue(100);
        for (int delta : c.deltas)
            turn(delta);
        EXPECT_EQ(bar->value(), 100 + c.pixels);
    }
    // After all four cases the province index is unchanged, so no wheel event changed the choice.
    EXPECT_EQ(province->currentIndex(), index);

    // A page shorter than the view does not move.
    open({1280, 800});
    bar = wizard->scroller()->verticalScrollBar();
    ASSERT_EQ(bar->maximum(), 0);
    QWheelEvent wheel(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(wizard->body(), &wheel);
    EXPECT_EQ(bar->value(), 0);
}

// Checks that a combo box built after the page, in a second contact card, also passes the wheel to
// the body. A dialog opened over the wizard keeps the wheel for itself.
TEST_F(FamilyWizardTest, TheWheelOverFieldsMadeLaterScrollsTheBodyButNotADialog)
{
    open({1280, 420});
    wizard->start();
    // A card made after the page.
    QTest::mouseClick(wizard->body()->findChild<WrapButton*>("addContactButton"), Qt::LeftButton);
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
    auto* cards = wizard->body()->findChild<QWidget*>("contactCard2");
    ASSERT_NE(cards, nullptr);
    auto* relationship = cards->findChild<QComboBox*>("contact_relationshipField");
    ASSERT_NE(relationship, nullptr);
    QScrollBar* bar = wizard->scroller()->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 200);
    bar->setValue(0);
    auto turn = [](QWidget* target) {
        QWheelEvent wheel(QPointF(5, 5), target->mapToGlobal(QPointF(5, 5)), QPoint(),
                          QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(target, &wheel);
    };
    turn(relationship);
    // One notch from 0 gives the same 72 pixels as a combo box on the first card.
    EXPECT_EQ(bar->value(), 72);
    // The relationship stays empty, so the wheel selected no item.
    EXPECT_TRUE(relationship->currentText().isEmpty());

    // A small window over the wizard keeps its own wheel.
    wizard->show_allergies_page();
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
    // The allergies page must itself be scrollable. That way an unchanged value after the wheel
    // shows the dialog kept the event, and not merely that there was nothing to scroll.
    ASSERT_GT(bar->maximum(), 0);
    QTest::mouseClick(wizard->body()->findChild<WrapButton*>("addUnlistedButton"), Qt::LeftButton);
    ASSERT_NE(wizard->open_dialog(), nullptr);
    const int before = bar->value();
    // The wheel goes to the name field of the dialog that the add-unlisted button opened.
    turn(wizard->open_dialog()->findChild<QWidget*>("treatment_nameField"));
    EXPECT_EQ(bar->value(), before);
    // The dialog is closed so none is left open when the test ends.
    wizard->open_dialog()->close();
}

// Checks the header, rail actions, focus and stored values of pages 1 and 2. It compares a new
// start with editing a saved member.
TEST_F(FamilyWizardTest, PageOneAndTwoShowTheirTitlesActionsAndStoredValues)
{
    // save returns the member's id. The draft key of an edited member is built from it as
    // "member:" followed by that id.
    const qint64 id = family->save({{"name", "Ada"},
                                    {"special_needs", "Yes"},
                                    {"province_state", "Bavaria"},
                                    {"doctor_clinic", "Lakeside"}});
    open();
    wizard->start();
    EXPECT_EQ(wizard->header_title(), "Family setup wizard");
    // The new-family start is cancelled before the saved member is opened, so the header checked
    // next belongs to the edit.
    wizard->cancel();
    wizard->start(family->members()[0]);
    EXPECT_EQ(wizard->draft_key(), QStringLiteral("member:%1").arg(id));
    EXPECT_EQ(wizard->header_title(), "Edit family member");
    EXPECT_EQ(wizard->header_description(), "Page 1 of 5 · Personal and contact information.");
    EXPECT_EQ(
        texts_of(wizard->rail_actions()),
        (QStringList{"Next: Doctors & Specialists", "Review details", "Save for later", "Help"}));
    // Opening page 1 puts the focus on the name field.
    EXPECT_EQ(QApplication::focusWidget(), input("name"));
    // The stored "Yes" shows as a ticked box; the next test checks the reverse mapping.
    EXPECT_TRUE(input<QCheckBox>("special_needs")->isChecked());
    // A stored province outside the list is offered last and stays chosen.
    auto* province = input<QComboBox>("province_state");
    EXPECT_EQ(province->itemText(province->count() - 1), "Bavaria");
    EXPECT_EQ(province->currentText(), "Bavaria");
    // An empty list from unnamed_controls is the expected result on every page and dialog in these
    // tests.
    EXPECT_EQ(unnamed_controls(wizard.get()), std::vector<std::string>());

    QTest::mouseClick(wizard->rail_action("Next: Doctors & Specialists"), Qt::LeftButton);
    EXPECT_EQ(wizard->header_title(), "Doctors & Specialists");
    // On page 2, "Previous: Personal Information" takes the place of "Review details", and "Next"
    // leads to the allergies.
    EXPECT_EQ(texts_of(wizard->rail_actions()),
              (QStringList{"Next: Allergies", "Previous: Personal Information", "Save for later",
                           "Help"}));
    EXPECT_EQ(input<QComboBox>("doctor_clinic")->currentText(), "Lakeside");
    EXPECT_EQ(unnamed_controls(wizard.get()), std::vector<std::string>());
    // Opening and paging through a saved member stores nothing.
    wizard->cancel();
    EXPECT_TRUE(drafts().empty());
}

// Ticking stores "Yes" and unticking stores an empty string, never a "No".
TEST_F(FamilyWizardTest, TheNeedsBoxesStoreYesOrNothing)
{
    open();
    wizard->start();
    auto* needs = input<QCheckBox>("special_needs");
    // click() toggles the box, so the second click unticks it.
    needs->click();
    EXPECT_EQ(wizard->draft()->value("special_needs"), "Yes");
    needs->click();
    EXPECT_EQ(wizard->draft()->value("special_needs"), "");
}

// Each key press selects the next province or state that starts with that letter, going back to
// the first match after the last.
TEST_F(FamilyWizardTest, TypingALetterCyclesThroughTheProvincesStartingWithIt)
{
    open();
    wizard->start();
    auto* province = input<QComboBox>("province_state");
    // Pressing 'o' from the start selects Ontario.
    QTest::keyClick(province, 'o');
    EXPECT_EQ(wizard->draft()->value("province_state"), "Ontario");
    // The order is the list's order: the Canadian names starting with N come first, then the US
    // ones. There are 15 expected values for 14 names, so the last press proves the wrap back to
    // New Brunswick.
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
    // 'x' matches no entry, so the choice stays where it was.
    QTest::keyClick(province, 'x');
    EXPECT_EQ(wizard->draft()->value("province_state"), "New Brunswick");
}

// Each case types into a field and then moves the focus to the name field. Both the field and the
// draft must then hold the shown text.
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
    // Ten digits become a grouped phone number, and the code is trimmed and upper-cased. An empty
    // postal code stays empty, and a six-character one is upper-cased with a space after its third
    // character. The city keeps its spaces, so formatting depends on the field and is not a
    // general trim.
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
        // The field gets the focus first, so moving the focus away afterwards is a real focus-out.
        field->setFocus();
        field->setText(c.typed);
        input("name")->setFocus();
        EXPECT_EQ(field->text(), c.shown);
        EXPECT_EQ(wizard->draft()->value(c.key), c.shown);
    }
    // The doctor's phone on the care page is formatted the same way as the phone on page 1.
    wizard->show_care_page();
    auto* doctor_phone = input<QLineEdit>("doctor_phone");
    doctor_phone->setFocus();
    doctor_phone->setText("6135550199");
    input("doctor_name")->setFocus();
    EXPECT_EQ(wizard->draft()->value("doctor_phone"), "(613) 555-0199");
}

// Checks that a focus-out caused by cancelling writes nothing more into the draft that is closing.
TEST_F(FamilyWizardTest, LeavingAFieldAsTheProfileClosesWritesNothingMore)
{
    open();
    wizard->start();
    auto* phone = input<QLineEdit>("phone_number");
    phone->setFocus();
    phone->setText("6135550123");
    // The draft pointer and its value are taken before cancelling, while the page still exists.
    ProfileDraft* closed = wizard->draft();
    const QString before = closed->value("phone_number");
    wizard->cancel(); // tears the page down while the phone field has the focus
    QApplication::processEvents();
    // Both the event-loop pass and settle run before the checks, so any late handling of the lost
    // focus has had its chance to run.
    settle();
    EXPECT_EQ(wizard->current_page(), FamilyWizard::Page::Family);
    // The stored "new" draft keeps the raw ten digits. The focus loss during teardown did not
    // format or write the phone.
    EXPECT_EQ(text_field(drafts().at("new"), "phone_number"), "6135550123");
    // The value read before cancelling is also raw: setText alone does not format, only leaving
    // the field does.
    EXPECT_EQ(before, "6135550123");
}

// Checks that help opens as a window titled Help, starts at the top even when it is longer than
// its window, and gives the focus back to the field that had it.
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
    // One event-loop pass lets the text edit lay out, so its scroll bar has a range before it is
    // read.
    QApplication::processEvents();
    QScrollBar* bar = popup->findChild<QTextEdit*>("helpText")->verticalScrollBar();
    EXPECT_GT(bar->maximum(), 0);
    EXPECT_EQ(bar->value(), 0);
    QTest::mouseClick(popup->findChild<QPushButton*>("closeHelpButton"), Qt::LeftButton);
    EXPECT_EQ(wizard->help_popup(), nullptr);
    // Waits at most 50 times 10 ms, and stops early once the name field has the focus again.
    for (int i = 0; i < 50 && QApplication::focusWidget() != name; ++i)
        QTest::qWait(10); // the window becomes active again through the event loop
    EXPECT_EQ(QApplication::focusWidget(), name);
}

// Saves a member with one specialist, one allergy and one condition, so every page and both
// dialogs have content to show. No control may be unnamed on the idle wizard, on any page, on the
// review, or in the two dialogs.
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
    // Each lambda shows one page or the review. The trace uses the header title read after
    // showing, so a failure names the page.
    for (auto show : std::vector<std::function<void()>>{
             [&] { wizard->show_details(); }, [&] { wizard->show_care_page(); },
             [&] { wizard->show_allergies_page(); }, [&] { wizard->show_conditions_page(); },
             [&] { wizard->show_support_page(); }, [&] { wizard->review(); }}) {
        show();
        SCOPED_TRACE(wizard->header_title().toStdString());
        EXPECT_EQ(unnamed_controls(wizard.get()), none);
    }
    wizard->show_allergies_page();
    // Peanuts is saved, so its choice may already be ticked; clicking it opens its treatment
    // dialog either way.
    for (auto* choice : wizard->body()->findChildren<WrapButton*>("choiceButton")) {
        if (choice->label_text().endsWith("Peanuts")) // ticked or not
            QTest::mouseClick(choice, Qt::LeftButton);
    }
    ASSERT_NE(wizard->open_dialog(), nullptr);
    EXPECT_EQ(unnamed_controls(wizard->open_dialog()), none);
    wizard->open_dialog()->close();
    wizard->show_care_page();
    // The specialist dialog opens from the care page's add button.
    QTest::mouseClick(wizard->body()->findChild<WrapButton*>("addSpecialistButton"),
                      Qt::LeftButton);
    ASSERT_NE(wizard->open_dialog(), nullptr);
    EXPECT_EQ(unnamed_controls(wizard->open_dialog()), none);
    wizard->open_dialog()->close();
}

// Each date of page 1 opens its picker with the texts of what it holds.
TEST_F(FamilyWizardTest, EachDatePickerSaysWhichDateItChooses)
{
    open();
    wizard->start();
    const struct
    {
        const char* field;
        const char* title;
        const char* clear;
    } cases[] = {
        {"birth_date", "Choose birthday", "Clear birthday"},
        {"insurance_expiry", "Choose expiry date", "Clear expiry date"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        // The picker button is a sibling of the date input, found through their common parent.
        auto* button = input(c.field)->parentWidget()->findChild<QPushButton*>("datePickerButton");
        ASSERT_NE(button, nullptr);
        QTest::mouseClick(button, Qt::LeftButton);
        // The picker is looked up anywhere under the wizard's window, not under the button.
        auto* picker = wizard->window()->findChild<BirthdayPicker*>();
        ASSERT_NE(picker, nullptr);
        EXPECT_EQ(picker->windowTitle(), c.title);
        EXPECT_EQ(picker->findChild<QPushButton*>("clearButton")->text(), c.clear);
        // Deleting the picker before the next case means findChild then finds only the picker
        // opened for that field.
        delete picker;
    }
}
