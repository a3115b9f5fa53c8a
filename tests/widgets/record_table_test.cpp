/*
 * Tests RecordModel and RecordTable: cells and keys, filtering by key and folded search, a
 * selection that follows its row's key across refreshes and filters, activation by keyboard and
 * mouse, fixed row heights, column widths that fit their text, the empty line, copying and the row
 * menu. The table shows its RecordModel through a QSortFilterProxyModel, so helpers map each shown
 * row back to its source row to read the key. RecordTableTest fills a table with four contacts
 * before each test and shows it only for tests that click or type. Tests that change the text
 * scale set it back so later tests see the standard size.
 */
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSortFilterProxyModel>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>

#include "support/widget_test_support.h"

#include "app/appearance.h"
#include "common/text.h"
#include "widgets/record_table.h"
#include "widgets/style.h"

namespace {

// Sections start at these widths, as the heading test checks for the first two.
const std::array<RecordColumn, 3> COLUMNS = {{
    {"name", "Name", 180},
    {"kind", "Category", 120},
    {"phone", "Phone", 90},
}};

// Rows as a section builds them: the search text folded once, here.
RecordRow table_row(const QString& key, const QStringList& cells, const QString& filter_key)
{
    // The search text joins every cell, so "0303" finds Cy by phone and "555" finds both rows that
    // have a phone.
    return {key, cells, filter_key, fold_case(cells.join(' '))};
}

std::vector<RecordRow> family()
{
    // Ben has two cells for three columns and Dee has an empty category and filter key; the ß and
    // Ö names serve the folding cases.
    return {
        table_row("ada", {"Ada Lovelace", "Doctor", "555 0101"}, "doctor"),
        table_row("ben", {"Ben Straße", "Family"}, "family"),
        table_row("cy", {"Cy Öztürk", "Pharmacy", "555 0303"}, "pharmacy"),
        table_row("dee", {"Dee", ""}, ""),
    };
}

// The keys of the shown rows, top to bottom.
QStringList shown_keys(const RecordTable& table)
{
    // The table's model is the filter proxy, so each shown index is mapped back to its source row
    // to read the key.
    const auto* shown = static_cast<const QSortFilterProxyModel*>(table.model());
    QStringList keys;
    for (int r = 0; r < shown->rowCount(); ++r)
        keys << table.records()->row_at(shown->mapToSource(shown->index(r, 0)).row()).key;
    return keys;
}

QStringList emitted_keys(const QSignalSpy& spy)
{
    QStringList keys;
    // Each emission carries the key as its first argument; an empty key means the selection was
    // cleared.
    for (const QList<QVariant>& call : spy)
        keys << call.at(0).toString();
    return keys;
}

class RecordTableTest : public ::testing::Test
{
protected:
    void SetUp() override { table.set_rows(family()); }

    // Shows the table on screen, for the tests that click and type.
    void show()
    {
        table.resize(500, 300);
        table.show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&table));
        // Focus goes to the table so key clicks reach it.
        table.setFocus();
    }

    QRect row_rect(const QString& key) const
    {
        const auto* shown = static_cast<const QSortFilterProxyModel*>(table.model());
        // A key that is unknown or filtered out maps to an invalid index, whose visual rect is
        // empty.
        const QModelIndex source = table.records()->index(table.records()->row_of(key), 0);
        return table.visualRect(shown->mapFromSource(source));
    }

    // 32 is the row height at text scale 1; the scale test expects 48 at 1.5.
    RecordTable table{COLUMNS, 32};
};

} // namespace

