#pragma once

#include <QLineEdit>
#include <QVBoxLayout>

#include <stdexcept>
#include <string>
#include <vector>

#include "common/json.h"
#include "common/observed_text.h"
#include "widgets/autosave_editor.h"

// What a FakeEditor stored and saved, and how its store and save are to fail. It lives
// outside the editor so that tests can read it after the window has deleted itself.
struct FakeEditorLog
{
    std::vector<Json> drafts;
    std::vector<Json> saved;
    std::string store_error; // non-empty: storing throws this
    std::string save_error;  // non-empty: saving throws this
};

// An autosaving editor with one watched text field, storing into a FakeEditorLog.
class FakeEditor : public AutosaveEditor
{
public:
    static AutosaveEditorTexts texts()
    {
        AutosaveEditorTexts texts;
        texts.window_title = QStringLiteral("Add Entry");
        texts.saved_status = QStringLiteral("Unfinished entry saved.");
        texts.save_button = QStringLiteral("Save entry");
        texts.check_title = QStringLiteral("Please check the entry");
        return texts;
    }

    FakeEditor(QWidget* owner, FakeEditorLog& log) : AutosaveEditor(owner, texts()), m_log(log)
    {
        name = new ObservedText({}, this);
        watch(name);
        // A field to hold focus, so that keys reach the dialog as they do when typing.
        field = new QLineEdit(this);
        form()->addWidget(field);
    }

    // Fills the field the way an editor shows a stored entry: not typing.
    void load(const QString& text)
    {
        const Loading loading(this);
        name->set(text);
    }

    ObservedText* name;
    QLineEdit* field;

protected:
    Json snapshot() const override { return Json{{"name", name->value().toStdString()}}; }

    void store_draft(const Json& values) override
    {
        if (!m_log.store_error.empty())
            throw std::runtime_error(m_log.store_error);
        m_log.drafts.push_back(values);
    }

    void save_record(const Json& values) override
    {
        if (!m_log.save_error.empty())
            throw std::runtime_error(m_log.save_error);
        m_log.saved.push_back(values);
    }

private:
    FakeEditorLog& m_log;
};
