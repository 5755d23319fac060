#include "session/DocumentSession.h"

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
};

DocumentSession::DocumentSession(NumberFormat numbers) : state_(std::make_unique<State>(State{numbers, {}, {}})) { }
DocumentSession::~DocumentSession() = default;

void DocumentSession::SetNumberFormat(NumberFormat numbers) { state_->numbers = numbers; }

void DocumentSession::Open(const std::string& path, const CurrentValueReceiver& receiver)
{
    state_->tokens = {};
    state_->document.open(path);
    MarginTokens& tokens = state_->tokens;
    // ReadAll records a keyword's digits before its shown text comes here.
    ReadAll(state_->document.found(), state_->numbers, tokens, [&](std::size_t index, const std::u16string& shown) {
        receiver(index, CurrentValue{tokens.digits[index], shown});
    });
}

bool DocumentSession::HasText() const { return !state_->document.isEmpty(); }

bool DocumentSession::SaveCopy(const std::string& target, const DesiredValues& values, Overwrite overwrite) const
{
    if (overwrite == Overwrite::Refuse && FileExists(target))
        return false;
    OutputFile out(target);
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

bool RewriteDocument(const std::string& input, const std::string& target, const DesiredValues& values,
    Overwrite overwrite, const AtomicFileWriter::BeforeReplace& beforeReplace)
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
    out.commit(beforeReplace);
    return true;
}

}  // namespace tavirel
