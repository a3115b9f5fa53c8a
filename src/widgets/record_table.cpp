/*
 * Shows a read-only table of records: a model holds the rows, a filter proxy hides rows by two
 * keys and a search, and a view shows what passes. Rows flow from RecordTable::set_rows into
 * RecordModel::set_rows, which also rebuilds a key-to-row index. The proxy filters those rows, and
 * the view sees only proxy rows, so each key lookup maps back through mapToSource. The selection
 * is tracked by key, not by row: m_changing_rows mutes the selection signal while rows change, and
 * reselect then reports the true key once, with m_last_key suppressing repeats. Column widths are
 * measured by fit_columns and spread over the viewport by share_width whenever fonts, style, rows
 * or size change.
 */
#include "widgets/record_table.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QFont>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QScopedValueRollback>
#include <QStyle>
#include <QTimer>

#include <algorithm>
#include <limits>
#include <numeric>

#include "common/text.h"
#include "widgets/style.h"

RecordModel::RecordModel(std::span<const RecordColumn> columns, QObject* parent)
    : QAbstractTableModel(parent), m_columns(columns.begin(), columns.end())
{}

void RecordModel::set_rows(std::vector<RecordRow> rows)
{
    // The reset brackets the swap so the proxy and the view drop every index into the old rows
    // before they are read again.
    beginResetModel();
    m_rows = std::move(rows);
    // The index is rebuilt for every replacement. With duplicate keys, insert overwrites, so the
    // last row wins: keys a, b, a map "a" to row 2.
    m_index.clear();
    m_index.reserve(static_cast<qsizetype>(m_rows.size()));
    for (size_t i = 0; i < m_rows.size(); ++i)
        m_index.insert(m_rows[i].key, static_cast<int>(i));
    endResetModel();
}

int RecordModel::rowCount(const QModelIndex& parent) const
{
    // A flat table: only the invisible root has children.
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int RecordModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_columns.size());
}

QVariant RecordModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    // Unfinished rows get the default font in italics; this is checked before the role test below,
    // which would otherwise return nothing for FontRole.
    if (role == Qt::FontRole && row_at(index.row()).unfinished) {
        QFont italic;
        italic.setItalic(true);
        return italic;
    }
    if (role != Qt::DisplayRole && role != Qt::AccessibleTextRole)
        return {};
    const QStringList& cells = row_at(index.row()).cells;
    // A row with fewer cells than columns shows empty text in the missing columns instead of
    // reading past its list.
    return index.column() < cells.size() ? cells[index.column()] : QString();
}

QVariant RecordModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Only horizontal display headings are given; a vertical or out-of-range section gets an empty
    // variant.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
        section >= static_cast<int>(m_columns.size()))
        return {};
    return QString::fromUtf8(m_columns[static_cast<size_t>(section)].label);
}

void RecordFilterModel::set_filter(const QString& filter_key, const QString& folded_search,
                                   const QString& second_filter_key)
{
    // An unchanged filter returns early, so repeated calls with the same values cost no
    // re-filtering.
    if (filter_key == m_filter_key && folded_search == m_search &&
        second_filter_key == m_second_filter_key)
        return;
    m_filter_key = filter_key;
    m_second_filter_key = second_filter_key;
    m_search = folded_search;
    // One layout change rather than a removal for each run of hidden rows: with thousands of
    // rows the view's work per run made a keystroke slow.
    invalidate();
}

bool RecordFilterModel::filterAcceptsRow(int source_row, const QModelIndex&) const
{
    const auto* model = static_cast<const RecordModel*>(sourceModel());
    const RecordRow& row = model->row_at(source_row);
    // An empty key accepts every row; otherwise the match is exact. The search uses a plain
    // contains, so both sides must already be case-folded.
    if (!m_filter_key.isEmpty() && row.filter_key != m_filter_key)
        return false;
    if (!m_second_filter_key.isEmpty() && row.second_filter_key != m_second_filter_key)
        return false;
    return m_search.isEmpty() || row.search_text.contains(m_search);
}

