// The engine's steps on a generated 20 MB document held in memory (another
// size with TAVIREL_BENCH_MB): finding the current values (which stops
// early), writing a rewritten copy to memory that is thrown away, and the
// same in complete page mode (A4 with 2 cm margins on every section).

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <iterator>

#include "RtfGenerator.h"
#include "engine/DocumentStream.h"

namespace {

using namespace tavirel;

const std::string& Document()
{
    static const std::string document = [] {
        const char* megabytes = std::getenv("TAVIREL_BENCH_MB");
        return bench::GenerateRtf({(megabytes ? std::strtoull(megabytes, nullptr, 10) : 20) * 1'000'000});
    }();
    return document;
}

DigitsChanges A4Changes()
{
    const char* old[] = {"12240", "15840", "1800", "1800", "1440", "1440", "720", "720", "12240", "15840", "1800",
        "1440", "1800", "1440", "720"};
    // The fifteen words the generated documents hold, first in the table; the
    // gutters they lack stay as they are.
    DigitsChanges changes;
    for (std::size_t i = 0; i < std::size(old); ++i)
        changes[i] = {old[i], std::string(MarginKeywords[i].defaultTwips)};
    return changes;
}

void FindValues(benchmark::State& state)
{
    for (auto _ : state) {
        MemorySource source(Document());
        benchmark::DoNotOptimize(FindCurrentValues(source, false));
    }
}
BENCHMARK(FindValues);

void RewriteToMemory(benchmark::State& state)
{
    const DigitsChanges changes = A4Changes();
    std::size_t written = 0;
    for (auto _ : state) {
        MemorySource source(Document());
        WriteRewritten(source, changes, [&](std::string_view bytes) { written += bytes.size(); });
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * Document().size()));
    benchmark::DoNotOptimize(written);
}
BENCHMARK(RewriteToMemory)->Unit(benchmark::kMillisecond);

void CompleteToMemory(benchmark::State& state)
{
    PageRequest request;
    for (std::size_t i = 0; i < MarginCount; ++i)
        request.twips[i] = MarginKeywordIndex("paperw") == i || MarginKeywordIndex("pgwsxn") == i ? 11906
            : MarginKeywordIndex("paperh") == i || MarginKeywordIndex("pghsxn") == i              ? 16838
                                                                                                  : 1134;
    std::size_t written = 0;
    for (auto _ : state) {
        MemorySource source(Document());
        WriteCompleted(source, request, [&](std::string_view bytes) { written += bytes.size(); });
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * Document().size()));
    benchmark::DoNotOptimize(written);
}
BENCHMARK(CompleteToMemory)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
