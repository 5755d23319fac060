#include "session/PageCheck.h"

#include <algorithm>
#include <utility>

#include "convert/Conversions.h"
#include "convert/Error.h"
#include "convert/Translation.h"
#include "convert/Utf.h"
#include "engine/ReaderDefaults.h"
#include "files/DocumentFiles.h"
#include "session/DocumentSession.h"

namespace tavirel {
namespace {

constexpr std::size_t kPaperW = MarginKeywordIndex("paperw");
constexpr std::size_t kPaperH = MarginKeywordIndex("paperh");
constexpr std::size_t kPgW = MarginKeywordIndex("pgwsxn");
constexpr std::size_t kPgH = MarginKeywordIndex("pghsxn");

std::int32_t Twips(const PageValue& value) { return TextToInteger(FromUtf8(value.digits)); }

// The value readers lay out for keyword index in section, or nothing when it is damaged.
std::optional<std::int32_t> InForce(const SectionValues& section, std::size_t index)
{
    const PageValue& value = section.values[index];
    if (value.state == PageValue::State::Valid)
        return Twips(value);
    if (value.state == PageValue::State::Damaged)
        return std::nullopt;
    const std::size_t fallback = SectionFallback(index);
    if (fallback != index && section.values[fallback].state == PageValue::State::Valid)
        return Twips(section.values[fallback]);
    return ReaderDefaultTwips[index];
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

// The sizes of a page in the orientation asked: the larger one across for landscape.
std::pair<std::int32_t, std::int32_t> Turned(bool landscape, std::int32_t w, std::int32_t h)
{
    return landscape ? std::pair{std::max(w, h), std::min(w, h)} : std::pair{std::min(w, h), std::max(w, h)};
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
    InputFile file(path);
    ReadSections(file, [&](const SectionValues& section) {
        const auto& t = request.twips;
        const bool landscape = IsLandscape(section);
        const bool wantedLandscape = request.orientation == PageOrientation::Keep
            ? landscape
            : request.orientation == PageOrientation::Landscape;
        // Where sizes are asked, they are wanted as complete mode writes them.
        PerKeyword<std::optional<std::int32_t>> wanted = t;
        const std::int32_t paperW = InForce(section, kPaperW).value_or(ReaderDefaultTwips[kPaperW]);
        const std::int32_t paperH = InForce(section, kPaperH).value_or(ReaderDefaultTwips[kPaperH]);
        const bool documentLandscape = request.orientation == PageOrientation::Keep
            ? section.landscape || paperW > paperH
            : request.orientation == PageOrientation::Landscape;
        if (t[kPaperW] || t[kPaperH])
            std::tie(wanted[kPaperW], wanted[kPaperH]) =
                Turned(documentLandscape, t[kPaperW].value_or(paperW), t[kPaperH].value_or(paperH));
        if (t[kPgW] || t[kPgH]) {
            const std::int32_t w = InForce(section, kPgW).value_or(paperW);
            const std::int32_t h = InForce(section, kPgH).value_or(paperH);
            std::tie(wanted[kPgW], wanted[kPgH]) = Turned(wantedLandscape, t[kPgW].value_or(w), t[kPgH].value_or(h));
        }
        for (std::size_t i = 0; i < MarginCount; ++i)
            if (wanted[i] && InForce(section, i) != wanted[i])
                receiver({section.number, i, FoundText(section, i), std::to_string(*wanted[i])});
        if (landscape != wantedLandscape)
            receiver({section.number, std::nullopt, OrientationName(landscape), OrientationName(wantedLandscape)});
    });
}

}  // namespace tavirel
