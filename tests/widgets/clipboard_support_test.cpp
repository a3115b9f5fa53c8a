/*
 * Exercises ClipboardSupport, an object installed on the application that gives widgets clipboard
 * keys and a context menu. The fixture installs it for every test, seeds the system clipboard with
 * "before" so a copy that did not happen stays visible, and lays widgets out in one window. Tests
 * drive it by key clicks, right-click events or show_menu(), then read the clipboard, the widget
 * and the menu returned by last_menu(). The static helpers is_editable, selected_text, copy, cut
 * and paste are also called directly on line edits, text edits, combo boxes, spin boxes, tree and
 * list views and labels.
 */
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPointer>
#include <QSpinBox>
#include <QTest>
#include <QTextEdit>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include "support/widget_test_support.h"

#include "common/observed_text.h"
#include "widgets/choice_combobox.h"
#include "widgets/clipboard_support.h"

namespace {

using Mode = ClipboardSupport::Mode;

// Reads the system clipboard as plain text.
QString clipboard()
{
    return QGuiApplication::clipboard()->text();
}

// Entries of a menu as "label|enabled".
QStringList entries(const QMenu* menu)
{
    QStringList out;
    for (const QAction* action : menu->actions())
        out << action->text() + (action->isEnabled() ? "|on" : "|off");
    return out;
}

// Compares only the part before the tab, so "Copy" finds "Copy\tCtrl+C" but not "Copy All";
// returns null when no entry matches.
QAction* entry(const QMenu* menu, const QString& label)
{
    for (QAction* action : menu->actions())
        if (action->text().section('\t', 0, 0) == label)
            return action;
    return nullptr;
}

// Sends a mouse-reason context menu event directly to the widget, with the global position mapped
// from pos, so no real pointer is needed.
void right_click(QWidget* target, const QPoint& pos)
{
    QContextMenuEvent event(QContextMenuEvent::Mouse, pos, target->mapToGlobal(pos));
    QApplication::sendEvent(target, &event);
}

class ClipboardSupportTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Later calls to install return the same object, as the first test checks.
        support = ClipboardSupport::install(qApp);
        QGuiApplication::clipboard()->setText("before");
        layout = new QVBoxLayout(&window);
        window.resize(400, 400);
    }

    // Hides a menu left open so it cannot take input in the next test.
    void TearDown() override
    {
        if (support->last_menu())
            support->last_menu()->hide();
    }

    // Builds the widget from the given arguments and adds it to the window's layout, which parents
    // it to the window.
    template <typename W, typename... Args> W* add(Args&&... args)
    {
        auto* w = new W(std::forward<Args>(args)...);
        layout->addWidget(w);
        return w;
    }

    void show_window()
    {
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    QTreeWidget* table()
    {
        auto* tree = add<QTreeWidget>();
        tree->setRootIsDecorated(false);
        tree->setSelectionMode(QAbstractItemView::ExtendedSelection);
        tree->setHeaderLabels({"Name", "Internal", "Phone"});
        // Hidden columns are left out of copies, so the expected texts hold only the name and
        // phone columns.
        tree->setColumnHidden(1, true); // not on show, so not copied
        for (auto row : {QStringList{"Ada", "x1", "555-0100"}, QStringList{"Bob", "x2", "555-0199"},
                         QStringList{"Cy", "x3", ""}})
            tree->addTopLevelItem(new QTreeWidgetItem(row));
        return tree;
    }

    ClipboardSupport* support = nullptr;
    QWidget window;
    QVBoxLayout* layout = nullptr;
};

} // namespace

TEST_F(ClipboardSupportTest, InstallingTwiceGivesTheSameSupport)
{
    EXPECT_EQ(ClipboardSupport::install(qApp), support);
}

