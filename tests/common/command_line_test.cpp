/*
 * Drives command_line::run with two sample modes and checks its status and what reaches standard
 * output and standard error. run_line passes both modes and the arguments to run, catches each
 * stream in a temporary file and reads it back as UTF-8. Status 2 marks a refused command line, 0
 * a completed mode or help, 1 a mode that threw, and no status at all means no mode was named. The
 * tables hold the exact sentences and usage lines expected for each case.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

#include <QRegularExpression>

#include "common/command_line.h"

namespace {

using command_line::Console;
using command_line::Option;
using command_line::Options;

// Two modes shaped like the program's own: a path, a switch, a repeatable option, a required
// one with a list of values, and a rule that joins two options.
class PackMode : public command_line::Command
{
public:
    QString summary() const override { return QStringLiteral("pack things"); }
    // The mode's own flag comes first and appears unbracketed in usage; the third field words the
    // missing-value sentence, so an absent path reads "--pack needs a path.", and an option with
    // no value name is a switch.
    std::vector<Option> options() const override
    {
        return {{QStringLiteral("--pack"), QStringLiteral("PATH"), QStringLiteral("a path")},
                {QStringLiteral("--kind"), QStringLiteral("KIND"), QStringLiteral("a name"),
                 QStringLiteral("what kind")},
                Option{QStringLiteral("--tag"), QStringLiteral("TAG"), QStringLiteral("a tag"),
                       QStringLiteral("a tag, again for more")}
                    .repeatable_option(),
                {QStringLiteral("--loud"), {}, {}, QStringLiteral("say more")}};
    }
    // Called once the options are read; a returned sentence is refused like any other, with status
    // 2 and the mode's usage line.
    std::optional<QString> problem(const Options& options) const override
    {
        if (options.has(QStringLiteral("--loud")) && options.has(QStringLiteral("--kind")))
            return QStringLiteral("--loud and --kind do not mix.");
        return std::nullopt;
    }
    int run(const Options& options, const Console& console) const override
    {
        // Prints every value between bars so the whole line can be compared; absent options print
        // empty and tags join with commas, so tags t1 and t2 print as t1,t2.
        std::fprintf(console.out, "%s|%s|%s|%d\n", qPrintable(options.value("--pack")),
                     qPrintable(options.value("--kind")),
                     qPrintable(options.values("--tag").join(u',')), int(options.has("--loud")));
        return 0;
    }
};

class CheckMode : public command_line::Command
{
public:
    // This summary is shown beside --check in the help list, and capitalised with a full stop as
    // the second line of the mode's own help.
    QString summary() const override { return QStringLiteral("check things"); }
    std::vector<Option> options() const override
    {
        // --format is required and limited to two values, so usage shows it without brackets as
        // --format pdf|csv and any other value is refused by name.
        return {{QStringLiteral("--check"), QStringLiteral("PATH"), QStringLiteral("a path")},
                Option{QStringLiteral("--format"),
                       QStringLiteral("FORMAT"),
                       QStringLiteral("a format"),
                       QStringLiteral("how"),
                       {QStringLiteral("pdf"), QStringLiteral("csv")}}
                    .required_option()};
    }
    int run(const Options&, const Console&) const override
    {
        // The escape character in the message lets the failing-mode test check that it is printed
        // escaped rather than raw.
        throw std::runtime_error("It broke\x1b[2J.");
    }
};

struct Printed
{
    std::optional<int> status;
    QString out;
    QString err;
};

QString read_back(std::FILE* file)
{
    // Rewinds first because the same handle was just written to; it then reads in 512-byte chunks
    // until fread returns 0.
    std::rewind(file);
    QByteArray bytes;
    char buffer[512];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
        bytes.append(buffer, qsizetype(n));
    return QString::fromUtf8(bytes);
}

Printed run_line(const QStringList& arguments)
{
    static const PackMode pack;
    static const CheckMode check;
    // std::tmpfile files are removed when closed, and the unique_ptr with fclose as deleter closes
    // both when run_line returns.
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> out(std::tmpfile(), &std::fclose);
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> err(std::tmpfile(), &std::fclose);
    Printed printed;
    // stdin is passed through unchanged as the input stream; neither sample mode reads it.
    printed.status = command_line::run({&pack, &check}, arguments, {out.get(), err.get(), stdin});
    printed.out = read_back(out.get());
    printed.err = read_back(err.get());
    return printed;
}

// Every mode refuses the same things with the same sentence, followed by its own usage line.
TEST(CommandLine, RefusesWhatItCannotActOn)
{
    // Once one mode is chosen, its own usage follows the sentence; when no single mode can be
    // chosen, including when two are given, the program-wide line follows instead.
    const QString pack_usage =
        QStringLiteral("usage: tillbrook --pack PATH [--kind KIND] [--tag TAG...] [--loud]");
    const QString program_usage = QStringLiteral(
        "usage: tillbrook [--pack|--check] [OPTIONS]  (tillbrook --help lists them)");
    const struct
    {
        QStringList arguments;
        QString says;
        QString usage;
    } cases[] = {
        {{"--pack", "a", "--kind", "x", "--kind", "y"}, "--kind was given twice.", pack_usage},
        {{"--pack", "a", "--loud", "--loud"}, "--loud was given twice.", pack_usage},
        {{"--pack", "a", "--pack", "b"}, "--pack was given twice.", pack_usage},
        {{"--pack"}, "--pack needs a path.", pack_usage},
        {{"--pack", "--loud"}, "--pack needs a path.", pack_usage},
        {{"--pack", "a", "--kind", "  "}, "--kind needs a name.", pack_usage},
        {{"--pack", "a", "stray"}, "Unknown argument: stray", pack_usage},
        {{"--pack", "a", "--bogus"}, "Unknown argument: --bogus", pack_usage},
        {{"--pack", "a", "--b\x1b[2Jx"}, "Unknown argument: --b\\x1b[2Jx", pack_usage},
        {{"--pack", "a", "--format", "pdf"}, "--format does not belong to --pack.", pack_usage},
        {{"--pack", "a", "--passphrase=x"},
         "A passphrase is never taken from the command line. Use --passphrase-file FILE, or "
         "type it when asked.",
         pack_usage},
        {{"--pack", "a", "--loud", "--kind", "k"}, "--loud and --kind do not mix.", pack_usage},
        {{"--check", "a"},
         "--check needs --format pdf|csv.",
         "usage: tillbrook --check PATH --format pdf|csv"},
        {{"--check", "a", "--format", "xml"},
         "--format is pdf or csv, not xml.",
         "usage: tillbrook --check PATH --format pdf|csv"},
        {{"--bogus"}, "Unknown argument: --bogus", program_usage},
        {{"stray"}, "Unknown argument: stray", program_usage},
        {{"--pack", "a", "--check", "b"},
         "--pack and --check cannot be given together.",
         program_usage},
    };
    // Each refusal must give status 2, one line of the program name and sentence, then the usage
    // line, all on standard error, with nothing on standard output.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join(u' ').toStdString());
        const Printed printed = run_line(c.arguments);
        EXPECT_EQ(printed.status, 2);
        EXPECT_EQ(printed.err, QStringLiteral("tillbrook: %1\n%2\n").arg(c.says, c.usage));
        EXPECT_TRUE(printed.out.isEmpty());
    }
}

TEST(CommandLine, ReadsOptionsInAnyOrderAndRunsTheMode)
{
    const struct
    {
        QStringList arguments;
        const char* out;
    } cases[] = {
        {{"--pack", "a"}, "a|||0\n"},
        {{"--tag", "t1", "--pack", "a b", "--loud", "--tag", "t2"}, "a b||t1,t2|1\n"},
        {{"--kind", "K", "--pack", "p"}, "p|K||0\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join(u' ').toStdString());
        // Options may come in any order, including before the mode's flag, and a value with a
        // space stays one value.
        const Printed printed = run_line(c.arguments);
        EXPECT_EQ(printed.status, 0);
        EXPECT_EQ(printed.out, QString::fromUtf8(c.out));
        EXPECT_TRUE(printed.err.isEmpty());
    }
    // No mode: the window's to start, nothing printed.
    const Printed window = run_line({});
    // An empty command line yields std::nullopt rather than a status code, so the caller can tell
    // that no mode was asked for.
    EXPECT_FALSE(window.status.has_value());
    EXPECT_TRUE(window.out.isEmpty() && window.err.isEmpty());
}

// Help wins over every other rule and goes to standard output.
TEST(CommandLine, HelpNamesEveryModeOrOneModesOptions)
{
    // Covers both spellings, help after an unknown argument and help after two modes; without help
    // each of the last two would be refused with status 2.
    for (const QStringList& arguments :
         {QStringList{"--help"}, QStringList{"-h"}, QStringList{"--bogus", "-h"},
          QStringList{"--pack", "a", "--check", "b", "--help"}}) {
        SCOPED_TRACE(arguments.join(u' ').toStdString());
        const Printed printed = run_line(arguments);
        EXPECT_EQ(printed.status, 0);
        EXPECT_TRUE(printed.err.isEmpty());
        EXPECT_TRUE(printed.out.startsWith("usage: tillbrook [MODE [OPTIONS]]\n"));
        // The regular expression allows any run of spaces between the flag and its summary, so the
        // column width is not fixed by the test.
        EXPECT_TRUE(printed.out.contains(QRegularExpression("\n  --pack PATH +pack things\n")))
            << printed.out.toStdString();
        EXPECT_TRUE(printed.out.contains(QRegularExpression("\n  --check PATH +check things\n")));
    }
    // Help after a mode flag prints that mode's usage and options instead of the mode list, even
    // though --check is given no path here.
    const Printed mode = run_line({"--check", "--help"});
    EXPECT_EQ(mode.status, 0);
    EXPECT_TRUE(
        mode.out.startsWith("usage: tillbrook --check PATH --format pdf|csv\nCheck things.\n"))
        << mode.out.toStdString();
    EXPECT_TRUE(mode.out.contains(QRegularExpression("\n  --format pdf\\|csv +how\n")));
}

// A mode that fails says why in its own sentence, made safe for a terminal, with status 1.
TEST(CommandLine, AFailingModeSaysWhyWithStatusOne)
{
    // These arguments pass every check, so CheckMode::run is reached and throws; its sentence goes
    // to standard error escaped, with no program prefix and no usage line.
    const Printed printed = run_line({"--check", "a", "--format", "pdf"});
    EXPECT_EQ(printed.status, 1);
    EXPECT_EQ(printed.err, "It broke\\x1b[2J.\n");
}

} // namespace
