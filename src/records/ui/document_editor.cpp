/*
 * Builds the add-document dialog on top of AutosaveEditor. The constructor registers one field per
 * entry key, seeded from the stored unfinished entry or, for record_date, from today's date, and
 * then binds each form widget to its field by name. choose_file fills the read-only path field
 * from the system chooser. store_draft and save_record are the AutosaveEditor overrides: the first
 * keeps the unfinished entry through MedicalRecordsStore::save_draft, and the second adds the
 * document on a background task that works on a copy of the store.
 */
#include "records/ui/document_editor.h"

#include <QDate>
#include <QFileInfo>
#include <QGridLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <string_view>

#include "common/observed_text.h"
#include "common/text.h"
#include "widgets/busy_work.h"
#include "widgets/choice_combobox.h"
#include "widgets/file_dialogs.h"
#include "widgets/form_fields.h"
#include "widgets/style.h"

namespace {

// Texts the shared autosave editor shows for this dialog; the 25 MB in the first status matches
// MedicalRecordsStore::MAX_BYTES (26214400 bytes).
AutosaveEditorTexts document_editor_texts()
{
    AutosaveEditorTexts texts;
    texts.window_title = QStringLiteral("Add Medical Record");
    texts.saved_status = QStringLiteral("Unfinished entry saved.");
    texts.save_button = QStringLiteral("Save record");
    texts.check_title = QStringLiteral("Check medical record");
    texts.first_status =
        QStringLiteral("PDF, image or text file, up to 25 MB. Changes save automatically.");
    texts.status_wrap = 520;
    return texts;
}

// Width hint in characters for the line edits; the path field takes 12 fewer so that it and the
// Choose file button share one row.
constexpr int ENTRY_CHARS = 48;

} // namespace

DocumentEditor::DocumentEditor(QWidget* owner, const MedicalRecordsStore& store,
                               const Json& members)
    : AutosaveEditor(owner, document_editor_texts()), m_store(store)
{
    setObjectName(QStringLiteral("documentEditor"));
    const Loading loading(this);
    // The entry's keys outlive the constructor: the editor keeps them by pointer.
    static constexpr const char* KEYS[]{"member_id", "title", "record_date",
                                        "provider",  "notes", "path"};
    // Read once; a key missing from the stored entry keeps its default start value, while a stored
    // value, even an empty one, replaces it.
    const Json stored = m_store.draft();
    for (const char* key : KEYS) {
        // Only record_date has a default, today's date in yyyy-MM-dd form; every other field
        // starts empty.
        QString start = std::string_view(key) == "record_date"
                            ? QDate::currentDate().toString(Qt::ISODate)
                            : QString();
        if (stored.contains(key))
            start = text_field(stored, key);
        // The widgets below look their fields up by name, so this loop has to run before any of
        // them is built.
        field(key, start);
    }

    // Adds a label and its input as two consecutive form rows; buddy names the widget the label
    // focuses when it differs from the input, as for the date row, whose line edit sits inside it.
    auto add = [&](const QString& label, QWidget* input, QWidget* buddy = nullptr) {
        form()->addWidget(form::label(label, buddy ? buddy : input, this));
        form()->addWidget(input);
    };
    auto* member = form::member_box(members, field("member_id"), this, 45);
    add(QStringLiteral("Family member"), member);
    auto* title = form::line_edit(field("title"), this, ENTRY_CHARS);
    title->setObjectName(QStringLiteral("titleField"));
    add(QStringLiteral("Record title"), title);
    // date_field returns the whole row and hands back its inner line edit through the last
    // argument, which is then named and used as the label's buddy.
    QLineEdit* date = nullptr;
    QWidget* date_row =
        form::date_field(field("record_date"), this, QStringLiteral("record date"), &date);
    date->setObjectName(QStringLiteral("dateField"));
    add(QStringLiteral("Record date"), date_row, date);
    auto* provider = form::line_edit(field("provider"), this, ENTRY_CHARS);
    provider->setObjectName(QStringLiteral("providerField"));
    add(QStringLiteral("Doctor / hospital / clinic"), provider);
    auto* notes = form::line_edit(field("notes"), this, ENTRY_CHARS);
    notes->setObjectName(QStringLiteral("notesField"));
    add(QStringLiteral("Notes"), notes);

    auto* document_row = new QWidget(this);
    auto* row = new QHBoxLayout(document_row);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    auto* path = form::line_edit(field("path"), document_row, ENTRY_CHARS - 12);
    path->setObjectName(QStringLiteral("pathField"));
    // Typing is blocked here, so the path changes only through choose_file or the stored entry.
    path->setReadOnly(true);
    auto* choose = new QPushButton(QStringLiteral("Choose file"), document_row);
    choose->setObjectName(QStringLiteral("chooseFile"));
    // Without this the button could become the dialog's default and Enter would open the chooser.
    choose->setAutoDefault(false);
    style::style_secondary_button(choose, 11);
    row->addWidget(path, 1);
    row->addWidget(choose);
    add(QStringLiteral("Document"), document_row, path);
    connect(choose, &QPushButton::clicked, this, &DocumentEditor::choose_file);

    setTabOrder(member, title);
    member->setFocus();
}

void DocumentEditor::choose_file()
{
    const QString path = files::choose_to_open(
        this, QStringLiteral("Choose a document"),
        // Some file choosers match patterns case-sensitively: REPORT.PDF must show too.
        QStringLiteral("Medical documents (*.pdf *.png *.jpg *.jpeg *.txt *.PDF *.PNG *.JPG "
                       "*.JPEG *.TXT)"));
    // A cancelled chooser returns an empty path and leaves every field as it was.
    if (path.isEmpty())
        return;
    field("path")->set(path);
    // A typed title is kept; only a blank or all-space title is replaced. completeBaseName drops
    // the last suffix only, so "scan.final.pdf" gives "scan.final".
    if (field("title")->value().trimmed().isEmpty())
        field("title")->set(QFileInfo(path).completeBaseName());
}

void DocumentEditor::store_draft(const Json& values)
{
    m_store.save_draft(values);
}

void DocumentEditor::save_record(const Json& values)
{
    // Reading and storing up to 25 MB happens off the event loop.
    const MedicalRecordsStore store = m_store;
    wait_in_background(this, [store, values] { return store.add(values); });
}
