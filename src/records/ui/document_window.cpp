/*
 * Shows the household's stored documents in a RecordTable, with a text search, a member filter, a
 * notes line for the selected row and buttons to open the document or save a copy. refresh reloads
 * the documents and the unfinished-entry state from MedicalRecordsStore, rebuilds the rows and
 * reapplies the filters. m_documents keeps the loaded objects, so the notes and file name are
 * looked up by the row key, the document id. Reading attachments and writing files run through
 * wait_in_background on store copies, with errors shown by boxes::report_errors. One add dialog is
 * tracked through a QPointer, and closing the window lets it store its entry first.
 */
#include "records/ui/document_window.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <stdexcept>

#include "common/durable_file.h"
#include "common/text.h"
#include "records/document_previews.h"
#include "records/ui/document_editor.h"
#include "widgets/busy_work.h"
#include "widgets/choice_combobox.h"
#include "widgets/file_dialogs.h"
#include "widgets/message_boxes.h"
#include "widgets/record_table.h"
#include "widgets/style.h"

namespace {

// Each column is a key, a heading and a starting width; refresh builds every row's cells in this
// same order.
constexpr RecordColumn DOCUMENT_COLUMNS[]{
    {"record_date", "Record Date", 110}, {"member", "Family Member", 160}, {"title", "Title", 220},
    {"provider", "Provider", 180},       {"filename", "Document", 180},
};

const QString NO_SELECTION = QStringLiteral("Select a document to open or save a copy.");

void write_file(const QString& path, const QByteArray& bytes)
{
    durable_file::save(path, bytes);
}

} // namespace

DocumentWindow::DocumentWindow(QWidget* main_window, const MedicalRecordsStore& store,
                               const Json& members)
    : RecordsWindow(main_window, QStringLiteral("Medical Records"),
                    QStringLiteral("Medical Records"),
                    QStringLiteral("Keep a local copy of a PDF, image or text document for a "
                                   "family member.")),
      m_store(store), m_members(members)
{
    setObjectName(QStringLiteral("documentWindow"));
    auto* bar = new QHBoxLayout;
    bar->setSpacing(10);
    auto* add =
        make_button(QStringLiteral("+ Add Medical Record"), "addRecord", style::role::ADD_BUTTON);
    m_continue = make_button(QStringLiteral("Continue unfinished record"), "continueRecord");
    // The two add buttons stacked, as on the list pages, so the bar fits a narrow window.
    auto* adds = new QVBoxLayout;
    adds->setSpacing(8);
    adds->addWidget(add);
    adds->addWidget(m_continue);
    bar->addLayout(adds);
    m_search = new QLineEdit(this);
    m_search->setObjectName(QStringLiteral("searchField"));
    m_search->setFont(style::font(11));
    // The field can narrow to about 6 average characters in a small window and grows to no more
    // than about 22.
    m_search->setMinimumWidth(m_search->fontMetrics().averageCharWidth() * 6 + 16);
    m_search->setMaximumWidth(m_search->fontMetrics().averageCharWidth() * 22 + 16);
    m_search->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* search_label = new QLabel(QStringLiteral("Search"), this);
    style::style_label(search_label, 11);
    search_label->setBuddy(m_search);
    m_search->setAccessibleName(QStringLiteral("Search"));
    m_member = member_filter(this, m_members, 25);
    m_member->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto* finders = new QHBoxLayout;
    finders->setSpacing(10);
    finders->addStretch(1);
    finders->addWidget(search_label);
    finders->addWidget(m_search, 1);
    // The filter's label above it: beside it the bar would not fit a narrow window.
    auto* member_column = new QVBoxLayout;
    member_column->setSpacing(2);
    member_column->addWidget(member_label(m_member));
    member_column->addWidget(m_member);
    finders->addLayout(member_column);
    bar->addLayout(finders, 1);
    // Top alignment keeps the search row level with the upper of the two stacked add buttons.
    bar->setAlignment(finders, Qt::AlignTop);
    content()->addLayout(bar);

    m_table = new RecordTable(DOCUMENT_COLUMNS, 32, this);
    m_table->setObjectName(QStringLiteral("documentTable"));
    m_table->setAccessibleName(QStringLiteral("Medical records"));
    content()->addWidget(m_table, 1);

    m_details = new QLabel(NO_SELECTION, this);
    m_details->setObjectName(QStringLiteral("documentDetails"));
    // Plain text, so notes the user typed are shown literally and never read as markup.
    m_details->setTextFormat(Qt::PlainText);
    m_details->setWordWrap(true);
    m_details->setMaximumWidth(850);
    style::style_label(m_details, 11);
    content()->addWidget(m_details);

    auto* actions = new QHBoxLayout;
    m_open = make_button(QStringLiteral("Open document"), "openDocument");
    m_save_copy = make_button(QStringLiteral("Save a copy"), "saveCopy");
    actions->addWidget(m_open);
    actions->addWidget(m_save_copy);
    actions->addStretch(1);
    content()->addLayout(actions);

    connect(add, &QPushButton::clicked, this, &DocumentWindow::add_record);
    connect(m_continue, &QPushButton::clicked, this, &DocumentWindow::add_record);
    connect(m_search, &QLineEdit::textChanged, this, &DocumentWindow::apply_filters);
    connect(m_member, &QComboBox::currentIndexChanged, this, &DocumentWindow::apply_filters);
    connect(m_table, &RecordTable::selected_row_changed, this, &DocumentWindow::show_selected);
    connect(m_table, &RecordTable::row_activated, this, &DocumentWindow::open_selected);
    connect(m_open, &QPushButton::clicked, this, &DocumentWindow::open_selected);
    connect(m_save_copy, &QPushButton::clicked, this, &DocumentWindow::save_selected_copy);
    // The first load ends in apply_filters and show_selected, which disable Open and Save a copy
    // until a row is selected.
    refresh();
}

