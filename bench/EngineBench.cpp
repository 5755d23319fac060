// The engine's steps on a generated 20 MB document held in memory: finding
// the current values (which stops early), lexing the whole document, and
// writing a rewritten copy to memory that is thrown away.

#include <benchmark/benchmark.h>

#include "RtfGenerator.h"
#include "engine/DocumentStream.h"

namespace {

using namespace tavirel;

const std::string& Document()
{
    static const std::string document = bench::GenerateRtf({20'000'000});
    return document;
}

DigitsChanges A4Changes()
{
    const char* old[] = {"12240", "15840", "1800", "1800", "1440", "1440", "720", "720", "12240", "15840", "1800",
        "1440", "1800", "1440", "720"};
    DigitsChanges changes;
    for (std::size_t i = 0; i < MarginCount; ++i)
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

}  // namespace

BENCHMARK_MAIN();
