#pragma once

#include <QDialog>

#include <optional>
#include <utility>
#include <vector>

#include "common/json.h"

class DebouncedSaver;
class QHBoxLayout;
class ObservedText;
class QLabel;
class QPushButton;
class QVBoxLayout;

struct AutosaveEditorTexts
{
    QString window_title;  // "Add Contact"
    QString saved_status;  // "Unfinished contact saved."
    QString save_button;   // "Save contact"
    QString check_title;   // error box title when saving is refused: "Please check the contact"
    int status_wrap = 460; // the status line wraps at this width
    QString saving_status; // shown at each change until stored ("Saving…"); empty: none
    // The status line before anything is stored.
    QString first_status = QStringLiteral("Unfinished entries save automatically.");
    // The form scrolls inside the window, above a footer that stays put.
    bool scrolling_form = false;
};

// The modal editor of the list sections. What is typed is stored as an unfinished entry
// 300 ms after the last change; "Save for later", Escape and the close box store at once and
// close only when that worked (or the user agrees to lose the typing); the save button saves
// the record. Subclasses build their form in `form()` and say what a snapshot is, how it is
// stored and how it is saved.
class AutosaveEditor : public QDialog
{
    Q_OBJECT
public:
    static inline const QString CLOSE_QUESTION =
        QStringLiteral("Close anyway? What you typed since the last save will be lost.");

    AutosaveEditor(QWidget* owner, const AutosaveEditorTexts& texts);
    ~AutosaveEditor() override;

    // Stores the snapshot now when something changed since it was last stored; false (and the
    // reason in the status line) when storing failed.
    bool flush();
    // "Save for later": stores, then closes; when storing fails, asks before closing.
    // True when the window closed.
    bool close_storing_first();
    // The save button: saves the record and closes, or shows why not and stays open.
    bool save();

    QString status() const;
    QPushButton* later_button() const { return m_later; }
    QPushButton* save_button() const { return m_save; }

Q_SIGNALS:
    // The record was saved; emitted just before editing_finished.
    void record_saved();
    // The window is closing after storing or saving; the page refreshes.
    void editing_finished();

protected:
    // Where the subclass puts its fields.
    QVBoxLayout* form() const { return m_form; }
    // A value of the entry under `key`, starting as `start`; made at first use and watched.
    ObservedText* field(const char* key, const QString& start = {});
    // A button in the footer, between "Save for later" and the save button.
    QPushButton* add_footer_button(const QString& text, const QString& object_name,
                                   const char* role);
    // Closes without storing what is typed (its unfinished entry is gone or must not return).
    void close_without_storing();
    // Each change of these restarts the autosave wait (not while `Loading` lives).
    void watch(ObservedText* value);

    // The entry as stored: by default every field, as text, in the order they were made.
    virtual Json snapshot() const;
    // Checked before saving; false stops the save (the subclass said why).
    virtual bool ready_to_save() { return true; }
    virtual void store_draft(const Json& values) = 0;
    virtual void save_record(const Json& values) = 0;

    // While one lives, changes are the editor filling itself, not typing.
    class Loading
    {
    public:
        explicit Loading(AutosaveEditor* editor) : m_editor(editor) { ++m_editor->m_loading; }
        ~Loading() { --m_editor->m_loading; }
        Loading(const Loading&) = delete;
        Loading& operator=(const Loading&) = delete;

    private:
        AutosaveEditor* m_editor;
    };

    void reject() override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void changed();
    void finish();

    std::vector<std::pair<const char*, ObservedText*>> m_fields;
    AutosaveEditorTexts m_texts;
    QVBoxLayout* m_form;
    QLabel* m_status;
    QPushButton* m_later;
    QPushButton* m_save;
    QHBoxLayout* m_footer;
    DebouncedSaver* m_saver;
    int m_loading = 0;
    bool m_finishing = false;
    // What the form held when it was shown, then what was last stored: a form left as it was
    // leaves no unfinished entry behind.
    std::optional<Json> m_stored;
    bool m_stored_once = false;
};