void DocumentWindow::refresh()
{
    // m_documents, the Continue button and the table are replaced only after both reads succeed,
    // so a failed load leaves the previous list on screen.
    boxes::report_errors(this, QStringLiteral("Cannot open document"), [&] {
        Json documents = m_store.documents();
        const bool unfinished = !m_store.draft().empty();
        std::vector<RecordRow> rows;
        rows.reserve(documents.size());
        for (const Json& d : documents) {
            // All nine values, joined by spaces and case-folded, form the row's search text, so a
            // search also matches notes or the added time, which have no column.
            QStringList text;
            for (const char* key : {"id", "member_id", "title", "record_date", "provider", "notes",
                                    "filename", "added_at", "member_name"})
                text << text_field(d, key);
            // Row layout: the id as key, the five cells in column order, the member id that the
            // member filter compares, then the search text.
            rows.push_back(
                {text_field(d, "id"),
                 {text_field(d, "record_date"), text_field(d, "member_name"),
                  text_field(d, "title"), text_field(d, "provider"), text_field(d, "filename")},
                 text_field(d, "member_id"),
                 fold_case(text.join(u' '))});
        }
        m_documents = std::move(documents);
        // Continue is enabled only while a non-empty unfinished entry is stored.
        m_continue->setEnabled(unfinished);
        m_table->set_rows(std::move(rows));
        apply_filters();
    });
}

void DocumentWindow::apply_filters()
{
    // Filtering can hide the selected row, so the buttons and the notes line are recomputed right
    // after.
    m_table->set_filter(chosen_member_id(m_member, m_members), m_search->text());
    show_selected();
}

void DocumentWindow::show_selected()
{
    const QString key = m_table->selected_key();
    m_open->setEnabled(!key.isEmpty());
    m_save_copy->setEnabled(!key.isEmpty());
    if (key.isEmpty()) {
        m_details->setText(NO_SELECTION);
        return;
    }
    // An id that is not found gives an empty object, which shows as "Not entered".
    const QString notes = text_field(document_of(key), "notes");
    m_details->setText(QStringLiteral("Notes: ") +
                       (notes.isEmpty() ? QStringLiteral("Not entered") : notes));
}

