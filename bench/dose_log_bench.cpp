// The dose log of a household of seven members with three medicines each, taken three times a
// day for two years (about 46,000 answered doses): the medications page with a medicine's
// details, one medicine's adherence, one member's history window over 90 days, and answering
// one dose.
//
// Runs offscreen unless QT_QPA_PLATFORM says otherwise.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTemporaryDir>

#include <memory>

#include "common/dates.h"
#include "common/text.h"
#include "medications/dose_log.h"
#include "medications/ui/dose_history_window.h"
#include "medications/ui/medications_page.h"
#include "store/medicine_key.h"
#include "store/preferences_store.h"
#include "support/sample_household.h"

namespace {

// The day loop runs from DAYS down to 0 inclusive, so each medicine gets 731 days × 3 times =
// 2,193 slots.
constexpr int DAYS = 730;
// The same three times feed the medication_times preference and the log rows.
const QStringList TIMES{"08:00", "14:00", "20:00"};

struct Household
{
    // Declared before family, so the folder exists when the store opens and is removed only after
    // the store is destroyed.
    QTemporaryDir folder;
    // std::optional lets the store be opened in the constructor body, once the folder's path is
    // available.
    std::optional<FamilyStore> family;
    std::vector<qint64> members;
    // Fixed at 21:00 today, after all three of today's slots, and handed to the code under test as
    // its clock so every run sees the same moment.
    QDateTime now = QDateTime(QDate::currentDate(), QTime(21, 0));
    // The number of dose_log rows inserted; with seven members this is 21 × 2,193 = 46,053 slots
    // minus the 1,535 whose counter is a multiple of 30, giving 44,518.
    qint64 rows = 0;

