#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <cstdio>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

// The program's command line: one reader for every mode, so each refuses an unknown option,
// an option given twice, an option without its value and a stray argument the same way, with
// the same sentences and the same usage line. A mode only declares its own options.

namespace command_line {

// One option of a mode. The mode's own option comes first (`--backup PATH`).
struct Option
{
    Option(QString name, QString value = {}, QString needs = {}, QString help = {},
           QStringList choices = {})
        : name(std::move(name)), value(std::move(value)), needs(std::move(needs)),
          help(std::move(help)), choices(std::move(choices))
    {}
    Option repeatable_option() const;
    Option required_option() const;

    QString name;        // "--kind"
    QString value;       // its value in the usage ("KIND"); empty for a switch
    QString needs;       // what a missing value is, for "--kind needs a name."
    QString help;        // one line for `MODE --help`
    QStringList choices; // the only values allowed, when there is such a list
    bool repeatable = false;
    bool required = false;
};

// The options as given: each name with its values (a switch has one empty value).
class Options
{
public:
    bool has(const QString& name) const { return m_values.contains(name); }
    QString value(const QString& name) const;
    QStringList values(const QString& name) const { return m_values.value(name); }
    void add(const QString& name, const QString& value) { m_values[name] << value; }

private:
    QHash<QString, QStringList> m_values;
};

// The streams a mode writes to and reads answers from.
struct Console
{
    std::FILE* out = stdout;
    std::FILE* err = stderr;
    std::FILE* in = stdin;
};

// What a mode needs started before it runs.
enum class Needs {
    nothing, // no application object at all
    core,    // QCoreApplication: files and the records only
    fonts,   // QGuiApplication on the offscreen platform: draws PDFs, needs no display
    window,  // QApplication on the user's display
};

class Command
{
public:
    virtual ~Command() = default;
    QString mode() const { return options().front().name; }
    // One line for the program's --help.
    virtual QString summary() const = 0;
    virtual std::vector<Option> options() const = 0;
    virtual Needs needs(const Options&) const { return Needs::core; }
    // Rules that join two options ("--from is later than --to."); an error text, or nothing.
    virtual std::optional<QString> problem(const Options&) const { return std::nullopt; }
    // Runs the mode; returns the exit status.
    virtual int run(const Options& options, const Console& console) const = 0;
};

// The usage line of one mode: "usage: tillbrook --backup PATH [--kind KIND] …".
QString usage(const Command& command);
// The usage line of the program, for a command line that names no mode it knows.
QString usage(const std::vector<const Command*>& modes);
// `tillbrook --help` and `tillbrook MODE --help`.
QString help(const std::vector<const Command*>& modes);
QString help(const Command& command);

// What the command line asks for.
struct Request
{
    const Command* command = nullptr; // none: the window
    Options options;
    bool help = false; // print the help of `command` (or the program's) and stop
};
// A command line that cannot be acted on: the sentence and the usage line to print (exit 2).
struct Refusal
{
    QString problem;
    QString usage;
};

// `arguments` without the program's name.
std::variant<Request, Refusal> read(const std::vector<const Command*>& modes,
                                    const QStringList& arguments);

// Prints a refusal (status 2) or the help asked for (status 0); nothing when there is a mode or
// the window to start.
std::optional<int> answer(const std::vector<const Command*>& modes,
                          const std::variant<Request, Refusal>& read, const Console& console);
// Runs the mode asked for: its status, or 1 with the reason when it threw.
int execute(const Request& request, const Console& console);

// Reads the command line and, when it names one of `modes`, runs it: prints the help, or the
// refusal with its usage line (status 2), or the mode's outcome. Nothing when it names no mode.
// For modes that need no application object other than the one already running; the tests
// and the program's own start use it.
std::optional<int> run(const std::vector<const Command*>& modes, const QStringList& arguments,
                       const Console& console);

} // namespace command_line
