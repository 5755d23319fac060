/*
 * Reads the page values of RTF documents section by section and writes copies that carry desired
 * values. A value comes in as digit text, TwipsOf turns it into twips, PageOf gathers a section's
 * twips and flags into a SectionPage, and DigitsOf turns desired twips back into text.
 * DocumentSession keeps one opened document and what was read from it, while the free functions
 * start from a path and open the file again for each reading. Both build their request with
 * PageRequestFor and, when text blocks are kept, add the margins of the sections to it before any
 * output is created. The copy then either has its recorded tokens replaced or gets a complete
 * page, and counts as saved only after Commit.
 */
#include "session/DocumentSession.h"

#include <charconv>
#include <optional>

#include "convert/Error.h"
#include "convert/Translation.h"
#include "convert/Utf.h"
#include "engine/Document.h"
#include "engine/MarginValues.h"
#include "files/AtomicFile.h"
#include "files/DocumentFiles.h"
#include "files/Paths.h"

namespace tavirel {

std::optional<std::int32_t> TwipsOf(const PageValue& value)
{
    if (value.state != PageValue::State::Valid)
        return std::nullopt;
    std::int32_t twips = 0;
    const char* end = value.digits.data() + value.digits.size();
    const auto [stop, error] = std::from_chars(value.digits.data(), end, twips);
    // Both tests are needed: from_chars stops quietly at the first character it can't use, so
    // "720x" would give 720 with no error, and a number too large for 32 bits gives an error
    // although all its digits were read. An empty text is an error too.
    if (error != std::errc() || stop != end)
        return std::nullopt;
    return twips;
}

namespace {

// The digits a copy writes for the desired values: the one place twips
// become text on their way into a document.
DesiredDigits DigitsOf(const DesiredValues& values)
{
    DesiredDigits digits;
    // A keyword without a desired value keeps its default entry, so a desired 0, which becomes
    // text, stays distinct from nothing asked.
    for (std::size_t i = 0; i < MarginCount; ++i)
        if (values[i])
            digits.digits[i] = ToUtf8(TwipsText(*values[i]));
    return digits;
}

const char* EncodingName(Encoding encoding)
{
    switch (encoding) {
    case Encoding::Utf8:
        return "utf-8";
    case Encoding::Utf16LE:
        return "utf-16le";
    case Encoding::Utf16BE:
        return "utf-16be";
    // Leaves the switch for the return below it, which also answers for an enumerator the switch
    // doesn't name: one added to Encoding needs its own case, or it is reported as windows-1252.
    case Encoding::Ansi:
        break;
    }
    return "windows-1252";
}

// To be called only for a value that isn't Valid: whatever isn't Damaged is reported as missing,
// with no text.
UnappliedValue UnappliedOf(std::size_t keyword, const PageValue& found)
{
    const bool damaged = found.state == PageValue::State::Damaged;
    return {keyword, damaged, damaged ? found.digits + (found.cut ? "…" : "") : std::string()};
}

SectionReport ReportOf(const SectionValues& section, const NumberFormat& numbers)
{
    // ShowOne works on a ScanResult, so the section's values are put into an otherwise default
    // one.
    ScanResult found;
    found.values = section.values;
    SectionReport one;
    one.number = section.number;
    MarginTokens tokens;
    for (std::size_t i = 0; i < MarginCount; ++i) {
        // ShowOne also records the digits in tokens, so they can be read only after this call; an
        // entry still empty then leaves the report's digits as nothing.
        const ShownValue shown = ShowOne(found, i, numbers, tokens);
        one.shown[i] = shown.text;
        one.damage[i] = shown.damage;
        if (!tokens.digits[i].empty())
            one.digits[i] = tokens.digits[i];
    }
    one.landscape = IsLandscape(PageOf(section));
    one.mirror = MirrorsInWord(PageOf(section));
    return one;
}

}  // namespace

SectionPage PageOf(const SectionValues& section)
{
    SectionPage page;
    for (std::size_t i = 0; i < MarginCount; ++i)
        page.twips[i] = TwipsOf(section.values[i]);
    page.documentLandscape = section.landscape;
    page.sectionLandscape = section.sectionLandscape;
    page.documentMirror = section.mirror;
    page.sectionMirror = section.sectionMirror;
    page.rtlGutter = section.rtlGutter;
    page.gutterTop = section.gutterTop;
    return page;
}

DesiredValues CheckDesiredTexts(const DesiredTexts& typed)
{
    DesiredValues values;
    // An empty text gives no value rather than 0: a 0 would count as asked and be written.
    for (std::size_t i = 0; i < MarginCount; ++i)
        if (!typed[i].empty())
            values[i] = TextToInteger(typed[i]);
    return values;
}

namespace {

// The figures of a message, "15,9 × 27,9", in centimetres as the user's language writes them.
std::u16string CmFigures(Sides sides)
{
    // The format follows the language of the message, not the session's NumberFormat, so a figure
    // and the sentence around it agree.
    const NumberFormat numbers = UserLanguage() == Language::French ? NumberFormat::Comma() : NumberFormat::Point();
    return TwipsToCmText(sides.width, numbers) + u" × " + TwipsToCmText(sides.height, numbers);
}

// KeepingTextBlocks of the sections readSections hands over, of the document named name.
PageRequest KeepingTextBlocks(PageRequest request, const std::function<void(const SectionReceiver&)>& readSections,
    const std::u16string& name, std::vector<KeptBlockNote>* notes)
{
    // One entry a section, in reading order. The callback reads request for every section, so
    // request may be moved from only once the reading is over.
    std::vector<SectionMargins> margins;
    readSections([&](const SectionValues& section) {
        const KeptBlock kept = KeptTextBlock(PageOf(section), request);
        const std::u16string number = FromUtf8(std::to_string(section.number));
        // Raising here ends the reading at the first section that doesn't fit; the later ones are
        // not looked at.
        if (!kept.margins)
            throw Error(FormatMessage(Tr(u"« %s », section %s : %s"), name, number,
                FormatMessage(Tr(u"la zone de texte (%s cm) ne tient pas sur la page voulue (%s cm)."),
                    CmFigures(kept.block), CmFigures(kept.room))));
        if (notes != nullptr)
            for (const ReaderSplit& split : kept.splits)
                notes->push_back({section.number, split});
        margins.push_back(*kept.margins);
    });
    return WithKeptTextBlocks(std::move(request), std::move(margins));
}

}  // namespace

// Everything but numbers describes the same opened document and is replaced together by Open.
struct DocumentSession::State {
    NumberFormat numbers;
    Document document;
    MarginTokens tokens;
    DocumentPages pages;
    std::vector<SectionValues> sections;  // each section's values as read
    std::u16string name;  // the document's file name, for messages
};

// The initializers are positional: they must follow the order of State's fields.
DocumentSession::DocumentSession(NumberFormat numbers)
    : state_(std::make_unique<State>(State{numbers, {}, {}, {}, {}, {}}))
{
}
// Defined here because unique_ptr needs the complete State to destroy it, and the header only
// declares that type.
DocumentSession::~DocumentSession() = default;

// Only a later Open uses the new format; texts already handed over or kept in pages stay as they
// were made.
void DocumentSession::SetNumberFormat(NumberFormat numbers) { state_->numbers = numbers; }

void DocumentSession::Open(const std::string& path, const CurrentValueReceiver& receiver)
{
    // Read whole before anything is replaced: a file that cannot be opened or
    // is refused leaves the opened document, its values and its page as they were.
    Document opened;
    opened.Open(path);
    RequireRtf(opened.scan(), FromUtf8(NameOf(path)));
    DocumentPages pages;
    std::vector<SectionValues> sections;
    opened.ReadSections([&](const SectionValues& section) {
        sections.push_back(section);
        pages.sections.push_back(ReportOf(section, state_->numbers));
        // The count is tested before it grows: with three sections only the first sees 0 and goes
        // on to fill firstSection, and the count ends at 3.
        if (pages.sectionCount++ > 0)
            return;
        for (std::size_t i = 0; i < MarginCount; ++i)
            pages.firstSection[i] = TwipsOf(section.values[i]);
    });
    // Only the report list is emptied: the raw values go to State::sections even for a single
    // section, since PageOfCopy needs them.
    if (pages.sectionCount < 2)
        pages.sections.clear();
    MarginTokens tokens;
    std::vector<CurrentValue> values;
    values.reserve(MarginCount);
    for (std::size_t i = 0; i < MarginCount; ++i) {
        const ShownValue shown = ShowOne(opened.scan(), i, state_->numbers, tokens);
        values.push_back(CurrentValue{tokens.digits[i], shown.text, shown.damage, shown.onlyInDestination});
    }
    state_->document = std::move(opened);
    state_->pages = std::move(pages);
    state_->sections = std::move(sections);
    state_->tokens = std::move(tokens);
    state_->name = FromUtf8(NameOf(path));
    // Called last, so a receiver that asks the session for its pages already gets the new
    // document's. If it raises, the new document stays open.
    for (std::size_t i = 0; i < MarginCount; ++i)
        receiver(i, values[i]);
}

const DocumentPages& DocumentSession::pages() const { return state_->pages; }

bool DocumentSession::HasText() const { return !state_->document.isEmpty(); }

bool DocumentSession::SaveCopy(
    const std::string& target, const DesiredValues& values, Overwrite overwrite, PageMode mode) const
{
    // Tested first, so an existing target gives false even when the text block would not have
    // fitted.
    if (overwrite == Overwrite::Refuse && FileExists(target))
        return false;
    PageRequest request = PageRequestFor(values, mode.orientation, mode.mirror);
    // Done before the output exists: a section whose block doesn't fit raises with nothing begun.
    if (mode.apply == ApplyMode::Complete && mode.keepTextBlock)
        request = KeepingTextBlocks(
            std::move(request), [this](const SectionReceiver& receiver) { state_->document.ReadSections(receiver); },
            state_->name, nullptr);
    OutputFile out(target);
    // Only complete mode uses request. A rewrite works from the tokens recorded by Open and the
    // desired digits, so the orientation and mirror margins asked have no effect on it.
    if (mode.apply == ApplyMode::Complete)
        state_->document.WriteCompleted(request, out.Sink());
    else
        state_->document.WriteCopy(ChangesFor(state_->tokens, DigitsOf(values)), out.Sink());
    out.Commit();
    return true;
}

std::vector<PageFault> DocumentSession::PageFaultsOfCopy(const DesiredValues& values, PageMode mode) const
{
    const Document& document = state_->document;
    return SectionPageFaults(
        document.scan().digits, [&document](const SectionReceiver& receiver) { document.ReadSections(receiver); },
        values, mode);
}

CopyPage DocumentSession::PageOfCopy(std::size_t number, const DesiredValues& values, const PageMode& mode) const
{
    CopyPage copy;
    // Without a document sections is empty, so every number comes here; with two sections, 0 and 3
    // do as well. Only the values count then, not the mode.
    if (number == 0 || number > state_->sections.size()) {
        WrittenPage page;
        for (std::size_t i = 0; i < MarginCount; ++i) {
            page.twips[i] = values[i];
            page.written[i] = values[i].has_value();
        }
        copy.page.twips = page.twips;
        copy.faults = FaultsOfPage(page);
        return copy;
    }
    const SectionValues& section = state_->sections[number - 1];
    const bool complete = mode.apply == ApplyMode::Complete;
    PageRequest request = PageRequestFor(values, mode.orientation, mode.mirror);
    if (complete && mode.keepTextBlock) {
        // A block that doesn't fit raises nothing here, unlike in SaveCopy: keptMargins stays
        // empty and the page is worked out without it.
        copy.keptMargins = KeptTextBlock(PageOf(section), request).margins;
        // The same request the copy is written with, for this section.
        if (copy.keptMargins)
            request = WithKeptTextBlocks(std::move(request), {*copy.keptMargins});
    }
    const WrittenPage written = PageInCopy(section, state_->document.scan().digits, request, mode.apply);
    copy.page = PageOf(section);
    copy.page.twips = written.twips;
    // Both flags are set so that neither the document's nor the section's own flag can contradict
    // what was asked. A rewrite leaves them as read.
    if (complete && mode.mirror) {
        copy.page.documentMirror = *mode.mirror;
        copy.page.sectionMirror = *mode.mirror;
    }
    copy.faults = FaultsOfPage(written);
    return copy;
}

DocumentReport ReadDocument(const std::string& path, const NumberFormat& numbers)
{
    std::vector<SectionReport> sections;
    DocumentReport report =
        ReadDocument(path, numbers, [&](const SectionReport& section) { sections.push_back(section); });
    report.sections = std::move(sections);
    return report;
}

DocumentReport ReadDocument(const std::string& path, const NumberFormat& numbers, const SectionReportReceiver& receiver,
    const std::function<void(const DocumentReport&)>& head)
{
    DocumentReport report;
    {
        // The braces close this file before the sections are read from a newly opened one.
        InputFile file(path);
        const ScanResult found = FindCurrentValues(file, true);
        RequireRtf(found, FromUtf8(path));
        report.encoding = EncodingName(found.encoding);
        MarginTokens tokens;
        for (std::size_t i = 0; i < MarginCount; ++i) {
            const ShownValue shown = ShowOne(found, i, numbers, tokens);
            report.shown[i] = shown.text;
            report.damage[i] = shown.damage;
            report.onlyInDestination[i] = shown.onlyInDestination;
            if (!tokens.digits[i].empty())
                report.digits[i] = tokens.digits[i];
        }
    }
    // The first section is held back until a second one shows there are several.
    std::optional<SectionReport> first;
    InputFile file(path);
    ReadSections(file, [&](const SectionValues& section) {
        SectionReport one = ReportOf(section, numbers);
        // The first section's mirror flag completes the report, so head is called here, ahead of
        // any section. With three sections, receiver gets nothing at the first, sections 1 and 2
        // at the second, then 3; with a single one it gets nothing.
        if (section.number == 1) {
            report.mirror = one.mirror;
            if (head)
                head(report);
            first = std::move(one);
            return;
        }
        if (first) {
            receiver(*first);
            first.reset();
        }
        receiver(one);
    });
    return report;
}

PageRequest PageRequestFor(const DesiredValues& values, PageOrientation orientation, std::optional<bool> mirror)
{
    PageRequest request;
    request.orientation = orientation;
    request.mirror = mirror;
    for (std::size_t i = 0; i < MarginCount; ++i)
        request.twips[i] = values[i];
    // Comes last because it judges the gutter by which margins were asked, so all values must be
    // in place.
    return WithoutGutter(request);
}

PageRequest KeepingTextBlocks(PageRequest request, const std::string& path, std::vector<KeptBlockNote>* notes)
{
    InputFile file(path);
    return KeepingTextBlocks(
        std::move(request), [&file](const SectionReceiver& receiver) { ReadSections(file, receiver); },
        FromUtf8(NameOf(path)), notes);
}

ScannedDocument ScanForApply(const std::string& path, const PageMode& mode)
{
    ScannedDocument scanned{path, {}};
    InputFile file(path);
    // Complete mode replaces the page whatever the old values are, so a look at the start of the
    // file is enough; a rewrite needs the values and their tokens.
    if (mode.apply == ApplyMode::Complete)
        scanned.found.startsAsRtf = StartsAsRtf(file);
    else
        scanned.found = FindCurrentValuesAhead(file);
    RequireRtf(scanned.found, FromUtf8(path));
    return scanned;
}

ScanResult SettledValues(const ScannedDocument& scanned)
{
    // Settled values are returned without touching the file; otherwise it is opened again and read
    // from its start.
    if (scanned.found.settled)
        return scanned.found;
    InputFile file(scanned.path);
    return FindCurrentValues(file, false);
}

RewriteReport RewriteDocument(const std::string& input, const std::string& target, const DesiredValues& values,
    const PageMode& mode, Overwrite overwrite, const AtomicFileWriter::BeforeReplace& beforeReplace)
{
    return RewriteDocument(ScanForApply(input, mode), target, values, mode, overwrite, beforeReplace);
}

RewriteReport RewriteDocument(const ScannedDocument& scanned, const std::string& target, const DesiredValues& values,
    const PageMode& mode, Overwrite overwrite, const AtomicFileWriter::BeforeReplace& beforeReplace,
    std::vector<PageFault>* faults)
{
    const std::string& input = scanned.path;
    const bool rewrite = mode.apply == ApplyMode::Rewrite;
    ScanResult found = scanned.found;
    RewriteReport report;
    // Reads found when called, not when defined, so each call must come after the values are
    // settled, or a value standing further on would be reported as missing.
    const auto unapplied = [&] {
        // A damaged value records no token: it is left as it is.
        for (std::size_t i = 0; i < MarginCount; ++i)
            if (rewrite && values[i] && found.values[i].state != PageValue::State::Valid)
                report.unapplied.push_back(UnappliedOf(i, found.values[i]));
    };
    PageRequest request = PageRequestFor(values, mode.orientation, mode.mirror);
    // Even a refused save settles the values first, so that the report names the right unapplied
    // ones.
    if (overwrite == Overwrite::Refuse && FileExists(target)) {
        if (rewrite)
            found = SettledValues(scanned);
        unapplied();
        return report;
    }
    if (mode.apply == ApplyMode::Complete && mode.keepTextBlock)
        request = KeepingTextBlocks(std::move(request), input, &report.keptBlockNotes);
    // Values read only as far as the head of the document are settled by a
    // reading of the rest before the copy is written (a reading costs less
    // than a write): the copy is written once, with the right values.
    if (rewrite && !found.settled)
        found = SettledValues(scanned);
    // The input is still being read while the copy is written, and target may be the same file:
    // nothing may replace it before Commit.
    InputFile file(input);
    std::optional<OutputFile> out;
    out.emplace(target);
    // Built from found, so it must follow the settling above.
    const DigitsChanges changes = ChangesFor(TokensOf(found), DigitsOf(values));
    // Takes a receiver so that the sections met while copying can be checked in the same pass.
    const auto write = [&](const SectionReceiver& sections) {
        if (!rewrite)
            WriteCompleted(file, request, out->Sink(), sections);
        else
            WriteRewritten(file, changes, out->Sink(), sections);
    };
    // Either branch is what fills the output: here SectionPageFaults runs write itself, while the
    // other branch discards the sections.
    if (faults != nullptr)
        *faults = SectionPageFaults(found.digits, write, values, mode);
    else
        write([](const SectionValues&) {});
    // Comes before the return for faults, so the report lists these values even when no copy is
    // kept.
    unapplied();
    // Leaving without Commit drops the copy, and written stays false as it does for a refused
    // target; a caller tells them apart by faults.
    if (faults != nullptr && !faults->empty())
        return report;
    out->Commit(beforeReplace);
    report.written = true;
    return report;
}

}  // namespace tavirel
