#pragma once

#include <QAbstractTableModel>
#include <QHash>
#include <QSortFilterProxyModel>
#include <QStringList>
#include <QTableView>

class QLabel;

#include <span>
#include <vector>

// A column of a record table: its key, heading and starting width in pixels.
struct RecordColumn
{
    const char* key;
    const char* label;
    int width;
};

// One row: its identity (kept across refreshes and filtering), the cells in column order,
// the value the page's filter box matches (empty matches only "all"), and the case-folded
// text a search looks in.
struct RecordRow
{
    QString key;
    QStringList cells;
    QString filter_key;
    QString search_text;
    QString second_filter_key = {}; // matched by a page's second filter box
    bool unfinished = false;        // holds changes not saved yet: shown in italics
};

// The rows, read-only. Replaced whole on refresh; never rebuilt while filtering.
class RecordModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    RecordModel(std::span<const RecordColumn> columns, QObject* parent = nullptr);

    void set_rows(std::vector<RecordRow> rows);
    const RecordRow& row_at(int row) const { return m_rows[static_cast<size_t>(row)]; }
    // Source row of a key, or -1.
    int row_of(const QString& key) const { return m_index.value(key, -1); }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    std::vector<RecordColumn> m_columns;
    std::vector<RecordRow> m_rows;
    QHash<QString, int> m_index;
};

// Keeps the rows whose filter key equals the chosen one (any, when empty) and whose search
// text holds the folded search.
class RecordFilterModel : public QSortFilterProxyModel
{
    Q_OBJECT
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;
    void set_filter(const QString& filter_key, const QString& folded_search,
                    const QString& second_filter_key = {});

protected:
    bool filterAcceptsRow(int source_row, const QModelIndex& source_parent) const override;

private:
    QString m_filter_key;
    QString m_second_filter_key;
    QString m_search;
};

// The single-selection table of the list sections: headings only, fixed row height, no
// sorting. The selection follows the row's key through refreshes and filtering, and is
// cleared when the row is no longer shown.
class RecordTable : public QTableView
{
    Q_OBJECT
public:
    RecordTable(std::span<const RecordColumn> columns, int row_height, QWidget* parent = nullptr);

    // Replaces the rows, keeping the selected key when it is still shown.
    void set_rows(std::vector<RecordRow> rows);
    // `search` as typed: trimmed and case-folded here.
    void set_filter(const QString& filter_key, const QString& search,
                    const QString& second_filter_key = {});

    // The selected row's key, or empty.
    QString selected_key() const;
    void select_key(const QString& key);
    int shown_count() const;
    // Keys of the rows shown, top to bottom.
    QStringList shown_keys() const;
    const RecordModel* records() const { return m_model; }
    // The line shown in the table's area while it has no records at all.
    void set_empty_text(const QString& text);

Q_SIGNALS:
    // The selection changed (also to none).
    void selected_row_changed(const QString& key);
    // Double-click or Enter on a row.
    void row_activated(const QString& key);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void reselect(const QString& key);
    void show_empty_line();

    RecordModel* m_model;
    RecordFilterModel* m_filter;
    QLabel* m_empty_line = nullptr;
    QString m_last_key;
    // While rows change underneath the view, the selection it reports is not yet the answer.
    bool m_changing_rows = false;
};
