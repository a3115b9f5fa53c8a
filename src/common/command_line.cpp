/*
 * Turns the command-line arguments into a mode and its options, and prints help or refusals.
 * read() finds the Command that a mode word names, answers a help request first, and then
 * read_options checks every argument against that command's declared options. answer() prints a
 * refusal (exit 2) or help, and execute() runs the command, turning exceptions and negative
 * statuses into exit 1. run() chains the three; its nullopt means no mode was named.
 */
#include "common/command_line.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>

#include "common/console_text.h"
#include "common/text.h"

namespace command_line {

namespace {

const QString PROGRAM = QStringLiteral("tillbrook");
// The width of the option column in a mode's help.
constexpr int HELP_COLUMN = 28;

bool asks_for_help(const QString& argument)
{
    return argument == u"--help" || argument == u"-h";
}

// "pdf, csv or fhir"
QString either(const QStringList& choices)
{
    // With one choice it returns that choice, and with none an empty string. For example, {pdf,
    // csv, fhir} gives "pdf, csv or fhir".
    if (choices.size() < 2)
        return choices.join(QString());
    return choices.mid(0, choices.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" or ") +
           choices.back();
}

// "--kind KIND"; a value from a short list shows the list: "--format pdf|csv|fhir".
QString with_value(const Option& option)
{
    // An option with no value name is a flag and shows only its name.
    if (option.value.isEmpty())
        return option.name;
    return option.name + u' ' +
           (option.choices.isEmpty() ? option.value : option.choices.join(u'|'));
}

// "Makes a backup."
QString sentence(const QString& summary)
{
    // Only the first character is raised; an empty summary gives ".".
    return summary.left(1).toUpper() + summary.mid(1) + u'.';
}

const Option* find_option(const std::vector<Option>& options, const QString& name)
{
    for (const Option& option : options) {
        if (option.name == name)
            return &option;
    }
    return nullptr;
}

// A value is missing when the command line ends, or the next word is empty or another option.
bool value_missing(const QStringList& arguments, qsizetype next)
{
    // A next word that is blank or starts with '-' never counts as a value, so a value such as
    // "-x" is refused as missing.
    return next >= arguments.size() || arguments[next].trimmed().isEmpty() ||
           arguments[next].startsWith(u'-');
}

std::variant<Options, QString> read_options(const std::vector<const Command*>& modes,
                                            const Command& command, const QStringList& arguments)
{
    const std::vector<Option> declared = command.options();
    Options given;
    // Arguments are read left to right. The mode word is the command's first declared option (help
    // uses options().front() for it), so it passes through here like a flag.
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        const Option* option = find_option(declared, argument);
        if (!option) {
            // Other users can read a command line (ps, shell history): never a secret there.
            if (argument.startsWith(u"--passphrase") || argument.startsWith(u"--password"))
                return QStringLiteral("A passphrase is never taken from the command line. Use "
                                      "--passphrase-file FILE, or type it when asked.");
            // An option that belongs to another mode gets a more pointed message than "Unknown
            // argument".
            for (const Command* other : modes) {
                if (find_option(other->options(), argument))
                    return QStringLiteral("%1 does not belong to %2.")
                        .arg(argument, command.mode());
            }
            return QStringLiteral("Unknown argument: %1").arg(printable(argument));
        }
        // A repeatable option may appear many times; each value is added in order.
        if (given.has(option->name) && !option->repeatable)
            return QStringLiteral("%1 was given twice.").arg(option->name);
        if (option->value.isEmpty()) {
            given.add(option->name, QString());
            continue;
        }
        if (value_missing(arguments, i + 1))
            return QStringLiteral("%1 needs %2.").arg(option->name, option->needs);
        // Advancing `i` consumes the value word, so it is not read again as an option.
        const QString value = arguments[++i];
        // For example, "--format xml" with the choices pdf|csv|fhir gives "--format is pdf, csv or
        // fhir, not xml."
        if (!option->choices.isEmpty() && !option->choices.contains(value))
            return QStringLiteral("%1 is %2, not %3.")
                .arg(option->name, either(option->choices), printable(value));
        given.add(option->name, value);
    }
    // Required options are checked only after every argument has been read, so their place on the
    // line does not matter.
    for (const Option& option : declared) {
        if (option.required && !given.has(option.name))
            return QStringLiteral("%1 needs %2.").arg(command.mode(), with_value(option));
    }
    // The command's own rules between options run last, on the complete set.
    if (auto problem = command.problem(given))
        return *problem;
    return given;
}

} // namespace

Option Option::repeatable_option() const
{
    // Returns a changed copy, so one Option can be declared once and made repeatable where it is
    // used.
    Option copy = *this;
    copy.repeatable = true;
    return copy;
}

Option Option::required_option() const
{
    // Returns a changed copy, leaving the original optional.
    Option copy = *this;
    copy.required = true;
    return copy;
}

QString Options::value(const QString& name) const
{
    // For a repeated option this gives the first value, and an empty string when the option is
    // absent.
    const QStringList values = m_values.value(name);
    return values.isEmpty() ? QString() : values.front();
}