// In every case "hello" is selected and the clipboard holds "bye". Shift is accepted alongside
// Ctrl for copy and paste, Ctrl+Insert copies, Shift+Delete cuts and Shift+Insert pastes; Ctrl+A
// selects everything without touching the clipboard.
TEST_F(ClipboardSupportTest, KeysActOnAnEditableFieldInEitherLetterCase)
{
    struct Case
    {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        QString text, clip, selected;
    };
    // "hello world" with "hello" selected; the clipboard holds "bye".
    const Case cases[] = {
        {"Ctrl+C", Qt::Key_C, Qt::ControlModifier, "hello world", "hello", "hello"},
        {"Ctrl+Shift+C", Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier, "hello world", "hello",
         "hello"},
        {"Ctrl+Insert", Qt::Key_Insert, Qt::ControlModifier, "hello world", "hello", "hello"},
        {"Ctrl+X", Qt::Key_X, Qt::ControlModifier, " world", "hello", ""},
        {"Shift+Delete", Qt::Key_Delete, Qt::ShiftModifier, " world", "hello", ""},
        {"Ctrl+V", Qt::Key_V, Qt::ControlModifier, "bye world", "bye", ""},
        {"Ctrl+Shift+V", Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier, "bye world", "bye",
         ""},
        {"Shift+Insert", Qt::Key_Insert, Qt::ShiftModifier, "bye world", "bye", ""},
        {"Ctrl+A", Qt::Key_A, Qt::ControlModifier, "hello world", "bye", "hello world"},
    };
    auto* field = add<QLineEdit>();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        field->setText("hello world");
        field->setSelection(0, 5);
        QGuiApplication::clipboard()->setText("bye");
        QTest::keyClick(field, c.key, c.mods);
        EXPECT_EQ(field->text(), c.text);
        EXPECT_EQ(clipboard(), c.clip);
        EXPECT_EQ(field->selectedText(), c.selected);
    }
    // 11 is the length of "hello world", the text the last case selected in full.
    EXPECT_EQ(field->cursorPosition(), 11); // select all leaves the cursor at the end
}

