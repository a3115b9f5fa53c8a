#pragma once

#include <QString>

#include <deque>
#include <functional>
#include <vector>

class QWidget;

// Every message box of the program goes through these, so that user, archive and network
// text is always shown as plain text, and tests can answer boxes before they come up.
namespace boxes {

void show_error(QWidget* parent, const QString& title, const QString& text);
// Something the user can put right (a value to check), rather than a failure.
void show_warning(QWidget* parent, const QString& title, const QString& text);
void show_info(QWidget* parent, const QString& title, const QString& text);
// A Yes/No question; true for Yes. `default_yes` picks the button Return presses.
bool ask_yes_no(QWidget* parent, const QString& title, const QString& text,
                bool default_yes = false);

// Runs `work`; when it throws, shows an error box with this title and the error's text and
// returns false.
bool report_errors(QWidget* parent, const QString& title, const std::function<void()>& work);

} // namespace boxes

// For tests: while it lives, no box is shown. Each box is recorded in `shown`, and questions
// take their answers from `answers` in order (the box's default when none is left).
class MessageBoxScript
{
public:
    enum class Kind { Error, Warning, Info, Question };
    struct Box
    {
        Kind kind;
        QString title;
        QString text;
    };

    MessageBoxScript();
    explicit MessageBoxScript(std::deque<bool> answers);
    ~MessageBoxScript();
    MessageBoxScript(const MessageBoxScript&) = delete;
    MessageBoxScript& operator=(const MessageBoxScript&) = delete;

    std::deque<bool> answers;
    std::vector<Box> shown;
};