Json DocumentWindow::document_of(const QString& key) const
{
    for (const Json& document : m_documents)
        if (text_field(document, "id") == key)
            return document;
    return Json::object();
}

void DocumentWindow::add_record()
{
    // While a dialog is open, both add buttons only bring it forward; the QPointer becomes null
    // once that dialog is destroyed.
    if (m_editor) {
        m_editor->raise();
        m_editor->activateWindow();
        return;
    }
    // With no saved members there would be no one to pick in the form, so the dialog is refused.
    if (m_members.empty()) {
        boxes::show_info(this, QStringLiteral("Add a family member"),
                         QStringLiteral("Please save a family member first."));
        return;
    }
    DocumentEditor* editor = nullptr;
    // The editor's constructor reads the stored entry and can throw; in that case nothing is shown
    // and m_editor stays null.
    if (!boxes::report_errors(this, QStringLiteral("Cannot open document"),
                              [&] { editor = new DocumentEditor(this, m_store, m_members); }))
        return;
    m_editor = editor;
    // After the dialog finishes, the list is reloaded and records_changed tells the rest of the
    // program that the activity list may differ.
    connect(editor, &AutosaveEditor::editing_finished, this, [this] {
        refresh();
        Q_EMIT records_changed();
    });
    editor->resize(editor->sizeHint());
    editor->show();
    editor->raise();
    editor->activateWindow();
}

void DocumentWindow::open_selected()
{
    const QString key = m_table->selected_key();
    if (key.isEmpty())
        return;
    // The store and the id are copied so that the background task touches nothing owned by the
    // window.
    const MedicalRecordsStore store = m_store;
    const qint64 id = key.toLongLong();
    QString path;
    if (!boxes::report_errors(this, QStringLiteral("Cannot open document"), [&] {
            path = wait_in_background(this, [store, id] {
                const auto [filename, bytes] = store.attachment(id);
                // The attachment's bytes are written under the family's data folder, and the
                // returned path is what the system viewer is asked to open.
                return previews::write(store.family().data_folder(), filename, bytes);
            });
        }))
        return;
    // This callback runs only when no program could be started for the file.
    files::open_with_system(path, this, [this] {
        boxes::show_error(this, QStringLiteral("Cannot open document"),
                          QStringLiteral("The program for this kind of document could not be "
                                         "started."));
    });
}

void DocumentWindow::save_selected_copy()
{
    const QString key = m_table->selected_key();
    if (key.isEmpty())
        return;
    // Only the name is proposed: a restored record cannot point the chooser elsewhere.
    const QString filename = QFileInfo(text_field(document_of(key), "filename")).fileName();
    // For "scan.final.PDF" the suffix is "PDF" and the filter becomes "Document (*.PDF)"; a name
    // without a suffix gets no filter.
    const QString suffix = QFileInfo(filename).suffix();
    const QString path = files::choose_to_save(
        this, QStringLiteral("Save a copy"), filename,
        suffix.isEmpty() ? QString() : QStringLiteral("Document (*.%1)").arg(suffix), suffix);
    if (path.isEmpty())
        return;
    const MedicalRecordsStore store = m_store;
    const qint64 id = key.toLongLong();
    boxes::report_errors(this, QStringLiteral("Cannot open document"), [&] {
        wait_in_background(this, [store, id, path] {
            // The bytes come from the store again, because the listed documents never carry their
            // content.
            write_file(path, store.attachment(id).second);
            return true;
        });
    });
}

bool DocumentWindow::close_storing_first()
{
    // A dialog that refuses to close keeps this window open as well; otherwise the result is
    // close()'s.
    if (m_editor && !m_editor->close_storing_first())
        return false;
    return close();
}

void DocumentWindow::closeEvent(QCloseEvent* event)
{
    // The add dialog is modal, so this comes from the section closing: what it holds is
    // stored first.
    if (m_editor && !m_editor->close_storing_first()) {
        // Ignoring the event keeps the section open together with the dialog and its entry.
        event->ignore();
        return;
    }
    RecordsWindow::closeEvent(event);
}
