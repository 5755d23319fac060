/*
 * Works out why a page cannot exist once a write has been applied, and words the reasons in
 * French. PageInCopy predicts the page a section would have in the copy, FaultsOfPage turns that
 * page into FaultFacts, and KeywordText or UserText turns the facts into text. SectionPageFaults
 * runs this chain section by section and drops repeats, and PageFaultsAfterApply feeds it from a
 * document on disk. The facts keep keyword indexes and twips rather than text, so
 * ImpossiblePageMessage can word a fault for a user and still add its keywords.
 */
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
// The initialiser is positional, so it must follow the order PageWords declares: a swapped pair
// would still compile and compare the wrong lengths.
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

// "marge gauche 11,00 cm"
std::u16string Said(std::size_t index, std::int32_t twips, const NumberFormat& numbers)
{
    return FormatMessage(Tr(u"%s %s cm"), RowName(index), TwipsToCmText(twips, numbers));
}

// "margl 6236 + margr 6236 ≥ paperw 11906", or "paperw 0": the lengths of a fault.
std::u16string KeywordFormula(const FaultFacts& fault)
{
    // The single-length kinds fill slot 0 and leave the others at 0, which is itself a keyword
    // index, so the other slots mean something for NoRoom alone.
    if (fault.kind != FaultKind::NoRoom)
        return Named(fault.words[0], fault.twips[0]);
    // A negative top or bottom margin counts by its size: "margt -20000 (taille 20000)".
    const auto bySize = [&fault](std::size_t at) {
        const std::u16string named = Named(fault.words[at], fault.twips[at]);
        // The negation goes through 64 bits since the lowest 32-bit value has no positive
        // counterpart.
        return fault.twips[at] >= 0 ? named
                                    : FormatMessage(Tr(u"%s (taille %s)"), named,
                                          FromUtf8(std::to_string(-static_cast<std::int64_t>(fault.twips[at]))));
    };
    std::u16string used = bySize(0) + u" + " + bySize(1);
    // Slot 3, the gutter, is printed before slot 2, the length exceeded, to keep the whole sum on
    // the left of the sign.
    if (fault.words[3] != MarginCount)
        used += u" + " + Named(fault.words[3], fault.twips[3]);
    return used + u" ≥ " + Named(fault.words[2], fault.twips[2]);
}

// The name of each side in a sentence, for the document word and the section word.
struct SideNames {
    PageSide side;
    std::u16string_view document;
    std::u16string_view section;
};
// The entries hold the French source text; RowName passes the chosen one through Tr at each call,
// so the table does not depend on the language in use.
constexpr SideNames kSideNames[] = {
    {PageSide::Width, TrMark(u"largeur du papier"), TrMark(u"largeur de la section")},
    {PageSide::Height, TrMark(u"hauteur du papier"), TrMark(u"hauteur de la section")},
    {PageSide::Left, TrMark(u"marge gauche"), TrMark(u"marge gauche de la section")},
    {PageSide::Right, TrMark(u"marge droite"), TrMark(u"marge droite de la section")},
    {PageSide::Top, TrMark(u"marge haute"), TrMark(u"marge haute de la section")},
    {PageSide::Bottom, TrMark(u"marge basse"), TrMark(u"marge basse de la section")},
    {PageSide::Header, TrMark(u"en-tête"), TrMark(u"en-tête")},
    {PageSide::Footer, TrMark(u"pied de page"), TrMark(u"pied de page")},
    {PageSide::Tab, TrMark(u"tabulation par défaut"), TrMark(u"tabulation par défaut")},
    {PageSide::Gutter, TrMark(u"reliure"), TrMark(u"reliure de la section")},
};

}  // namespace

std::u16string RowName(std::size_t index)
{
    for (const SideNames& names : kSideNames)
        if (names.side == MarginKeywords[index].side)
            return Tr(MarginKeywords[index].scope == WordScope::Section ? names.section : names.document);
    // A side absent from the table is named by its keyword rather than by an empty text.
    return FromUtf8(std::string(MarginKeywords[index].key));
}

