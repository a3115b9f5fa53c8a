/*
 * Checks the CSV and PDF exports end to end: export_to writes a file for an ExportScope, the CSV
 * archive is unpacked with libzip, and the PDF is read back with the poppler tools pdfinfo,
 * pdftotext and pdffonts. unzip maps each archive entry's name to its bytes, and run_tool runs a
 * program and returns its standard output, failing the test on a timeout or a nonzero exit. The
 * tests cover owner-only file permissions, headers that begin with a byte-order mark, formula
 * guarding, date ranges, page numbering, embedded fonts and names in several scripts.
 */
#include <QRegularExpression>
#include <zip.h>

#include "export_fixture.h"
#include "exports/export_file.h"
#include "vitals/vitals_store.h"

namespace {

// The members of a ZIP archive by name.
std::map<QString, QByteArray> unzip(const QString& path)
{
    // On an archive that won't open, this records a failure and returns an empty map, so callers'
    // at() lookups fail the test instead of reading a null handle.
    std::map<QString, QByteArray> files;
    int error = 0;
    zip_t* zip = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &error);
    EXPECT_NE(zip, nullptr);
    if (!zip)
        return files;
    for (zip_int64_t i = 0; i < zip_get_num_entries(zip, 0); ++i) {
        zip_stat_t stat;
        zip_stat_index(zip, zip_uint64_t(i), 0, &stat);
        // The buffer is sized from the entry's stated size before reading, so each entry needs
        // exactly one read.
        QByteArray bytes(qsizetype(stat.size), '\0');
        zip_file_t* file = zip_fopen_index(zip, zip_uint64_t(i), 0);
        zip_fread(file, bytes.data(), stat.size);
        zip_fclose(file);
        // A later entry with the same name would replace an earlier one in the map.
        files[QString::fromUtf8(stat.name)] = bytes;
    }
    // The archive was opened read-only, so it is discarded rather than closed.
    zip_discard(zip);
    return files;
}

QString run_tool(const QString& tool, const QStringList& arguments)
{
    QProcess process;
    process.start(tool, arguments);
    // Waits up to 60 seconds, and on a nonzero exit attaches the tool's standard error to the
    // failure.
    EXPECT_TRUE(process.waitForFinished(60000)) << tool.toStdString();
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

} // namespace

TEST_F(ExportTest, CsvZipHoldsOneFilePerSectionWithNumbersApart)
{
    const std::vector<qint64> ids = household();
    FamilyStore family;
    Json renamed = family.members()[6];
    // Mixes accented Latin, Chinese, Arabic and a joined emoji sequence, so the name must pass
    // through byte for byte.
    renamed["name"] = "Zoë 张伟 محمد 👩‍⚕️";
    const qint64 zoe = family.save(renamed, ids[6]);
    // A reading of "-5" and notes beginning with "=" would start formulas in a spreadsheet; the
    // expected row shows both with a leading apostrophe, while the Value column keeps plain -5.
    VitalsStore(family).save({{"member_id", QString::number(zoe).toStdString()},
                              {"date", "2026-06-01"},
                              {"type", "Other"},
                              {"reading", "-5"},
                              {"unit", ""},
                              {"notes", "=cmd|' /C calc'!A0"}});
    add_document(ids[1], QStringLiteral("report.txt"), "ok");

    ExportScope scope;
    const QString path = export_to(ExportFormat::Csv, scope, QStringLiteral("family.zip"));
    // Neither the group nor others may read the exported file.
    EXPECT_EQ(QFileInfo(path).permissions() & (QFile::ReadGroup | QFile::ReadOther), 0);
    const auto files = unzip(path);
    for (const char* name :
         {"profile.csv", "contacts.csv", "allergies.csv", "conditions.csv", "medications.csv",
          "appointments.csv", "readings.csv", "documents.csv"}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(files.count(QLatin1String(name)));
        // Each CSV starts with the UTF-8 byte-order mark EF BB BF, then a header whose first
        // column is Member.
        EXPECT_TRUE(files.at(QLatin1String(name)).startsWith("\xEF\xBB\xBFMember,"));
    }
    EXPECT_EQ(
        files.at(QStringLiteral("documents/") +
                 QString::number(MedicalRecordsStore(family).documents()[0]["id"].get<qint64>()) +
                 QStringLiteral("-report.txt")),
        "ok");
    const QString readings = QString::fromUtf8(files.at(QStringLiteral("readings.csv")));
    // Lines end in CRLF; the reading stays whole in "Reading as entered" and is split into Value
    // and Second value.
    EXPECT_TRUE(files.at(QStringLiteral("readings.csv"))
                    .startsWith("\xEF\xBB\xBFMember,Date,Time,Type,Reading as entered,Value,"
                                "Second value,Unit,Context,Notes\r\n"));
    // The typed text guarded, the number in its own column, the name byte for byte.
    EXPECT_TRUE(readings.contains(QStringLiteral(
        "Zoë 张伟 محمد 👩‍⚕️,2026-06-01,,Other,'-5,-5,,,,'=cmd|' /C calc'!A0\r\n")))
        << readings.toStdString();
    // A blood pressure such as 120/80 fills Value with 120 and Second value with 80, followed by
    // the mmHg unit.
    EXPECT_TRUE(readings.contains(
        QRegularExpression(QStringLiteral(",Blood Pressure,\\d+/\\d+,\\d+,\\d+,mmHg,"))));
}