namespace {

// Room beside a cell's text: the sheet's 8-pixel padding on each side and the style's margin.
int cell_padding(const QWidget* table)
{
    // With a focus-frame margin of 2 this gives 2 * (8 + 2 + 1) + 2 = 24 pixels added to each
    // measured text width.
    return 2 * (8 + table->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, table) + 1) +
           2;
}

// A cell as one line of a copied row: tabs and line breaks would split it.
QString copied_cell(QString text)
{
    // Tab, line feed and carriage return become spaces, so the cell stays one field of one line in
    // the copied text.
    for (QChar& c : text)
        if (c == u'\t' || c == u'\n' || c == u'\r')
            c = u' ';
    return text;
}

} // namespace

RecordTable::RecordTable(std::span<const RecordColumn> columns, int row_height, QWidget* parent)
    : QTableView(parent), m_columns(columns.begin(), columns.end()), m_row_height(row_height),
      m_model(new RecordModel(columns, this)), m_filter(new RecordFilterModel(this))
{
    // The view sees only the proxy, so view row numbers are proxy rows and need mapToSource before
    // row_at.
    m_filter->setSourceModel(m_model);
    setModel(m_filter);
    style::set_role(this, style::role::RECORD_TABLE);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSortingEnabled(false);
    setWordWrap(false);
    setTextElideMode(Qt::ElideRight);
    setShowGrid(false);
    setAlternatingRowColors(true);
    setTabKeyNavigation(false);
    // Columns fit the table's width; the bar comes only when the text cannot fit.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // With the bar always shown, the viewport width that share_width divides does not change as
    // rows fill or leave the visible height.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setContextMenuPolicy(Qt::DefaultContextMenu);

    // Fixed heights let the view lay out thousands of rows without measuring them.
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);

    QHeaderView* header = horizontalHeader();
    header->setSectionsClickable(false);
    header->setHighlightSections(false);
    header->setMinimumSectionSize(70);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    header->setStretchLastSection(false);
    header->setTextElideMode(Qt::ElideRight);
    style::set_role(header, style::role::RECORD_TABLE);

    // Defaults to the last column; among several Rest columns the last one wins. With no columns
    // this is -1, which share_width treats as having no rest column.
    m_rest = static_cast<int>(m_columns.size()) - 1;
    for (size_t i = 0; i < m_columns.size(); ++i)
        if (m_columns[i].fit == ColumnFit::Rest)
            m_rest = static_cast<int>(i);

    m_copy_row = new QAction(QStringLiteral("Copy row"), this);
    m_copy_row->setObjectName(QStringLiteral("copyRow"));
    // keyPressEvent also catches the Copy sequence itself, so Ctrl+C works whether or not the
    // shortcut fires.
    m_copy_row->setShortcut(QKeySequence::Copy);
    m_copy_row->setShortcutVisibleInContextMenu(true);
    connect(m_copy_row, &QAction::triggered, this, &RecordTable::copy_selected_row);
    m_copy_all = new QAction(QStringLiteral("Copy all shown rows"), this);
    m_copy_all->setObjectName(QStringLiteral("copyAllRows"));
    connect(m_copy_all, &QAction::triggered, this, &RecordTable::copy_shown_rows);

    // m_empty_line is still null here, so only the table and header fonts, the row height and the
    // widths are set.
    apply_text_size();

    // Muted while m_changing_rows is set, because resets and filtering leave passing selections;
    // reselect reports afterwards. Repeating the current m_last_key is not emitted again.
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        if (m_changing_rows)
            return;
        const QString key = selected_key();
        if (key == m_last_key)
            return;
        m_last_key = key;
        Q_EMIT selected_row_changed(key);
    });
    // The double-click has already selected the row under it, so selected_key names the activated
    // row.
    connect(this, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
        if (index.isValid())
            Q_EMIT row_activated(selected_key());
    });
}

