/*
 * Exercises ChoiceCombobox, a combo box bound to an ObservedText, in its two modes: custom, where
 * the box is editable and the list starts with the ADD_NEW entry and is filtered, and read-only,
 * where the list stays as given. Each test creates boxes inside an active top-level window through
 * make(). It drives them as a user would, through the popup list, key clicks and the inner line
 * edit. It then checks the shown text, the bound value and when choice_selected fires.
 */
#include <QAbstractItemView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include "support/widget_test_support.h"

#include "common/observed_text.h"
#include "widgets/choice_combobox.h"

namespace {

// Held as a plain QString so the case tables can list the special entry by value alongside
// ordinary strings.
const QString ADD_NEW = ChoiceCombobox::ADD_NEW;

// Picks a row the way a user does: open the list, move to the row, press Return.
void choose_row(QComboBox* box, int row)
{
    box->showPopup();
    QAbstractItemView* list = box->view();
    list->setCurrentIndex(list->model()->index(row, 0));
    QTest::keyClick(list, Qt::Key_Return);
}

class ChoiceComboboxTest : public ::testing::Test
{
protected:
    // The window is active before any box exists, so the focus and popup checks in the tests can
    // succeed.
    void SetUp() override
    {
        window.resize(300, 80);
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    ChoiceCombobox* make(ObservedText* value, ChoiceCombobox::Options options = {})
    {
        // Parented to the window, so any box a test does not delete is destroyed with it.
        auto* box = new ChoiceCombobox(&window, value, options);
        box->show();
        return box;
    }

    QWidget window;
};

} // namespace

// Custom mode puts ADD_NEW first and drops blank or whitespace-only values and the exact ADD_NEW
// text, but keeps duplicates and order; " <add new>" with a leading space differs from ADD_NEW and
// stays. A read-only box keeps its list exactly as given.
TEST_F(ChoiceComboboxTest, ChoicesAreFilteredOnlyInCustomMode)
{
    struct Case
    {
        const char* name;
        QStringList values;
        bool read_only;
        QStringList shown;
    };
    const Case cases[] = {
        {"blanks and add-new dropped, duplicates kept",
         {"", "Cardiologist", "  ", ADD_NEW, "Cardiologist"},
         false,
         {ADD_NEW, "Cardiologist", "Cardiologist"}},
        {"no values", {}, false, {ADD_NEW}},
        {"order kept, padded add-new is a value",
         {"Zed", "\t", "Amy", " <add new>"},
         false,
         {ADD_NEW, "Zed", "Amy", " <add new>"}},
        {"read-only box unchanged", {"", "Female", ADD_NEW}, true, {"", "Female", ADD_NEW}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ObservedText value;
        auto* box = make(&value, {.values = c.values, .read_only = c.read_only});
        EXPECT_EQ(box->custom_mode(), !c.read_only);
        EXPECT_EQ(box->values(), c.shown);
        delete box;
    }
}

// A handler of about_to_open may replace the values just before the list shows; the new list is
// filtered the same way, and both the typed text and the value survive without a single write.
TEST_F(ChoiceComboboxTest, RefillingBeforeTheListOpensIsFilteredAndKeepsTheField)
{
    ObservedText value("Aunt");
    auto* box = make(&value, {.values = {"Parent"}});
    QSignalSpy writes(&value, &ObservedText::changed);
    QObject::connect(box, &ChoiceCombobox::about_to_open, box, [box] {
        box->set_values({"Guardian", "", ADD_NEW, "Aunt"});
    });

    box->showPopup();
    EXPECT_EQ(box->values(), (QStringList{ADD_NEW, "Guardian", "Aunt"}));
    EXPECT_EQ(box->currentText(), "Aunt");
    EXPECT_EQ(value.value(), "Aunt");
    EXPECT_EQ(writes.count(), 0);
    box->hidePopup();
}

// Row 0 is ADD_NEW: choosing it empties the text and the value and leaves the cursor at the start
// of the focused field, without emitting choice_selected. Row 2 is the second real value because
// ADD_NEW takes row 0.
TEST_F(ChoiceComboboxTest, ChoosingAddNewEmptiesFieldAndValueWithoutTheCallersHandler)
{
    ObservedText value("Cardiologist");
    auto* box = make(&value, {.values = {"Cardiologist", "Dermatologist"}});
    QStringList handled;
    QObject::connect(box, &ChoiceCombobox::choice_selected, box,
                     [&](const QString& text) { handled << text; });

    choose_row(box, 0);
    EXPECT_EQ(box->currentText(), "");
    EXPECT_EQ(value.value(), "");
    EXPECT_TRUE(handled.isEmpty());
    ASSERT_TRUE(eventually([&] { return box->lineEdit()->hasFocus(); },
                           "the box's text field to take the focus"));
    EXPECT_EQ(box->lineEdit()->cursorPosition(), 0);

    choose_row(box, 2);
    EXPECT_EQ(value.value(), "Dermatologist");
    EXPECT_EQ(handled, QStringList{"Dermatologist"});
}

// The value never becomes the ADD_NEW text: set in one go, that text is ignored, and when it is
// typed key by key the value follows until the final ">" completes it, then stays at the text
// before.
TEST_F(ChoiceComboboxTest, AddNewTextNeverReachesTheValue)
{
    ObservedText value("Guardian");
    auto* box = make(&value);

    box->setEditText(ADD_NEW); // pasted or set in one go
    EXPECT_EQ(value.value(), "Guardian");

    box->lineEdit()->clear();
    QTest::keyClicks(box->lineEdit(), "<add new");
    EXPECT_EQ(value.value(), "<add new");
    QTest::keyClicks(box->lineEdit(), ">");
    EXPECT_EQ(box->currentText(), ADD_NEW);
    EXPECT_EQ(value.value(), "<add new");
}

TEST_F(ChoiceComboboxTest, FinishingTypedTextIsNotAChoiceFromTheList)
{
    ObservedText value("Guardian");
    auto* box = make(&value, {.values = {"Parent", "Guardian"}});
    auto* next = new QLineEdit(&window);
    next->show();
    QStringList handled;
    QObject::connect(box, &ChoiceCombobox::choice_selected, box,
                     [&](const QString& text) { handled << text; });

    // Return and Tab make Qt look the typed text up in the list; "<add new>" found there
    // must not empty the value nor hold the focus in the box.
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Tab}) {
        SCOPED_TRACE(key);
        box->setFocus();
        ASSERT_TRUE(eventually([&] { return box->hasFocus(); }, "the box to take the focus"));
        box->lineEdit()->selectAll();
        QTest::keyClicks(box, ADD_NEW);
        QTest::keyClick(box, key);
        // Neither Return nor Tab empties the value; it keeps the text from before the last
        // character completed ADD_NEW.
        EXPECT_EQ(value.value(), "<add new");
        EXPECT_EQ(box->currentText(), ADD_NEW);
    }
    // Tab moved the focus on to the next field instead of being held in the box.
    EXPECT_TRUE(next->hasFocus());

