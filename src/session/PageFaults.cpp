#include "session/PageFaults.h"

#include <algorithm>
#include <cstdlib>
#include <set>
#include <utility>

#include "convert/Error.h"
#include "convert/Translation.h"
#include "convert/Utf.h"
#include "files/DocumentFiles.h"
#include "session/DocumentSession.h"

namespace tavirel {
namespace {

// The words of each page: width, height, then left, right, top and bottom margins.
struct PageWords {
    std::size_t width, height, left, right, top, bottom;
};
constexpr PageWords WordsOf(WordScope scope)
{
    return {KeywordOf(PageSide::Width, scope), KeywordOf(PageSide::Height, scope), KeywordOf(PageSide::Left, scope),
        KeywordOf(PageSide::Right, scope), KeywordOf(PageSide::Top, scope), KeywordOf(PageSide::Bottom, scope)};
}
constexpr PageWords kDocumentPage = WordsOf(WordScope::Document);
constexpr PageWords kSectionPage = WordsOf(WordScope::Section);

// Word writes a negative top or bottom margin for a text that does not move
// with the header: they count by their size.
bool MayBeNegative(std::size_t i)
{
    return MarginKeywords[i].side == PageSide::Top || MarginKeywords[i].side == PageSide::Bottom;
}

// "margl 6236"
std::u16string Named(std::size_t index, std::int64_t twips)
{
    return FromUtf8(std::string(MarginKeywords[index].key) + " " + std::to_string(twips));
}

}  // namespace

std::vector<std::u16string> PageFaults(const WrittenPage& page)
{
    PerKeyword<std::int32_t> twips{};
    PerKeyword<bool> concerned{};
    PerKeyword<std::size_t> from{};  // the keyword whose value is in force
    for (std::size_t i = 0; i < MarginCount; ++i) {
        // A missing section word is its document word, the readers' default included.
        from[i] = page.twips[i] ? i : SectionFallback(i);
        twips[i] = page.twips[from[i]].value_or(MarginKeywords[from[i]].readerTwips);
        concerned[i] = page.written[from[i]] && page.twips[from[i]].has_value();
    }
    std::vector<std::u16string> faults;
    for (std::size_t i = 0; i < MarginCount; ++i) {
        if (!concerned[i] || from[i] != i)
            continue;  // reported under the word whose value it is
        if (IsSizeKeyword(i) && twips[i] <= 0)
            faults.push_back(FormatMessage(Tr(u"%s : taille nulle ou négative"), Named(i, twips[i])));
        else if (!IsSizeKeyword(i) && !MayBeNegative(i) && twips[i] < 0)
            faults.push_back(FormatMessage(Tr(u"%s : longueur négative"), Named(i, twips[i])));
        else if (std::abs(static_cast<std::int64_t>(twips[i])) > LongestPageTwips)
            faults.push_back(FormatMessage(Tr(u"%s : au-delà de %s twips (22 pouces), la plus grande page"),
                Named(i, twips[i]), FromUtf8(std::to_string(LongestPageTwips))));
    }
    // A negative top or bottom margin counts by its size: "margt -20000 (taille 20000)".
    const auto bySize = [&](std::size_t index) {
        const std::u16string named = Named(from[index], twips[index]);
        return twips[index] >= 0 ? named
                                 : FormatMessage(Tr(u"%s (taille %s)"), named,
                                       FromUtf8(std::to_string(-static_cast<std::int64_t>(twips[index]))));
    };
    const auto noRoom = [&](std::size_t first, std::size_t second, std::size_t extent) {
        if (!concerned[first] && !concerned[second] && !concerned[extent])
            return;
        const std::int64_t used =
            std::abs(static_cast<std::int64_t>(twips[first])) + std::abs(static_cast<std::int64_t>(twips[second]));
        if (twips[extent] > 0 && used >= twips[extent])
            faults.push_back(FormatMessage(Tr(u"%s + %s ≥ %s : aucune place pour le texte"), bySize(first),
                bySize(second), Named(from[extent], twips[extent])));
    };
    for (const PageWords& words : {kDocumentPage, kSectionPage}) {
        noRoom(words.left, words.right, words.width);
        noRoom(words.top, words.bottom, words.height);
    }
    // A section word in force through its document word gives the same fault twice.
    std::vector<std::u16string> once;
    for (std::u16string& fault : faults)
        if (std::ranges::find(once, fault) == once.end())
            once.push_back(std::move(fault));
    return once;
}

std::vector<PageFault> SectionPageFaults(
    const FoundDigits& first, const SectionReader& readSections, const DesiredValues& values, const PageMode& mode)
{
    const PageRequest request = PageRequestFor(values, mode.orientation, mode.mirror);
    std::vector<PageFault> faults;
    std::set<std::u16string> seen;
    readSections([&](const SectionValues& section) {
        WrittenPage page;
        if (mode.apply == ApplyMode::Complete) {
            page = CompletedPage(PageOf(section), request);
        } else {
            // Each number equal to the first section's value takes the desired one.
            for (std::size_t i = 0; i < MarginCount; ++i) {
                const PageValue& value = section.values[i];
                page.written[i] =
                    request.twips[i] && value.state == PageValue::State::Valid && first[i] && value.digits == *first[i];
                page.twips[i] = page.written[i] ? request.twips[i] : TwipsOf(value);
            }
        }
        for (std::u16string& text : PageFaults(page))
            if (seen.insert(text).second)
                faults.push_back({section.number, std::move(text)});
    });
    return faults;
}

std::vector<PageFault> PageFaultsAfterApply(const std::string& path, const DesiredValues& values, const PageMode& mode)
{
    return PageFaultsAfterApply(ScanForApply(path, mode), values, mode);
}

std::vector<PageFault> PageFaultsAfterApply(
    const ScannedDocument& scanned, const DesiredValues& values, const PageMode& mode)
{
    return SectionPageFaults(
        mode.apply == ApplyMode::Rewrite ? SettledValues(scanned).digits : scanned.found.digits,
        [&scanned](const SectionReceiver& receiver) {
            InputFile file(scanned.path);
            ReadSections(file, receiver);
        },
        values, mode);
}

std::u16string ImpossiblePageMessage(const std::vector<PageFault>& faults)
{
    const std::u16string section = FromUtf8(std::to_string(faults.front().section));
    return faults.size() == 1 ? FormatMessage(Tr(u"page impossible, section %s : %s"), section, faults.front().text)
                              : FormatMessage(Tr(u"page impossible, section %s : %s (et %s autre(s))"), section,
                                    faults.front().text, FromUtf8(std::to_string(faults.size() - 1)));
}

}  // namespace tavirel
