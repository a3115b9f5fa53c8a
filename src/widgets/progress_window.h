#pragma once

#include <QApplication>
#include <QDialog>
#include <QPointer>

#include "common/background.h"
#include "common/progress.h"

// The small window shown while a long operation runs (a backup, a restore, the safety backup
// before a deletion). It holds the modal grab and cannot be closed by the user: neither its
// close box nor Escape ends it, only `finish`.
class ProgressWindow : public QDialog
{
    Q_OBJECT
public:
    ProgressWindow(const QString& title, QWidget* parent);
    // Shows how far the work has come, in thousandths; the bar moves on its own until then.
    void set_progress(int permille);
    int progress() const;
    void finish();

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;
};

// Runs `operation` (no widgets) on a worker behind a progress window titled `title`, owned by
// `owner`; the operation's progress reports move the bar. `done` gets the BackgroundResult on
// the event loop, with the window still up: it calls `finish` (and deletes it) itself.
template <typename Operation, typename Done>
ProgressWindow* run_with_progress(QWidget* owner, const QString& title, Operation operation,
                                  Done done)
{
    auto* progress_window = new ProgressWindow(title, owner);
    progress_window->open();
    // The worker's reports reach the window through the event loop, one per thousandth.
    QPointer<ProgressWindow> window = progress_window;
    auto reported = [operation = std::move(operation), window]() {
        const progress::Scope scope([window, last = -1](double fraction) mutable {
            const int permille = static_cast<int>(fraction * 1000);
            if (permille == last)
                return;
            last = permille;
            QMetaObject::invokeMethod(
                qApp,
                [window, permille] {
                    if (window)
                        window->set_progress(permille);
                },
                Qt::QueuedConnection);
        });
        return operation();
    };
    run_in_background(owner, std::move(reported), std::move(done));
    return progress_window;
}
