/*
 * Exercises BirthdayPicker, a modal date picker bound to an ObservedText, through its public
 * accessors and through named child widgets found with findChild: the year spin box, month box,
 * day grid, day buttons, arrows, clear and cancel buttons and the message label. Each test opens a
 * picker through the fixture's open(), which seeds the shared value and passes the fixed TODAY, so
 * results never depend on the clock. The mode flag switches between birthday behaviour, capped at
 * TODAY, and expiry behaviour, which runs to year 9999. Tests that loop over cases delete the
 * picker at the end of each pass, so the next open() starts fresh.
 */
#include <QDialog>
#include <QGridLayout>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <gtest/gtest.h>

#include "support/accessibility_check.h"
#include "support/widget_test_support.h"

#include "common/observed_text.h"
#include "widgets/birthday_picker.h"
#include "widgets/choice_combobox.h"

namespace {

// Fixed "today" handed to every picker; the birthday-mode limits checked below (highest year, last
// enabled day) and the expiry-mode default month are derived from it.
const QDate TODAY(2026, 12, 15);

// Year and month the picker currently displays, compared as a pair so a failed expectation reports
// both at once.
struct Shown
{
    int year;
    int month;
    bool operator==(const Shown&) const = default;
};

// Prints a Shown as "year-month" so gtest failure messages show readable values instead of raw
// bytes.
std::ostream& operator<<(std::ostream& out, const Shown& s)
{
    return out << s.year << "-" << s.month;
}

class BirthdayPickerTest : public ::testing::Test
{
protected:
    // Deletes a picker the test left open; the QPointer is already null when the picker destroyed
    // itself on closing, so nothing is deleted twice.
    void TearDown() override
    {
        if (picker)
            delete picker.data();
    }

    // Sets the shared value before constructing, because the picker reads its starting month from
    // that value; it overwrites the picker pointer, so a loop must delete the previous picker
    // first.
    BirthdayPicker* open(const QString& initial, bool expiry, const QString& label = {},
                         QWidget* owner = nullptr)
    {
        value.set(initial);
        picker = new BirthdayPicker(owner, &value, {.expiry = expiry, .date_label = label}, TODAY);
        return picker;
    }

    // The year is read from the spin box because selected_year() is optional and is empty while
    // the year field is blank.
    Shown shown() const { return {year_box()->value(), picker->selected_month()}; }
    QSpinBox* year_box() const { return picker->findChild<QSpinBox*>("yearBox"); }
    // The spin box's inner line edit, used to empty the year text entirely, which setValue cannot
    // do.
    QLineEdit* year_field() const { return year_box()->findChild<QLineEdit*>(); }
    QString message() const { return picker->findChild<QLabel*>("pickerMessage")->text(); }
    QPushButton* button(const char* name) const { return picker->findChild<QPushButton*>(name); }

    // Value the picker edits; it outlives every picker, so tests can check what was written after
    // the picker is gone.
    ObservedText value;
    // Guarded pointer, so tests can see the picker deleting itself after it closes.
    QPointer<BirthdayPicker> picker;
};

} // namespace

// The title, heading and clear button wording depend on the mode, and a date label overrides the
// expiry wording and shortens the clear button to "Clear date"; the mode also sets the highest
// year and latest_date().
TEST_F(BirthdayPickerTest, TextsFollowTheMode)
{
    struct Case
    {
        bool expiry;
        QString label, title, heading, clear;
    };
    const Case cases[] = {
        {false, {}, "Choose birthday", "Choose a birthday", "Clear birthday"},
        {true, {}, "Choose expiry date", "Choose expiry date", "Clear expiry date"},
        {true, "record date", "Choose record date", "Choose record date", "Clear date"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title.toStdString());
        open("", c.expiry, c.label);
        EXPECT_EQ(picker->windowTitle(), c.title);
        EXPECT_EQ(picker->findChild<QLabel*>("pickerHeading")->text(), c.heading);
        EXPECT_EQ(button("clearButton")->text(), c.clear);
        EXPECT_EQ(button("cancelButton")->text(), "Cancel");
        // Birthday mode cannot go past TODAY's year, while expiry mode runs to year 9999.
        EXPECT_EQ(year_box()->maximum(), c.expiry ? 9999 : 2026);
        EXPECT_EQ(picker->latest_date(), c.expiry ? QDate(9999, 12, 31) : TODAY);
        delete picker.data();
    }
}

