// The PDF and the on-screen view of the emergency report, checked against its plain text.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFontInfo>
#include <QPlainTextEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <optional>

#include "records/emergency_report.h"
#include "records/ui/report_view.h"
#include "support/sample_household.h"
#include "support/test_support.h"
#include "widgets/style.h"

namespace {

// A fixed moment, so every run builds the same report sections.
const QDateTime OUTPUT_NOW(QDate(2026, 12, 15), QTime(9, 30));

// Runs a poppler tool on the PDF; none when the tool is not installed.
class PdfTools
{
public:
    // Writes the PDF into a temporary folder that lasts as long as this object, and keeps its path
    // for run.
    explicit PdfTools(const QByteArray& pdf)
    {
        QFile file(m_folder.filePath("report.pdf"));
        if (file.open(QIODevice::WriteOnly))
            file.write(pdf);
        m_path = file.fileName();
    }

    // Gives no result when the tool is not on the path. The PDF path goes last, and for pdftotext
    // a trailing - sends the text to standard output. A nonzero exit is recorded along with the
    // tool's error output, but whatever it printed is still returned; the wait lasts up to 30
    // seconds.
    std::optional<QString> run(const QString& tool, QStringList arguments) const
    {
        if (QStandardPaths::findExecutable(tool).isEmpty())
            return std::nullopt;
        QProcess process;
        arguments << m_path;
        if (tool == u"pdftotext")
            arguments << QStringLiteral("-");
        process.start(tool, arguments);
        process.waitForFinished(30000);
        EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
        return QString::fromUtf8(process.readAllStandardOutput());
    }