TEST_F(ExportTest, CsvIntoAFolderAndWithinTheRange)
{
    const std::vector<qint64> ids = household();
    ExportScope scope;
    scope.member_ids = {ids[2]};
    scope.sections = sections_from_list(QStringLiteral("appointments"));
    scope.from = QDate(2026, 1, 5);
    scope.to = QDate(2026, 1, 20);
    // The name has no .zip ending, and the export comes out as a folder of plain CSV files.
    const QString folder = export_to(ExportFormat::Csv, scope, QStringLiteral("csv-folder"));
    // Only the requested appointments section is written.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{QStringLiteral("appointments.csv")});
    const QStringList lines = QString::fromUtf8(read(QDir(folder).filePath("appointments.csv")))
                                  .split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_GT(lines.size(), 1);
    // The header is skipped and column 1 is the date; ISO dates compare correctly as strings, and
    // both ends of the range are kept.
    for (const QString& line : lines.mid(1)) {
        const QString date = line.section(u',', 1, 1);
        EXPECT_GE(date, QStringLiteral("2026-01-05")) << line.toStdString();
        EXPECT_LE(date, QStringLiteral("2026-01-20")) << line.toStdString();
    }
}

TEST_F(ExportTest, PdfSummaryHoldsTheRowsAsTextWithPageNumbersAndEmbeddedFonts)
{
    const std::vector<qint64> ids = household();
    FamilyStore family;
    Json member = family.members()[0];
    ExportScope scope;
    scope.member_ids = {ids[0]};
    const QString path = export_to(ExportFormat::Pdf, scope, QStringLiteral("visit.pdf"));
    EXPECT_EQ(QFileInfo(path).permissions() & (QFile::ReadGroup | QFile::ReadOther), 0);

    const QString info = run_tool(QStringLiteral("pdfinfo"), {path});
    const QRegularExpressionMatch pages =
        QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(info);
    ASSERT_TRUE(pages.hasMatch()) << info.toStdString();
    // At least two pages are needed for "Page 1 of N" and "Page N of N" to check different
    // footers.
    const int count = pages.captured(1).toInt();
    EXPECT_GE(count, 2);
    const QString text = run_tool(QStringLiteral("pdftotext"),
                                  {QStringLiteral("-layout"), path, QStringLiteral("-")});
    EXPECT_TRUE(text.contains(text_field(member, "name")));
    EXPECT_TRUE(text.contains(QStringLiteral("Page 1 of %1").arg(count)));
    EXPECT_TRUE(text.contains(QStringLiteral("Page %1 of %1").arg(count)));
    for (const char* heading : {"Medications", "Allergies", "Conditions", "Appointments",
                                "Vital readings: Blood Pressure"})
        EXPECT_TRUE(text.contains(QLatin1String(heading))) << heading;
    for (const Json& med : medications_in_scope(member, scope))
        EXPECT_TRUE(text.contains(text_field(med, "name")))
            << text_field(med, "name").toStdString();
    const QString fonts = run_tool(QStringLiteral("pdffonts"), {path});
    // pdffonts prints a title line and a dashed line before one line per font, which is why the
    // first two lines are dropped.
    const QStringList rows = fonts.split(u'\n', Qt::SkipEmptyParts).mid(2);
    ASSERT_FALSE(rows.isEmpty());
    // The captured group is the emb column, the first of three yes/no columns before the object
    // and generation numbers; every font must be embedded.
    for (const QString& row : rows)
        EXPECT_EQ(QRegularExpression(
                      QStringLiteral("\\s(yes|no)\\s+(yes|no)\\s+(yes|no)\\s+\\d+\\s+\\d+\\s*$"))
                      .match(row)
                      .captured(1),
                  QStringLiteral("yes"))
            << "font not embedded: " << row.toStdString();
}

TEST_F(ExportTest, PdfKeepsNamesInEveryScriptAsText)
{
    FamilyStore family;
    const char* names[] = {"张伟", "محمد علي", "Zoë 💊 Brontë"};
    ExportScope scope;
    for (const char* name : names)
        scope.member_ids.push_back(family.save({{"name", name}, {"birth_date", "2001-02-03"}}));
    const QString path = export_to(ExportFormat::Pdf, scope, QStringLiteral("scripts.pdf"));
    // Shaped Arabic may come back in its presentation forms: compare the compatible forms.
    const QString text = run_tool(QStringLiteral("pdftotext"), {path, QStringLiteral("-")})
                             .normalized(QString::NormalizationForm_KC);
    // Chinese text must come back as extractable characters, which it can only do if the PDF maps
    // its glyphs back to text.
    EXPECT_TRUE(text.contains(QStringLiteral("张伟"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Zoë")));
    EXPECT_TRUE(text.contains(QStringLiteral("Brontë")));
    // Arabic comes back in visual order from some poppler versions: look for the letters.
    EXPECT_TRUE(text.contains(QStringLiteral("محمد")) || text.contains(QStringLiteral("دمحم")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("2001-02-03")));
}
