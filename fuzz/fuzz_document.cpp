// Any bytes as a document, read and rewritten with desired values drawn from
// the input's first bytes.
// - Whatever the size of the pieces the lexer is fed, the engine gives the
//   same values and the same bytes.
// - For a document without binary data and without ignorable destinations,
//   the engine rewrites the tokens the slow line-based reference records
//   exactly as the reference does; and where each keyword stands at most
//   once and the document has no "{\rtf" group to close (so that readers'
//   rules agree with the reference's), it also reads them as it does.
// - Reading the rewritten document gives the desired values where the
//   recorded values stood outside destinations.
// - In complete mode, whatever the pieces, every section of the copy reads
//   back with the values asked (sizes turned or not), and the orientation
//   flags agree with the sizes.
// - Either mode run again on its own copy with the same values changes no
//   byte.

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cctype>
#include <string>

#include "FuzzSupport.h"
#include "convert/Error.h"
#include "convert/Utf.h"
#include "engine/DocumentStream.h"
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

bool EachWordAtMostOnce(const std::string& units)
{
    for (const MarginKeyword& k : MarginKeywords) {
        std::size_t count = 0;
        for (std::size_t at = units.find(k.controlWord); at != std::string::npos;
             at = units.find(k.controlWord, at + 1))
            if (const std::size_t after = at + k.controlWord.size();
                after >= units.size() || !std::isalpha(static_cast<unsigned char>(units[after])))
                ++count;
        if (count > 1)
            return false;
    }
    return true;
}

std::string Completed(const std::string& document, const PageRequest& request, std::size_t piece)
{
    MemorySource source(document);
    std::string out;
    WriteCompleted(
        source, request, [&](std::string_view bytes) { out.append(bytes); }, piece);
    return out;
}

// Whether keyword i is one of the eight margins, which a kept text block gives section by section.
bool IsMarginSide(std::size_t i)
{
    const PageSide side = MarginKeywords[i].side;
    return side == PageSide::Left || side == PageSide::Right || side == PageSide::Top || side == PageSide::Bottom;
}

