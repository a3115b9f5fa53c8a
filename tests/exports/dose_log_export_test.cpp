// The dose log in exports: every dose in the CSV, counts in the PDF, and the month's counts
// beside each medication of someone who uses the log.

#include <QRegularExpression>
#include <zip.h>

#include "export_fixture.h"
#include "medications/dose_log.h"
#include "store/medicine_key.h"
#include "store/preferences_store.h"

namespace {

QByteArray unzipped(const QString& archive, const char* name)
{
    int error = 0;
    // Opens the archive for each call and looks up one entry by name.
    zip_t* zip = zip_open(QFile::encodeName(archive).constData(), ZIP_RDONLY, &error);
    EXPECT_NE(zip, nullptr);
    if (!zip)
        return {};
    QByteArray bytes;
    zip_stat_t stat;
    // A missing entry leaves the bytes empty, and later checks use that to show a section was not
    // exported; an empty entry would look the same.
    if (zip_stat(zip, name, 0, &stat) == 0) {
        bytes.resize(qsizetype(stat.size));
        zip_file_t* file = zip_fopen(zip, name, 0);
        zip_fread(file, bytes.data(), stat.size);
        zip_fclose(file);
    }
    zip_discard(zip);
    return bytes;
}

QString pdf_text(const QString& path)
{
    QProcess process;
    process.start(QStringLiteral("pdftotext"), {path, QStringLiteral("-")});
    EXPECT_TRUE(process.waitForFinished(60000));
    // simplified collapses runs of whitespace and line breaks, so phrases that the PDF splits
    // across lines still match as single-spaced text.
    return QString::fromUtf8(process.readAllStandardOutput()).simplified();
}

} // namespace

// Ada takes Lisinopril at 08:00 and 20:00 since 2026-12-10 and answered three of its doses;
// Bo has a medicine and never used the log.
class DoseLogExportTest : public ExportTest
{
protected:
    void SetUp() override
    {
        // The base fixture's setup runs first, so the family store is saved into its data folder.
        ExportTest::SetUp();
        FamilyStore family;
        ada =
            family.save({{"name", "Ada"},
                         {"medications",
                          {{{"name", "Lisinopril"},
                            {"dose", "10 mg"},
                            {"schedule", "twice daily"},
                            {"status", "Current"}},
                           {{"name", "Vitamin D"}, {"dose", "1000 IU"}, {"status", "Current"}}}}});
        bo = family.save(
            {{"name", "Bo"}, {"medications", {{{"name", "Metformin"}, {"dose", "500 mg"}}}}});
        const Json member = family.members()[0];
        // The key is built from Ada's record, the index 0 and Lisinopril, and it ties the saved
        // times, the since-dates and the answers to that one medicine.
        const QString key = medicine_key(member, 0, member["medications"][0]);
        // Only Lisinopril gets times; Vitamin D and Bo's Metformin have none, so they have no
        // doses to count.
        PreferencesStore(family).save({{"medication_times", {{u8(key), {"08:00", "20:00"}}}}});
        {
            // The since-dates are written through a raw connection under TIME_SINCE_KEY, so doses
            // count from 2026-12-10 at midnight; the block ends the connection before any answers
            // are recorded.
            auto db = family.connect();
            PreferencesStore::update(db, [&](Json& fields) {
                for (const char* time : {"08:00", "20:00"})
                    fields[TIME_SINCE_KEY][u8(key)][time] = "2026-12-10T00:00:00";
            });
        }
        // Builds the scheduled Lisinopril dose at a given date and time, for answer_dose to record
        // against.
        auto dose = [&](const char* date, const char* time) {
            return scheduled_dose(member, key, member["medications"][0], QLatin1String(date),
                                  QLatin1String(time));
        };
        answer_dose(family, dose("2026-12-14", "08:00"), DOSE_TAKEN,
                    QDateTime(QDate(2026, 12, 14), QTime(8, 4)));
        // The note starts with "=" and holds a comma, which tests both formula guarding and
        // quoting.
        answer_dose(family, dose("2026-12-14", "20:00"), DOSE_SKIPPED,
                    QDateTime(QDate(2026, 12, 14), QTime(20, 5)), "=felt sick, nausea");
        answer_dose(family, dose("2026-12-15", "08:00"), DOSE_TAKEN,
                    QDateTime(QDate(2026, 12, 15), QTime(8, 1)));
    }

    // Member ids, kept so that tests can limit an export to one person.
    qint64 ada = 0;
    qint64 bo = 0;
};

// 13 doses were due from 2026-12-10 08:00 to 2026-12-16 08:00 (now is 09:30).
const QString ADA_MONTH = QStringLiteral("2 of 13 doses taken · 1 skipped · 10 no answer");