void RecordTable::apply_text_size()
{
    setFont(style::font(11));
    horizontalHeader()->setFont(style::font(11, true));
    if (m_empty_line)
        m_empty_line->setFont(style::font(11));
    // The row height scales with the text: a height of 24 at a text scale of 1.25 gives 30 pixels.
    verticalHeader()->setDefaultSectionSize(static_cast<int>(m_row_height * style::text_scale()));
    fit_columns();
}

bool RecordTable::event(QEvent* event)
{
    // A new text size comes with a new application font and style sheet; the table's own
    // fonts follow either.
    if (event->type() == QEvent::ApplicationFontChange)
        apply_text_size();
    return QTableView::event(event);
}

void RecordTable::showEvent(QShowEvent* event)
{
    QTableView::showEvent(event);
    // Only now is the heading polished with the sheet's padding.
    fit_columns();
}

void RecordTable::changeEvent(QEvent* event)
{
    QTableView::changeEvent(event);
    // A style change can change padding and fonts, so everything is reapplied; a font change only
    // needs the widths measured again.
    if (event->type() == QEvent::StyleChange)
        apply_text_size();
    else if (event->type() == QEvent::FontChange)
        fit_columns();
}

void RecordTable::fit_columns()
{
    QHeaderView* header = horizontalHeader();
    const QFontMetrics metrics(font());
    const int padding = cell_padding(this);
    const int count = static_cast<int>(m_columns.size());
    // Both vectors are rebuilt with one entry per column on every call; share_width reads them
    // without measuring.
    m_fitted.assign(m_columns.size(), 0);
    m_headings.assign(m_columns.size(), 0);
    for (int column = 0; column < count; ++column) {
        const auto at = static_cast<size_t>(column);
        const RecordColumn& spec = m_columns[at];
        // The heading is never cut: its own size hint holds the bold font and the padding.
        m_headings[at] = header->sectionSizeHint(column);
        // The least width is the larger of the column's given width and its heading's need.
        const int least = std::max(spec.width, m_headings[at]);
        // The rest column asks only for its least width; share_width later hands it whatever is
        // left.
        if (column == m_rest) {
            m_fitted[at] = least;
            continue;
        }
        // A Whole column has no upper limit; a Text column stops at half again its least: least
        // 100 gives limit 150, so a widest cell of 180 fits to 150 and one of 60 stays at 100.
        const int limit =
            spec.fit == ColumnFit::Whole ? std::numeric_limits<int>::max() : least + least / 2;
        int widest = 0;
        // Each width is the text's advance in the table font plus the padding around a cell.
        for (const QString* cell : longest_cells(column))
            widest = std::max(widest, metrics.horizontalAdvance(*cell) + padding);
        m_fitted[at] = std::max(least, std::min(widest, limit));
    }
    share_width();
}

std::vector<const QString*> RecordTable::longest_cells(int column) const
{
    // Measuring text is slow, and a list may hold thousands of rows: only the cells with the
    // most characters are measured, which in practice include the widest.
    constexpr size_t MEASURED = 64;
    std::vector<const QString*> cells;
    // Cells come from the source model, not the proxy, so filtering never changes the widths.
    cells.reserve(static_cast<size_t>(m_model->rowCount()));
    for (int row = 0; row < m_model->rowCount(); ++row) {
        const QStringList& row_cells = m_model->row_at(row).cells;
        if (column < row_cells.size())
            cells.push_back(&row_cells[column]);
    }
    if (cells.size() > MEASURED) {
        const auto longer = [](const QString* a, const QString* b) {
            return a->size() > b->size();
        };
        // nth_element leaves the 64 longest cells by character count first, in no order; 1000
        // cells shrink to 64 measured.
        std::nth_element(cells.begin(), cells.begin() + MEASURED, cells.end(), longer);
        cells.resize(MEASURED);
    }
    return cells;
}