void CheckComplete(const std::string& document, const PageRequest& request, std::size_t piece)
{
    std::string copy;
    try {
        copy = Completed(document, request, LexingPieceUnits);
    } catch (const Error&) {
        return;  // a decoding error, as when reading
    }
    Check(Completed(document, request, piece) == copy, "complete mode: small pieces give other bytes");
    Check(Completed(copy, request, piece) == copy, "complete mode: a second run changes the copy");
    // Words added after binary data cut by the end of the document are data.
    if (AsciiUnits(document).find("bin") != std::string::npos)
        return;
    const auto& t = request.twips;
    const bool forced = request.orientation != PageOrientation::Keep;
    const bool docSizes = forced || t[0] || t[1], sectionSizes = forced || t[8] || t[9];
    // Words added at the end of a document cut inside a destination are in it.
    int depth = 0;
    const std::string units = AsciiUnits(document);
    for (std::size_t i = 0; i < units.size(); ++i)
        depth = units[i] == '\\' ? (++i, depth)
            : units[i] == '{'    ? depth + 1
            : units[i] == '}'    ? std::max(depth - 1, 0)
                                 : depth;
    if (depth > 0)
        return;
    MemorySource source(copy);
    ReadSections(source, [&](const SectionValues& section) {
        const auto number = [&](std::size_t i) {
            const PageValue& v = section.values[i];
            Check(v.state == PageValue::State::Valid, "complete mode: a value is missing", FromUtf8(v.digits));
            return std::stol(v.digits);
        };
        for (std::size_t i = 0; i < MarginCount; ++i)
            if (t[i] && !request.replaceOnly[i] && i != 0 && i != 1 && i != 8 && i != 9 &&
                (request.sectionMargins.empty() || !IsMarginSide(i)))
                Check(number(i) == *t[i], "complete mode: a value differs", FromUtf8(MarginKeywords[i].key));
        if (request.mirror)
            Check(section.mirror == *request.mirror && (*request.mirror || !section.sectionMirror),
                "complete mode: the mirror margins differ from those asked");
        if (docSizes) {
            const long w = number(0), h = number(1);
            // A negative size is no page (written only with --force-page): it has no orientation.
            Check(section.landscape == (w > h) || std::min(w, h) < 0,
                "complete mode: \\landscape disagrees with the paper size");
            if (t[0] && t[1])
                Check(std::min(w, h) == std::min(*t[0], *t[1]) && std::max(w, h) == std::max(*t[0], *t[1]),
                    "complete mode: the paper size differs");
        }
        if (sectionSizes) {
            const long w = number(8), h = number(9);
            Check(section.sectionLandscape == (w > h) || std::min(w, h) < 0,
                "complete mode: \\lndscpsxn disagrees with the section size");
            if (t[8] && t[9])
                Check(std::min(w, h) == std::min(*t[8], *t[9]) && std::max(w, h) == std::max(*t[8], *t[9]),
                    "complete mode: the section size differs");
        }
    });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider provider(data, size);
    DesiredDigits desired;
    const std::uint32_t keep = provider.ConsumeIntegral<std::uint32_t>();
    for (std::size_t i = 0; i < MarginCount; ++i)
        if ((keep >> i & 1) == 0)
            desired.digits[i] = std::to_string(provider.ConsumeIntegralInRange<int>(-99999, 99999));
    const std::size_t piece = provider.ConsumeIntegralInRange<std::size_t>(1, 64);
    PageRequest request;
    for (std::size_t i = 0; i < MarginCount; ++i)
        if (!desired.digits[i].empty())
            request.twips[i] = std::stoi(desired.digits[i]);
    request.orientation = static_cast<PageOrientation>(provider.ConsumeIntegralInRange<int>(0, 2));
    // The gutter as the front ends ask it, and mirror margins kept, on or off.
    if (provider.ConsumeBool())
        request = WithoutGutter(request);
    if (const int mirror = provider.ConsumeIntegralInRange<int>(0, 2); mirror != 0)
        request.mirror = mirror == 1;
    // Margins section by section, as a kept text block gives them.
    if (provider.ConsumeBool())
        for (int n = provider.ConsumeIntegralInRange<int>(1, 3); n > 0; --n)
            request.sectionMargins.push_back({provider.ConsumeIntegralInRange<int>(-99999, 99999),
                provider.ConsumeIntegralInRange<int>(-99999, 99999),
                provider.ConsumeIntegralInRange<int>(-99999, 99999),
                provider.ConsumeIntegralInRange<int>(-99999, 99999), {}, {}});
    const std::string document = provider.ConsumeRemainingBytesAsString();

    const Run whole = reference::RunEngine(document, desired);
    CheckSame(reference::RunEngine(document, desired, piece), whole, "small pieces");

    if (const std::string units = AsciiUnits(document);
        units.find("bin") == std::string::npos && units.find("\\*") == std::string::npos) {
        const Run slow = reference::RunReference(document, desired);
        // The engine keeps the odd last byte of a UTF-16 document; the reference drops it.
        const bool odd = units.size() != document.size() && document.size() % 2 != 0;
        if (slow.error.empty() && whole.error.empty() && !odd) {
            MarginTokens tokens;
            for (std::size_t i = 0; i < MarginCount; ++i)
                if (!slow.tokens[i].empty())
                    tokens.digits[i] = slow.tokens[i].substr(MarginKeywords[i].controlWord.size());
            MemorySource source(document);
            std::string out;
            WriteRewritten(source, ChangesFor(tokens, desired), [&](std::string_view bytes) { out.append(bytes); });
            Check(out == slow.output, "engine and reference: rewritten bytes differ");
            if (units.find("rtf") == std::string::npos && EachWordAtMostOnce(units))
                CheckSame(whole, slow, "engine and reference");
        }
    }

    if (whole.error.empty()) {
        const Run again = reference::RunEngine(whole.output, DesiredDigits{});
        Check(again.error.empty(), "the rewritten document cannot be read", again.error);
        Check(
            reference::RunEngine(whole.output, desired, piece).output == whole.output, "a second run changes the copy");
    }
    CheckComplete(document, request, piece);
    return 0;
}