QString usage(const Command& command)
{
    QStringList words{QStringLiteral("usage:"), PROGRAM};
    for (const Option& option : command.options()) {
        const QString word =
            option.repeatable ? with_value(option) + QStringLiteral("...") : with_value(option);
        // Required options and the mode word appear bare and all others in brackets; repeatable
        // ones end with "...".
        words << (option.required || option.name == command.mode() ? word : u'[' + word + u']');
    }
    return words.join(u' ');
}

QString usage(const std::vector<const Command*>& modes)
{
    QStringList names;
    for (const Command* mode : modes)
        names << mode->mode();
    return QStringLiteral("usage: %1 [%2] [OPTIONS]  (%1 --help lists them)")
        .arg(PROGRAM, names.join(u'|'));
}

QString help(const std::vector<const Command*>& modes)
{
    QStringList lines{QStringLiteral("usage: %1 [MODE [OPTIONS]]").arg(PROGRAM),
                      QStringLiteral("Without a mode, Tillbrook opens its window."), QString(),
                      QStringLiteral("Modes:")};
    for (const Command* mode : modes)
        lines << QStringLiteral("  %1%2")
                     .arg(with_value(mode->options().front()), -HELP_COLUMN)
                     .arg(mode->summary());
    lines << QString() << QStringLiteral("%1 MODE --help shows the options of a mode.").arg(PROGRAM)
          << QStringLiteral("Modes print only their own messages; set TILLBROOK_DEBUG=1 to see "
                            "the window toolkit's as well.");
    return lines.join(u'\n');
}

QString help(const Command& command)
{
    QStringList lines{usage(command), sentence(command.summary())};
    const std::vector<Option> options = command.options();
    if (options.size() > 1)
        lines << QString() << QStringLiteral("Options:");
    for (const Option& option : options) {
        if (option.name == command.mode())
            continue;
        lines << QStringLiteral("  %1%2").arg(with_value(option), -HELP_COLUMN).arg(option.help);
    }
    return lines.join(u'\n');
}

std::variant<Request, Refusal> read(const std::vector<const Command*>& modes,
                                    const QStringList& arguments)
{
    // Collects each distinct mode named anywhere on the line, in the order of first appearance; a
    // mode word given twice counts once.
    std::vector<const Command*> named;
    for (const QString& argument : arguments) {
        for (const Command* mode : modes) {
            if (argument == mode->mode() &&
                std::find(named.begin(), named.end(), mode) == named.end())
                named.push_back(mode);
        }
    }
    // Help comes before every other rule: someone asking for it has not got the line right yet.
    if (std::any_of(arguments.begin(), arguments.end(), asks_for_help))
        return Request{named.size() == 1 ? named.front() : nullptr, {}, true};
    if (named.empty()) {
        // An empty command line is a Request with no command.
        if (arguments.isEmpty())
            return Request{};
        return Refusal{QStringLiteral("Unknown argument: %1").arg(printable(arguments.front())),
                       usage(modes)};
    }
    // The refusal names only the first two modes found, even if more were given.
    if (named.size() > 1)
        return Refusal{QStringLiteral("%1 and %2 cannot be given together.")
                           .arg(named[0]->mode(), named[1]->mode()),
                       usage(modes)};
    const Command& command = *named.front();
    auto options = read_options(modes, command, arguments);
    if (const QString* problem = std::get_if<QString>(&options))
        return Refusal{*problem, usage(command)};
    return Request{&command, std::get<Options>(std::move(options)), false};
}

std::optional<int> answer(const std::vector<const Command*>& modes,
                          const std::variant<Request, Refusal>& read, const Console& console)
{
    if (const Refusal* refusal = std::get_if<Refusal>(&read)) {
        print_line(console.err, QStringLiteral("tillbrook: ") + refusal->problem);
        print_line(console.err, refusal->usage);
        // Exit 2 marks a command line that was refused before anything ran.
        return 2;
    }
    const Request& request = std::get<Request>(read);
    if (request.help) {
        const QString text = request.command ? help(*request.command) : help(modes);
        // Help exits 0 when it was printed and 1 when the output could not be written.
        return print_line(console.out, text) ? 0 : 1;
    }
    return std::nullopt;
}

int execute(const Request& request, const Console& console)
{
    int status = 0;
    try {
        status = request.command->run(request.options, console);
    } catch (const std::exception& e) {
        print_line(console.err, printable(qs(e.what())));
        return 1;
    }
    // run() reports a failed write of its result as a negative status. errno is read at that
    // point, and EIO stands in when errno is 0.
    if (status < 0) {
        // The work is done, but the report of it could not be written.
        print_line(console.err,
                   QStringLiteral("tillbrook: could not write the result: %1")
                       .arg(QString::fromLocal8Bit(std::strerror(errno ? errno : EIO))));
        return 1;
    }
    return status;
}

std::optional<int> run(const std::vector<const Command*>& modes, const QStringList& arguments,
                       const Console& console)
{
    const auto request = read(modes, arguments);
    if (const auto status = answer(modes, request, console))
        return status;
    const Request& wanted = std::get<Request>(request);
    // Only a command line with no mode, or an empty one, reaches this return; help and refusals
    // were already answered above.
    if (!wanted.command)
        return std::nullopt;
    return execute(wanted, console);
}

} // namespace command_line
