#pragma once

#include "records/medical_records_store.h"
#include "widgets/autosave_editor.h"

// "Add Medical Record": one document chosen for a member, with its title, date, provider and
// notes. What is typed is kept as the one unfinished add-document entry.
class DocumentEditor : public AutosaveEditor
{
    Q_OBJECT
public:
    // `members` as read by the page (by id); the form starts from today's date and the
    // stored unfinished entry.
    DocumentEditor(QWidget* owner, const MedicalRecordsStore& store, const Json& members);

    // The file chooser's answer: the path, and the title from the file name when still empty.
    void choose_file();

protected:
    void store_draft(const Json& values) override;
    void save_record(const Json& values) override;

private:
    MedicalRecordsStore m_store;
};
