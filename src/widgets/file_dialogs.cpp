/*
 * Routes the program's open and save choosers, and its hand-over of files to the system viewer,
 * through one switch. While a FileDialogScript lives, g_dialog_script points at it, and each
 * function answers from its queue and records its arguments instead of showing anything. Without a
 * script, the real QFileDialog, the xdg-open process or QDesktopServices runs.
 */
#include "widgets/file_dialogs.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QPointer>
#include <QProcess>
#include <QUrl>

namespace {

// Set by the FileDialogScript constructor and cleared by its destructor, so it is non-null only
// while a script lives.
FileDialogScript* g_dialog_script = nullptr;

QString next_answer()
{
    // An exhausted queue reads as a cancelled chooser: the empty string.
    if (g_dialog_script->answers.empty())
        return {};
    QString answer = g_dialog_script->answers.front();
    g_dialog_script->answers.pop_front();
    return answer;
}

} // namespace

namespace files {

QString choose_to_open(QWidget* parent, const QString& title, const QString& filter)
{
    if (g_dialog_script)
        return next_answer();
    return QFileDialog::getOpenFileName(parent, title, QDir::homePath(), filter);
}

QString choose_to_save(QWidget* parent, const QString& title, const QString& proposed_name,
                       const QString& filter, const QString& default_suffix)
{
    if (g_dialog_script) {
        g_dialog_script->proposed.push_back(proposed_name);
        return next_answer();
    }
    // Starts in the home folder with the proposed name filled in; AnyFile lets the user name a
    // file that does not exist yet.
    QFileDialog dialog(parent, title, QDir(QDir::homePath()).filePath(proposed_name), filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(default_suffix);
    // Cancel, or an accept with no selection, both give the empty string that callers treat as
    // cancelled.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

void open_with_system(const QString& path, QWidget* owner, std::function<void()> when_not_opened)
{
    if (g_dialog_script) {
        g_dialog_script->opened.push_back(path);
        // A scripted failure calls when_not_opened at once, before returning, and without looking
        // at owner.
        if (!g_dialog_script->opens)
            when_not_opened();
        return;
    }
#ifdef Q_OS_LINUX
    // The desktop's opener reports a missing viewer only by its exit status, after it has
    // started, so it is watched here rather than trusted to have worked. It is owned by the
    // application: closing the window must not stop a viewer on its way up.
    auto* opener = new QProcess(qApp);
    opener->setProgram(QStringLiteral("xdg-open"));
    opener->setArguments({path});
    opener->setStandardInputFile(QProcess::nullDevice());
    opener->setStandardOutputFile(QProcess::nullDevice());
    opener->setStandardErrorFile(QProcess::nullDevice());
    // The QPointer turns null when owner is destroyed, so a late failure report is dropped instead
    // of reaching a closed window.
    auto failed = [guard = QPointer<QWidget>(owner), when_not_opened] {
        if (guard)
            when_not_opened();
    };
    QObject::connect(opener, &QProcess::finished, opener,
                     [opener, failed](int code, QProcess::ExitStatus status) {
                         if (status != QProcess::NormalExit || code != 0)
                             failed();
                         opener->deleteLater();
                     });
    QObject::connect(opener, &QProcess::errorOccurred, opener,
                     [opener, failed](QProcess::ProcessError error) {
                         // Only FailedToStart is handled here, because then finished never
                         // arrives; after other errors, finished still follows and does the
                         // reporting and deletion.
                         if (error != QProcess::FailedToStart)
                             return;
                         failed();
                         opener->deleteLater();
                     });
    opener->start();
#else
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(path)))
        when_not_opened();
#endif
}

} // namespace files

FileDialogScript::FileDialogScript(std::deque<QString> answers_in, bool opens_in)
    : answers(std::move(answers_in)), opens(opens_in)
{
    g_dialog_script = this;
}

FileDialogScript::~FileDialogScript()
{
    g_dialog_script = nullptr;
}
