#include "session/DocumentSession.h"

#include "convert/Utf.h"
#include "engine/AtomicFile.h"
#include "engine/DocumentLines.h"
#include "engine/Margins.h"
#include "settings/SettingsFile.h"

namespace tavirel {
namespace {

std::vector<std::u16string> ValuesFor(const MARGES& tokens, const DesiredValues& values)
{
    std::vector<std::u16string> result;
    for (std::size_t i = 0; i < MarginCount; ++i) {
        const std::u16string& token = tokens[static_cast<int>(i + 1)];
        if (!values.twips[i].empty())
            result.push_back(FromUtf8(values.twips[i]));
        else
            result.push_back(token.empty() ? std::u16string() : token.substr(MarginKeywords[i].controlWord.size()));
    }
    return result;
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

DesiredTexts ReadDesiredTexts(const IniFile& settings)
{
    DesiredTexts texts;
    for (std::size_t i = 0; i < MarginCount; ++i)
        texts[i] = ReadMarginSetting(settings, static_cast<int>(i + 1));
    return texts;
}

void RememberDesiredTexts(const IniFile& settings, const DesiredTexts& typed)
{
    WriteMarginSettings(settings, std::vector<std::u16string>(typed.begin(), typed.end()));
}

struct DocumentSession::State {
    NumberFormat numbers;
    DocumentLines document;
    MARGES tokens;
};

DocumentSession::DocumentSession(NumberFormat numbers) : state_(std::make_unique<State>(State{numbers, {}, {}})) { }
DocumentSession::~DocumentSession() = default;

void DocumentSession::setNumberFormat(NumberFormat numbers) { state_->numbers = numbers; }

void DocumentSession::open(const std::string& path, const CurrentValueReceiver& receiver)
{
    MarginReader reader(state_->document, state_->tokens, state_->numbers);
    reader.MARGES_VIDES();
    state_->document.LoadFromFile(path);
    reader.MARGES_INIT(
        [&](int index, const std::u16string& text) { receiver(static_cast<std::size_t>(index - 1), text); });
}

bool DocumentSession::hasText() const { return !state_->document.Text().empty(); }

bool DocumentSession::saveCopy(
    const std::string& target, const DesiredValues& values, const ReplaceQuestion& mayReplace) const
{
    if (FileExists(target) && !mayReplace(target))
        return false;
    const auto edits = MarginEdits(state_->document.Text(), state_->tokens, ValuesFor(state_->tokens, values));
    state_->document.SaveToFile(target, edits);
    return true;
}

DocumentReport ReadDocument(const std::string& path, const NumberFormat& numbers)
{
    DocumentLines document;
    MARGES tokens;
    DocumentReport report;
    document.LoadFromFile(path);
    MarginReader(document, tokens, numbers).MARGES_INIT([&](int index, const std::u16string& text) {
        const auto i = static_cast<std::size_t>(index - 1);
        report.shown[i] = text;
        if (!tokens[index].empty())
            report.digits[i] = ToUtf8(tokens[index].substr(MarginKeywords[i].controlWord.size()));
    });
    switch (document.SaveEncoding()) {
    case Encoding::Utf8:
        report.encoding = "utf-8";
        break;
    case Encoding::Utf16LE:
        report.encoding = "utf-16le";
        break;
    case Encoding::Utf16BE:
        report.encoding = "utf-16be";
        break;
    case Encoding::Ansi:
        report.encoding = "windows-1252";
        break;
    }
    return report;
}

bool RewriteDocument(
    const std::string& input, const std::string& target, const DesiredValues& values, const ReplaceQuestion& mayReplace)
{
    DocumentSession session(NumberFormat::Point());
    session.open(input, [](std::size_t, const std::u16string&) {});
    return session.saveCopy(target, values, mayReplace);
}

}  // namespace tavirel
