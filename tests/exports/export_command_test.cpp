/*
 * Runs the built tillbrook program as a child process with no display settings, so the export is
 * tested as a command a script would run. SetUp finds the program beside the test binary and
 * prepares an environment without display variables. run starts the program with given arguments,
 * closes its input, waits, and returns the exit status and decoded output. Tests may add variables
 * to env before calling run, as the time-zone test does with TZ. Exit statuses are checked as 0
 * for success, 2 for usage errors and 1 for failures that carry a reason.
 */
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <gtest/gtest.h>

#include "common/json.h"
#include "store/family_store.h"
#include "support/test_support.h"

// The export as a script runs it: the built program, no display of any kind.
class ExportCommandTest : public DataFolderTest
{
protected:
    struct Outcome
    {
        // Starts at -1, so an outcome never filled in is distinct from every real status checked
        // here.
        int status = -1;
        QString out;
        QString err;
    };

    void SetUp() override
    {
        DataFolderTest::SetUp();
        // The program must sit in the same folder as the running test binary.
        program = QDir(QCoreApplication::applicationDirPath()).filePath("tillbrook");
        ASSERT_TRUE(QFileInfo(program).isExecutable())
            << "the program is not built beside the tests";
        env = QProcessEnvironment::systemEnvironment();
        // Without DISPLAY, WAYLAND_DISPLAY or a forced Qt platform, the child has no display to
        // use, so an export that needed one would fail here.
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            env.remove(QString::fromLatin1(name));
        // The child receives the test process's current LOCALAPPDATA value.
        env.insert("LOCALAPPDATA", qEnvironmentVariable("LOCALAPPDATA"));
    }

    Outcome run(const QStringList& arguments)
    {
        QProcess process;
        process.setProcessEnvironment(env);
        process.start(program, arguments);
        // Closing input means a child that reads standard input sees its end at once, instead of
        // waiting.
        process.closeWriteChannel();
        EXPECT_TRUE(process.waitForFinished(60000));
        // A crash or an abort shows up here, apart from a nonzero exit code.
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit) << "crashed or aborted";
        return {process.exitCode(), QString::fromLocal8Bit(process.readAllStandardOutput()),
                QString::fromLocal8Bit(process.readAllStandardError())};
    }

    void two_members()
    {
        FamilyStore family;
        // Ada has a birth date and one medication, and Ben has only an allergy, which gives member
        // lookup and section choice something to tell apart.
        family.save({{"name", "Ada Lovelace"},
                     {"birth_date", "1980-12-10"},
                     {"medications", Json::array({{{"name", "Metformin"}, {"dose", "500 mg"}}})}});
        family.save({{"name", "Ben"}, {"allergies", Json::array({{{"name", "Peanuts"}}})}});
    }

    QString program;
    QProcessEnvironment env;
};

TEST_F(ExportCommandTest, EachFormatWithoutAnyDisplay)
{
    two_members();
    const QString json = temp_path("ada.json");
    // The member is named in lower case and still matches "Ada Lovelace".
    const Outcome fhir = run({"--export", json, "--format", "fhir", "--member", "ada lovelace",
                              "--sections", "profile,medications"});
    EXPECT_EQ(fhir.status, 0) << fhir.err.toStdString();
    EXPECT_EQ(fhir.out.trimmed(), QStringLiteral("Export saved: ") + json);
    QFile file(json);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const Json bundle = parse_json(file.readAll().toStdString());
    // Only the profile and medication sections were requested, which gives one Patient entry and
    // one MedicationStatement for Ada.
    ASSERT_EQ(bundle["entry"].size(), 2u); // Ada and her medication; not Ben
    EXPECT_EQ(bundle["entry"][0]["resource"]["name"][0]["text"], "Ada Lovelace");
    EXPECT_EQ(bundle["entry"][1]["resource"]["resourceType"], "MedicationStatement");

    // Here the member is chosen by number, with a date range given.
    const Outcome csv = run({"--export", temp_path("family.zip"), "--format", "csv", "--member",
                             "2", "--from", "2026-01-01", "--to", "2026-12-31"});
    EXPECT_EQ(csv.status, 0) << csv.err.toStdString();
    EXPECT_TRUE(QFileInfo(temp_path("family.zip")).isFile());

    // With no member or sections given, the export covers everything.
    const Outcome pdf = run({"--export", temp_path("visit.pdf"), "--format", "pdf"});
    EXPECT_EQ(pdf.status, 0) << pdf.err.toStdString();
    QFile made(temp_path("visit.pdf"));
    ASSERT_TRUE(made.open(QIODevice::ReadOnly));
    // The first five bytes must be the PDF file signature.
    EXPECT_TRUE(made.read(5) == "%PDF-");
    EXPECT_EQ(made.permissions() & (QFile::ReadGroup | QFile::ReadOther), 0);
}

