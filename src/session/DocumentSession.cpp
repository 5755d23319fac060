#include "session/DocumentSession.h"

#include <charconv>

#include "convert/Utf.h"
#include "engine/Document.h"
#include "files/AtomicFile.h"
#include "files/DocumentFiles.h"
#include "files/Paths.h"
#include "settings/SettingsFile.h"

namespace tavirel {
namespace {

const char* EncodingName(Encoding encoding)
{
    switch (encoding) {
    case Encoding::Utf8:
        return "utf-8";
    case Encoding::Utf16LE:
        return "utf-16le";
    case Encoding::Utf16BE:
        return "utf-16be";
    case Encoding::Ansi:
        break;
    }
    return "windows-1252";
}

std::optional<std::int32_t> TwipsOf(const PageValue& value)
{
    if (value.state != PageValue::State::Valid)
        return std::nullopt;
    std::int32_t twips = 0;
    const char* end = value.digits.data() + value.digits.size();
    const auto [stop, error] = std::from_chars(value.digits.data(), end, twips);
    if (error != std::errc() || stop != end)
        return std::nullopt;
    return twips;
}

// The desired values as complete mode asks for them; CheckDesiredTexts made
// each a plain decimal number.
PageRequest RequestFor(const DesiredValues& values, PageOrientation orientation)
{
    PageRequest request;
    request.orientation = orientation;
    for (std::size_t i = 0; i < MarginCount; ++i)
        request.twips[i] = TwipsOf(PageValue{PageValue::State::Valid, values.twips[i], false});
    return request;
}

}  // namespace

DesiredValues CheckDesiredTexts(const DesiredTexts& typed)
{
    DesiredValues values;
    for (std::size_t i = 0; i < MarginCount; ++i)
        if (!typed[i].empty())
            values.twips[i] = ToUtf8(TwipsText(TextToInteger(typed[i])));
    return values;
}

DesiredTexts ReadDesiredTexts(const IniFile& settings) { return ReadMarginSettings(settings); }

void RememberDesiredTexts(const IniFile& settings, const DesiredTexts& typed) { WriteMarginSettings(settings, typed); }

struct DocumentSession::State {
    NumberFormat numbers;
    Document document;
    MarginTokens tokens;
    DocumentPages pages;
};

DocumentSession::DocumentSession(NumberFormat numbers) : state_(std::make_unique<State>(State{numbers, {}, {}, {}})) { }
DocumentSession::~DocumentSession() = default;

void DocumentSession::SetNumberFormat(NumberFormat numbers) { state_->numbers = numbers; }

void DocumentSession::Open(const std::string& path, const CurrentValueReceiver& receiver)
{
    state_->tokens = {};
    Document opened;
    opened.open(path);
    RequireRtf(opened.scan(), FromUtf8(NameOf(path)));
    DocumentPages pages;
    opened.ReadSections([&pages](const SectionValues& section) {
        if (pages.sectionCount++ > 0)
            return;
        for (std::size_t i = 0; i < MarginCount; ++i)
            pages.firstSection[i] = TwipsOf(section.values[i]);
        pages.landscape = section.landscape || section.sectionLandscape;
    });
    state_->document = std::move(opened);
    state_->pages = pages;
    MarginTokens& tokens = state_->tokens;
    const ScanResult& found = state_->document.scan();
    for (std::size_t i = 0; i < MarginCount; ++i) {
        const ShownValue shown = ShowOne(found, i, state_->numbers, tokens);
        receiver(i, CurrentValue{tokens.digits[i], shown.text, shown.damage, shown.onlyInDestination});
    }
}

const DocumentPages& DocumentSession::pages() const { return state_->pages; }

bool DocumentSession::HasText() const { return !state_->document.isEmpty(); }

bool DocumentSession::SaveCopy(
    const std::string& target, const DesiredValues& values, Overwrite overwrite, PageMode mode) const
{
    if (overwrite == Overwrite::Refuse && FileExists(target))
        return false;
    OutputFile out(target);
    if (mode.apply == ApplyMode::Complete)
        state_->document.WriteCompleted(RequestFor(values, mode.orientation), out.sink());
    else
        state_->document.writeCopy(ChangesFor(state_->tokens, values), out.sink());
    out.commit();
    return true;
}

DocumentReport ReadDocument(const std::string& path, const NumberFormat& numbers)
{
    InputFile file(path);
    const ScanResult found = FindCurrentValues(file, true);
    DocumentReport report;
    report.encoding = EncodingName(found.encoding);
    MarginTokens tokens;
    ReadAll(found.digits, numbers, tokens, [&](std::size_t index, const std::u16string& shown) {
        report.shown[index] = shown;
        if (!tokens.digits[index].empty())
            report.digits[index] = tokens.digits[index];
    });
    return report;
}

bool RewriteDocument(
    const std::string& input, const std::string& target, const DesiredValues& values, Overwrite overwrite)
{
    MarginTokens tokens;
    {
        InputFile file(input);
        // A UTF-8 document is checked to its end while it is rewritten.
        ReadAll(FindCurrentValues(file, false).digits, NumberFormat::Point(), tokens,
            [](std::size_t, const std::u16string&) {});
    }
    if (overwrite == Overwrite::Refuse && FileExists(target))
        return false;
    InputFile file(input);
    OutputFile out(target);
    WriteRewritten(file, ChangesFor(tokens, values), out.sink());
    out.commit();
    return true;
}

}  // namespace tavirel
