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
std::optional<std::int32_t> InForce(const SectionValues& section, const SectionPage& own, std::size_t index)
{
    if (section.values[index].state == PageValue::State::Damaged)
        return std::nullopt;
    return tavirel::InForce(own.twips, index);
}

std::string FoundText(const SectionValues& section, const SectionPage& own, std::size_t index)
{
    const PageValue& value = section.values[index];
    if (value.state == PageValue::State::Damaged)
        return FormatMessage(Tr("endommagé ('%s')"), value.digits + (value.cut ? "…" : ""));
    const std::optional<ReaderSplit> split = ReaderSplitOf(own.twips, index);
    if (split && split->wordAgrees)
        return FormatMessage(Tr("absent (LibreOffice %s, AbiWord et Word %s)"), std::to_string(split->libreOffice),
            std::to_string(split->abiWord));
    const std::string found = value.state == PageValue::State::Valid
        ? value.digits
        : FormatMessage(Tr("absent (%s)"), std::to_string(*InForce(section, own, index)));
    return split ? FormatMessage(Tr("%s (AbiWord : %s)"), found, std::to_string(split->abiWord)) : found;
}

// Whether every reader lays keyword index out at twips in section.
bool EveryReaderHas(const SectionValues& section, const SectionPage& own, std::size_t index, std::int32_t twips)
{
    if (InForce(section, own, index) != twips)
        return false;
    const std::optional<ReaderSplit> split = ReaderSplitOf(own.twips, index);
    return !split || (split->libreOffice == twips && split->abiWord == twips);
}

// Mirror margins asked on or off and laid out otherwise; or, where the left
// and right margins asked differ, mirror margins not asked that swap them on
// even pages.
void ReportMirror(std::size_t number, const SectionPage& own, const WrittenPage& page, const PageRequest& request,
    const PageDifferenceReceiver& receiver)
{
    const bool libreOffice = MirrorsInLibreOffice(own), word = MirrorsInWord(own);
    if (request.mirror) {
        if (libreOffice == *request.mirror && word == *request.mirror)
            return;
        std::string note = *request.mirror ? Tr("marges en miroir absentes") : Tr("marges en miroir");
        if (libreOffice != word)  // "\margmirsxn" alone: LibreOffice ignores it
            note = Tr("\\margmirsxn sans \\margmirror : en miroir pour Word, pas pour LibreOffice");
        receiver({number, std::nullopt, {}, {}, {}, note});
        return;
    }
    const std::size_t left = KeywordOf(PageSide::Left, WordScope::Section),
                      right = KeywordOf(PageSide::Right, WordScope::Section);
    if ((libreOffice || word) && (page.written[left] || page.written[right]) &&
        tavirel::InForce(page.twips, left) != tavirel::InForce(page.twips, right))
        receiver({number, std::nullopt, {}, {}, {},
            Tr("marges en miroir : la gauche et la droite s'échangent sur les pages paires")});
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
    // What was last given for each document word and of the document's
    // flag, and every fault given.
    struct Given {
        PerKeyword<std::optional<std::pair<std::string, std::string>>> words;
        bool flagGiven = false;
    } given;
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
            if (!page.written[i] || EveryReaderHas(section, own, i, *page.twips[i]))
                continue;
            std::pair<std::string, std::string> difference{FoundText(section, own, i), std::to_string(*page.twips[i])};
            if (!IsSectionKeyword(i)) {
                if (given.words[i] == difference)
                    continue;  // the document's, already given
                given.words[i] = difference;
            }
            receiver({section.number, i, std::move(difference.first), std::move(difference.second), {}, {}});
        }
        if (landscape != wantedLandscape)
            receiver(
                {section.number, std::nullopt, OrientationName(landscape), OrientationName(wantedLandscape), {}, {}});
        // A flag that says landscape where the sizes say portrait misleads.
        const ContradictingFlags against = FlagsAgainstSizes(own);
        if (against.paper && !given.flagGiven) {
            given.flagGiven = true;
            receiver({section.number, std::nullopt, {}, {}, {}, Tr("\\landscape avec une taille portrait")});
        }
        if (against.section)
            receiver({section.number, std::nullopt, {}, {}, {}, Tr("\\lndscpsxn avec une taille portrait")});
        ReportMirror(section.number, own, page, request, receiver);
        for (const std::u16string& fault : PageFaults(page))
            if (faults.insert(fault).second)
                receiver({section.number, std::nullopt, {}, {}, ToUtf8(fault), {}});
    });
}

void CheckDocument(const std::string& path, const DesiredValues& values, PageOrientation orientation,
    std::optional<bool> mirror, const PageDifferenceReceiver& receiver)
{
    CheckDocument(path, PageRequestFor(values, orientation, mirror), receiver);
}

}  // namespace tavirel