TEST_F(ExportCommandTest, UsageErrorsStopWithStatusTwo)
{
    two_members();
    // Cases: a missing format, an unknown format, a stray argument, an unknown option, an
    // impossible date, a from after the to, an unknown section, a repeated format, no path and a
    // --member with no value.
    const QStringList cases[] = {
        {"--export", temp_path("x.json")},
        {"--export", temp_path("x.json"), "--format", "xml"},
        {"--export", temp_path("x.json"), "--format", "fhir", "stray"},
        {"--export", temp_path("x.json"), "--format", "fhir", "--colour"},
        {"--export", temp_path("x.json"), "--format", "fhir", "--from", "2026-02-30"},
        {"--export", temp_path("x.json"), "--format", "fhir", "--from", "2026-03-01", "--to",
         "2026-02-01"},
        {"--export", temp_path("x.json"), "--format", "fhir", "--sections", "pills"},
        {"--export", temp_path("x.json"), "--format", "fhir", "--format", "csv"},
        {"--export", "--format", "fhir"},
        {"--export", temp_path("x.json"), "--format", "fhir", "--member"},
    };
    for (const QStringList& arguments : cases) {
        SCOPED_TRACE(arguments.join(u' ').toStdString());
        const Outcome outcome = run(arguments);
        EXPECT_EQ(outcome.status, 2);
        EXPECT_TRUE(outcome.err.contains("usage: tillbrook --export PATH --format pdf|csv|fhir"))
            << outcome.err.toStdString();
        // A refused command leaves no output file behind.
        EXPECT_FALSE(QFileInfo::exists(temp_path("x.json")));
    }
}

TEST_F(ExportCommandTest, FailuresSayWhyWithStatusOne)
{
    // Nothing has been saved yet, so there is nothing to export.
    const Outcome none = run({"--export", temp_path("x.json"), "--format", "fhir"});
    EXPECT_EQ(none.status, 1);
    EXPECT_TRUE(none.err.contains("There are no Tillbrook family records"))
        << none.err.toStdString();

    two_members();
    // A path inside the data folder is refused with status 1, and no file is written there.
    const Outcome inside =
        run({"--export", QDir(data_folder()).filePath("x.json"), "--format", "fhir"});
    EXPECT_EQ(inside.status, 1);
    EXPECT_TRUE(inside.err.contains("Please save exports outside Tillbrook's data folder"))
        << inside.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(QDir(data_folder()).filePath("x.json")));

    const Outcome nobody =
        run({"--export", temp_path("x.json"), "--format", "fhir", "--member", "Cleo"});
    EXPECT_EQ(nobody.status, 1);
    EXPECT_TRUE(nobody.err.contains("There is no family member named or numbered \"Cleo\"."))
        << nobody.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(temp_path("x.json")));
}

// Times carry the offset their own day had, summer time included, in the user's zone.
TEST_F(ExportCommandTest, TimesCarryTheOffsetOfTheirDayInTheUsersZone)
{
    FamilyStore family;
    const qint64 ada = family.save({{"name", "Ada"}});
    auto db = family.connect();
    // Rows are inserted by raw SQL at 08:30 on a winter day and a summer day, for both
    // appointments and readings.
    for (const char* date : {"2026-01-15", "2026-07-15"}) {
        SQLite::Statement insert(db, "INSERT INTO appointments (member_id, date, time, reason, "
                                     "provider, location, status, notes) VALUES (?, ?, '08:30', "
                                     "'Check-up', '', '', 'Scheduled', '')");
        insert.bind(1, static_cast<int64_t>(ada));
        insert.bind(2, date);
        insert.exec();
        SQLite::Statement reading(db, "INSERT INTO vital_readings (member_id, date, time, type, "
                                      "reading, unit) VALUES (?, ?, '08:30', 'Heart Rate', '70', "
                                      "'bpm')");
        reading.bind(1, static_cast<int64_t>(ada));
        reading.bind(2, date);
        reading.exec();
    }
    // With Berlin time, 08:30 in January carries +01:00 and in July carries +02:00, under summer
    // time.
    env.insert("TZ", "Europe/Berlin");
    const QString json = temp_path("times.json");
    const Outcome outcome =
        run({"--export", json, "--format", "fhir", "--sections", "appointments,readings"});
    ASSERT_EQ(outcome.status, 0) << outcome.err.toStdString();
    QFile file(json);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    const Json bundle = parse_json(bytes.toStdString());
    std::vector<std::string> times;
    for (const Json& entry : bundle["entry"]) {
        const Json& r = entry["resource"];
        // Each appointment adds its start and end as one string; readings add their effective
        // time, and other resources are left out.
        if (r["resourceType"] == "Appointment")
            times.push_back(r["start"].get<std::string>() + " " + r["end"].get<std::string>());
        if (r["resourceType"] == "Observation")
            times.push_back(r["effectiveDateTime"].get<std::string>());
    }
    EXPECT_EQ(times,
              (std::vector<std::string>{"2026-01-15T08:30:00+01:00 2026-01-15T08:30:00+01:00",
                                        "2026-07-15T08:30:00+02:00 2026-07-15T08:30:00+02:00",
                                        "2026-01-15T08:30:00+01:00", "2026-07-15T08:30:00+02:00"}))
        << bytes.toStdString();
}