TEST(RecordModel, CellsHeadingsAndKeys)
{
    RecordModel model(COLUMNS);
    model.set_rows(family());
    EXPECT_EQ(model.rowCount(), 4);
    EXPECT_EQ(model.columnCount(), 3);
    EXPECT_EQ(model.data(model.index(2, 0), Qt::DisplayRole).toString(), "Cy Öztürk");
    // The accessible text of a cell is its shown text.
    EXPECT_EQ(model.data(model.index(2, 2), Qt::AccessibleTextRole).toString(), "555 0303");
    // A row with fewer cells than columns shows the rest empty.
    EXPECT_EQ(model.data(model.index(1, 2), Qt::DisplayRole).toString(), "");
    // Only display roles carry text; EditRole returns an invalid value.
    EXPECT_FALSE(model.data(model.index(0, 0), Qt::EditRole).isValid());
    EXPECT_EQ(model.headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), "Category");
    // Column 3 is past the last of three, and vertical headings have no text.
    EXPECT_FALSE(model.headerData(3, Qt::Horizontal, Qt::DisplayRole).isValid());
    EXPECT_FALSE(model.headerData(0, Qt::Vertical, Qt::DisplayRole).isValid());

    EXPECT_EQ(model.row_of("cy"), 2);
    EXPECT_EQ(model.row_of("nobody"), -1);
    // set_rows replaces every row, and row_of follows the new order.
    model.set_rows({table_row("cy", {"Cy"}, "")});
    EXPECT_EQ(model.row_of("cy"), 0);
    EXPECT_EQ(model.row_of("ada"), -1);
}

