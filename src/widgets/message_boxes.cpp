/*
 * Gives the program its message boxes and its yes/no question through one switch. While a
 * MessageBoxScript lives, g_message_script points at it, and each call is recorded instead of
 * shown, with questions answered from its queue. Without a script, a modal QMessageBox runs.
 */
#include "widgets/message_boxes.h"

#include <QMessageBox>

#include <exception>

namespace {

MessageBoxScript* g_message_script = nullptr;

QMessageBox::StandardButton show_box(QWidget* parent, QMessageBox::Icon icon, const QString& title,
                                     const QString& text, QMessageBox::StandardButtons buttons,
                                     QMessageBox::StandardButton default_button)
{
    QMessageBox box(icon, title, text, buttons, parent);
    // Qt would otherwise guess that text looking like markup is rich text.
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(default_button);
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

// Returns true when the call was recorded, which tells the caller to show nothing.
bool recorded(MessageBoxScript::Kind kind, const QString& title, const QString& text)
{
    if (!g_message_script)
        return false;
    g_message_script->shown.push_back({kind, title, text});
    return true;
}

} // namespace

namespace boxes {

void show_error(QWidget* parent, const QString& title, const QString& text)
{
    if (!recorded(MessageBoxScript::Kind::Error, title, text))
        show_box(parent, QMessageBox::Critical, title, text, QMessageBox::Ok, QMessageBox::Ok);
}

void show_warning(QWidget* parent, const QString& title, const QString& text)
{
    if (!recorded(MessageBoxScript::Kind::Warning, title, text))
        show_box(parent, QMessageBox::Warning, title, text, QMessageBox::Ok, QMessageBox::Ok);
}

void show_info(QWidget* parent, const QString& title, const QString& text)
{
    if (!recorded(MessageBoxScript::Kind::Info, title, text))
        show_box(parent, QMessageBox::Information, title, text, QMessageBox::Ok, QMessageBox::Ok);
}

bool ask_yes_no(QWidget* parent, const QString& title, const QString& text, bool default_yes)
{
    if (recorded(MessageBoxScript::Kind::Question, title, text)) {
        // An exhausted queue answers the way the default button would.
        if (g_message_script->answers.empty())
            return default_yes;
        const bool answer = g_message_script->answers.front();
        g_message_script->answers.pop_front();
        return answer;
    }
    // The result of exec is the button that was pressed; anything but Yes counts as no.
    return show_box(parent, QMessageBox::Question, title, text, QMessageBox::Yes | QMessageBox::No,
                    default_yes ? QMessageBox::Yes : QMessageBox::No) == QMessageBox::Yes;
}

bool report_errors(QWidget* parent, const QString& title, const std::function<void()>& work)
{
    QString message;
    try {
        // Only std::exception is caught; any other exception passes on to the caller with no box
        // shown.
        work();
        return true;
    } catch (const std::exception& error) {
        message = QString::fromUtf8(error.what());
    }
    // Shown outside the handler: the box runs an event loop of its own.
    show_error(parent, title, message);
    return false;
}

} // namespace boxes

MessageBoxScript::MessageBoxScript() : MessageBoxScript(std::deque<bool>{})
{}

MessageBoxScript::MessageBoxScript(std::deque<bool> answers_in) : answers(std::move(answers_in))
{
    // Each script constructed takes over the pointer; the destructor clears it, whichever script
    // was set at the time.
    g_message_script = this;
}

MessageBoxScript::~MessageBoxScript()
{
    g_message_script = nullptr;
}
