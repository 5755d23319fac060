// The engine's steps on a generated document of about 20 MB held in memory:
// decoding, reading the fifteen values, finding the edits, encoding and
// saving. Run with --benchmark_filter to pick some.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "RtfGenerator.h"
#include "engine/DocumentLines.h"
#include "engine/Margins.h"

namespace {

using tavirel::DocumentLines;
using tavirel::MARGES;
using tavirel::KeywordRows;
using tavirel::MarginReader;
using tavirel::NumberFormat;
using tavirel::TextEdit;

constexpr std::uint64_t kDocumentSize = 20'000'000;

const std::string& DocumentBytes()
{
    static const std::string bytes = tavirel::bench::GenerateRtf({.size = kDocumentSize});
    return bytes;
}

// The document loaded, its tokens read, and the edits that give the A4
// defaults: what every step after the one measured starts from.
struct Loaded {
    DocumentLines document;
    MARGES tokens;
    std::vector<std::u16string> desired;
    std::vector<TextEdit> edits;

    Loaded()
    {
        document.LoadFromBytes(DocumentBytes());
        MarginReader(document, tokens, NumberFormat::Point()).MARGES_INIT([](int, const std::u16string&) {});
        for (const auto& keyword : KeywordRows)
            desired.emplace_back(keyword.defaultValue);
        edits = tavirel::MarginEdits(document.Text(), tokens, desired);
    }
};

const Loaded& LoadedDocument()
{
    static const Loaded loaded;
    return loaded;
}

void SetBytes(benchmark::State& state)
{
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * DocumentBytes().size()));
}

void BM_LoadFromBytes(benchmark::State& state)
{
    const std::string& bytes = DocumentBytes();
    for (auto _ : state) {
        DocumentLines document;
        document.LoadFromBytes(bytes);
        benchmark::DoNotOptimize(document.Text().data());
    }
    SetBytes(state);
}
BENCHMARK(BM_LoadFromBytes)->Unit(benchmark::kMillisecond);

void BM_MARGES_INIT(benchmark::State& state)
{
    const Loaded& loaded = LoadedDocument();
    for (auto _ : state) {
        MARGES tokens;
        MarginReader(loaded.document, tokens, NumberFormat::Point()).MARGES_INIT([](int, const std::u16string& text) {
            benchmark::DoNotOptimize(text.data());
        });
        benchmark::DoNotOptimize(tokens);
    }
    SetBytes(state);
}
BENCHMARK(BM_MARGES_INIT)->Unit(benchmark::kMillisecond);

void BM_MarginEdits(benchmark::State& state)
{
    const Loaded& loaded = LoadedDocument();
    std::size_t edits = 0;
    for (auto _ : state) {
        const std::vector<TextEdit> found = tavirel::MarginEdits(loaded.document.Text(), loaded.tokens, loaded.desired);
        edits = found.size();
        benchmark::DoNotOptimize(found.data());
    }
    state.counters["edits"] = static_cast<double>(edits);
    SetBytes(state);
}
BENCHMARK(BM_MarginEdits)->Unit(benchmark::kMillisecond);

void BM_EncodedBytes(benchmark::State& state)
{
    const Loaded& loaded = LoadedDocument();
    for (auto _ : state) {
        const std::string bytes = loaded.document.EncodedBytes(loaded.edits);
        benchmark::DoNotOptimize(bytes.data());
    }
    SetBytes(state);
}
BENCHMARK(BM_EncodedBytes)->Unit(benchmark::kMillisecond);

// Saving to a regular file: temporary file, fsync, rename (durable).
void BM_SaveToFile(benchmark::State& state)
{
    const Loaded& loaded = LoadedDocument();
    std::string folder = (std::filesystem::temp_directory_path() / "tavirel-bench-XXXXXX").string();
    if (::mkdtemp(folder.data()) == nullptr) {
        state.SkipWithError("cannot create a temporary folder");
        return;
    }
    const std::string path = folder + "/out.rtf";
    for (auto _ : state)
        loaded.document.SaveToFile(path, loaded.edits);
    std::filesystem::remove_all(folder);
    SetBytes(state);
}
BENCHMARK(BM_SaveToFile)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same bytes written to /dev/null: a device is written in place, with
// no temporary file and no fsync, so this is the cost of encoding and write().
void BM_SaveToDevNull(benchmark::State& state)
{
    const Loaded& loaded = LoadedDocument();
    for (auto _ : state)
        loaded.document.SaveToFile("/dev/null", loaded.edits);
    SetBytes(state);
}
BENCHMARK(BM_SaveToDevNull)->Unit(benchmark::kMillisecond)->UseRealTime();

// The window's in-memory rewrite, against the fifteen passes it must equal.
void BM_ReplaceAllMargins(benchmark::State& state)
{
    const Loaded& loaded = LoadedDocument();
    for (auto _ : state) {
        state.PauseTiming();
        DocumentLines document = loaded.document;
        state.ResumeTiming();
        tavirel::ReplaceAllMargins(document, loaded.tokens, loaded.desired);
        benchmark::DoNotOptimize(document.Text().data());
    }
    SetBytes(state);
}
BENCHMARK(BM_ReplaceAllMargins)->Unit(benchmark::kMillisecond);

void BM_FifteenSet_piwx(benchmark::State& state)
{
    const Loaded& loaded = LoadedDocument();
    for (auto _ : state) {
        state.PauseTiming();
        DocumentLines document = loaded.document;
        state.ResumeTiming();
        for (const auto& keyword : KeywordRows)
            tavirel::Set_piwx(document, loaded.tokens[keyword.index],
                std::u16string(keyword.controlWord) + loaded.desired[static_cast<std::size_t>(keyword.index - 1)]);
        benchmark::DoNotOptimize(document.Text().data());
    }
    SetBytes(state);
}
BENCHMARK(BM_FifteenSet_piwx)->Unit(benchmark::kMillisecond);

// What tavirel-cli apply does between reading the file and writing it.
void BM_ApplyInMemory(benchmark::State& state)
{
    const std::string& bytes = DocumentBytes();
    const Loaded& loaded = LoadedDocument();
    for (auto _ : state) {
        DocumentLines document;
        document.LoadFromBytes(bytes);
        MARGES tokens;
        MarginReader(document, tokens, NumberFormat::Point()).MARGES_INIT([](int, const std::u16string&) {});
        const std::string out = document.EncodedBytes(tavirel::MarginEdits(document.Text(), tokens, loaded.desired));
        benchmark::DoNotOptimize(out.data());
    }
    SetBytes(state);
}
BENCHMARK(BM_ApplyInMemory)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
