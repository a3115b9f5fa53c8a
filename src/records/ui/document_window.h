#pragma once

#include <QPointer>

#include "records/medical_records_store.h"
#include "records/ui/document_editor.h"
#include "records/ui/records_window.h"

class QLabel;
class QLineEdit;
class QPushButton;
class ChoiceCombobox;
class RecordTable;

// "Medical Records": the household's stored documents, searched and filtered by member,
// opened in the system's viewer or saved elsewhere, and the add-document dialog.
class DocumentWindow : public RecordsWindow
{
    Q_OBJECT
public:
    DocumentWindow(QWidget* main_window, const MedicalRecordsStore& store, const Json& members);

    void refresh();
    // "+ Add Medical Record" and "Continue unfinished record" alike: the dialog resumes the
    // unfinished entry when there is one.
    void add_record();
    void open_selected();
    void save_selected_copy();

    RecordTable* table() const { return m_table; }
    DocumentEditor* editor() const { return m_editor; }
    bool close_storing_first() override;

Q_SIGNALS:
    // A document was added (or the unfinished entry changed): the activity list may differ.
    void records_changed();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void apply_filters();
    void show_selected();
    // The listed document with this id, or an empty object.
    Json document_of(const QString& key) const;

    MedicalRecordsStore m_store;
    Json m_members;
    Json m_documents = Json::array();
    ChoiceCombobox* m_member;
    QLineEdit* m_search;
    QPushButton* m_continue;
    RecordTable* m_table;
    QLabel* m_details;
    QPushButton* m_open;
    QPushButton* m_save_copy;
    QPointer<DocumentEditor> m_editor;
};