    // Reads the Pages count from pdfinfo, or -1 when there is no such line; callers skip the test
    // first when pdfinfo is missing, since the result is read without a check.
    int pages() const
    {
        const auto info = run(QStringLiteral("pdfinfo"), {});
        const auto match = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(*info);
        return match.hasMatch() ? match.captured(1).toInt() : -1;
    }

private:
    QTemporaryDir m_folder;
    QString m_path;
};

// Skips the test when the tool is absent; it expands to an if without braces, so it must stand as
// a whole statement.
#define SKIP_WITHOUT(tool)                                                                         \
    if (QStandardPaths::findExecutable(QStringLiteral(tool)).isEmpty())                            \
    GTEST_SKIP() << tool " is not installed"

// Text lines as a reader sees them: page breaks and trailing blanks aside.
QStringList visible_lines(QString text)
{
    // For example, "a  \n\n\fb" loses the form feed, splits into "a  ", "" and "b", is trimmed to
    // "a", "" and "b", and keeps only "a" and "b".
    text.remove(u'\f');
    QStringList lines;
    for (const QString& line : text.split(u'\n')) {
        QString kept = line;
        while (kept.endsWith(u' '))
            kept.chop(1);
        if (!kept.isEmpty())
            lines << kept;
    }
    return lines;
}

TEST(ReportPdf, IsAPdfWithNoTitleOrAuthor)
{
    const QByteArray pdf = pdf_bytes(sections(Json::array(), OUTPUT_NOW));
    // Only the header is checked before the skip, so that much runs even without the poppler
    // tools.
    ASSERT_TRUE(pdf.startsWith("%PDF"));
    SKIP_WITHOUT("pdfinfo");
    const PdfTools tools(pdf);
    EXPECT_EQ(tools.pages(), 1);
    const QString info = *tools.run(QStringLiteral("pdfinfo"), {});
    // A Title or Author line followed by a value fails the test; 612 x 792 points is US Letter.
    EXPECT_FALSE(info.contains(QRegularExpression(QStringLiteral("^(Title|Author):[ \\t]+\\S"),
                                                  QRegularExpression::MultilineOption)))
        << info.toStdString();
    EXPECT_TRUE(info.contains(QStringLiteral("612 x 792 pts"))) << info.toStdString();
}

TEST(ReportPdf, EveryMemberBeginsAPageAndTheTextMatchesThePlainText)
{
    SKIP_WITHOUT("pdftotext");
    const auto parts = sections(sample_full_members(3), OUTPUT_NOW);
    const PdfTools tools(pdf_bytes(parts));
    // Three members give at least three pages, since each member starts a page of its own.
    EXPECT_GE(tools.pages(), 3);

    const QString layout = *tools.run(QStringLiteral("pdftotext"), {"-layout"});
    // The layout text and the plain text must agree line for line once blank lines, page breaks
    // and trailing spaces are set aside.
    EXPECT_EQ(visible_lines(layout), visible_lines(plain_text(parts)));
    // Page by page: each member's name comes right after the rule at the top of a page.
    const QStringList pages = layout.split(u'\f');
    // Members 1 and 2 are looked for as the second visible line of some page; the first member
    // starts the first page anyway.
    for (int member = 1; member < 3; ++member) {
        const QString name = QString::fromStdString(sample_full_members(3)[member]["name"]);
        const auto page = std::find_if(pages.begin(), pages.end(), [&](const QString& p) {
            return visible_lines(p).value(1) == name;
        });
        EXPECT_NE(page, pages.end()) << name.toStdString() << " does not begin a page";
    }
}

TEST(ReportPdf, PicturesAreNamedNeverLeftBlank)
{
    SKIP_WITHOUT("pdftotext");
    const std::vector<ReportPart> parts{
        {ReportPart::Kind::member, QStringLiteral("Ada")},
        {ReportPart::Kind::item, QString::fromUtf8("Vitamin D \U0001F48A with breakfast")}};
    const PdfTools tools(pdf_bytes(parts));
    const QString text = *tools.run(QStringLiteral("pdftotext"), {"-layout"});
    // In the PDF the picture character is replaced by a bracketed name.
    EXPECT_TRUE(text.contains(QStringLiteral("Vitamin D [pill] with breakfast")))
        << text.toStdString();
    // The saved text keeps the picture itself.
    EXPECT_TRUE(plain_text(parts).contains(QString::fromUtf8("\U0001F48A")));
}

TEST(ReportPdf, AMemberLongerThanAPageContinuesOnTheNext)
{
    SKIP_WITHOUT("pdftotext");
    Json member = sample_full_members(1)[0];
    // Thirty more medications push the member's text past two pages of 51 lines.
    for (int i = 0; i < 30; ++i)
        member["medications"].push_back({{"name", "Vitamin " + std::to_string(i)},
                                         {"dose", "1 tablet"},
                                         {"notes", "With breakfast"}});
    const auto parts = sections(Json::array({member}), OUTPUT_NOW);
    const QString text = plain_text(parts);
    ASSERT_GT(text.count(u'\n'), 2 * 51);
    const PdfTools tools(pdf_bytes(parts));
    // At Courier's pitch of 6 points the text comes back column for column, page by page:
    // 51 lines of the text on each page, with the 48-point margin as 8 columns.
    const QStringList pages =
        tools.run(QStringLiteral("pdftotext"), {"-fixed", "6"})->split(u'\f', Qt::SkipEmptyParts);
    const QStringList all = text.split(u'\n');
    // The page count is the line count divided by 51, rounded up: 120 lines give (120 + 50) / 51 =
    // 3 pages.
    ASSERT_EQ(pages.size(), (all.size() + 50) / 51);
    for (qsizetype page = 0; page < pages.size(); ++page) {
        SCOPED_TRACE(page);
        QStringList expected;
        for (const QString& line : all.mid(page * 51, 51))
            expected << (line.isEmpty() ? line : QString(8, u' ') + line);
        EXPECT_EQ(visible_lines(pages[page]), visible_lines(expected.join(u'\n')));
    }
}

TEST(ReportPdf, EmbedsAMonospaceFont)
{
    SKIP_WITHOUT("pdffonts");
    const PdfTools tools(pdf_bytes(sections(sample_full_members(1), OUTPUT_NOW)));
    // mid(2) drops the two header lines of the pdffonts listing; rows with fewer than six columns
    // are skipped.
    const QStringList rows = tools.run(QStringLiteral("pdffonts"), {})->split(u'\n').mid(2);
    int fonts = 0;
    for (const QString& row : rows) {
        const QStringList columns = row.split(u' ', Qt::SkipEmptyParts);
        if (columns.size() < 6)
            continue;
        ++fonts;
        // The type column can hold spaces, so the emb column is counted from the end: it is fifth
        // from the end, ahead of sub, uni, object and ID.
        EXPECT_EQ(columns[columns.size() - 5], "yes") << row.toStdString() << " is not embedded";
        EXPECT_TRUE(row.contains(QRegularExpression(QStringLiteral("Mono|Cour"))))
            << row.toStdString();
    }
    EXPECT_GE(fonts, 1);
}

// The font is chosen once per process, so the check runs in a child process of this test
// program whose WINDIR holds a Fonts/cour.ttf (here a copy of another monospace font).
TEST(ReportPdf, UsesTheCourierFileOfTheWindowsFolderWhereItExists)
{
    // In the child the test only prints the chosen font family and the pdffonts listing, then
    // returns; the parent checks what it printed.
    if (qEnvironmentVariableIsSet("REPORT_FONT_CHILD")) {
        std::printf("font=%s\n", qPrintable(report_font_family()));
        const PdfTools tools(pdf_bytes(sections(Json::array(), OUTPUT_NOW)));
        std::printf("%s\n", qPrintable(tools.run(QStringLiteral("pdffonts"), {}).value_or("")));
        return;
    }
    SKIP_WITHOUT("pdffonts");
    const QString stand_in = QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf");
    if (!QFile::exists(stand_in))
        GTEST_SKIP() << "no DejaVu Sans Mono to stand in for the Windows font";
    QTemporaryDir windows;
    ASSERT_TRUE(QDir(windows.path()).mkpath(QStringLiteral("Fonts")));
    ASSERT_TRUE(QFile::copy(stand_in, windows.filePath(QStringLiteral("Fonts/cour.ttf"))));

    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("WINDIR"), windows.path());
    env.insert(QStringLiteral("REPORT_FONT_CHILD"), QStringLiteral("1"));
    child.setProcessEnvironment(env);
    // The child is this same program, filtered to this test; REPORT_FONT_CHILD sends it down the
    // printing branch.
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral(
                    "--gtest_filter=ReportPdf.UsesTheCourierFileOfTheWindowsFolderWhereItExists")});
    ASSERT_TRUE(child.waitForFinished(60000));
    const QString output = QString::fromUtf8(child.readAllStandardOutput());
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    // The child must report DejaVu Sans Mono as the family and list it as an embedded CID TrueType
    // font.
    EXPECT_TRUE(output.contains(QStringLiteral("font=DejaVu Sans Mono\n"))) << output.toStdString();
    EXPECT_TRUE(
        output.contains(QRegularExpression(QStringLiteral("DejaVuSansMono +CID TrueType .* yes "))))
        << output.toStdString();
}

