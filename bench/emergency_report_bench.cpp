// The emergency report for a full household: seven members with every part of the profile
// filled in, built into parts, laid out as text and drawn as a PDF (about 21 pages).
//
// Runs offscreen unless QT_QPA_PLATFORM says otherwise.
#include <benchmark/benchmark.h>

#include <QGuiApplication>

#include "records/emergency_report.h"
#include "support/sample_household.h"

namespace {

const std::vector<ReportPart>& household_report()
{
    static const auto parts = sections(sample_full_members(7));
    return parts;
}

void BM_ReportSections(benchmark::State& state)
{
    const Json members = sample_full_members(7);
    for (auto _ : state)
        benchmark::DoNotOptimize(sections(members));
}
BENCHMARK(BM_ReportSections)->Unit(benchmark::kMicrosecond);

void BM_ReportPlainText(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(plain_text(household_report()));
}
BENCHMARK(BM_ReportPlainText)->Unit(benchmark::kMillisecond);

void BM_ReportPdfBytes(benchmark::State& state)
{
    // The font is found once per process; that first look is not what is measured.
    report_font_family();
    for (auto _ : state)
        benchmark::DoNotOptimize(pdf_bytes(household_report()));
}
BENCHMARK(BM_ReportPdfBytes)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
