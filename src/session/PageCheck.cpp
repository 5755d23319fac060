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

constexpr std::size_t kGutter = KeywordOf(PageSide::Gutter, WordScope::Document);
constexpr std::size_t kSectionGutter = KeywordOf(PageSide::Gutter, WordScope::Section);

// What each reader lays out for keyword index in a section.
ReaderTwips ReadersOf(const SectionPage& own, std::size_t index)
{
    const std::int32_t value = InForce(own.twips, index);
    if (index == kSectionGutter)  // LibreOffice takes the document's gutter, AbiWord none, Word the section's
        return {InForce(own.twips, kGutter), 0, value};
    if (const std::optional<ReaderSplit> split = ReaderSplitOf(own.twips, index))
        return {split->libreOffice, split->abiWord, split->wordAgrees ? split->abiWord : split->libreOffice};
    return {value, value, value};
}

// Whether a document margin word is left unused in a section: it has its
// own section word, which every reader takes instead.
bool UnusedDocumentMargin(const SectionPage& own, std::size_t index)
{
    const PageSide side = MarginKeywords[index].side;
    if (IsSectionKeyword(index) ||
        (side != PageSide::Left && side != PageSide::Right && side != PageSide::Top && side != PageSide::Bottom))
        return false;
    return own.twips[KeywordOf(side, WordScope::Section)].has_value();
}

// How keyword index of section differs from wanted, or nothing when every
// reader lays it out at wanted.
std::optional<PageDifference> KeywordDifference(
    const SectionValues& section, const SectionPage& own, std::size_t index, std::int32_t wanted)
{
    PageDifference difference;
    difference.section = section.number;
    difference.keyword = index;
    difference.wanted = wanted;
    const PageValue& value = section.values[index];
    if (value.state == PageValue::State::Damaged) {
        difference.damaged = value.digits + (value.cut ? "…" : "");
        return difference;
    }
    const ReaderTwips readers = ReadersOf(own, index);
    // The section's gutter is Word's alone: the others are judged by the document's.
    if (index == kSectionGutter ? readers.word == wanted
                                : readers.libreOffice == wanted && readers.abiWord == wanted && readers.word == wanted)
        return std::nullopt;
    difference.found = own.twips[index];
    if (!difference.found ||
        !(readers.libreOffice == *difference.found && readers.abiWord == *difference.found &&
            readers.word == *difference.found))
        difference.readers = readers;
    difference.minor = readers.libreOffice == wanted && readers.word == wanted;
    return difference;
}

// Whether keyword index is a gutter wanted at 0 only because margins were
// asked without one (see WithoutGutter), none of them the margin the gutter
// widens (side): it moves no margin asked, so it is not judged.
bool GutterBesideAsked(const PageRequest& request, std::size_t index, PageSide side)
{
    return MarginKeywords[index].side == PageSide::Gutter && request.replaceOnly[index] &&
        !request.twips[KeywordOf(side, WordScope::Document)] && !request.twips[KeywordOf(side, WordScope::Section)];
}

bool SameDifference(const PageDifference& a, const PageDifference& b)
{
    return a.found == b.found && a.damaged == b.damaged && a.readers == b.readers && a.wanted == b.wanted;
}

// A negative top or bottom margin in force: AbiWord prints a blank page for it.
void ReportNegativeMargins(
    std::size_t number, const SectionPage& own, std::set<std::u16string>& given, const PageDifferenceReceiver& receiver)
{
    for (const PageSide side : {PageSide::Top, PageSide::Bottom}) {
        const std::size_t source = SourceOf(own.twips, KeywordOf(side, WordScope::Section));
        const std::int32_t twips = InForce(own.twips, source);
        if (twips >= 0)
            continue;
        const std::string note = FormatMessage(Tr("%s %s : marge négative, AbiWord imprime une page blanche"),
            std::string(MarginKeywords[source].key), std::to_string(twips));
        if (!given.insert(FromUtf8(note)).second)
            continue;
        PageDifference difference;
        difference.section = number;
        difference.note = note;
        difference.minor = true;
        receiver(difference);
    }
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
        PageDifference difference;
        difference.section = number;
        difference.note = note;
        receiver(difference);
        return;
    }
    const std::size_t left = KeywordOf(PageSide::Left, WordScope::Section),
                      right = KeywordOf(PageSide::Right, WordScope::Section);
    if ((libreOffice || word) && (page.written[left] || page.written[right]) &&
        tavirel::InForce(page.twips, left) != tavirel::InForce(page.twips, right)) {
        PageDifference difference;
        difference.section = number;
        difference.note = Tr("marges en miroir : la gauche et la droite s'échangent sur les pages paires");
        difference.minor = true;
        receiver(difference);
    }
}

PageDifference NoteOf(std::size_t number, std::string note)
{
    PageDifference difference;
    difference.section = number;
    difference.note = std::move(note);
    return difference;
}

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
    // flag, and every fault and note given once.
    PerKeyword<std::optional<PageDifference>> givenWords;
    bool flagGiven = false;
    std::set<std::u16string> given;
    InputFile file(path);
    ReadSections(file, [&](const SectionValues& section) {
        const SectionPage own = PageOf(section);
        const bool landscape = IsLandscape(own);
        const bool wantedLandscape = request.orientation == PageOrientation::Keep
            ? landscape
            : request.orientation == PageOrientation::Landscape;
        // Where values are asked, they are wanted as complete mode writes them.
        const WrittenPage page = CompletedPage(own, request);
        SectionPage written = own;
        written.gutterTop = page.gutterTop;
        const PageSide gutterSide = GutterSide(written);
        for (std::size_t i = 0; i < MarginCount; ++i) {
            if (!page.written[i] || UnusedDocumentMargin(own, i) || GutterBesideAsked(request, i, gutterSide))
                continue;
            std::optional<PageDifference> difference = KeywordDifference(section, own, i, *page.twips[i]);
            if (!difference)
                continue;
            if (!IsSectionKeyword(i)) {
                if (givenWords[i] && SameDifference(*givenWords[i], *difference))
                    continue;  // the document's, already given
                givenWords[i] = difference;
            }
            receiver(*difference);
        }
        if (landscape != wantedLandscape) {
            PageDifference difference;
            difference.section = section.number;
            difference.landscape = landscape;
            difference.wantedLandscape = wantedLandscape;
            receiver(difference);
        }
        // A flag that says landscape where the sizes say portrait misleads.
        const ContradictingFlags against = FlagsAgainstSizes(own);
        if (against.paper && !flagGiven) {
            flagGiven = true;
            receiver(NoteOf(section.number, Tr("\\landscape avec une taille portrait")));
        }
        if (against.section)
            receiver(NoteOf(section.number, Tr("\\lndscpsxn avec une taille portrait")));
        ReportMirror(section.number, own, page, request, receiver);
        ReportNegativeMargins(section.number, own, given, receiver);
        for (const std::u16string& fault : PageFaults(page))
            if (given.insert(fault).second) {
                PageDifference difference;
                difference.section = section.number;
                difference.fault = ToUtf8(fault);
                receiver(difference);
            }
    });
}

void CheckDocument(const std::string& path, const DesiredValues& values, PageOrientation orientation,
    std::optional<bool> mirror, const PageDifferenceReceiver& receiver)
{
    CheckDocument(path, PageRequestFor(values, orientation, mirror), receiver);
}

}  // namespace tavirel
