// Whole-list operations that run on the event-loop thread when a section opens: reading every
// appointment and every vital reading, comparing every reading with the adult ranges, and
// building the recent medical activity (5,000 appointments, 5,000 readings, 500 documents and
// 10,000 profile saves).
#include <benchmark/benchmark.h>

#include <QDate>
#include <QTemporaryDir>

#include <map>
#include <memory>

#include "appointments/appointment_store.h"
#include "records/medical_records_store.h"
#include "vitals/vitals_guidance.h"
#include "vitals/vitals_store.h"

namespace {

// Member 7 is the only one born in 2015, yet every member is stored with age group 'Adult', so the
// guidance benchmark also compares a child's readings with the adult ranges.
constexpr int MEMBERS = 7;
constexpr int ROWS = 5000;
constexpr int DOCUMENTS = 500;
constexpr int PROFILE_SAVES = 10000;

// Built once through household() and shared by all four benchmarks; every row goes into one SQLite
// database in a temporary folder that is removed with the instance.
struct Household
{
    QTemporaryDir folder;
    std::unique_ptr<FamilyStore> family;
    std::map<qint64, Json> members;

    Household()
    {
        family = std::make_unique<FamilyStore>(folder.filePath("family.db"));
        AppointmentStore appointments(*family);
        VitalsStore vitals(*family);
        auto db = family->connect();
        // One transaction for all the inserts and updates below, so the thousands of statements
        // commit together instead of one commit each.
        SQLite::Transaction transaction(db);
        for (int m = 1; m <= MEMBERS; ++m) {
            SQLite::Statement insert(db, "INSERT INTO family_members (id, name, birth_date, "
                                         "age_group) VALUES (?, ?, ?, 'Adult')");
            insert.bind(1, m);
            insert.bind(2, "Member " + std::to_string(m));
            // Members 1 to 6 get "1970-01-01" to "1970-01-06"; the single "0" before the digit
            // only works because m never goes above 6 on that branch.
            insert.bind(3, m == MEMBERS ? "2015-03-04" : "1970-01-0" + std::to_string(m));
            insert.exec();
        }
        const char* types[][3] = {{"Blood Pressure", "128/82", "mmHg"},
                                  {"Blood Sugar", "112", "mg/dL"},
                                  {"Heart Rate", "74", "bpm"},
                                  {"Temperature", "100.4", "°F"},
                                  {"Weight", "80", "kg"},
                                  {"Oxygen Saturation", "96", "%"}};
        const QDate start(2020, 1, 1);
        for (int i = 0; i < ROWS; ++i) {
            // Dates cycle through 1,500 days from 2020-01-01, so row 1500 gets the same date as
            // row 0.
            const std::string date = start.addDays(i % 1500).toString(Qt::ISODate).toStdString();
            // Every fifth row (i % 5 == 0) has an empty time; the others use i % 24 and i % 60, so
            // row 37 gets "13:37".
            const std::string time = i % 5 ? QStringLiteral("%1:%2")
                                                 .arg(i % 24, 2, 10, QLatin1Char('0'))
                                                 .arg(i % 60, 2, 10, QLatin1Char('0'))
                                                 .toStdString()
                                           : std::string();
            SQLite::Statement appointment(
                db, "INSERT INTO appointments (member_id, date, time, reason, provider, location, "
                    "status, notes) VALUES (?, ?, ?, 'Check-up', 'Dr. Brook', 'Main St Clinic', "
                    "'Scheduled', 'Bring the medication list.')");
            // i % MEMBERS + 1 spreads the rows over members 1 to 7 in turn.
            appointment.bind(1, i % MEMBERS + 1);
            appointment.bind(2, date);
            appointment.bind(3, time);
            appointment.exec();

            // Reading types cycle every six rows, and each reading shares its date and time with
            // the appointment from the same row.
            const auto& type = types[i % 6];
            SQLite::Statement reading(
                db, "INSERT INTO vital_readings (member_id, date, time, type, reading, unit, "
                    "context, notes) VALUES (?, ?, ?, ?, ?, ?, 'At rest', '')");
            reading.bind(1, i % MEMBERS + 1);
            reading.bind(2, date);
            reading.bind(3, time);
            reading.bind(4, type[0]);
            reading.bind(5, type[1]);
            reading.bind(6, type[2]);
            reading.exec();
        }
        // bindNoCopy below does not copy these 4,096 bytes, so the array must stay alive until the
        // last exec, which it does because it lives to the end of the constructor.
        const QByteArray pdf(4096, 'x');
        SQLite::Statement document(
            db, "INSERT INTO medical_documents (member_id, title, record_date, provider, notes, "
                "filename, content, added_at) VALUES (?, 'Blood work', ?, 'City Lab', '', "
                "'result.pdf', ?, ?)");
        for (int i = 0; i < DOCUMENTS; ++i) {
            // One document every third day, so the last one, i = 499, falls 1,497 days after the
            // start.
            const std::string date = start.addDays(i * 3).toString(Qt::ISODate).toStdString();
            document.bind(1, i % MEMBERS + 1);
            document.bind(2, date);
            document.bindNoCopy(3, pdf.constData(), static_cast<int>(pdf.size()));
            document.bind(4, date + "T10:00:00");
            document.exec();
            // reset lets the same prepared statement run again with the next row's bindings.
            document.reset();
        }
        // The members were inserted above; the update trigger logs one save per update.
        SQLite::Statement save(db, "UPDATE family_members SET name = name WHERE id = ?");
        // Runs 9,993 updates, which together with the seven members make the PROFILE_SAVES total
        // that BM_MedicalActivity counts.
        for (int i = 0; i < PROFILE_SAVES - MEMBERS; ++i) {
            save.bind(1, i % MEMBERS + 1);
            save.exec();
            save.reset();
        }
        transaction.commit();
        // Members are read back after the commit and keyed by id, so guidance gets the rows as
        // stored.
        for (const auto& member : family->members())
            members[member["id"].get<qint64>()] = member;
    }
};

// The function-local static builds the database on first call, which each benchmark makes before
// its timed loop, so setup is never timed.
Household& household()
{
    static Household instance;
    return instance;
}

void BM_AppointmentRecords(benchmark::State& state)
{
    // The store is built outside the loop, so each iteration times only records().
    const AppointmentStore store(*household().family);
    for (auto _ : state) {
        Json records = store.records();
        benchmark::DoNotOptimize(records);
    }
    state.SetItemsProcessed(state.iterations() * ROWS);
}
BENCHMARK(BM_AppointmentRecords)->Unit(benchmark::kMillisecond);

void BM_VitalRecords(benchmark::State& state)
{
    const VitalsStore store(*household().family);
    for (auto _ : state) {
        Json records = store.records();
        benchmark::DoNotOptimize(records);
    }
    state.SetItemsProcessed(state.iterations() * ROWS);
}
BENCHMARK(BM_VitalRecords)->Unit(benchmark::kMillisecond);

void BM_GuidanceOverReadings(benchmark::State& state)
{
    // Records are read once before the loop, so only guidance is timed; members.at throws if a
    // reading names an id missing from the map.
    const Json records = VitalsStore(*household().family).records();
    const auto& members = household().members;
    for (auto _ : state) {
        for (const auto& record : records) {
            auto guide =
                vitals_guidance::guidance(record, members.at(record["member_id"].get<qint64>()));
            benchmark::DoNotOptimize(guide);
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(records.size()));
}
BENCHMARK(BM_GuidanceOverReadings)->Unit(benchmark::kMillisecond);

void BM_MedicalActivity(benchmark::State& state)
{
    const MedicalRecordsStore store(*household().family);
    for (auto _ : state) {
        Json activity = store.activity();
        benchmark::DoNotOptimize(activity);
    }
    // 2 × 5,000 + 500 + 10,000 = 20,500 items per iteration: appointments, readings, documents and
    // profile saves.
    state.SetItemsProcessed(state.iterations() * (2 * ROWS + DOCUMENTS + PROFILE_SAVES));
}
BENCHMARK(BM_MedicalActivity)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