// Resolves each keyword to the value in force, then checks single lengths, then the room between
// margins, and faults come out in that order. With margl 6236, margr 6236, paperw 11906 and no
// section words, the section page resolves to the same words and values, so its NoRoom equals the
// document's and add drops it.
std::vector<FaultFacts> FaultsOfPage(const WrittenPage& page)
{
    PerKeyword<std::int32_t> twips{};
    PerKeyword<bool> concerned{};
    PerKeyword<std::size_t> from{};  // the keyword whose value is in force
    for (std::size_t i = 0; i < MarginCount; ++i) {
        // A missing section word is its document word, the readers' default included.
        from[i] = page.twips[i] ? i : SectionFallback(i);
        twips[i] = page.twips[from[i]].value_or(MarginKeywords[from[i]].readerTwips);
        // A reader's default takes part in the sums but is never concerned: a written left margin
        // can leave no room beside a right margin the document omits, while a page made of
        // defaults alone reports nothing.
        concerned[i] = (page.written[from[i]] || page.turned[from[i]]) && page.twips[from[i]].has_value();
    }
    std::vector<FaultFacts> faults;
    const auto add = [&faults](const FaultFacts& fault) {
        // A section word in force through its document word gives the same fault twice.
        if (std::ranges::find(faults, fault) == faults.end())
            faults.push_back(fault);
    };
    for (std::size_t i = 0; i < MarginCount; ++i) {
        if (!concerned[i] || from[i] != i)
            continue;  // reported under the word whose value it is
        // The chain gives each length one fault at most: a left margin of -40000 is Negative and
        // not TooLong as well, while a top margin of -40000 passes the sign test and is TooLong by
        // its size. Widening comes before abs, which is undefined for the lowest 32-bit value.
        if (IsSizeKeyword(i) && twips[i] <= 0)
            add({FaultKind::NoSize, {i}, {twips[i]}});
        else if (!IsSizeKeyword(i) && !MayBeNegative(i) && twips[i] < 0)
            add({FaultKind::Negative, {i}, {twips[i]}});
        else if (std::abs(static_cast<std::int64_t>(twips[i])) > LongestPageTwips)
            add({FaultKind::TooLong, {i}, {twips[i]}});
    }
    // The gutter widens one of the margins, so it takes room as well.
    const auto noRoom = [&](std::size_t first, std::size_t second, std::size_t extent, std::size_t gutter) {
        // MarginCount means no gutter and is no valid index, so it is ruled out before twips is
        // read. A gutter of 0 or less takes no room and stays out of the fault.
        const bool withGutter = gutter != MarginCount && twips[gutter] > 0;
        // One concerned length is enough, since a new width can leave no room between margins that
        // did not change.
        if (!concerned[first] && !concerned[second] && !concerned[extent] && !(withGutter && concerned[gutter]))
            return;
        const std::int64_t used = std::abs(static_cast<std::int64_t>(twips[first])) +
            std::abs(static_cast<std::int64_t>(twips[second])) + (withGutter ? twips[gutter] : 0);
        // Equality counts: margins of 5953 + 5953 on a width of 11906 leave a text 0 twips wide. A
        // size of 0 or less is left to NoSize, or the same mistake would be reported twice.
        if (twips[extent] > 0 && used >= twips[extent])
            add({FaultKind::NoRoom, {from[first], from[second], from[extent], withGutter ? from[gutter] : MarginCount},
                {twips[first], twips[second], twips[extent], withGutter ? twips[gutter] : 0}});
    };
    for (const PageWords& words : {kDocumentPage, kSectionPage}) {
        const std::size_t gutter =
            KeywordOf(PageSide::Gutter, words.width == kDocumentPage.width ? WordScope::Document : WordScope::Section);
        // The gutter goes to one of the two checks: top and bottom when gutterTop is set, left and
        // right otherwise.
        noRoom(words.left, words.right, words.width, page.gutterTop ? MarginCount : gutter);
        noRoom(words.top, words.bottom, words.height, page.gutterTop ? gutter : MarginCount);
    }
    return faults;
}

std::u16string KeywordText(const FaultFacts& fault)
{
    const std::u16string lengths = KeywordFormula(fault);
    switch (fault.kind) {
    case FaultKind::NoSize:
        return FormatMessage(Tr(u"%s : taille nulle ou négative"), lengths);
    case FaultKind::Negative:
        return FormatMessage(Tr(u"%s : longueur négative"), lengths);
    case FaultKind::TooLong:
        return FormatMessage(Tr(u"%s : au-delà de %s twips (22 pouces), la plus grande page"), lengths,
            FromUtf8(std::to_string(LongestPageTwips)));
    case FaultKind::NoRoom:
        break;
    }
    return FormatMessage(Tr(u"%s : aucune place pour le texte"), lengths);
}