    box->setFocus();
    box->lineEdit()->selectAll();
    QTest::keyClicks(box, "Parent");
    QTest::keyClick(box, Qt::Key_Return);
    EXPECT_EQ(value.value(), "Parent");
    // Return on typed text that matches a list entry writes the value as typing does, but is not
    // reported as a choice from the list.
    EXPECT_TRUE(handled.isEmpty());
}

// Typing writes the value on each key, and a program setting the value changes the shown text at
// once, including setting it empty.
TEST_F(ChoiceComboboxTest, TypingWritesTheValueAndProgramWritesShowAtOnce)
{
    ObservedText value;
    auto* box = make(&value, {.values = {"Parent"}});

    QTest::keyClicks(box->lineEdit(), "Neighbour");
    EXPECT_EQ(value.value(), "Neighbour");

    value.set("Guardian");
    EXPECT_EQ(box->currentText(), "Guardian");
    value.set("");
    EXPECT_EQ(box->currentText(), "");
}

// When a listener of changed rewrites the value during typing, the box shows the rewritten text
// rather than what was typed.
TEST_F(ChoiceComboboxTest, ValueRewrittenByItsObserverIsShownBack)
{
    ObservedText value;
    auto* box = make(&value);
    // A form that formats as the user types, e.g. upper-casing a code.
    QObject::connect(&value, &ObservedText::changed, &value, [&](const QString& text) {
        if (text != text.toUpper())
            value.set(text.toUpper());
    });

    QTest::keyClicks(box->lineEdit(), "ab");
    EXPECT_EQ(value.value(), "AB");
    EXPECT_EQ(box->currentText(), "AB");
}