TEST_F(DoseLogExportTest, CsvListsEveryDoseAndTheMonthBesideEachMedication)
{
    ExportScope scope;
    scope.sections = sections_from_list(QStringLiteral("medications,dose-log"));
    const QString path = export_to(ExportFormat::Csv, scope, QStringLiteral("doses.zip"));
    const QByteArray bytes = unzipped(path, "dose-log.csv");
    EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBFMember,Date,Time,Medication,Dose,Answer,"
                                 "Answered at,Note\r\n"));
    const QStringList log =
        QString::fromUtf8(bytes).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    // Two doses a day from 12-10 to 12-15 makes 12, plus 12-16 at 08:00, which is before 09:30;
    // this totals 13 rows below the header.
    EXPECT_EQ(log.size(), 1 + 13);
    // The earliest dose comes first; an unanswered dose leaves the answer time and the note blank.
    EXPECT_EQ(log[1], "Ada,2026-12-10,08:00,Lisinopril,10 mg,No answer,,");
    // The note is data: guarded against formulas and quoted for its comma.
    EXPECT_TRUE(log.contains("Ada,2026-12-14,20:00,Lisinopril,10 mg,Skipped,2026-12-14T20:05:00,"
                             "\"'=felt sick, nausea\""))
        << log.join('\n').toStdString();
    // The trailing comma is the empty note of a dose taken without a comment.
    EXPECT_TRUE(log.contains("Ada,2026-12-15,08:00,Lisinopril,10 mg,Taken,2026-12-15T08:01:00,"));

    const QStringList medications = QString::fromUtf8(unzipped(path, "medications.csv"))
                                        .split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    // The header, then Ada's two medications and Bo's one.
    ASSERT_EQ(medications.size(), 4);
    EXPECT_TRUE(medications[0].endsWith(",Doses in the last 30 days"));
    EXPECT_TRUE(medications[1].startsWith("Ada,Lisinopril,"));
    // Lisinopril's last column holds the 30-day count: 2 taken, 1 skipped and 10 unanswered, out
    // of 13.
    EXPECT_TRUE(medications[1].endsWith("," + ADA_MONTH)) << medications[1].toStdString();
    // No saved times and no answers, or no use of the log at all: nothing to count.
    EXPECT_TRUE(medications[2].startsWith("Ada,Vitamin D,"));
    EXPECT_TRUE(medications[2].endsWith(",")) << medications[2].toStdString();
    EXPECT_TRUE(medications[3].startsWith("Bo,Metformin,"));
    EXPECT_TRUE(medications[3].endsWith(",")) << medications[3].toStdString();
}

TEST_F(DoseLogExportTest, TheRangeChoosesTheDosesWithBothEndsIncluded)
{
    ExportScope scope;
    scope.sections = sections_from_list(QStringLiteral("dose-log"));
    // Both ends are kept: 12-14 and 12-15 give four doses, 08:00 and 20:00 on each day.
    scope.from = QDate(2026, 12, 14);
    scope.to = QDate(2026, 12, 15);
    const QString path = export_to(ExportFormat::Csv, scope, QStringLiteral("range.zip"));
    const QStringList log = QString::fromUtf8(unzipped(path, "dose-log.csv"))
                                .split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_EQ(log.size(), 1 + 4) << log.join('\n').toStdString();
    EXPECT_TRUE(log[1].startsWith("Ada,2026-12-14,08:00,"));
    EXPECT_TRUE(log[4].startsWith("Ada,2026-12-15,20:00,"));
    // Only the dose-log section was asked for, so the archive has no medications.csv and the
    // lookup returns empty bytes.
    EXPECT_TRUE(unzipped(path, "medications.csv").isEmpty());
}

TEST_F(DoseLogExportTest, PdfCountsTheDosesOfSomeoneWhoUsesTheLog)
{
    ExportScope scope;
    scope.sections = sections_from_list(QStringLiteral("medications,dose-log"));
    scope.member_ids = {ada};
    const QString text = pdf_text(export_to(ExportFormat::Pdf, scope, QStringLiteral("ada.pdf")));
    // The 30-day column appears for Ada because she uses the log.
    EXPECT_TRUE(text.contains("Last 30 days")) << text.toStdString();
    EXPECT_TRUE(text.contains("Dose log"));
    // The month and the whole log are the same 13 doses here: both tables count them.
    EXPECT_EQ(text.count("2 of 13 doses taken"), 2) << text.toStdString();

    scope.member_ids = {bo};
    const QString other = pdf_text(export_to(ExportFormat::Pdf, scope, QStringLiteral("bo.pdf")));
    EXPECT_TRUE(other.contains("Metformin"));
    // Bo never used the log, so his PDF has no 30-day column, and the dose-log section shows its
    // empty-range text.
    EXPECT_FALSE(other.contains("Last 30 days"));
    EXPECT_TRUE(other.contains("No doses in this range."));
}

TEST_F(DoseLogExportTest, FhirGivesEachAnsweredDoseAsAValidAdministration)
{
    ExportScope scope;
    scope.sections = sections_from_list(QStringLiteral("medications,dose-log"));
    const QString path = export_to(ExportFormat::Fhir, scope, QStringLiteral("doses.json"));
    // A status of 0 from validate means the bundle passed, and the report explains any failure.
    const auto [status, report] = validate(path);
    EXPECT_EQ(status, 0) << report.toStdString();
    const Json bundle = parse_json(read(path).toStdString());
    std::vector<std::string> given;
    // Only MedicationAdministration entries are collected; other resources are skipped.
    for (const Json& entry : bundle["entry"]) {
        const Json& r = entry["resource"];
        if (r["resourceType"] != "MedicationAdministration")
            continue;
        EXPECT_EQ(r["medicationCodeableConcept"]["text"], "Lisinopril");
        EXPECT_EQ(r["dosage"]["text"], "10 mg");
        // The first 16 characters keep the date and the minute, dropping the seconds and the
        // offset.
        given.push_back(r["effectiveDateTime"].get<std::string>().substr(0, 16) + " " +
                        r["status"].get<std::string>());
        // A skipped dose is "not-done", and its note carries the answer, the time and the user's
        // note with its leading "=" left unguarded, unlike in the CSV.
        if (r["status"] == "not-done") {
            EXPECT_EQ(
                r["note"][0]["text"],
                "Answer: Skipped\nAnswered at: 2026-12-14T20:05:00\nNote: =felt sick, nausea");
        }
    }
    // The ten doses nobody answered were never given.
    EXPECT_EQ(given,
              (std::vector<std::string>{"2026-12-14T08:00 completed", "2026-12-14T20:00 not-done",
                                        "2026-12-15T08:00 completed"}));
}