TEST(ReportView, ShowsThePlainTextReadOnlyFromTheTop)
{
    QPlainTextEdit view;
    view.resize(600, 300);
    // 500 blank lines, scrolled to the bottom, give render_text old text and a far scroll position
    // to undo.
    view.setPlainText(QString(500, u'\n'));
    view.verticalScrollBar()->setValue(view.verticalScrollBar()->maximum());
    Json members = sample_full_members(2);
    // A name holding markup characters must come through as literal text, which the equality with
    // plain_text checks.
    members[0]["name"] = "<b>Margaret</b> & co";
    const auto parts = sections(members, OUTPUT_NOW);

    render_text(&view, parts);

    EXPECT_EQ(view.toPlainText(), plain_text(parts));
    EXPECT_TRUE(view.isReadOnly());
    EXPECT_EQ(view.verticalScrollBar()->value(), 0);
    EXPECT_EQ(view.textCursor().position(), 0);
    const QFontInfo font(view.font());
    EXPECT_TRUE(font.fixedPitch()) << font.family().toStdString();
    EXPECT_EQ(font.pointSize(), 12);
}

} // namespace

TEST(ReportView, FollowsTheTextSizeOnScreenOnly)
{
    const auto parts = sections(sample_full_members(1), OUTPUT_NOW);
    const QString saved_text = plain_text(parts);
    const double before = style::text_scale();
    // The guard puts the earlier scale back when the test leaves, even after a failed assertion.
    const auto restore = qScopeGuard([before] { style::set_text_scale(before); });
    for (const double scale : {1.0, 1.15, 1.3}) {
        SCOPED_TRACE(scale);
        style::set_text_scale(scale);
        QPlainTextEdit view;
        render_text(&view, parts);
        // The font follows the scale: at 1.15 it is 12 × 1.15 = 13.8 points.
        EXPECT_DOUBLE_EQ(view.font().pointSizeF(), 12 * scale);
        // The text that is saved stays as it is.
        EXPECT_EQ(view.toPlainText(), saved_text);
    }
}
