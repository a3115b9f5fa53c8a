// The list pages with a large household: building the page (reading, rows, first layout and
// paint) and one keystroke of search text (filter, reselection, repaint), for the appointments
// page with 5,000 appointments and the readings page with 2,000 readings of one member; and
// drawing those readings as a chart; and the medications page with 40 medications for each
// of seven members plus unfinished changes.
//
// Runs offscreen unless QT_QPA_PLATFORM says otherwise.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLineEdit>
#include <QTemporaryDir>

#include <memory>

#include "appointments/ui/appointments_page.h"
#include "medications/ui/medications_page.h"
#include "support/sample_household.h"
#include "vitals/ui/trend_chart.h"
#include "vitals/ui/vitals_page.h"
#include "widgets/choice_combobox.h"

namespace {

constexpr int APPOINTMENTS = 5000;
constexpr int READINGS = 2000;
constexpr int MEDICATIONS_EACH = 40;

struct Household
{
    QTemporaryDir folder;
    std::optional<FamilyStore> family;

    Household()
    {
        family.emplace(folder.filePath("family.db"));
        const auto members = save_sample_household(*family);
        save_sample_appointments(*family, members, APPOINTMENTS);
        save_sample_readings(*family, members, READINGS);
        save_sample_medications(*family, members, MEDICATIONS_EACH);
    }
};

Household& household()
{
    static Household instance;
    return instance;
}

template <typename Page> std::unique_ptr<Page> open_page()
{
    SectionContext context{"", "", household().family};
    auto page = std::make_unique<Page>(context);
    page->resize(1280, 800);
    page->show();
    QApplication::processEvents();
    return page;
}

void BM_AppointmentsPageBuild(benchmark::State& state)
{
    for (auto _ : state) {
        auto page = open_page<AppointmentsPage>();
        benchmark::DoNotOptimize(page.get());
        state.PauseTiming();
        page.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * APPOINTMENTS);
}
BENCHMARK(BM_AppointmentsPageBuild)->Unit(benchmark::kMillisecond);

// Alternates between typing one more letter and taking it back, so every iteration is one
// keystroke that changes what is shown.
template <typename Page>
void search_keystrokes(benchmark::State& state, const QString& typed = QStringLiteral("physio"))
{
    auto page = open_page<Page>();
    QLineEdit* search = page->controls()->search_field();
    int length = 0;
    bool growing = true;
    for (auto _ : state) {
        length += growing ? 1 : -1;
        if (length == typed.size() || length == 0)
            growing = !growing;
        search->setText(typed.left(length));
        page->repaint();
        benchmark::DoNotOptimize(page->table()->shown_count());
    }
}
void BM_AppointmentsSearchKeystroke(benchmark::State& state)
{
    search_keystrokes<AppointmentsPage>(state);
}
BENCHMARK(BM_AppointmentsSearchKeystroke)->Unit(benchmark::kMillisecond);

void BM_ReadingsPageBuild(benchmark::State& state)
{
    for (auto _ : state) {
        auto page = open_page<VitalsPage>();
        benchmark::DoNotOptimize(page.get());
        state.PauseTiming();
        page.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ReadingsPageBuild)->Unit(benchmark::kMillisecond);

void BM_ReadingsSearchKeystroke(benchmark::State& state)
{
    search_keystrokes<VitalsPage>(state);
}
BENCHMARK(BM_ReadingsSearchKeystroke)->Unit(benchmark::kMillisecond);

// Choosing the member and the type draws their 2,000 blood-pressure readings.
void BM_ReadingsChart(benchmark::State& state)
{
    auto page = open_page<VitalsPage>();
    ControlBar* controls = page->controls();
    const int pressure = controls->filter_box(1)->findText(QStringLiteral("Blood Pressure"));
    controls->choose_filter(1, 0);
    for (auto _ : state) {
        state.PauseTiming();
        controls->choose_filter(0, 1);
        QApplication::processEvents();
        state.ResumeTiming();
        controls->choose_filter(pressure, 1);
        page->repaint();
        benchmark::DoNotOptimize(page->trend_chart()->has_trend());
    }
}
BENCHMARK(BM_ReadingsChart)->Unit(benchmark::kMillisecond);

void BM_MedicationsPageBuild(benchmark::State& state)
{
    for (auto _ : state) {
        auto page = open_page<MedicationsPage>();
        benchmark::DoNotOptimize(page.get());
        state.PauseTiming();
        page.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_MedicationsPageBuild)->Unit(benchmark::kMillisecond);

void BM_MedicationsSearchKeystroke(benchmark::State& state)
{
    search_keystrokes<MedicationsPage>(state, QStringLiteral("metfor"));
}
BENCHMARK(BM_MedicationsSearchKeystroke)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