void RecordTable::share_width()
{
    // With no columns there is nothing to share.
    if (m_rest < 0)
        return;
    const auto rest = static_cast<size_t>(m_rest);
    std::vector<int> widths = m_fitted;
    // Where the table is too narrow, the rest column and then the text columns give back
    // what they have beyond their headings; dates, times and phones never do.
    int excess = std::accumulate(widths.begin(), widths.end(), 0) - viewport()->width();
    // A negative excess gives nothing; the rest column never goes below its heading.
    const int rest_gives = std::min(std::max(excess, 0), widths[rest] - m_headings[rest]);
    widths[rest] -= rest_gives;
    excess -= rest_gives;
    int spare = 0;
    // Spare is the room Text columns have above their headings; Whole columns never give.
    for (size_t column = 0; column < widths.size(); ++column)
        if (column != rest && m_columns[column].fit == ColumnFit::Text)
            spare += widths[column] - m_headings[column];
    if (excess > 0 && spare > 0) {
        const int take = std::min(excess, spare);
        int taken = 0;
        for (size_t column = 0; column < widths.size(); ++column)
            if (column != rest && m_columns[column].fit == ColumnFit::Text) {
                // Each Text column gives in proportion to its room, multiplied in 64 bits before
                // dividing: rooms 30 and 10 with take 20 and spare 40 give 15 and 5. Rounding down
                // may leave a little excess, which the horizontal bar then covers.
                const int share = static_cast<int>(
                    static_cast<qint64>(widths[column] - m_headings[column]) * take / spare);
                widths[column] -= share;
                taken += share;
            }
        excess -= taken;
    }
    // What is left over goes to the rest column.
    widths[rest] += std::max(0, -excess);
    for (size_t column = 0; column < widths.size(); ++column)
        horizontalHeader()->resizeSection(static_cast<int>(column), widths[column]);
}

void RecordTable::set_rows(std::vector<RecordRow> rows)
{
    // The key must be read before the reset, which clears the selection.
    const QString key = selected_key();
    {
        // A reset drops the selection without telling; the key is put back below.
        const QScopedValueRollback changing(m_changing_rows, true);
        m_model->set_rows(std::move(rows));
    }
    // reselect reports the selection, the empty line follows the new row count, and the widths are
    // measured over the new rows.
    reselect(key);
    show_empty_line();
    fit_columns();
}

void RecordTable::set_empty_text(const QString& text)
{
    m_empty_text = text;
    show_empty_line();
}

void RecordTable::set_loading(bool loading)
{
    // The timer is created on the first call and reused afterwards.
    if (!m_loading_delay) {
        m_loading_delay = new QTimer(this);
        m_loading_delay->setSingleShot(true);
        m_loading_delay->setInterval(LOADING_DELAY_MS);
        // On timeout the line is shown only if loading is still on.
        connect(m_loading_delay, &QTimer::timeout, this, [this] {
            m_loading_shown = m_loading;
            show_empty_line();
        });
    }
    m_loading = loading;
    // Each call hides "Loading…" again; a second set_loading(true) restarts the delay.
    m_loading_shown = false;
    if (loading)
        m_loading_delay->start();
    else
        m_loading_delay->stop();
    show_empty_line();
}

void RecordTable::show_empty_line()
{
    // No label is created until there is text or a visible loading line to show.
    if (!m_empty_line && m_empty_text.isEmpty() && !m_loading_shown)
        return;
    if (!m_empty_line) {
        // A label rather than painted text, so that screen readers read it too.
        m_empty_line = new QLabel(viewport());
        m_empty_line->setObjectName(QStringLiteral("emptyTableLine"));
        m_empty_line->setTextFormat(Qt::PlainText);
        m_empty_line->setWordWrap(true);
        m_empty_line->setFont(style::font(11));
        m_empty_line->setContentsMargins(12, 12, 12, 12);
        m_empty_line->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    }
    // The label's text is "Loading…" as soon as loading starts, but the visibility test below
    // keeps it hidden until the delay has passed.
    m_empty_line->setText(m_loading ? QStringLiteral("Loading…") : m_empty_text);
    m_empty_line->setGeometry(viewport()->rect());
    // The line counts source rows, so a filter that hides every row does not show it. Example: no
    // rows and loading for 100 ms keeps it hidden; after 150 ms it shows.
    m_empty_line->setVisible(m_model->rowCount() == 0 && (!m_loading || m_loading_shown));
}

