#pragma once

#include <QPointer>

#include <functional>
#include <optional>

#include "backup/backup_store.h"
#include "backup/ui/passphrase_widgets.h"
#include "settings/login_preference.h"
#include "widgets/progress_window.h"
#include "widgets/section_page.h"

class QTextEdit;

// The restore question for a checked archive's manifest. The creation time is shown only
// when it has the shape YYYY-MM-DDTHH:MM:SS; anything else in that field reads "Unknown".
QString restore_question(const Json& manifest);

// "Backup & Restore": makes backup archives anywhere, restores one after a check and the
// user's yes, and lists the latest backups made on this computer. Every operation runs on a
// worker behind a ProgressWindow, so the window keeps painting.
class BackupPage : public SectionPage
{
    Q_OBJECT
public:
    BackupPage(const SectionContext& context, QWidget* parent = nullptr);
    ~BackupPage() override;

    // Shows the history again.
    void refresh();
    // "Create Backup".
    void create();
    // "Restore Backup".
    void choose_restore();

    // Runs `operation` (no widgets) on a worker behind the progress window titled `title`;
    // then, on the event loop, refreshes the history and runs `completion` with its value, or
    // shows its error in a box with the same title.
    template <typename Operation, typename Completion>
    void work(const QString& title, Operation operation, Completion completion)
    {
        m_progress = run_with_progress(this, title, std::move(operation),
                                       [this, title, completion](const auto& result) {
                                           end_progress();
                                           if (result.value)
                                               completion(*result.value);
                                           else
                                               show_failure(title, result.error);
                                           Q_EMIT operation_finished();
                                       });
    }

    ProgressWindow* progress_window() const { return m_progress; }
    // For tests: what writes the login entry after a restore.
    void set_login_start(LoginStart login_start) { m_login_start = std::move(login_start); }

Q_SIGNALS:
    // An operation's result was handled (its box answered).
    void operation_finished();

private:
    void end_progress();
    void show_failure(const QString& title, const QString& error);
    void restore(const QString& path, const SharedPassphrase& passphrase = nullptr);

    std::optional<BackupStore> m_store;
    QTextEdit* m_history = nullptr;
    PassphraseFields* m_passphrase_fields = nullptr;
    QPointer<ProgressWindow> m_progress;
    LoginStart m_login_start;
};