    Household()
    {
        family.emplace(folder.filePath("family.db"));
        members = save_sample_household(*family);
        Json times = Json::object();
        Json since = Json::object();
        // Every slot's start is DAYS before now, matching the oldest log row.
        const std::string start = u8(iso_timestamp(now.addDays(-DAYS)));
        // Taken by value: the copy gets three medications and is saved back under its own id.
        for (Json member : family->members()) {
            Json list = Json::array();
            for (const char* name : {"Metformin", "Lisinopril", "Atorvastatin"})
                list.push_back({{"name", name},
                                {"dose", "10 mg"},
                                {"schedule", "three times daily"},
                                {"status", "Current"}});
            member["medications"] = list;
            family->save(member, member["id"].get<qint64>());
            for (size_t i = 0; i < list.size(); ++i) {
                // The key is derived from the member, the list index and the entry; the insert
                // loop derives it again the same way from the reloaded members.
                const std::string key = u8(medicine_key(member, qsizetype(i), list[i]));
                for (const QString& time : TIMES) {
                    // times[key] lists the three times, and since[key][time] records when each
                    // time began.
                    times[key].push_back(u8(time));
                    since[key][u8(time)] = start;
                }
            }
        }
        PreferencesStore(*family).save({{"medication_enabled", true}, {"medication_times", times}});
        auto db = family->connect();
        // Adds the start map under TIME_SINCE_KEY, after the save above, through the connection
        // the transaction below also uses.
        PreferencesStore::update(db, [&](Json& fields) { fields[TIME_SINCE_KEY] = since; });

        // Answers written the way the log writes them, in one transaction for speed; every
        // twentieth dose is skipped and every thirtieth has no answer.
        SQLite::Transaction transaction(db);
        SQLite::Statement insert(
            db, "INSERT INTO dose_log (member_id, medicine_key, follows_key, name, dose, schedule, "
                "scheduled_date, scheduled_time, answer, answered_at, note) "
                "VALUES (?, ?, ?, ?, '10 mg', 'three times daily', ?, ?, ?, ?, '')");
        // One counter over every slot of every medicine: n % 30 drops a slot and n % 20 marks it
        // Skipped, so multiples of 60 have no row at all (n=20 Skipped, n=30 none, n=40 Skipped,
        // n=60 none).
        qint64 n = 0;
        for (const Json& member : family->members()) {
            const Json& list = member["medications"];
            for (size_t i = 0; i < list.size(); ++i) {
                const std::string key = u8(medicine_key(member, qsizetype(i), list[i]));
                // Oldest day first; day 0 is today.
                for (int day = DAYS; day >= 0; --day) {
                    const QDate date = now.date().addDays(-day);
                    for (const QString& time : TIMES) {
                        if (++n % 30 == 0)
                            continue;
                        insert.bind(1, member["id"].get<int64_t>());
                        // The key is bound as both medicine_key and follows_key.
                        insert.bind(2, key);
                        insert.bind(3, key);
                        insert.bind(4, list[i]["name"].get<std::string>());
                        insert.bind(5, u8(format_date(date)));
                        insert.bind(6, u8(time));
                        insert.bind(7, n % 20 == 0 ? "Skipped" : "Taken");
                        // answered_at is the slot plus 30 seconds, e.g. the 08:00 slot is answered
                        // at 08:00:30 on its own date.
                        insert.bind(8, u8(format_date(date)) + "T" + u8(time) + ":30");
                        insert.exec();
                        insert.reset();
                        ++rows;
                    }
                }
            }
        }
        transaction.commit();
    }
};

// A function-local static: the household is built on the first call, which each benchmark makes
// before its timed loop, and is shared by all later benchmarks.
Household& household()
{
    static Household instance;
    return instance;
}

void BM_MedicationsPageWithDoseDetails(benchmark::State& state)
{
    Household& h = household();
    for (auto _ : state) {
        SectionContext context{"", "", h.family};
        auto page = std::make_unique<MedicationsPage>(context);
        // show and the fixed size give the page a real layout; processEvents then runs the pending
        // show, paint and selection work inside the timed region.
        page->resize(1280, 800);
        page->show();
        page->table()->selectRow(0);
        QApplication::processEvents();
        benchmark::DoNotOptimize(page.get());
        state.PauseTiming();
        // Destroying the page is kept out of the timing.
        page.reset();
        state.ResumeTiming();
    }
    state.counters["log_rows"] = double(h.rows);
}
BENCHMARK(BM_MedicationsPageWithDoseDetails)->Unit(benchmark::kMillisecond);

void BM_DoseDetailsOfOneMedicine(benchmark::State& state)
{
    Household& h = household();
    // The member and the settings are loaded once, so the loop times only dose_details for the
    // second medicine (index 1).
    const Json member = h.family->members()[0];
    const Json settings = PreferencesStore(*h.family).load();
    for (auto _ : state) {
        const QString text = dose_details(*h.family, member["id"].get<qint64>(), 1,
                                          member["medications"][1], settings, h.now);
        benchmark::DoNotOptimize(text.size());
    }
}
BENCHMARK(BM_DoseDetailsOfOneMedicine)->Unit(benchmark::kMillisecond);

void BM_HistoryWindowOneMember90Days(benchmark::State& state)
{
    Household& h = household();
    for (auto _ : state) {
        auto window = std::make_unique<DoseHistoryWindow>(*h.family, h.members[0], QString(),
                                                          nullptr, [&] { return h.now; });
        window->set_range(h.now.date().addDays(-89), h.now.date());
        window->show();
        QApplication::processEvents();
        benchmark::DoNotOptimize(window.get());
        state.PauseTiming();
        window.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_HistoryWindowOneMember90Days)->Unit(benchmark::kMillisecond);

void BM_AnswerOneDose(benchmark::State& state)
{
    Household& h = household();
    // The third member's first medicine, at today's 08:00 slot.
    const Json member = h.family->members()[2];
    const ScheduledDose dose =
        scheduled_dose(member, medicine_key(member, 0, member["medications"][0]),
                       member["medications"][0], format_date(h.now.date()), "08:00");
    // Alternating the answer means no iteration writes the same answer as the one before it.
    bool taken = true;
    for (auto _ : state) {
        answer_dose(*h.family, dose, taken ? "Taken" : "Skipped", h.now);
        taken = !taken;
    }
}
BENCHMARK(BM_AnswerOneDose)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // The platform must be chosen before the QApplication is constructed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
