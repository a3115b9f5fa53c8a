#include "widgets/file_dialogs.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QUrl>

namespace {

FileDialogScript* g_script = nullptr;

QString next_answer()
{
    if (g_script->answers.empty())
        return {};
    QString answer = g_script->answers.front();
    g_script->answers.pop_front();
    return answer;
}

} // namespace

namespace files {

QString choose_to_open(QWidget* parent, const QString& title, const QString& filter)
{
    if (g_script)
        return next_answer();
    return QFileDialog::getOpenFileName(parent, title, QDir::homePath(), filter);
}

QString choose_to_save(QWidget* parent, const QString& title, const QString& proposed_name,
                       const QString& filter, const QString& default_suffix)
{
    if (g_script) {
        g_script->proposed.push_back(proposed_name);
        return next_answer();
    }
    QFileDialog dialog(parent, title, QDir(QDir::homePath()).filePath(proposed_name), filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(default_suffix);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

bool open_with_system(const QString& path)
{
    if (g_script) {
        g_script->opened.push_back(path);
        return g_script->opens;
    }
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

} // namespace files

FileDialogScript::FileDialogScript(std::deque<QString> answers_in, bool opens_in)
    : answers(std::move(answers_in)), opens(opens_in)
{
    g_script = this;
}

FileDialogScript::~FileDialogScript()
{
    g_script = nullptr;
}
