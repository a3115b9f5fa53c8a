// The appointments page with a large household: building the page (reading, rows, first
// layout and paint) and one keystroke of search text (filter, reselection, repaint).
//
// Runs offscreen unless QT_QPA_PLATFORM says otherwise.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLineEdit>
#include <QTemporaryDir>

#include <memory>

#include "appointments/ui/appointments_page.h"
#include "support/sample_household.h"

namespace {

constexpr int APPOINTMENTS = 5000;

struct Household
{
    QTemporaryDir folder;
    std::optional<FamilyStore> family;

    Household()
    {
        family.emplace(folder.filePath("family.db"));
        save_sample_appointments(*family, save_sample_household(*family), APPOINTMENTS);
    }
};

Household& household()
{
    static Household instance;
    return instance;
}

std::unique_ptr<AppointmentsPage> open_page()
{
    SectionContext context{"Appointments", "Appointments", household().family};
    auto page = std::make_unique<AppointmentsPage>(context);
    page->resize(1280, 800);
    page->show();
    QApplication::processEvents();
    return page;
}

void BM_AppointmentsPageBuild(benchmark::State& state)
{
    for (auto _ : state) {
        auto page = open_page();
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
void BM_AppointmentsSearchKeystroke(benchmark::State& state)
{
    auto page = open_page();
    QLineEdit* search = page->controls()->search_field();
    const QString typed = QStringLiteral("physio");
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
BENCHMARK(BM_AppointmentsSearchKeystroke)->Unit(benchmark::kMillisecond);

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