// Surrounding spaces are ignored, as the padded case shows; a value after TODAY, a value not in
// year-month-day form or an impossible date such as February 30 falls back to the mode default,
// January 1970 for birthdays and TODAY's month for expiry dates.
TEST_F(BirthdayPickerTest, OpensOnTheValuesMonthOrTheModesDefault)
{
    struct Case
    {
        bool expiry;
        const char* value;
        Shown expected;
    };
    const Case cases[] = {
        {false, "", {1970, 1}},
        {false, "2030-05-01", {1970, 1}}, // after today
        {false, "12/03/1984", {1970, 1}}, // unreadable
        {false, " 1984-06-12 ", {1984, 6}},
        {false, "2026-12-15", {2026, 12}},
        {true, "", {2026, 12}},
        {true, "2024-02-30", {2026, 12}},
        {true, "2031-07-04", {2031, 7}},
        {true, "9999-12-31", {9999, 12}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        open(c.value, c.expiry);
        EXPECT_EQ(shown(), c.expected);
        EXPECT_EQ(message(), "Click a day to select it.");
        delete picker.data();
    }
}

// The arrows cross year boundaries in both directions but stop at the ends of the range: January
// of year 1 going back and December 9999 going forward stay put, and in birthday mode TODAY's
// month is the last one reachable.
TEST_F(BirthdayPickerTest, StepsMonthsWithoutWrapping)
{
    struct Case
    {
        bool expiry;
        const char* value;
        int step;
        Shown expected;
    };
    const Case cases[] = {
        {true, "2024-12-10", +1, {2025, 1}},   {true, "2025-01-10", -1, {2024, 12}},
        {true, "0001-01-10", -1, {1, 1}},      {true, "9999-12-10", +1, {9999, 12}},
        {false, "2026-12-01", +1, {2026, 12}}, // the current month is the last
        {false, "2026-11-01", +1, {2026, 12}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.value << " " << c.step);
        open(c.value, c.expiry);
        QTest::mouseClick(button(c.step > 0 ? "nextMonth" : "previousMonth"), Qt::LeftButton);
        EXPECT_EQ(shown(), c.expected);
        // The grid holds one button per day of the shown month, for example 31 after stepping into
        // January.
        EXPECT_EQ(picker->day_buttons().size(),
                  QDate(c.expected.year, c.expected.month, 1).daysInMonth());
        delete picker.data();
    }
}

TEST_F(BirthdayPickerTest, TypedYearsRedrawAtOnceAndInvalidOnesEmptyTheGrid)
{
    open("", true);
    // Key clicks reach the year box only when the window is active and the box has the focus, so
    // both are awaited first.
    picker->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(picker));
    ASSERT_TRUE(
        eventually([&] { return year_box()->hasFocus(); }, "the year box to take the focus"));

    // The year is selected on opening, so typing replaces it.
    QTest::keyClicks(year_box(), "19");
    // Typing "19" gives year 19 at once instead of waiting for four digits, so the grid is rebuilt
    // on every keystroke.
    EXPECT_EQ(picker->selected_year(), 19);
    EXPECT_EQ(picker->day_buttons().size(), 31); // December of year 19

    struct Case
    {
        const char* typed;
        std::optional<int> year;
    };
    // Leading zeros are accepted and dropped; an empty field or 0 leaves no year, which empties
    // the grid and replaces the hint with the range message.
    const Case cases[] = {
        {"", std::nullopt}, {"0", std::nullopt}, {"0042", 42}, {"00042", 42}, {"9999", 9999}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        year_field()->clear();
        QTest::keyClicks(year_box(), c.typed);
        EXPECT_EQ(picker->selected_year(), c.year);
        EXPECT_EQ(picker->day_buttons().isEmpty(), !c.year.has_value());
        // The range message names the mode's highest year, 9999 here in expiry mode.
        EXPECT_EQ(message(), c.year ? "Click a day to select it." : "Enter a year from 1 to 9999.");
    }

    // Without a year the arrows change nothing and leave the user in the year box.
    year_field()->clear();
    QTest::mouseClick(button("nextMonth"), Qt::LeftButton);
    QTest::mouseClick(button("previousMonth"), Qt::LeftButton);
    EXPECT_EQ(picker->selected_month(), 12);
    EXPECT_EQ(year_box()->text(), "");
    EXPECT_TRUE(year_box()->hasFocus());

    // The arrows of the spin box redraw too.
    QTest::keyClicks(year_box(), "2030");
    // Key_Up steps through the spin box's own stepping rather than typed text, and the grid is
    // still rebuilt for the new year.
    QTest::keyClick(year_box(), Qt::Key_Up);
    EXPECT_EQ(picker->selected_year(), 2031);
    EXPECT_EQ(picker->day_buttons().value(1)->property("current"), false);
}

