// Exports of the benchmark household (7 full members, 5,000 appointments, 5,000 readings, 280
// medications, 500 documents of 200 KB): the FHIR bundle without and with the documents, the
// CSV archive, and the PDF summary of one member over 12 months. Each benchmark reports the
// process's peak memory so far (`peak_MB`); run one at a time (--benchmark_filter) to read a
// single export's peak.
#include <benchmark/benchmark.h>

#include <QDate>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <memory>

#include "exports/export_run.h"
#include "support/sample_household.h"

namespace {

// Used for both the appointments and the readings, one of each per loop iteration.
constexpr int ROWS = 5000;
constexpr int DOCUMENTS = 500;
// Seven members × 40 = 280 medications; i % 4 == 0 marks every fourth Stopped (i = 0, 4, …, 36),
// so each member has 10 stopped and 30 current.
constexpr int MEDICATIONS_EACH = 40;

struct Household
{
    // Declared before family, so the folder outlives the store that lives inside it.
    QTemporaryDir folder;
    std::unique_ptr<FamilyStore> family;
    std::vector<qint64> ids;

    Household()
    {
        family = std::make_unique<FamilyStore>(folder.filePath("data/family.db"));
        // Each sample member is saved as a new member with its medications replaced; ids keeps the
        // order of saving, and the rows below are spread round-robin over it.
        for (Json member : sample_full_members(7)) {
            Json medications = Json::array();
            for (int i = 0; i < MEDICATIONS_EACH; ++i)
                medications.push_back({{"name", "Medicine " + std::to_string(i)},
                                       {"dose", "10 mg"},
                                       {"schedule", "2 times a day"},
                                       {"status", i % 4 ? "Current" : "Stopped"},
                                       {"start_date", "2025-01-01"},
                                       {"refill_date", "2026-12-20"}});
            member["medications"] = medications;
            ids.push_back(family->save(member));
        }
        auto db = family->connect();
        SQLite::Transaction transaction(db);
        // Row i uses types[i % 6], so the six kinds of reading alternate evenly.
        const char* types[][3] = {{"Blood Pressure", "128/82", "mmHg"},
                                  {"Blood Sugar", "112", "mg/dL"},
                                  {"Heart Rate", "74", "bpm"},
                                  {"Temperature", "100.4", "°F"},
                                  {"Weight", "80", "kg"},
                                  {"Oxygen Saturation", "96", "%"}};
        const QDate start(2023, 1, 1);
        for (int i = 0; i < ROWS; ++i) {
            // Dates cycle every 1440 days from the start, so rows i and i + 1440 share a date and
            // 5,000 rows give about three or four a day.
            const std::string date = start.addDays(i % 1440).toString(Qt::ISODate).toStdString();
            // A new statement is prepared for each row, so no reset is needed between rows.
            SQLite::Statement appointment(
                db, "INSERT INTO appointments (member_id, date, time, reason, provider, location, "
                    "status, notes) VALUES (?, ?, '09:30', 'Check-up', 'Dr. Brook', 'Main St', "
                    "'Completed', 'Bring the medication list.')");
            appointment.bind(1, static_cast<int64_t>(ids[size_t(i) % ids.size()]));
            appointment.bind(2, date);
            appointment.exec();
            const auto& type = types[i % 6];
            SQLite::Statement reading(
                db, "INSERT INTO vital_readings (member_id, date, time, type, reading, unit) "
                    "VALUES (?, ?, '08:00', ?, ?, ?)");
            reading.bind(1, static_cast<int64_t>(ids[size_t(i) % ids.size()]));
            reading.bind(2, date);
            reading.bind(3, type[0]);
            reading.bind(4, type[1]);
            reading.bind(5, type[2]);
            reading.exec();
        }
        // One 200 KiB buffer of 'x' serves every document: 500 × 200 KiB = 100,000 KiB, about 98
        // MiB of highly repetitive content.
        const QByteArray pdf(200 * 1024, 'x');
        SQLite::Statement document(
            db, "INSERT INTO medical_documents (member_id, title, record_date, provider, notes, "
                "filename, content, added_at) VALUES (?, 'Blood work', ?, 'City Lab', '', "
                "'result.pdf', ?, ?)");
        for (int i = 0; i < DOCUMENTS; ++i) {
            // One document every third day from the start.
            const std::string date = start.addDays(i * 3).toString(Qt::ISODate).toStdString();
            document.bind(1, static_cast<int64_t>(ids[size_t(i) % ids.size()]));
            document.bind(2, date);
            // No copy is made; pdf stays alive until the constructor ends, after the commit.
            document.bindNoCopy(3, pdf.constData(), static_cast<int>(pdf.size()));
            document.bind(4, date + "T10:00:00");
            document.exec();
            document.reset();
        }
        transaction.commit();
    }
};

Household& household()
{
    static Household instance;
    return instance;
}

double peak_mb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // ru_maxrss is the process's peak in kilobytes on Linux, so /1024 gives MB; it never falls, so
    // each benchmark reports the highest peak of everything run before it.
    return double(usage.ru_maxrss) / 1024.0;
}

void run(benchmark::State& state, ExportFormat format, ExportScope scope, const char* name)
{
    Household& h = household();
    // Each iteration writes to the same path inside the household folder, overwriting the previous
    // output.
    const QString path = h.folder.filePath(QString::fromLatin1(name));
    for (auto _ : state)
        run_export(*h.family, format, scope, path, QDateTime::currentDateTime());
    state.counters["peak_MB"] = peak_mb();
}

ExportScope without_files()
{
    ExportScope scope;
    // The default scope with only the DocumentFiles section switched off.
    scope.set(ExportSection::DocumentFiles, false);
    return scope;
}

void BM_FhirWithoutDocumentContents(benchmark::State& state)
{
    run(state, ExportFormat::Fhir, without_files(), "family.json");
}
BENCHMARK(BM_FhirWithoutDocumentContents)->Unit(benchmark::kMillisecond);

void BM_Csv(benchmark::State& state)
{
    run(state, ExportFormat::Csv, without_files(), "family.zip");
}
BENCHMARK(BM_Csv)->Unit(benchmark::kMillisecond);

void BM_PdfOneMemberTwelveMonths(benchmark::State& state)
{
    ExportScope scope;
    // Calling household() here builds the household on first use, before run.
    scope.member_ids = {household().ids[0]};
    scope.from = QDate(2025, 12, 11);
    scope.to = QDate(2026, 12, 10);
    run(state, ExportFormat::Pdf, scope, "visit.pdf");
}
BENCHMARK(BM_PdfOneMemberTwelveMonths)->Unit(benchmark::kMillisecond);

// 100 MB of documents: the peak stays near that of the export without them.
void BM_FhirWithDocuments(benchmark::State& state)
{
    // The default scope, without DocumentFiles switched off.
    run(state, ExportFormat::Fhir, ExportScope{}, "with-documents.json");
}
// A single run, since one export of the documents is what is being read.
BENCHMARK(BM_FhirWithDocuments)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_CsvWithDocuments(benchmark::State& state)
{
    run(state, ExportFormat::Csv, ExportScope{}, "with-documents.zip");
}
BENCHMARK(BM_CsvWithDocuments)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    // Set unconditionally, so this benchmark is offscreen whatever QT_QPA_PLATFORM says.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