TEST_F(RecordTableTest, FiltersByKeyAndFoldedSearch)
{
    struct Case
    {
        const char* name;
        QString filter_key;
        QString search; // as typed
        QStringList shown;
    };
    const Case cases[] = {
        {"everything", "", "", {"ada", "ben", "cy", "dee"}},
        {"one category", "doctor", "", {"ada"}},
        {"a category nobody has", "dentist", "", {}},
        {"blank search ignored", "family", "   ", {"ben"}},
        {"search ignores case", "", "LOVELACE", {"ada"}},
        {"search is trimmed", "", "  lovelace\t", {"ada"}},
        {"search inside the text", "", "ovel", {"ada"}},
        {"search looks in every column", "", "0303", {"cy"}},
        {"search shared by rows", "", "555", {"ada", "cy"}},
        {"sharp s typed as ss", "", "STRASSE", {"ben"}},
        {"sharp s typed as sharp s", "", "straße", {"ben"}},
        {"capital umlaut", "", "ÖZTÜRK", {"cy"}},
        {"category and search together", "pharmacy", "555", {"cy"}},
        {"category and search disagree", "doctor", "ben", {}},
        {"search matching nothing", "", "zed", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each call sets both the key and the search, so the cases do not build on each other.
        table.set_filter(c.filter_key, c.search);
        EXPECT_EQ(shown_keys(table), c.shown);
        EXPECT_EQ(table.shown_count(), c.shown.size());
    }
    // The filter holds through a refresh.
    table.set_filter("family", "");
    table.set_rows(family());
    EXPECT_EQ(shown_keys(table), QStringList{"ben"});
}

TEST_F(RecordTableTest, SelectionFollowsTheKeyAndClearsWhenTheRowGoes)
{
    struct Case
    {
        const char* name;
        std::function<void(RecordTable&)> act;
        QString selected;
        QStringList emitted;
    };
    // The family rows without Ben, who is at index 1.
    auto without_ben = [] {
        std::vector<RecordRow> rows = family();
        rows.erase(rows.begin() + 1);
        return rows;
    };
    const Case cases[] = {
        {"refresh with the rows reordered",
         [](RecordTable& t) {
             std::vector<RecordRow> rows = family();
             std::reverse(rows.begin(), rows.end());
             // Reversed rows still hold Ben's key, so the selection follows the key to its new
             // place without a signal.
             t.set_rows(rows);
         },
         "ben",
         {}},
        {"refresh with the row changed",
         [](RecordTable& t) {
             std::vector<RecordRow> rows = family();
             rows[1] = table_row("ben", {"Benjamin Straße", "Doctor"}, "doctor");
             t.set_rows(rows);
         },
         "ben",
         {}},
        {"refresh without the row", [&](RecordTable& t) { t.set_rows(without_ben()); }, "", {""}},
        {"filter keeping the row", [](RecordTable& t) { t.set_filter("family", ""); }, "ben", {}},
        {"search keeping the row",
         [](RecordTable& t) { t.set_filter("", " STRASSE "); },
         "ben",
         {}},
        {"filter hiding the row", [](RecordTable& t) { t.set_filter("doctor", ""); }, "", {""}},
        {"search hiding the row", [](RecordTable& t) { t.set_filter("", "ada"); }, "", {""}},
        {"hidden, then shown again",
         [](RecordTable& t) {
             t.set_filter("", "ada");
             t.set_filter("", "");
         },
         "",
         {""}},
        {"refresh while the filter hides the row",
         [](RecordTable& t) {
             t.set_filter("family", "");
             std::vector<RecordRow> rows = family();
             // The refreshed Ben has the doctor key, so the family filter hides him at the
             // refresh.
             rows[1].filter_key = "doctor";
             t.set_rows(rows);
         },
         "",
         {""}},
        {"another row chosen", [](RecordTable& t) { t.select_key("cy"); }, "cy", {"cy"}},
        {"the same row chosen again", [](RecordTable& t) { t.select_key("ben"); }, "ben", {}},
        {"an unknown key chosen", [](RecordTable& t) { t.select_key("zed"); }, "", {""}},
        {"nothing chosen", [](RecordTable& t) { t.select_key(""); }, "", {""}},
        {"a hidden row chosen",
         [](RecordTable& t) {
             t.set_filter("family", "");
             t.select_key("ada");
         },
         "",
         {""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own table with Ben selected, so signals are counted from that state
        // only.
        RecordTable fresh(COLUMNS, 32);
        fresh.set_rows(family());
        fresh.select_key("ben");
        ASSERT_EQ(fresh.selected_key(), "ben");
        // The spy starts after Ben is selected, so that first change is not counted.
        QSignalSpy changed(&fresh, &RecordTable::selected_row_changed);
        c.act(fresh);
        EXPECT_EQ(fresh.selected_key(), c.selected);
        EXPECT_EQ(emitted_keys(changed), c.emitted);
        // What is selected is what the view highlights.
        const QModelIndexList highlighted = fresh.selectionModel()->selectedRows();
        // A cleared key leaves no highlighted row, and a kept key exactly one.
        EXPECT_EQ(highlighted.size(), c.selected.isEmpty() ? 0 : 1);
    }
}

TEST_F(RecordTableTest, ClickSelectsAndEnterOrDoubleClickActivates)
{
    show();
    QSignalSpy changed(&table, &RecordTable::selected_row_changed);
    QSignalSpy activated(&table, &RecordTable::row_activated);

    // Nothing selected: Return activates nothing.
    QTest::keyClick(&table, Qt::Key_Return);
    EXPECT_EQ(activated.count(), 0);

    // Mouse events go to the viewport, in the viewport coordinates row_rect returns.
    QTest::mouseClick(table.viewport(), Qt::LeftButton, {}, row_rect("cy").center());
    EXPECT_EQ(table.selected_key(), "cy");
    EXPECT_EQ(emitted_keys(changed), QStringList{"cy"});

    QTest::keyClick(&table, Qt::Key_Return);
    // Keypad Enter activates just as Return does.
    QTest::keyClick(&table, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(emitted_keys(activated), (QStringList{"cy", "cy"}));

    // Other keys still move the selection.
    QTest::keyClick(&table, Qt::Key_Down);
    // Down from Cy moves to Dee, the next shown row.
    EXPECT_EQ(table.selected_key(), "dee");

    // A double-click is a press and release followed by a second press.
    activated.clear();
    QTest::mouseClick(table.viewport(), Qt::LeftButton, {}, row_rect("ada").center());
    QTest::mouseDClick(table.viewport(), Qt::LeftButton, {}, row_rect("ada").center());
    EXPECT_EQ(table.selected_key(), "ada");
    EXPECT_EQ(emitted_keys(activated), QStringList{"ada"});

    // A double-click below the last row activates nothing.
    activated.clear();
    // 40 pixels below Dee, the last row, lies in empty viewport with no row under it.
    QTest::mouseDClick(table.viewport(), Qt::LeftButton, {},
                       QPoint(20, row_rect("dee").bottom() + 40));
    EXPECT_EQ(activated.count(), 0);
}

// Tabbed into with nothing selected, the table selects a row (the current one, else the first),
// so Enter acts at once; a filtered-out or empty table selects nothing.
TEST(RecordTableKeyboard, TabIntoTheTableSelectsARowForEnter)
{
    // The button comes before the table in tab order, so Tab from it moves focus into the table.
    QWidget window;
    auto* before = new QPushButton(QStringLiteral("Before"), &window);
    auto* table = new RecordTable(COLUMNS, 32, &window);
    auto* column = new QVBoxLayout(&window);
    column->addWidget(before);
    column->addWidget(table);
    window.resize(500, 400);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QSignalSpy activated(table, &RecordTable::row_activated);

    // Nothing to select.
    before->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(before, Qt::Key_Tab);
    ASSERT_TRUE(table->hasFocus());
    EXPECT_TRUE(table->selected_key().isEmpty());

    table->set_rows(family());
    before->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(before, Qt::Key_Tab);
    ASSERT_TRUE(table->hasFocus());
    EXPECT_EQ(table->selected_key(), "ada");
    QTest::keyClick(table, Qt::Key_Return);
    EXPECT_EQ(emitted_keys(activated), QStringList{"ada"});

    // With the selection cleared, the row the keyboard was on comes back.
    QTest::keyClick(table, Qt::Key_Down);
    QTest::keyClick(table, Qt::Key_Down);
    table->clearSelection();
    before->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(before, Qt::Key_Tab);
    EXPECT_EQ(table->selected_key(), "cy");
}

TEST_F(RecordTableTest, HeadingsDoNotSortAndRowsHaveOneHeight)
{
    show();
    QHeaderView* header = table.horizontalHeader();
    EXPECT_FALSE(header->sectionsClickable());
    EXPECT_FALSE(table.isSortingEnabled());
    // 70 is the least width a section can be given.
    EXPECT_EQ(header->minimumSectionSize(), 70);
    EXPECT_EQ(header->sectionSize(0), 180);
    EXPECT_EQ(header->sectionSize(1), 120);

    // Clicking a heading leaves the order as given.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(0) + 10, header->height() / 2));
    EXPECT_EQ(shown_keys(table), (QStringList{"ada", "ben", "cy", "dee"}));

    EXPECT_FALSE(table.verticalHeader()->isVisible());
    // A fixed resize mode keeps every row at the table's row height.
    EXPECT_EQ(table.verticalHeader()->sectionResizeMode(0), QHeaderView::Fixed);
    for (int r = 0; r < table.shown_count(); ++r)
        EXPECT_EQ(table.rowHeight(r), 32) << r;
}

TEST(RecordTable, RowHeightFollowsTheTextScale)
{
    // The row height is fixed when the table is built: at scale 1.5 the 32 becomes 48, and setting
    // the scale back afterwards does not change it.
    const double before = style::text_scale();
    style::set_text_scale(1.5);
    RecordTable table(COLUMNS, 32);
    style::set_text_scale(before);
    table.set_rows(family());
    EXPECT_EQ(table.rowHeight(0), 48);
}

TEST_F(RecordTableTest, SelectingARowScrollsItIntoView)
{
    std::vector<RecordRow> many;
    // 500 rows are far more than fit in 300 pixels, so r450 starts out of view.
    for (int i = 0; i < 500; ++i)
        many.push_back(table_row(QString("r%1").arg(i), {QString("Row %1").arg(i)}, ""));
    table.set_rows(many);
    show();
    table.select_key("r450");
    // The rect meeting the viewport means select_key scrolled the row at least partly into view.
    EXPECT_TRUE(table.viewport()->rect().intersects(row_rect("r450")));

    // Keeping the selection through filtering keeps it in view too.
    table.verticalScrollBar()->setValue(0);
    table.set_filter("", "row 4");
    EXPECT_EQ(table.selected_key(), "r450");
    EXPECT_TRUE(table.viewport()->rect().intersects(row_rect("r450")));
}

// An empty table says so in its own area; a search that matches nothing is not "empty".
TEST_F(RecordTableTest, TheEmptyLineShowsOnlyWhileThereAreNoRecords)
{
    // The table is not shown, so visibility is checked relative to the table itself.
    table.resize(500, 300);
    table.set_empty_text(QStringLiteral("Nothing here yet — use + Add Contact to start."));
    auto* line = table.findChild<QLabel*>(QStringLiteral("emptyTableLine"));
    ASSERT_NE(line, nullptr);
    EXPECT_FALSE(line->isVisibleTo(&table));

    // An empty filter key with a search that matches nothing.
    table.set_filter({}, QStringLiteral("no such name"));
    EXPECT_EQ(table.shown_count(), 0);
    EXPECT_FALSE(line->isVisibleTo(&table));

    table.set_rows({});
    EXPECT_TRUE(line->isVisibleTo(&table));
    EXPECT_EQ(line->text(), QStringLiteral("Nothing here yet — use + Add Contact to start."));
    // Plain text, so any markup in the empty text shows as typed.
    EXPECT_EQ(line->textFormat(), Qt::PlainText);
    EXPECT_TRUE(table.viewport()->rect().contains(line->geometry()));

    table.set_rows(family());
    EXPECT_FALSE(line->isVisibleTo(&table));
}

namespace {

// Room beside a cell's text: the sheet's 8-pixel padding on each side and the style's margins.
constexpr int CELL_ROOM = 16 + 6;
// Room beside a heading's text: the sheet's 3-pixel padding on each side and the margins.
constexpr int HEADING_ROOM = 6 + 4;

// Whole columns must show every cell uncut and the Rest column takes the room left; the member
// column has neither, so its cells may be cut.
const std::array<RecordColumn, 4> FITTED = {{
    {"date", "Date", 100, ColumnFit::Whole},
    {"member", "Family Member", 120},
    {"phone", "Phone Number", 90, ColumnFit::Whole},
    {"notes", "Notes", 150, ColumnFit::Rest},
}};

std::vector<RecordRow> fitted_rows()
{
    // Row b's member name and its 200 w's are far wider than their columns; row a's phone with its
    // extension is the widest phone.
    return {table_row("a", {"2026-12-31", "Ada", "(519) 555-0123 ext. 4567", "Short"}, ""),
            table_row("b",
                      {"2026-01-01", "Margaret-Anne Featherstonehaugh-Whittingham",
                       "(519) 555-0199", QString(200, u'w')},
                      "")};
}

// Which cells and headings of the table are cut: their text is wider than their column.
QStringList cut_texts(const RecordTable& table)
{
    QStringList cut;
    const QHeaderView* header = table.horizontalHeader();
    // Headings and cells are each measured in their own font.
    const QFontMetrics heading(header->font());
    const QFontMetrics cell(table.font());
    for (int column = 0; column < static_cast<int>(table.columns().size()); ++column) {
        const QString label = QString::fromUtf8(table.columns()[column].label);
        if (heading.horizontalAdvance(label) + HEADING_ROOM > header->sectionSize(column))
            cut << label;
        // Only Whole columns must show their cells whole; the other columns may cut theirs.
        if (table.columns()[column].fit != ColumnFit::Whole)
            continue;
        for (int r = 0; r < table.records()->rowCount(); ++r) {
            // value() gives an empty string for a missing cell, so a short row is never read out
            // of range.
            const QString text = table.records()->row_at(r).cells.value(column);
            if (cell.horizontalAdvance(text) + CELL_ROOM > header->sectionSize(column))
                cut << text;
        }
    }
    return cut;
}

} // namespace

// Dates and phones are never cut and headings never are, at any text size; the rest column
// takes what is left, so nothing scrolls sideways and nothing stays empty.
TEST(RecordTableColumns, FitTheTextAtEveryTextSize)
{
    const double before = style::text_scale();
    // The guard sets the scale back even when an ASSERT leaves the test early.
    const auto restore = qScopeGuard([before] { style::set_text_scale(before); });
    for (const double scale : {1.0, 1.15, 1.3}) {
        SCOPED_TRACE(scale);
        style::set_text_scale(scale);
        // Built after the scale is set, so its fonts, widths and row height follow this scale.
        RecordTable table(FITTED, 32);
        table.set_rows(fitted_rows());
        table.resize(900, 300);
        table.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&table));
        EXPECT_EQ(cut_texts(table), QStringList());
        const QHeaderView* header = table.horizontalHeader();
        for (int column = 0; column < 4; ++column)
            EXPECT_GE(header->sectionSize(column), FITTED[column].width) << column;
        // The long name is cut rather than pushing the notes away.
        const QString long_name = table.records()->row_at(1).cells[1];
        // A section narrower than the long name's advance shows the name is cut rather than
        // widened for.
        EXPECT_LT(header->sectionSize(1), QFontMetrics(table.font()).horizontalAdvance(long_name));
        // The sections add up to exactly the viewport width, so the Rest column filled the rest
        // and nothing scrolls.
        EXPECT_EQ(header->length(), table.viewport()->width());
        EXPECT_FALSE(table.horizontalScrollBar()->isVisible());
    }
}

TEST(RecordTableColumns, WidenWithTheirRowsAndWithTheTextSize)
{
    RecordTable table(FITTED, 32);
    table.resize(900, 300);
    table.show();
    const int empty_date = table.horizontalHeader()->sectionSize(0);
    EXPECT_EQ(empty_date, 100) << "the least width holds while there is nothing wider";
    table.set_rows(fitted_rows());
    // With rows, the phone column grows past its least 90 pixels to fit "(519) 555-0123 ext.
    // 4567".
    const int standard_phone = table.horizontalHeader()->sectionSize(2);
    EXPECT_GT(standard_phone, 90);

    // The appearance grows the fonts of a table already on screen.
    QWidget window;
    install_appearance(&window, {{"font_size", "Extra Large"}});
    EXPECT_GT(table.horizontalHeader()->sectionSize(2), standard_phone);
    EXPECT_EQ(cut_texts(table), QStringList());
}

TEST(RecordTableColumns, TooNarrowATableScrollsSidewaysInsteadOfCutting)
{
    RecordTable table(FITTED, 32);
    table.set_rows(fitted_rows());
    // The least widths alone, 100 + 120 + 90 + 150 = 460, exceed 300, so the Whole columns stay
    // uncut and the table scrolls instead.
    table.resize(300, 300);
    table.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&table));
    EXPECT_EQ(cut_texts(table), QStringList());
    EXPECT_TRUE(table.horizontalScrollBar()->isVisible());
}