// The dialog's size must not change as the grid grows from four to six week rows or empties;
// layout()->activate() applies pending layout changes before each size is read.
TEST_F(BirthdayPickerTest, KeepsItsSizeWhateverTheMonthNeeds)
{
    open("2026-02-10", true); // four weeks
    const QSize size = picker->size();
    const auto settled_size = [&] {
        picker->layout()->activate();
        return picker->size();
    };
    // Setting the month box's bound value drives the picker the same way a choice from its list
    // would.
    picker->findChild<ChoiceCombobox*>("monthBox")->value()->set("May"); // six weeks
    EXPECT_EQ(settled_size(), size);
    picker->move_month(+1); // five weeks
    EXPECT_EQ(settled_size(), size);
    year_field()->clear(); // no year, no days
    EXPECT_EQ(settled_size(), size);
}

// In birthday mode the spin box refuses years after TODAY's year, and in TODAY's month only the
// days up to TODAY's day are enabled; any earlier year enables every day.
TEST_F(BirthdayPickerTest, BirthdayModeAllowsNoDayAfterTodayAndNoLaterYear)
{
    open("", false);
    year_field()->clear();
    QTest::keyClicks(year_box(), "2027"); // refused by the box
    EXPECT_NE(picker->selected_year(), 2027);

    year_box()->setValue(2026);
    picker->findChild<ChoiceCombobox*>("monthBox")->value()->set("December");
    ASSERT_EQ(picker->day_buttons().size(), 31);
    for (auto [day, button] : picker->day_buttons().asKeyValueRange())
        EXPECT_EQ(button->isEnabled(), day <= 15) << day;

    // choose() with a disabled day is ignored: the picker stays open and the value is not written.
    picker->choose(QDate(2026, 12, 16)); // not allowed: nothing happens
    EXPECT_TRUE(picker->isVisible());
    EXPECT_EQ(value.value(), "");

    year_box()->setValue(2025);
    for (QPushButton* button : picker->day_buttons())
        EXPECT_TRUE(button->isEnabled());
}

// Day buttons start at grid row 1, and columns run from Sunday in column 0 to Saturday in column
// 6; with day 1 in column 2, day 31 lies 32 cells from the row start, so 32 / 7 = 4 rows lower
// (row 5) and 32 % 7 = column 4.
TEST_F(BirthdayPickerTest, WeeksStartOnSundayAndTheCurrentValueIsHighlighted)
{
    open("2031-07-04", true);
    auto* grid = qobject_cast<QGridLayout*>(picker->findChild<QWidget*>("dayGrid")->layout());
    ASSERT_NE(grid, nullptr);
    // Looks up a day's button in the grid layout and returns its row and column there.
    const auto cell = [&](int day) {
        int row, column, rows, columns;
        grid->getItemPosition(grid->indexOf(picker->day_buttons().value(day)), &row, &column, &rows,
                              &columns);
        return std::pair{row, column};
    };
    EXPECT_EQ(cell(1), std::pair(1, 2)); // 1 July 2031 is a Tuesday
    EXPECT_EQ(cell(5), std::pair(1, 6)); // Saturday
    EXPECT_EQ(cell(6), std::pair(2, 0)); // Sunday starts the next week
    EXPECT_EQ(cell(31), std::pair(5, 4));

    // Only the day matching the stored value carries the "current" property, and only while the
    // shown year and month match it; stepping away and back restores the mark.
    for (auto [day, button] : picker->day_buttons().asKeyValueRange())
        EXPECT_EQ(button->property("current").toBool(), day == 4) << day;

    picker->move_month(+1);
    for (QPushButton* button : picker->day_buttons())
        EXPECT_FALSE(button->property("current").toBool());
    picker->move_month(-1);
    EXPECT_TRUE(picker->day_buttons().value(4)->property("current").toBool());

    year_box()->setValue(2030); // same month of another year
    EXPECT_FALSE(picker->day_buttons().value(4)->property("current").toBool());
}