void RecordTable::resizeEvent(QResizeEvent* event)
{
    QTableView::resizeEvent(event);
    // A resize reuses the measured widths and only shares them out again.
    share_width();
    show_empty_line();
}

void RecordTable::set_filter(const QString& filter_key, const QString& search,
                             const QString& second_filter_key)
{
    const QString key = selected_key();
    {
        // When the selected row is filtered out, Qt selects a neighbour in its place; only
        // the key decides what stays selected.
        const QScopedValueRollback changing(m_changing_rows, true);
        // The proxy expects a folded search; the typed text is trimmed and folded here.
        m_filter->set_filter(filter_key, fold_case(search.trimmed()), second_filter_key);
    }
    reselect(key);
}

QString RecordTable::selected_key() const
{
    const QModelIndexList rows = selectionModel()->selectedRows();
    if (rows.isEmpty())
        return {};
    // The first selected proxy row is mapped to its source row for the key.
    return m_model->row_at(m_filter->mapToSource(rows.first()).row()).key;
}

void RecordTable::select_key(const QString& key)
{
    // This also emits selected_row_changed when the selection actually moves.
    reselect(key);
}

int RecordTable::shown_count() const
{
    return m_filter->rowCount();
}

QStringList RecordTable::shown_keys() const
{
    QStringList keys;
    const int count = m_filter->rowCount();
    keys.reserve(count);
    for (int row = 0; row < count; ++row)
        keys << m_model->row_at(m_filter->mapToSource(m_filter->index(row, 0)).row()).key;
    return keys;
}

void RecordTable::reselect(const QString& key)
{
    // An empty or unknown key, or a row hidden by the filter, ends with an invalid index and a
    // cleared selection.
    const int source_row = key.isEmpty() ? -1 : m_model->row_of(key);
    const QModelIndex shown =
        source_row < 0 ? QModelIndex() : m_filter->mapFromSource(m_model->index(source_row, 0));
    if (shown.isValid()) {
        selectionModel()->setCurrentIndex(shown, QItemSelectionModel::ClearAndSelect |
                                                     QItemSelectionModel::Rows);
        scrollTo(shown);
    } else {
        selectionModel()->clearSelection();
        // The current index is cleared too, so a later Tab focus starts at the first row.
        selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
    }
    // Resets and filtering may change the selection without a signal; report what is true.
    const QString now = selected_key();
    if (now != m_last_key) {
        m_last_key = now;
        Q_EMIT selected_row_changed(now);
    }
}

void RecordTable::focusInEvent(QFocusEvent* event)
{
    QTableView::focusInEvent(event);
    // Tabbed into, the table offers a row at once, so Enter, the details and the row's buttons
    // follow without an arrow key first: the current row, or else the first.
    const Qt::FocusReason reason = event->reason();
    // Only keyboard focus selects a row; a mouse click makes its own selection.
    if (reason != Qt::TabFocusReason && reason != Qt::BacktabFocusReason &&
        reason != Qt::ShortcutFocusReason)
        return;
    // An existing selection is kept, and an empty table gets none.
    if (!selected_key().isEmpty() || !model() || model()->rowCount() == 0)
        return;
    selectRow(currentIndex().isValid() ? currentIndex().row() : 0);
}