// A read-only box is not editable; choosing a row writes the value and emits choice_selected,
// setting the value to a listed text selects that row, and an empty value clears the selection to
// index -1.
TEST_F(ChoiceComboboxTest, ReadOnlyBoxIsBoundStraightToTheValue)
{
    ObservedText value("Female");
    auto* box = make(&value, {.values = {"Female", "Male", "Other"}, .read_only = true});
    QStringList handled;
    QObject::connect(box, &ChoiceCombobox::choice_selected, box,
                     [&](const QString& text) { handled << text; });
    EXPECT_FALSE(box->isEditable());
    EXPECT_EQ(box->currentText(), "Female");

    choose_row(box, 1);
    EXPECT_EQ(value.value(), "Male");
    EXPECT_EQ(handled, QStringList{"Male"});

    value.set("Other");
    EXPECT_EQ(box->currentText(), "Other");
    value.set(""); // nothing chosen
    EXPECT_EQ(box->currentIndex(), -1);
}

// Deleting the box keeps the value's text, and later sets on the value must not reach the deleted
// box. When given a null value, the box creates an ObservedText of its own and binds to that.
TEST_F(ChoiceComboboxTest, DestroyingTheBoxLeavesTheValueIntactAndUnobserved)
{
    ObservedText value("Guardian");
    QPointer<ChoiceCombobox> box = make(&value, {.values = {"Parent"}});
    delete box.data();
    EXPECT_EQ(value.value(), "Guardian");
    value.set("Parent"); // must not reach the destroyed box
    EXPECT_EQ(value.value(), "Parent");

    // Without a value of the caller's the box keeps its own.
    auto* own = make(nullptr);
    QTest::keyClicks(own->lineEdit(), "x");
    ASSERT_NE(own->value(), nullptr);
    EXPECT_EQ(own->value()->value(), "x");
}

// Closed, a read-only box elides a long choice at its end and keeps its beginning. Open, the list
// in either mode is at least as wide as its longest entry, stays within the screen's available
// area and elides on the right.
TEST_F(ChoiceComboboxTest, LongChoicesKeepTheirBeginningAndTheOpenListFitsThem)
{
    const QString longest = "Guelph Heart Clinic, 1 Long Road off Wellington St, Guelph";
    for (const bool read_only : {true, false}) {
        SCOPED_TRACE(read_only ? "plain" : "custom");
        ObservedText value(longest);
        ChoiceCombobox* box = make(&value, {.values = {"Short", longest}, .read_only = read_only});
        box->setFixedWidth(140);

        if (read_only) {
            // Closed, the box shows the start of the choice and cuts at the end.
            const QString shown = box->shown_text();
            EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
            // chopped(1) removes the ellipsis, so what remains must be a prefix of the full text.
            EXPECT_TRUE(longest.startsWith(shown.chopped(1))) << shown.toStdString();
            value.set("Short");
            EXPECT_EQ(box->shown_text(), "Short");
        }

        // Open, the list is wide enough for its longest entry and stays on the screen.
        box->showPopup();
        QWidget* popup = box->view()->window();
        ASSERT_TRUE(eventually([&] { return popup->isVisible(); }, "the list to open"));
        // The viewport is compared with the text's horizontal advance, so the longest entry is not
        // cut in the open list.
        EXPECT_GE(box->view()->viewport()->width(),
                  box->view()->fontMetrics().horizontalAdvance(longest));
        EXPECT_TRUE(popup->screen()->availableGeometry().contains(popup->geometry()));
        EXPECT_EQ(box->view()->textElideMode(), Qt::ElideRight);
        box->hidePopup();
        delete box;
    }
}

// The inner line edit takes the box's own accessible name when one is set, otherwise the text of a
// buddy label with its mnemonic ampersand removed; an own name wins over a label.
TEST_F(ChoiceComboboxTest, TheTypingFieldIsReadByTheBoxsName)
{
    struct Case
    {
        const char* name;  // the box's own accessible name
        const char* label; // a label naming the box
        const char* read;
    };
    for (const Case& c :
         {Case{"City", nullptr, "City"}, Case{"", "Province / &State", "Province / State"},
          Case{"Region", "Other", "Region"}}) {
        SCOPED_TRACE(c.read);
        auto* box = new ChoiceCombobox(&window, nullptr);
        box->setAccessibleName(QString::fromUtf8(c.name));
        if (c.label)
            (new QLabel(QString::fromUtf8(c.label), &window))->setBuddy(box);
        box->show();
        ASSERT_NE(box->lineEdit(), nullptr);
        EXPECT_EQ(box->lineEdit()->accessibleName(), QString::fromUtf8(c.read));
    }
}
