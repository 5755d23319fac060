#include "session/PageCheck.h"

#include <algorithm>
#include <set>
#include <utility>

#include "convert/Conversions.h"
#include "convert/Error.h"
#include "convert/Translation.h"
#include "convert/Utf.h"
#include "files/DocumentFiles.h"
#include "session/DocumentSession.h"
#include "session/PageFaults.h"

namespace tavirel {
namespace {

// The value readers lay out for keyword index in section, or nothing when it is damaged.
std::optional<std::int32_t> InForce(const SectionValues& section, std::size_t index)
{
    if (section.values[index].state == PageValue::State::Damaged)
        return std::nullopt;
    return tavirel::InForce(PageOf(section).twips, index);
}

std::string FoundText(const SectionValues& section, std::size_t index)
{
    const PageValue& value = section.values[index];
    if (value.state == PageValue::State::Valid)
        return value.digits;
    if (value.state == PageValue::State::Damaged)
        return FormatMessage(Tr("endommagé ('%s')"), value.digits + (value.cut ? "…" : ""));
    return FormatMessage(Tr("absent (%s)"), std::to_string(*InForce(section, index)));
}

std::string OrientationName(bool landscape) { return landscape ? Tr("paysage") : Tr("portrait"); }

}  // namespace

std::vector<PageDifference> CheckDocument(const std::string& path, const PageRequest& request)
{
    std::vector<PageDifference> differences;
    CheckDocument(path, request, [&](const PageDifference& difference) { differences.push_back(difference); });
    return differences;
}

void CheckDocument(const std::string& path, const PageRequest& request, const PageDifferenceReceiver& receiver)
{
    {
        InputFile file(path);
        RequireRtf(FindCurrentValues(file, false), FromUtf8(path));
    }
    // What was last given for each document word, and every fault given.
    PerKeyword<std::optional<std::pair<std::string, std::string>>> given;
    std::set<std::u16string> faults;
    InputFile file(path);
    ReadSections(file, [&](const SectionValues& section) {
        const SectionPage own = PageOf(section);
        const bool landscape = IsLandscape(own);
        const bool wantedLandscape = request.orientation == PageOrientation::Keep
            ? landscape
            : request.orientation == PageOrientation::Landscape;
        // Where values are asked, they are wanted as complete mode writes them.
        const WrittenPage page = CompletedPage(own, request);
        for (std::size_t i = 0; i < MarginCount; ++i) {
            if (!page.written[i] || InForce(section, i) == page.twips[i])
                continue;
            std::pair<std::string, std::string> difference{FoundText(section, i), std::to_string(*page.twips[i])};
            if (!IsSectionKeyword(i)) {
                if (given[i] == difference)
                    continue;  // the document's, already given
                given[i] = difference;
            }
            receiver({section.number, i, std::move(difference.first), std::move(difference.second), {}});
        }
        if (landscape != wantedLandscape)
            receiver({section.number, std::nullopt, OrientationName(landscape), OrientationName(wantedLandscape), {}});
        for (const std::u16string& fault : PageFaults(page))
            if (faults.insert(fault).second)
                receiver({section.number, std::nullopt, {}, {}, ToUtf8(fault)});
    });
}

void CheckDocument(const std::string& path, const DesiredValues& values, PageOrientation orientation,
    const PageDifferenceReceiver& receiver)
{
    CheckDocument(path, PageRequestFor(values, orientation), receiver);
}

}  // namespace tavirel