void RecordTable::keyPressEvent(QKeyEvent* event)
{
    // Handled before the base class so Ctrl+C copies the whole row with its headings.
    if (event->matches(QKeySequence::Copy)) {
        copy_selected_row();
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_Menu ||
        (event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier)) {
        open_menu(keyboard_menu_point());
        event->accept();
        return;
    }
    // Without a selection Enter falls through to the base class.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        !selected_key().isEmpty()) {
        Q_EMIT row_activated(selected_key());
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

QAction* RecordTable::add_row_action(const QString& text, const QString& object_name,
                                     std::function<void()> act)
{
    auto* action = new QAction(text, this);
    action->setObjectName(object_name);
    // The function is moved into the lambda; the action is kept so each menu can enable it.
    connect(action, &QAction::triggered, this, [act = std::move(act)] { act(); });
    m_row_actions.push_back(action);
    return action;
}

QPoint RecordTable::keyboard_menu_point() const
{
    // Under the selected row, or at the top of the list when none is.
    const QModelIndex current = currentIndex();
    const QRect row = current.isValid() ? visualRect(current) : QRect();
    // With no current index the menu opens 8 pixels in from the viewport's top-left corner.
    return row.isValid() ? QPoint(8, row.bottom()) : QPoint(8, 8);
}

QMenu* RecordTable::open_menu(const QPoint& at)
{
    const bool selected = !selected_key().isEmpty();
    // The same actions serve every menu, so their enabled state is set each time one opens.
    m_copy_row->setEnabled(selected);
    m_copy_all->setEnabled(shown_count() > 0);
    // A new menu each time, deleted when closed; the returned pointer is valid only until then.
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("recordTableMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setAccessibleName(accessibleName().isEmpty() ? QStringLiteral("Row actions")
                                                       : accessibleName());
    style::set_role(menu, style::role::EDITING_MENU);
    menu->addAction(m_copy_row);
    menu->addAction(m_copy_all);
    if (!m_row_actions.empty())
        menu->addSeparator();
    for (QAction* action : m_row_actions) {
        action->setEnabled(selected);
        menu->addAction(action);
    }
    // popup does not block; the point is in viewport coordinates and is mapped to the screen.
    menu->popup(viewport()->mapToGlobal(at));
    // The keyboard starts on the first action that can be used.
    for (QAction* action : menu->actions())
        if (action->isEnabled() && !action->isSeparator()) {
            menu->setActiveAction(action);
            break;
        }
    return menu;
}

void RecordTable::contextMenuEvent(QContextMenuEvent* event)
{
    if (event->reason() == QContextMenuEvent::Mouse) {
        // The menu acts on the row under the pointer.
        // The event comes through the viewport, in its coordinates.
        const QModelIndex under = indexAt(event->pos());
        // A click on empty space keeps the current selection, and the menu acts on it.
        if (under.isValid())
            selectionModel()->setCurrentIndex(under, QItemSelectionModel::ClearAndSelect |
                                                         QItemSelectionModel::Rows);
        open_menu(event->pos());
    } else {
        open_menu(keyboard_menu_point());
    }
    event->accept();
}

QString RecordTable::rows_text(const QList<int>& shown_rows) const
{
    QStringList lines;
    QStringList headings;
    for (const RecordColumn& column : m_columns)
        headings << QString::fromUtf8(column.label);
    lines << headings.join(u'\t');
    for (int row : shown_rows) {
        // The given rows are proxy rows and are mapped to source rows for their cells.
        const QStringList& cells =
            m_model->row_at(m_filter->mapToSource(m_filter->index(row, 0)).row()).cells;
        QStringList line;
        // Every line has one field per column; missing cells are empty fields.
        for (size_t column = 0; column < m_columns.size(); ++column)
            line << copied_cell(static_cast<qsizetype>(column) < cells.size()
                                    ? cells[static_cast<qsizetype>(column)]
                                    : QString());
        lines << line.join(u'\t');
    }
    // Lines end with a line break, the last one too: one row under headings A and B gives
    // "A\tB\nx\ty\n".
    return lines.join(u'\n') + u'\n';
}

void RecordTable::copy_selected_row() const
{
    QList<int> rows;
    // Selected rows are proxy rows; single selection gives at most one.
    for (const QModelIndex& index : selectionModel()->selectedRows())
        rows << index.row();
    if (!rows.isEmpty())
        QApplication::clipboard()->setText(rows_text(rows));
}

void RecordTable::copy_shown_rows() const
{
    QList<int> rows;
    // Only rows that pass the filter are copied, top to bottom.
    for (int row = 0; row < m_filter->rowCount(); ++row)
        rows << row;
    if (!rows.isEmpty())
        QApplication::clipboard()->setText(rows_text(rows));
}
