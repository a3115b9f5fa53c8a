#pragma once

#include <QPointer>
#include <QString>

#include <vector>

#include "widgets/control_bar.h"
#include "widgets/record_table.h"
#include "widgets/section_page.h"

#include "widgets/autosave_editor.h"
class HeaderBand;
class QLabel;
class QPlainTextEdit;
class QPushButton;

// The framed box beside a list: a white title strip over read-only, wrapping plain text, and
// an optional button below it.
class DetailsPane : public QFrame
{
    Q_OBJECT
public:
    DetailsPane(const QString& title, const QString& button_text, QWidget* parent = nullptr);

    void set_text(const QString& text);
    QString text() const;
    QPlainTextEdit* text_view() const { return m_text; }
    QPushButton* button() const { return m_button; } // null without one

private:
    QPlainTextEdit* m_text;
    QPushButton* m_button = nullptr;
};

// What a list section tells the shared page about itself.
struct RecordPageTexts
{
    QString title;
    QString description;
    ControlBarOptions controls;
    QString hint;
    std::vector<RecordColumn> columns;
    int row_height = 32;
    QString details_title;
    QString details_button; // empty: none
    QString no_selection;   // details text with nothing selected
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

    HeaderBand* header() const { return m_header; }
    ControlBar* controls() const { return m_controls; }
    RecordTable* table() const { return m_table; }
    DetailsPane* details() const { return m_details; }
    AutosaveEditor* open_editor_window() const { return m_editor; }

protected:
    // The details of the row with this key.
    virtual QString details_for(const QString& key) const = 0;

    // Shows these rows, keeping the selection when its key is still shown.
    void show_rows(std::vector<RecordRow> rows);
    // Redraws the details of the selected row.
    void show_details();
    // Leaves only the header: the section could not open its records.
    void show_unavailable();

    // Raises the open editor; true when there was one.
    bool raise_editor();
    // Shows a new editor, placed 80 pixels right and 40 down from the page's corner; the page
    // refreshes when it closes.
    void show_editor(AutosaveEditor* editor);

private:
    HeaderBand* m_header;
    ControlBar* m_controls;
    QWidget* m_body;
    RecordTable* m_table;
    DetailsPane* m_details;
    QString m_no_selection;
    QPointer<AutosaveEditor> m_editor;
};