namespace {

QMenu* open_popup()
{
    // The menu opens as a popup, so the active popup is the menu just opened, or null when none is
    // open.
    return qobject_cast<QMenu*>(QApplication::activePopupWidget());
}

QStringList action_texts(const QMenu* menu)
{
    QStringList texts;
    for (const QAction* action : menu->actions())
        texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
    return texts;
}

} // namespace

TEST_F(RecordTableTest, CtrlCCopiesTheSelectedRowWithItsHeadings)
{
    show();
    // A known clipboard text, to show that copying with nothing selected leaves it alone.
    QApplication::clipboard()->setText(QStringLiteral("before"));
    QTest::keyClick(&table, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), "before") << "nothing selected, nothing copied";

    std::vector<RecordRow> rows = family();
    // The tab and line break in this cell reach the clipboard as spaces, "Cy Öz türk".
    rows[2].cells[0] = QStringLiteral("Cy\tÖz\ntürk");
    table.set_rows(rows);
    table.select_key("cy");
    QTest::keyClick(&table, Qt::Key_C, Qt::ControlModifier);
    // One line of headings, then one line per row, cells split by tabs and each line ending in a
    // line break.
    EXPECT_EQ(QApplication::clipboard()->text(),
              "Name\tCategory\tPhone\nCy Öz türk\tPharmacy\t555 0303\n")
        << "a tab or line break inside a cell would break the row apart";
}

