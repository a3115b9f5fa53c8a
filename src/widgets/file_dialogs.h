#pragma once

#include <QString>

#include <deque>
#include <functional>
#include <vector>

class QWidget;

// The program's file choosers and its hand-over of files to the system's viewer, in one
// place, so that tests can answer them.
namespace files {

// An existing file to read, of the type described by `filter` ("Medical documents (*.pdf)");
// empty when cancelled.
QString choose_to_open(QWidget* parent, const QString& title, const QString& filter);
// Where to write: proposes `proposed_name`; `default_suffix` ("pdf") is added to a name
// typed without one. Empty when cancelled.
QString choose_to_save(QWidget* parent, const QString& title, const QString& proposed_name,
                       const QString& filter, const QString& default_suffix);
// Hands a file to the system's default application. `when_not_opened` runs (on the event
// loop, while `owner` lives) when no application could show it — also when the opener only
// finds that out after it started, as it does on a desktop without a viewer for the type.
void open_with_system(const QString& path, QWidget* owner, std::function<void()> when_not_opened);

} // namespace files

// For tests: while it lives, no chooser is shown; each takes the next of `answers` (empty
// when none is left: cancelled). What was proposed and opened is recorded.
class FileDialogScript
{
public:
    explicit FileDialogScript(std::deque<QString> answers = {}, bool opens = true);
    ~FileDialogScript();
    FileDialogScript(const FileDialogScript&) = delete;
    FileDialogScript& operator=(const FileDialogScript&) = delete;

    std::deque<QString> answers;
    bool opens;                    // what open_with_system reports
    std::vector<QString> proposed; // proposed names of save choosers, in order
    std::vector<QString> opened;   // paths handed to the system
};