std::u16string UserText(const FaultFacts& fault, const NumberFormat& numbers)
{
    const std::u16string first = Said(fault.words[0], fault.twips[0], numbers);
    switch (fault.kind) {
    case FaultKind::NoSize:
        return FormatMessage(Tr(u"%s : taille nulle ou négative"), first);
    case FaultKind::Negative:
        return FormatMessage(Tr(u"%s : longueur négative"), first);
    case FaultKind::TooLong:
        return FormatMessage(Tr(u"%s : au-delà de %s cm (22 pouces), la plus grande page"), first,
            TwipsToCmText(LongestPageTwips, numbers));
    case FaultKind::NoRoom:
        break;
    }
    // The sum grows one operand at a time, each step through a translatable pattern, with the
    // gutter last.
    std::u16string used = FormatMessage(Tr(u"%s + %s"), first, Said(fault.words[1], fault.twips[1], numbers));
    if (fault.words[3] != MarginCount)
        used = FormatMessage(Tr(u"%s + %s"), used, Said(fault.words[3], fault.twips[3], numbers));
    return FormatMessage(Tr(u"%s ≥ %s"), used, Said(fault.words[2], fault.twips[2], numbers));
}

std::vector<std::u16string> PageFaults(const WrittenPage& page)
{
    std::vector<std::u16string> texts;
    for (const FaultFacts& fault : FaultsOfPage(page))
        texts.push_back(KeywordText(fault));
    return texts;
}

WrittenPage PageInCopy(
    const SectionValues& section, const FoundDigits& first, const PageRequest& request, ApplyMode mode)
{
    // Complete mode returns without looking at first, so the digits passed for it have no effect.
    if (mode == ApplyMode::Complete)
        return CompletedPage(PageOf(section), request);
    // Each number equal to the first section's value takes the desired one.
    WrittenPage page;
    for (std::size_t i = 0; i < MarginCount; ++i) {
        const PageValue& value = section.values[i];
        // With 1417 in the first section and 1134 asked, a section holding 1417 gets 1134 and
        // counts as written; one holding 1440 keeps it and does not. first[i] is tested before it
        // is dereferenced, as the first section may lack the word.
        page.written[i] =
            request.twips[i] && value.state == PageValue::State::Valid && first[i] && value.digits == *first[i];
        page.twips[i] = page.written[i] ? request.twips[i] : TwipsOf(value);
    }
    return page;
}

std::vector<PageFault> SectionPageFaults(
    const FoundDigits& first, const SectionReader& readSections, const DesiredValues& values, const PageMode& mode)
{
    const PageRequest request = PageRequestFor(values, mode.orientation, mode.mirror);
    std::vector<PageFault> faults;
    std::set<std::u16string> seen;
    readSections([&](const SectionValues& section) {
        const WrittenPage page = PageInCopy(section, first, request, mode.apply);
        // The text spells out words and twips, so it serves as the key: the same fault in sections
        // 2 and 5 is given for 2 alone. insert copies the text, which leaves it whole for the move
        // below.
        for (const FaultFacts& fault : FaultsOfPage(page))
            if (std::u16string text = KeywordText(fault); seen.insert(text).second)
                faults.push_back({section.number, std::move(text), fault});
    });
    return faults;
}

std::vector<PageFault> PageFaultsAfterApply(const std::string& path, const DesiredValues& values, const PageMode& mode)
{
    // The scan and the faults must share one mode, because the other overload picks its digits by
    // mode.apply.
    return PageFaultsAfterApply(ScanForApply(path, mode), values, mode);
}

std::vector<PageFault> PageFaultsAfterApply(
    const ScannedDocument& scanned, const DesiredValues& values, const PageMode& mode)
{
    return SectionPageFaults(
        mode.apply == ApplyMode::Rewrite ? SettledValues(scanned).digits : scanned.found.digits,
        [&scanned](const SectionReceiver& receiver) {
            // The sections are read from the file again here, so it must still be at scanned.path.
            // SectionPageFaults runs this reader before returning, which keeps the captured
            // reference valid.
            InputFile file(scanned.path);
            ReadSections(file, receiver);
        },
        values, mode);
}

std::u16string ImpossiblePageMessage(
    const std::vector<PageFault>& faults, const NumberFormat& numbers, bool withKeywords)
{
    // front needs at least one fault, so an empty list must not reach this point.
    const PageFault& first = faults.front();
    std::u16string fault = UserText(first.facts, numbers);
    if (withKeywords)
        fault += u" (" + KeywordFormula(first.facts) + u")";
    // Three faults give the first one followed by "(et 2 autre(s))".
    if (faults.size() > 1)
        fault = FormatMessage(Tr(u"%s (et %s autre(s))"), fault, FromUtf8(std::to_string(faults.size() - 1)));
    // The first section goes without a number, even when the document has several.
    if (first.section == 1)
        return FormatMessage(Tr(u"La page ne peut pas exister : %s"), fault);
    return FormatMessage(
        Tr(u"La page de la section %s ne peut pas exister : %s"), FromUtf8(std::to_string(first.section)), fault);
}

}  // namespace tavirel