TEST_F(RecordTableTest, TheMenuOpensByKeyboardAndMouseAndActsOnTheRow)
{
    QStringList edited;
    // Row actions follow the copy actions, after a separator.
    table.add_row_action(QStringLiteral("Edit…"), QStringLiteral("editRowAction"),
                         [&] { edited << table.selected_key(); });
    show();
    // "555" shows only Ada and Cy, which the copy-all check below relies on.
    table.set_filter("", "555");
    table.select_key("cy");

    struct Opening
    {
        const char* name;
        std::function<void()> open;
    };
    const Opening openings[] = {
        {"Menu key", [&] { QTest::keyClick(&table, Qt::Key_Menu); }},
        {"Shift+F10", [&] { QTest::keyClick(&table, Qt::Key_F10, Qt::ShiftModifier); }},
        {"context menu key event",
         [&] {
             // A keyboard context event opens the same menu as the keys above, for the selected
             // row.
             QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(5, 5),
                                     table.mapToGlobal(QPoint(5, 5)));
             QApplication::sendEvent(&table, &event);
         }},
    };
    for (const Opening& opening : openings) {
        SCOPED_TRACE(opening.name);
        opening.open();
        QMenu* menu = open_popup();
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(action_texts(menu),
                  (QStringList{"Copy row", "Copy all shown rows", "-", "Edit…"}));
        EXPECT_FALSE(menu->accessibleName().isEmpty());
        menu->close();
    }

    // Down to the second action and Return: every shown row, filtered, in the shown order.
    QTest::keyClick(&table, Qt::Key_Menu);
    QTest::keyClick(open_popup(), Qt::Key_Down);
    QTest::keyClick(open_popup(), Qt::Key_Return);
    // Choosing an action closes the menu.
    EXPECT_EQ(open_popup(), nullptr);
    EXPECT_EQ(QApplication::clipboard()->text(),
              "Name\tCategory\tPhone\nAda Lovelace\tDoctor\t555 0101\nCy Öztürk\tPharmacy\t555 "
              "0303\n");

    // A right-click acts on the row under the pointer.
    const QPoint on_ada = row_rect("ada").center();
    // A mouse context event at Ada's row, sent to the viewport, first selects the row under the
    // point.
    QContextMenuEvent click(QContextMenuEvent::Mouse, on_ada,
                            table.viewport()->mapToGlobal(on_ada));
    QApplication::sendEvent(table.viewport(), &click);
    QMenu* clicked = open_popup();
    ASSERT_NE(clicked, nullptr);
    EXPECT_EQ(table.selected_key(), "ada");
    // The last action is Edit…, whose callback records the selection at the time it runs.
    clicked->setActiveAction(clicked->actions().last());
    QTest::keyClick(clicked, Qt::Key_Return);
    EXPECT_EQ(edited, QStringList{"ada"});

    // With nothing selected only copying every shown row can be chosen.
    table.select_key("");
    QTest::keyClick(&table, Qt::Key_Menu);
    QMenu* menu = open_popup();
    ASSERT_NE(menu, nullptr);
    QStringList enabled;
    for (const QAction* action : menu->actions())
        if (action->isEnabled() && !action->isSeparator())
            enabled << action->text();
    EXPECT_EQ(enabled, QStringList{"Copy all shown rows"});
    // The menu starts on its one enabled action, so Return would copy every shown row.
    EXPECT_EQ(menu->activeAction()->text(), "Copy all shown rows");
    menu->close();
}
