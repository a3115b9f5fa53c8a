#include "widgets/record_table.h"

#include <QFont>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QScopedValueRollback>

#include "common/text.h"
#include "widgets/style.h"

RecordModel::RecordModel(std::span<const RecordColumn> columns, QObject* parent)
    : QAbstractTableModel(parent), m_columns(columns.begin(), columns.end())
{}

void RecordModel::set_rows(std::vector<RecordRow> rows)
{
    beginResetModel();
    m_rows = std::move(rows);
    m_index.clear();
    m_index.reserve(static_cast<qsizetype>(m_rows.size()));
    for (size_t i = 0; i < m_rows.size(); ++i)
        m_index.insert(m_rows[i].key, static_cast<int>(i));
    endResetModel();
}

int RecordModel::rowCount(const QModelIndex& parent) const
{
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
    if (role == Qt::FontRole && row_at(index.row()).unfinished) {
        QFont italic;
        italic.setItalic(true);
        return italic;
    }
    if (role != Qt::DisplayRole && role != Qt::AccessibleTextRole)
        return {};
    const QStringList& cells = row_at(index.row()).cells;
    return index.column() < cells.size() ? cells[index.column()] : QString();
}

QVariant RecordModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
        section >= static_cast<int>(m_columns.size()))
        return {};
    return QString::fromUtf8(m_columns[static_cast<size_t>(section)].label);
}

void RecordFilterModel::set_filter(const QString& filter_key, const QString& folded_search,
                                   const QString& second_filter_key)
{
    if (filter_key == m_filter_key && folded_search == m_search &&
        second_filter_key == m_second_filter_key)
        return;
    m_filter_key = filter_key;
    m_second_filter_key = second_filter_key;
    m_search = folded_search;
    invalidateRowsFilter();
}

bool RecordFilterModel::filterAcceptsRow(int source_row, const QModelIndex&) const
{
    const auto* model = static_cast<const RecordModel*>(sourceModel());
    const RecordRow& row = model->row_at(source_row);
    if (!m_filter_key.isEmpty() && row.filter_key != m_filter_key)
        return false;
    if (!m_second_filter_key.isEmpty() && row.second_filter_key != m_second_filter_key)
        return false;
    return m_search.isEmpty() || row.search_text.contains(m_search);
}

RecordTable::RecordTable(std::span<const RecordColumn> columns, int row_height, QWidget* parent)
    : QTableView(parent), m_model(new RecordModel(columns, this)),
      m_filter(new RecordFilterModel(this))
{
    m_filter->setSourceModel(m_model);
    setModel(m_filter);
    style::set_role(this, style::role::RECORD_TABLE);
    setFont(style::font(11));
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSortingEnabled(false);
    setWordWrap(false);
    setShowGrid(false);
    setAlternatingRowColors(true);
    setTabKeyNavigation(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);

    // Fixed heights let the view lay out thousands of rows without measuring them.
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(static_cast<int>(row_height * style::text_scale()));

    QHeaderView* header = horizontalHeader();
    header->setSectionsClickable(false);
    header->setHighlightSections(false);
    header->setMinimumSectionSize(70);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    header->setStretchLastSection(true);
    header->setFont(style::font(11, true));
    style::set_role(header, style::role::RECORD_TABLE);
    for (size_t i = 0; i < columns.size(); ++i)
        header->resizeSection(static_cast<int>(i), columns[i].width);

    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        if (m_changing_rows)
            return;
        const QString key = selected_key();
        if (key == m_last_key)
            return;
        m_last_key = key;
        Q_EMIT selected_row_changed(key);
    });
    connect(this, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
        if (index.isValid())
            Q_EMIT row_activated(selected_key());
    });
}

void RecordTable::set_rows(std::vector<RecordRow> rows)
{
    const QString key = selected_key();
    {
        // A reset drops the selection without telling; the key is put back below.
        const QScopedValueRollback changing(m_changing_rows, true);
        m_model->set_rows(std::move(rows));
    }
    reselect(key);
    show_empty_line();
}

void RecordTable::set_empty_text(const QString& text)
{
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
    m_empty_line->setText(text);
    show_empty_line();
}

void RecordTable::show_empty_line()
{
    if (!m_empty_line)
        return;
    m_empty_line->setGeometry(viewport()->rect());
    m_empty_line->setVisible(m_model->rowCount() == 0);
}

void RecordTable::resizeEvent(QResizeEvent* event)
{
    QTableView::resizeEvent(event);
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
        m_filter->set_filter(filter_key, fold_case(search.trimmed()), second_filter_key);
    }
    reselect(key);
}

QString RecordTable::selected_key() const
{
    const QModelIndexList rows = selectionModel()->selectedRows();
    if (rows.isEmpty())
        return {};
    return m_model->row_at(m_filter->mapToSource(rows.first()).row()).key;
}

void RecordTable::select_key(const QString& key)
{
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
    const int source_row = key.isEmpty() ? -1 : m_model->row_of(key);
    const QModelIndex shown =
        source_row < 0 ? QModelIndex() : m_filter->mapFromSource(m_model->index(source_row, 0));
    if (shown.isValid()) {
        selectionModel()->setCurrentIndex(shown, QItemSelectionModel::ClearAndSelect |
                                                     QItemSelectionModel::Rows);
        scrollTo(shown);
    } else {
        selectionModel()->clearSelection();
        selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
    }
    // Resets and filtering may change the selection without a signal; report what is true.
    const QString now = selected_key();
    if (now != m_last_key) {
        m_last_key = now;
        Q_EMIT selected_row_changed(now);
    }
}

void RecordTable::keyPressEvent(QKeyEvent* event)
{
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        !selected_key().isEmpty()) {
        Q_EMIT row_activated(selected_key());
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}