// Copy and cut with no selection leave both the clipboard and the text unchanged; the menu then
// disables Cut and Copy, while Copy All still copies the whole text.
TEST_F(ClipboardSupportTest, EditableFieldWithoutSelectionCopiesNothing)
{
    auto* field = add<QLineEdit>("typed");
    QTest::keyClick(field, Qt::Key_C, Qt::ControlModifier);
    QTest::keyClick(field, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(clipboard(), "before");
    EXPECT_EQ(field->text(), "typed");

    support->show_menu(field);
    EXPECT_EQ(entries(support->last_menu()),
              (QStringList{"Cut\tCtrl+X|off", "Copy\tCtrl+C|off", "Paste\tCtrl+V|on",
                           "Select All\tCtrl+A|on", "Copy All|on"}));
    entry(support->last_menu(), "Copy All")->trigger();
    EXPECT_EQ(clipboard(), "typed");
}

// Read-only or disabled line edits, a read-only text edit and spin box, and a non-editable combo
// box treat their whole text as selected; paste and cut change nothing, copy places that text on
// the clipboard, and the menu disables Cut and Paste.
TEST_F(ClipboardSupportTest, ReadOnlyWidgetsCopyTheirWholeTextAndRefuseChanges)
{
    struct Case
    {
        const char* name;
        QWidget* widget;
        QString copied;
    };
    auto* report = add<QTextEdit>();
    report->setPlainText("Emergency report\nAda: penicillin");
    report->setReadOnly(true);
    auto* fixed = add<QLineEdit>("2026-12-15");
    fixed->setReadOnly(true);
    auto* off = add<QLineEdit>("disabled field");
    off->setEnabled(false);
    auto* sex = add<QComboBox>();
    sex->addItems({"Female", "Male"});
    sex->setCurrentIndex(1);
    auto* spin = add<QSpinBox>();
    spin->setValue(42);
    spin->setReadOnly(true);
    const Case cases[] = {{"report", report, "Emergency report\nAda: penicillin"},
                          {"read-only field", fixed, "2026-12-15"},
                          {"disabled field", off, "disabled field"},
                          {"read-only combobox", sex, "Male"},
                          {"read-only spin box", spin, "42"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QGuiApplication::clipboard()->setText("pasted");
        EXPECT_FALSE(ClipboardSupport::is_editable(c.widget));
        EXPECT_EQ(ClipboardSupport::selected_text(c.widget, Mode::Selection), c.copied);

        ClipboardSupport::paste(c.widget);
        ClipboardSupport::cut(c.widget);
        EXPECT_EQ(ClipboardSupport::selected_text(c.widget, Mode::All), c.copied);
        EXPECT_EQ(clipboard(), "pasted");

        ClipboardSupport::copy(c.widget);
        EXPECT_EQ(clipboard(), c.copied);

        support->show_menu(c.widget);
        EXPECT_FALSE(entry(support->last_menu(), "Cut")->isEnabled());
        EXPECT_TRUE(entry(support->last_menu(), "Copy")->isEnabled());
        EXPECT_FALSE(entry(support->last_menu(), "Paste")->isEnabled());
        support->last_menu()->hide();
    }

    // By key, as the user does it.
    QTest::keyClick(sex, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(sex->currentText(), "Male");
    // The clipboard is cleared first, so the expected text can only come from this key press.
    QGuiApplication::clipboard()->clear();
    QTest::keyClick(report, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(clipboard(), "Emergency report\nAda: penicillin");
}

// Positions 6 to 16 select "line\nsecon", so cutting leaves "first d line"; paste inserts at the
// cursor, left at 6, giving "first pastedd line", and select all ends with the cursor at its
// length of 18.
TEST_F(ClipboardSupportTest, TextAreaCopiesSelectionAndPastesAtTheCursor)
{
    auto* notes = add<QTextEdit>();
    notes->setPlainText("first line\nsecond line");
    QTextCursor cursor = notes->textCursor();
    cursor.setPosition(6);
    cursor.setPosition(16, QTextCursor::KeepAnchor); // "line\nsecon"
    notes->setTextCursor(cursor);

    // Sent to the viewport, where a text edit receives its keys, so the support must handle keys
    // that arrive there.
    QTest::keyClick(notes->viewport(), Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(clipboard(), "line\nsecon");
    EXPECT_EQ(notes->toPlainText(), "first d line");

    QGuiApplication::clipboard()->setText("pasted");
    QTest::keyClick(notes, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(notes->toPlainText(), "first pastedd line");

    QTest::keyClick(notes, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(notes->textCursor().selectedText(), "first pastedd line");
    EXPECT_EQ(notes->textCursor().position(), 18);
}

// Copy writes the visible headings, then each selected row, with cells joined by tabs and rows by
// newlines; an empty last cell still gets its tab. Copy All covers every row, selected or not.
// With no selection Ctrl+C leaves the clipboard alone, and an empty tree copies as empty text.
TEST_F(ClipboardSupportTest, TableCopiesHeadingsAndRowsTabSeparated)
{
    QTreeWidget* tree = table();
    show_window();
    tree->topLevelItem(0)->setSelected(true);

    // A right click on a row outside the selection selects that row alone.
    const QRect bob = tree->visualItemRect(tree->topLevelItem(1));
    right_click(tree->viewport(), bob.center());
    QMenu* menu = support->last_menu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(tree->selectedItems(), QList<QTreeWidgetItem*>{tree->topLevelItem(1)});
    // The menu opens at the point that was clicked.
    EXPECT_EQ(menu->pos(), tree->viewport()->mapToGlobal(bob.center()));
    EXPECT_FALSE(entry(menu, "Cut")->isEnabled());
    EXPECT_FALSE(entry(menu, "Paste")->isEnabled());
    entry(menu, "Copy")->trigger();
    EXPECT_EQ(clipboard(), "Name\tPhone\nBob\t555-0199");

    // A right click inside the selection keeps it.
    tree->topLevelItem(2)->setSelected(true);
    right_click(tree->viewport(), bob.center());
    entry(support->last_menu(), "Copy")->trigger();
    // Selected rows come out in tree order.
    EXPECT_EQ(clipboard(), "Name\tPhone\nBob\t555-0199\nCy\t");

    entry(support->last_menu(), "Copy All")->trigger();
    EXPECT_EQ(clipboard(), "Name\tPhone\nAda\t555-0100\nBob\t555-0199\nCy\t");

    tree->clearSelection();
    QGuiApplication::clipboard()->setText("kept");
    QTest::keyClick(tree, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(clipboard(), "kept"); // no rows selected: nothing to copy

    QTest::keyClick(tree, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(tree->selectedItems().size(), 3);
    tree->clear();
    EXPECT_EQ(ClipboardSupport::selected_text(tree, Mode::All), "");
}

// Lists copy their selected items joined by newlines, and Copy All copies every item; labels copy
// their plain text with the rich text tags removed.
TEST_F(ClipboardSupportTest, ListsAndLabelsCopyTheirText)
{
    auto* list = add<QListWidget>();
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list->addItems({"Aspirin", "Insulin", "Metformin"});
    list->item(0)->setSelected(true);
    list->item(2)->setSelected(true);
    auto* label = add<QLabel>("<b>Next refill</b> 2026-12-20");
    show_window();

    QTest::keyClick(list, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(clipboard(), "Aspirin\nMetformin");
    EXPECT_EQ(ClipboardSupport::selected_text(list, Mode::All), "Aspirin\nInsulin\nMetformin");

    right_click(label, QPoint(5, 5));
    ASSERT_NE(support->last_menu(), nullptr);
    entry(support->last_menu(), "Copy")->trigger();
    EXPECT_EQ(clipboard(), "Next refill 2026-12-20");
}

// Shift+F10 and the Menu key each open the menu at the point (15, 15) inside the focused widget;
// every new menu replaces the previous one, which is destroyed once hidden.
TEST_F(ClipboardSupportTest, KeyboardOpensTheMenuInsideTheWidgetAndReplacesTheLastOne)
{
    auto* field = add<QLineEdit>("text");
    show_window();
    field->setFocus();

    QPointer<QMenu> previous;
    for (auto [key, mods] : {std::pair{Qt::Key_F10, Qt::KeyboardModifiers(Qt::ShiftModifier)},
                             std::pair{Qt::Key_Menu, Qt::KeyboardModifiers()}}) {
        SCOPED_TRACE(key);
        QTest::keyClick(field, key, mods);
        QMenu* menu = support->last_menu();
        ASSERT_NE(menu, nullptr);
        EXPECT_NE(menu, previous.data());
        ASSERT_TRUE(eventually([&] { return menu->isVisible(); }, "the menu to show"));
        EXPECT_EQ(menu->pos(), field->mapToGlobal(QPoint(15, 15)));
        menu->hide();
        if (previous) {
            ASSERT_TRUE(eventually([&] { return previous.isNull(); },
                                   "the menu shown before to be destroyed"));
        }
        // Kept as a QPointer so the next pass can wait for this menu to be destroyed.
        previous = menu;
    }
}

// A window action bound to the standard Copy shortcut must not fire while a served widget has the
// focus; the tree handles Ctrl+C itself.
TEST_F(ClipboardSupportTest, ServedWidgetsKeepTheirKeysFromApplicationShortcuts)
{
    QTreeWidget* tree = table();
    int fired = 0;
    auto* shortcut = new QAction(&window);
    shortcut->setShortcut(QKeySequence::Copy);
    window.addAction(shortcut);
    QObject::connect(shortcut, &QAction::triggered, &window, [&] { ++fired; });
    show_window();
    tree->setFocus();
    tree->topLevelItem(0)->setSelected(true);

    QTest::keyClick(tree, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(clipboard(), "Name\tPhone\nAda\t555-0100");
    EXPECT_EQ(fired, 0);
}

// Pasting into the box's line edit writes the bound value, and the box counts as editable.
// Shift+F10 inside that line edit places the menu relative to the box, not the line edit.
TEST_F(ClipboardSupportTest, PastingIntoAChoiceComboboxReachesItsValue)
{
    ObservedText value("Aunt");
    auto* box = new ChoiceCombobox(&window, &value, {.values = {"Parent"}});
    layout->addWidget(box);
    show_window();
    box->lineEdit()->selectAll();
    QGuiApplication::clipboard()->setText("Guardian");

    QTest::keyClick(box->lineEdit(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(value.value(), "Guardian");
    EXPECT_TRUE(ClipboardSupport::is_editable(box));

    // Shift+F10 in the box's field opens the menu for the box itself.
    QTest::keyClick(box->lineEdit(), Qt::Key_F10, Qt::ShiftModifier);
    ASSERT_NE(support->last_menu(), nullptr);
    EXPECT_EQ(support->last_menu()->pos(), box->mapToGlobal(QPoint(15, 15)));
    EXPECT_TRUE(entry(support->last_menu(), "Paste")->isEnabled());
}

// Closing with Escape a menu opened from a field of a modal dialog leaves the dialog as the active
// modal widget and gives the focus back to the field.
TEST_F(ClipboardSupportTest, ModalDialogStaysModalAfterItsMenuCloses)
{
    QDialog dialog;
    auto* field = new QLineEdit("inside", &dialog);
    dialog.open();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    field->setFocus();

    QTest::keyClick(field, Qt::Key_F10, Qt::ShiftModifier);
    QMenu* menu = support->last_menu();
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(eventually([&] { return menu->isVisible(); }, "the menu to show"));
    QTest::keyClick(menu, Qt::Key_Escape);
    ASSERT_TRUE(eventually([&] { return !menu->isVisible(); }, "the menu to close"));

    EXPECT_EQ(QApplication::activeModalWidget(), &dialog);
    ASSERT_TRUE(eventually([&] { return field->hasFocus(); }, "the field to take the focus back"));
    dialog.reject();
}
