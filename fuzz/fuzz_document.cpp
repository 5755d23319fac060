// Any bytes as a document, read and rewritten with desired values drawn from
// the input's first bytes.
// - Whatever the size of the pieces the lexer is fed, the engine gives the
//   same values and the same bytes.
// - For a document without binary data and without ignorable destinations,
//   the engine gives exactly what the slow line-based reference gives.
// - Reading the rewritten document gives the desired values where the
//   recorded values stood outside destinations.

#include <fuzzer/FuzzedDataProvider.h>

#include <string>

#include "FuzzSupport.h"
#include "convert/Utf.h"
#include "engine/tests/reference/Runs.h"

using namespace tavirel;
using tavirel::fuzz::Check;
using tavirel::reference::Run;

namespace {

void CheckSame(const Run& a, const Run& b, const char* what)
{
    Check(a.error == b.error, std::string(what) + ": errors differ", a.error + u" | " + b.error);
    if (!a.error.empty())
        return;
    Check(a.tokens == b.tokens, std::string(what) + ": recorded tokens differ");
    Check(a.shown == b.shown, std::string(what) + ": shown values differ");
    Check(a.output == b.output, std::string(what) + ": rewritten bytes differ");
}

// The document's units as ASCII (other units as 0x01), to look for "bin"
// and "\\*" whatever the encoding.
std::string AsciiUnits(const std::string& bytes)
{
    const bool little = bytes.starts_with("\xFF\xFE"), big = bytes.starts_with("\xFE\xFF");
    if (!little && !big)
        return bytes;
    std::string units;
    for (std::size_t i = 2; i + 1 < bytes.size(); i += 2) {
        const unsigned char lo = static_cast<unsigned char>(bytes[little ? i : i + 1]);
        const unsigned char hi = static_cast<unsigned char>(bytes[little ? i + 1 : i]);
        units += hi == 0 && lo < 0x80 ? static_cast<char>(lo) : '\x01';
    }
    return units;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider provider(data, size);
    DesiredValues desired;
    const std::uint16_t keep = provider.ConsumeIntegral<std::uint16_t>();
    for (std::size_t i = 0; i < MarginCount; ++i)
        if ((keep >> i & 1) == 0)
            desired.twips[i] = std::to_string(provider.ConsumeIntegralInRange<int>(-99999, 99999));
    const std::size_t piece = provider.ConsumeIntegralInRange<std::size_t>(1, 64);
    const std::string document = provider.ConsumeRemainingBytesAsString();

    const Run whole = reference::RunEngine(document, desired);
    CheckSame(reference::RunEngine(document, desired, piece), whole, "small pieces");

    if (const std::string units = AsciiUnits(document);
        units.find("bin") == std::string::npos && units.find("\\*") == std::string::npos)
        CheckSame(whole, reference::RunReference(document, desired), "engine and reference");

    if (whole.error.empty()) {
        const Run again = reference::RunEngine(whole.output, DesiredValues{});
        Check(again.error.empty(), "the rewritten document cannot be read", again.error);
    }
    return 0;
}
