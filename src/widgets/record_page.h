#pragma once

#include <QColor>
#include <QFrame>
#include <QPointer>
#include <QString>

#include <vector>

#include "common/background.h"
#include "widgets/control_bar.h"
#include "widgets/record_table.h"
#include "widgets/section_page.h"

#include "widgets/autosave_editor.h"
class HeaderBand;
class QHBoxLayout;
class QVBoxLayout;
class QLabel;
class QPushButton;
class QSplitter;
class QTextBrowser;

// A piece of details text: always plain text, in the given colours (invalid: the pane's own);
// a link piece is underlined and reports a click through DetailsPane::link_activated.
struct DetailsSpan
{
    QString text;
    QColor background = {};
    QColor foreground = {};
    bool link = false;
    double points = 0; // 0: the pane's own size
    bool bold = false;
};

// The framed box beside a list: a white title strip over read-only, wrapping text, and
// buttons below it that act on the selected row.
class DetailsPane : public QFrame
{
    Q_OBJECT
public:
    DetailsPane(const QString& title, QWidget* parent = nullptr);

    void set_text(const QString& text);
    void set_spans(const std::vector<DetailsSpan>& spans);
    QString text() const;
    QTextBrowser* text_view() const { return m_text; }

    // A button at the foot of the box, enabled only while a row is selected.
    QPushButton* add_button(const QString& text, const QString& object_name,
                            const char* role = nullptr);
    QPushButton* button(int index = 0) const; // null when there is no such button
    const std::vector<QPushButton*>& buttons() const { return m_buttons; }

Q_SIGNALS:
    void link_activated();

private:
    QTextBrowser* m_text;
    QHBoxLayout* m_button_row;
    std::vector<QPushButton*> m_buttons;
};

// What a list section tells the shared page about itself.
struct RecordPageTexts
{
    QString title;
    QString description;
    ControlBarOptions controls; // no add text: no control bar
    QString hint;
    std::vector<RecordColumn> columns;
    int row_height = 32;
    QString details_title;
    QString details_button; // a first button under the details; empty: none
    QString no_selection;   // details text with nothing selected
    // A line under the list: the number of shown rows and the one or the many form after it
    // ("1 reading shown", "2 readings shown"); empty: none.
    QString count_one;
    QString count_many;
    // What the "Add a family member" box says when an editor is asked for with no member.
    QString no_members;
};

// The shape every list section shares: header band, control bar, a hint, and a 3 : 2 work
// area with the record table and the details pane. A section supplies its rows, the details
// of a row and its editor; filtering, reselection and the one-editor rule live here.
class RecordListPage : public SectionPage
{
    Q_OBJECT
public:
    RecordListPage(const RecordPageTexts& texts, QWidget* parent = nullptr);

    // Reloads the section's records (showing its own error box when that fails).
    virtual void refresh() = 0;

    bool can_close() override;
    bool store_unfinished() override;
    bool loading() const override;

    HeaderBand* header() const { return m_header; }
    ControlBar* controls() const { return m_controls; } // null without one
    RecordTable* table() const { return m_table; }
    DetailsPane* details() const { return m_details; }
    AutosaveEditor* open_editor_window() const { return m_editor; }

protected:
    // The details of the row with this key.
    virtual QString details_for(const QString& key) const = 0;
    // Writes the details of a selected row into the pane; by default details_for as plain text.
    virtual void fill_details(const QString& key);

    // Escape in a search with text clears the search first; otherwise it leaves the section.
    void keyPressEvent(QKeyEvent* event) override;

    // Reads on a worker and shows on the event loop: `work` (touching no widget) returns what
    // `done` shows. The page stays usable meanwhile, with "Loading…" in the list when the
    // wait is long. A later load overtakes an earlier one, whose result is dropped; nothing
    // arrives once the page is gone. A failure shows `error_title` with its sentence.
    template <typename Work, typename Done>
    void load_in_background(const QString& error_title, Work work, Done done)
    {
        const quint64 generation = start_loading();
        run_in_background(this, std::move(work),
                          [this, generation, error_title, done = std::move(done)](auto result) {
                              if (generation != m_load_generation)
                                  return;
                              finish_loading();
                              if (!result.value)
                                  show_load_error(error_title, result.error);
                              else
                                  done(std::move(*result.value));
                          });
    }

    // Shows these rows, keeping the selection when its key is still shown, or selecting
    // `select` when it is given and shown (nothing when it is hidden).
    void show_rows(std::vector<RecordRow> rows, const QString& select = {});
    // For a page without a control bar: shows only the rows of this filter key (all: empty).
    void filter_rows(const QString& filter_key);
    // Redraws the details of the selected row.
    void show_details();
    // Leaves only the header: the section could not open its records.
    void show_unavailable();
    // Puts a widget between the header band and the controls (a row of counters).
    void add_above_controls(QWidget* widget);
    // Called whenever the rows shown change: new rows, a filter, a search.
    virtual void shown_rows_changed() {}
    // Puts a widget under the table, in the list's column (a chart, a note), with a line
    // between them that the user can move.
    void add_below_table(QWidget* widget, int stretch = 0);

    // Raises the open editor; true when there was one.
    bool raise_editor();
    // With `no_members` (the household has no saved member), shows the "Add a family member"
    // box with the page's sentence and returns true: an entry needs a member to belong to.
    bool asks_for_a_member_first(bool no_members);
    // Shows a new editor, placed 80 pixels right and 40 down from the page's corner; the page
    // refreshes when it closes.
    void show_editor(AutosaveEditor* editor);

private:
    void apply_filters();
    void show_count();
    quint64 start_loading();
    void finish_loading();
    void show_load_error(const QString& title, const QString& error);

    HeaderBand* m_header;
    ControlBar* m_controls = nullptr;
    QWidget* m_body;
    QVBoxLayout* m_list_column;
    QSplitter* m_list_split = nullptr;
    RecordTable* m_table;
    DetailsPane* m_details;
    QLabel* m_count = nullptr;
    QString m_no_selection;
    QString m_count_one;
    QString m_count_many;
    QString m_no_members;
    QPointer<AutosaveEditor> m_editor;
    quint64 m_load_generation = 0;
};