// Browsing months never writes; choosing a day or clearing writes exactly once, while cancel,
// Escape and the close box leave the value untouched. Every path closes the picker, which then
// deletes itself.
TEST_F(BirthdayPickerTest, WritesTheValueOnlyWhenItCloses)
{
    struct Case
    {
        const char* name;
        std::function<void(BirthdayPicker*)> close;
        QString expected;
    };
    const Case cases[] = {
        {"day",
         [](BirthdayPicker* p) { QTest::mouseClick(p->day_buttons().value(3), Qt::LeftButton); },
         "1984-06-03"},
        {"clear",
         [](BirthdayPicker* p) {
             QTest::mouseClick(p->findChild<QPushButton*>("clearButton"), Qt::LeftButton);
         },
         ""},
        {"cancel",
         [](BirthdayPicker* p) {
             QTest::mouseClick(p->findChild<QPushButton*>("cancelButton"), Qt::LeftButton);
         },
         "1984-06-12"},
        {"escape", [](BirthdayPicker* p) { QTest::keyClick(p, Qt::Key_Escape); }, "1984-06-12"},
        {"close box", [](BirthdayPicker* p) { p->close(); }, "1984-06-12"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int writes = 0;
        open("1984-06-12", false);
        // The picker is the connection's context, so the lambda holding the loop-local counter is
        // disconnected when that picker is destroyed.
        QObject::connect(&value, &ObservedText::changed, picker, [&] { ++writes; });
        picker->move_month(-1); // browsing writes nothing
        picker->move_month(+1);
        EXPECT_EQ(writes, 0);

        c.close(picker);
        EXPECT_EQ(value.value(), c.expected);
        // The cases that keep the original value expect no changed signal at all, not even a
        // rewrite of the same text.
        EXPECT_EQ(writes, c.expected == "1984-06-12" ? 0 : 1);
        ASSERT_TRUE(eventually([&] { return picker.isNull(); }, "the picker to be destroyed"));
    }
}

// A picker opened over a modal dialog becomes the active modal widget; after it closes and is
// destroyed, the dialog must be modal again.
TEST_F(BirthdayPickerTest, CallingModalDialogIsModalAgainAfterwards)
{
    QDialog editor;
    editor.open();
    ASSERT_EQ(QApplication::activeModalWidget(), &editor);

    open("", true, "reading date", &editor);
    EXPECT_EQ(QApplication::activeModalWidget(), picker.data());
    picker->clear_date();
    ASSERT_TRUE(eventually([&] { return picker.isNull(); }, "the picker to be destroyed"));
    EXPECT_EQ(QApplication::activeModalWidget(), &editor);
    editor.reject();
}

TEST_F(BirthdayPickerTest, ScreenReadersHearNamesDatesAndTheChosenDay)
{
    open("1986-04-14", false);
    picker->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(picker));
    // Expects no control to be reported by unnamed_controls, so every control in the picker
    // carries a name.
    EXPECT_EQ(unnamed_controls(picker), std::vector<std::string>{});

    struct Named
    {
        const char* object;
        const char* name;
    };
    for (const Named& n :
         {Named{"yearBox", "Year"}, Named{"previousMonth", "Previous month"},
          Named{"nextMonth", "Next month"}, Named{"day_14", "Monday 14 April 1986"},
          Named{"day_1", "Tuesday 1 April 1986"}}) {
        SCOPED_TRACE(n.object);
        auto* widget = picker->findChild<QWidget*>(n.object);
        ASSERT_NE(widget, nullptr);
        // Day buttons are read as a full weekday and date, not as the bare day number.
        EXPECT_EQ(accessible_name(widget), n.name);
    }
    // A combo box is read by its label, not by a name of its own.
    EXPECT_EQ(label_of(picker->findChild<QWidget*>("monthBox")), "Month");
    EXPECT_EQ(label_of(year_box()), "Year");

    // The chosen day is the checked one, and the window opens on it.
    auto checked = [](QPushButton* day) {
        // The checked state is read through the accessibility interface, the same path a screen
        // reader queries.
        return QAccessible::queryAccessibleInterface(day)->state().checked != 0;
    };
    ASSERT_TRUE(eventually([&] { return button("day_14")->hasFocus(); }, "the chosen day"));
    EXPECT_TRUE(checked(button("day_14")));
    EXPECT_FALSE(checked(button("day_13")));

    // Tab reads the row in order, then the days.
    year_box()->setFocus();
    QTest::keyClick(year_box(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), button("nextMonth"));
    QTest::keyClick(button("nextMonth"), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), button("day_1"));

    // The message line reads as it shows, and a refused year is announced.
    AccessibleEvents events;
    year_field()->clear();
    auto* line = picker->findChild<QLabel*>("pickerMessage");
    // Birthday mode caps the year at TODAY's year, so the message names 2026 rather than 9999.
    EXPECT_EQ(line->text(), "Enter a year from 1 to 2026.");
    EXPECT_TRUE(reads_as_shown(line, events));
}
