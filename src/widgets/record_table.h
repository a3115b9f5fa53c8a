#pragma once

#include <QAbstractTableModel>
#include <QHash>
#include <QSortFilterProxyModel>
#include <QStringList>
#include <QTableView>

#include <functional>
#include <span>
#include <vector>

class QAction;
class QLabel;
class QMenu;
class QTimer;

// How a column takes its width from its text. A whole column never cuts its values (dates,
// times, phones); a text column fits its values up to half again its least width; the rest
// column takes what is left of the table and cuts long values at their end. A table without
// a rest column gives the rest to its last column.
enum class ColumnFit { Text, Whole, Rest };

// A column of a record table: its key, heading, least width in pixels at the standard text
// size, and how it fits its text. No column is ever narrower than its heading.
struct RecordColumn
{
    const char* key;
    const char* label;
    int width;
    ColumnFit fit = ColumnFit::Text;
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
// cleared when the row is no longer shown. Its columns are as wide as the current font needs.
// Right-click, Shift+F10 or the Menu key open its menu: copying the row or every shown row,
// then the section's own actions on the selected row; Ctrl+C copies the selected row.
class RecordTable : public QTableView
{
    Q_OBJECT
public:
    RecordTable(std::span<const RecordColumn> columns, int row_height, QWidget* parent = nullptr);

    // Adds an action on the selected row to the table's menu ("Edit…", "Delete…").
    QAction* add_row_action(const QString& text, const QString& object_name,
                            std::function<void()> act);
    // Opens the menu at a point of the viewport; it closes itself when done.
    QMenu* open_menu(const QPoint& at);
    // The heading line and these shown rows (top row 0), tab-separated, one line each.
    QString rows_text(const QList<int>& shown_rows) const;
    void copy_selected_row() const;
    void copy_shown_rows() const;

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
    const std::vector<RecordColumn>& columns() const { return m_columns; }
    // The line shown in the table's area while it has no records at all.
    void set_empty_text(const QString& text);
    // While the rows are being read: no "nothing here" line, and "Loading…" only once the
    // wait has lasted LOADING_DELAY_MS, so quick loads do not flash it.
    void set_loading(bool loading);
    bool is_loading() const { return m_loading; }
    static constexpr int LOADING_DELAY_MS = 150;

Q_SIGNALS:
    // The selection changed (also to none).
    void selected_row_changed(const QString& key);
    // Double-click or Enter on a row.
    void row_activated(const QString& key);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool event(QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void reselect(const QString& key);
    void show_empty_line();
    // Fonts and row height for the current text size.
    void apply_text_size();
    // Widths for the current font and rows, then shared out over the table's width.
    void fit_columns();
    std::vector<const QString*> longest_cells(int column) const;
    void share_width();
    QPoint keyboard_menu_point() const;

    std::vector<RecordColumn> m_columns;
    std::vector<int> m_fitted;   // the widths the text asks for
    std::vector<int> m_headings; // the widths the headings need
    int m_rest = 0;              // the rest column
    int m_row_height;
    QAction* m_copy_row;
    QAction* m_copy_all;
    std::vector<QAction*> m_row_actions;
    RecordModel* m_model;
    RecordFilterModel* m_filter;
    QLabel* m_empty_line = nullptr;
    QString m_empty_text;
    bool m_loading = false;
    bool m_loading_shown = false;
    QTimer* m_loading_delay = nullptr;
    QString m_last_key;
    // While rows change underneath the view, the selection it reports is not yet the answer.
    bool m_changing_rows = false;
};
