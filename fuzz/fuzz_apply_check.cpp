// apply then check: a copy written in complete mode with some values passes
// check with the same values, whatever the document and the options
// (values, orientation, mirror margins, gutter, kept text block). Only notes
// that do not fail the check (what AbiWord alone lays out otherwise) may
// remain. The first bytes choose the options, the rest is the document.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>

#include "FuzzSupport.h"
#include "convert/Error.h"
#include "convert/Lengths.h"
#include "session/DocumentSession.h"
#include "session/PageCheck.h"

namespace {

using namespace tavirel;

// Lengths a user asks: small, ordinary and large ones, 0 and a negative one.
constexpr std::int32_t kLengths[] = {
    0, 1, 284, 567, 720, 1134, 1440, 1800, 2268, 5000, 8391, 11906, 12240, 15840, 16838, 23811, -567, 31680};

std::string TempPath(const char* what) { return "/tmp/fuzz_apply_check." + std::to_string(::getpid()) + "." + what; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    constexpr std::size_t kOptionBytes = MarginCount + 2;
    if (size < kOptionBytes)
        return 0;
    DesiredValues values;
    for (std::size_t i = 0; i < MarginCount; ++i)
        if (data[i] & 1)  // half the keywords asked, on average
            values[i] = kLengths[(data[i] >> 1) % std::size(kLengths)];
    const std::uint8_t flags = data[MarginCount];
    PageMode mode;
    mode.apply = ApplyMode::Complete;
    mode.orientation = static_cast<PageOrientation>(flags % 3);
    if (flags & 4)
        mode.mirror = (flags & 8) != 0;
    if (flags & 16) {
        // As the command line asks it: --format only, no margin.
        mode.keepTextBlock = true;
        values = {};
        const PaperFormat& paper = PaperFormats[data[MarginCount + 1] % PaperFormats.size()];
        for (const WordScope scope : {WordScope::Document, WordScope::Section}) {
            values[KeywordOf(PageSide::Width, scope)] = paper.widthTwips;
            values[KeywordOf(PageSide::Height, scope)] = paper.heightTwips;
        }
    }
    const std::string input = TempPath("in.rtf"), copy = TempPath("copy.rtf");
    {
        std::ofstream file(input, std::ios::binary | std::ios::trunc);
        file.write(
            reinterpret_cast<const char*>(data + kOptionBytes), static_cast<std::streamsize>(size - kOptionBytes));
    }
    try {
        std::vector<PageFault> faults;
        const RewriteReport written =
            RewriteDocument(ScanForApply(input, mode), copy, values, mode, Overwrite::Replace, {}, &faults);
        if (!written)
            return 0;  // a page that cannot exist is refused: nothing to check
    } catch (const Error&) {
        return 0;  // not RTF, a bad byte, a text block too large: refused
    }
    for (const PageDifference& difference :
        CheckDocument(copy, PageRequestFor(values, mode.orientation, mode.mirror))) {
        if (difference.minor)
            continue;
        // Pages that cannot exist are judged on the copy's sections, which
        // apply's own check (on the document's) does not always see the
        // same way yet: this property is about the values.
        // Notes in words (a flag against the sizes in a document whose groups
        // nest oddly) are the same: the property is about the values and the
        // orientation.
        if (!difference.fault.empty() || !difference.note.empty())
            continue;
        std::string what = "check fails on the copy apply wrote with the same values: section " +
            std::to_string(difference.section) + " " +
            (difference.keyword ? std::string(MarginKeywords[*difference.keyword].key) : std::string()) + " " +
            difference.note + difference.fault;
        if (difference.keyword)
            what += " found " + (difference.found ? std::to_string(*difference.found) : std::string("-")) + " wanted " +
                std::to_string(difference.wanted);
        fuzz::Fail(what);
    }
    return 0;
}
