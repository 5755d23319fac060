// Every real document of the corpus: the engine reads and rewrites it exactly
// as the slow line-based reference does, byte for byte, except where an
// ignorable destination carries other values than the page itself; and the
// complete mode changes nothing but the page words, every section reading
// back with the page asked.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>

#include "convert/Utf.h"
#include "engine/DocumentStream.h"
#include "engine/tests/reference/Runs.h"
#include "testsupport/TestSupport.h"

namespace tavirel {
namespace {

using EngineRun = reference::Run;
using reference::RunEngine;
using reference::RunReference;

DesiredDigits NewValues()
{
    DesiredDigits values;
    for (std::size_t i = 0; i < MarginCount; ++i)
        values.digits[i] = "9" + std::string(i % 5 + 1, '7');
    return values;
}

// Documents whose page-style table, an ignorable destination, comes before
// the section and differs from it: keyword, the table's token, the section's.
const std::map<std::string, std::vector<std::array<std::string, 3>>> kTablesBeforeTheSection = {
    {"tika__testRTFJapanese.rtf",
        {{"margtsxn", "\\margtsxn720", "\\margtsxn1134"}, {"headery", "\\headery0", "\\headery720"}}},
};

class Corpus : public ::testing::TestWithParam<std::string> { };

TEST_P(Corpus, ReadsAndRewritesAsTheReferenceDoes)
{
    const std::string bytes = testing::ReadBytes(GetParam());
    const std::string name = std::filesystem::path(GetParam()).filename().string();
    for (const DesiredDigits& desired : {DesiredDigits{}, NewValues()}) {
        const EngineRun engine = RunEngine(bytes, desired);
        const EngineRun slow = RunReference(bytes, desired);
        ASSERT_EQ(ToUtf8(engine.error), ToUtf8(slow.error));
        const auto differences = kTablesBeforeTheSection.find(name);
        if (differences == kTablesBeforeTheSection.end()) {
            EXPECT_EQ(engine.tokens, slow.tokens);
            EXPECT_EQ(engine.shown, slow.shown);
            EXPECT_TRUE(engine.output == slow.output) << "the rewritten bytes differ";
            continue;
        }
        PerKeyword<std::string> expected = slow.tokens;
        for (const auto& [key, table, section] : differences->second) {
            const std::size_t i = MarginKeywordIndex(key);
            EXPECT_EQ(slow.tokens[i], table);
            expected[i] = section;
        }
        EXPECT_EQ(engine.tokens, expected);
    }
}

// The document's tokens as a reader sees them, left to right: braces,
// control words with their parameter, control symbols, "\'hh", binary data
// as one token, and each other byte; without line breaks, the blank that
// ends a control word, and the words complete mode may write or remove.
std::vector<std::string> TokensBesidesThePage(std::string_view rtf)
{
    static const std::set<std::string, std::less<>> pageWords = [] {
        std::set<std::string, std::less<>> words{"landscape", "lndscpsxn"};
        for (const MarginKeyword& keyword : MarginKeywords)
            words.insert(std::string(keyword.key));
        return words;
    }();
    const auto isLetter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    std::vector<std::string> tokens;
    std::size_t i = 0;
    while (i < rtf.size()) {
        const char c = rtf[i];
        if (c == '\r' || c == '\n') {
            ++i;
        } else if (c != '\\' || i + 1 == rtf.size()) {
            tokens.emplace_back(1, c);
            ++i;
        } else if (rtf[i + 1] == '\r' || rtf[i + 1] == '\n') {
            tokens.emplace_back("\\par");  // a backslash before a line break, CR or LF
            i += 2;
        } else if (!isLetter(rtf[i + 1])) {
            const std::size_t length = rtf[i + 1] == '\'' ? 4 : 2;
            tokens.emplace_back(rtf.substr(i, length));
            i += length;
        } else {
            std::size_t end = i + 1;
            while (end < rtf.size() && isLetter(rtf[end]))
                ++end;
            const std::string_view name = rtf.substr(i + 1, end - i - 1);
            const std::size_t digits = end;
            if (end < rtf.size() && rtf[end] == '-')
                ++end;
            while (end < rtf.size() && isDigit(rtf[end]))
                ++end;
            const std::string_view word = rtf.substr(i, end - i);
            if (end < rtf.size() && rtf[end] == ' ')
                ++end;
            if (name == "bin" && end > digits) {
                const std::size_t length = std::stoul(std::string(rtf.substr(digits, end - digits)));
                tokens.emplace_back(std::string(word) + ":" + std::string(rtf.substr(end, length)));
                end = std::min(rtf.size(), end + length);
            } else if (!pageWords.contains(name)) {
                tokens.emplace_back(word);
            }
            i = end;
        }
    }
    return tokens;
}

// Complete mode's request of a paper (as for portrait) with its margins on
// every side, for the page and the sections alike.
PageRequest PageWithMargins(std::int32_t width, std::int32_t height, std::int32_t margin)
{
    PageRequest request;
    for (const char* key : {"paperw", "pgwsxn"})
        request.twips[MarginKeywordIndex(key)] = width;
    for (const char* key : {"paperh", "pghsxn"})
        request.twips[MarginKeywordIndex(key)] = height;
    for (const char* key : {"margl", "margr", "margt", "margb", "marglsxn", "margrsxn", "margtsxn", "margbsxn"})
        request.twips[MarginKeywordIndex(key)] = margin;
    return request;
}

std::string Completed(const std::string& document, const PageRequest& request)
{
    MemorySource source(document);
    std::string copy;
    WriteCompleted(source, request, [&copy](std::string_view written) { copy.append(written); });
    return copy;
}

TEST_P(Corpus, CompleteModeChangesOnlyThePageAndGivesItToEverySection)
{
    const std::string bytes = testing::ReadBytes(GetParam());
    if (bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF"))
        GTEST_SKIP() << "UTF-16: the byte tokens above do not apply";
    // A4 with 2 cm margins, each section in its own orientation.
    const PageRequest request = PageWithMargins(11906, 16838, 1134);
    const std::string copy = Completed(bytes, request);

    const std::vector<std::string> before = TokensBesidesThePage(bytes), after = TokensBesidesThePage(copy);
    const auto [differsBefore, differsAfter] = std::mismatch(before.begin(), before.end(), after.begin(), after.end());
    if (differsBefore != before.end() || differsAfter != after.end()) {
        const auto around = [](const std::vector<std::string>& tokens, auto at) {
            std::string text;
            for (auto it = at - std::min<std::ptrdiff_t>(at - tokens.begin(), 6); it != tokens.end() && it != at + 6;
                 ++it)
                text += (it == at ? "[" : "") + *it + (it == at ? "]" : "") + " ";
            return text;
        };
        ADD_FAILURE() << "tokens differ:\n  original: " << around(before, differsBefore)
                      << "\n  copy:     " << around(after, differsAfter);
    }
    MemorySource written(copy);
    std::size_t sections = 0;
    ReadSections(written, [&](const SectionValues& section) {
        ++sections;
        SCOPED_TRACE("section " + std::to_string(section.number));
        PerKeyword<long> twips{};
        for (std::size_t i = 0; i < MarginCount; ++i) {
            if (!request.twips[i])
                continue;
            ASSERT_EQ(section.values[i].state, PageValue::State::Valid) << MarginKeywords[i].key;
            twips[i] = std::stol(section.values[i].digits);
            if (MarginKeywords[i].key.starts_with("marg")) {
                EXPECT_EQ(twips[i], 1134) << MarginKeywords[i].key;
            }
        }
        const long paperw = twips[0], paperh = twips[1], pgwsxn = twips[8], pghsxn = twips[9];
        EXPECT_EQ(std::minmax(paperw, paperh), std::minmax(11906L, 16838L));
        EXPECT_EQ(std::minmax(pgwsxn, pghsxn), std::minmax(11906L, 16838L));
        EXPECT_EQ(section.landscape, paperw > paperh);
        EXPECT_EQ(section.sectionLandscape, pgwsxn > pghsxn);
    });
    EXPECT_GE(sections, 1u);
}

// Running either mode again on its own copy, with the same values, changes
// no byte: what a rerun of an interrupted batch, or a second template pass,
// relies on.
TEST_P(Corpus, EachModeRunAgainOnItsCopyChangesNoByte)
{
    const std::string bytes = testing::ReadBytes(GetParam());
    const EngineRun once = RunEngine(bytes, NewValues());
    ASSERT_TRUE(once.error.empty()) << ToUtf8(once.error);
    EXPECT_TRUE(RunEngine(once.output, NewValues()).output == once.output) << "default mode";

    const PageRequest request = PageWithMargins(12240, 15840, 1440);
    PageRequest oneSide;
    oneSide.twips[MarginKeywordIndex("paperw")] = 12000;
    oneSide.twips[MarginKeywordIndex("headery")] = 700;
    for (const PageRequest& asked : {request, oneSide})
        for (const PageOrientation orientation :
            {PageOrientation::Keep, PageOrientation::Portrait, PageOrientation::Landscape}) {
            PageRequest r = asked;
            r.orientation = orientation;
            const std::string copy = Completed(bytes, r);
            EXPECT_TRUE(Completed(copy, r) == copy) << "complete mode, orientation " << static_cast<int>(orientation)
                                                    << ", paper alone " << !asked.twips[2];
        }
}

INSTANTIATE_TEST_SUITE_P(Samples, Corpus, ::testing::ValuesIn(testing::CorpusFiles()),
    [](const ::testing::TestParamInfo<std::string>& info) {
        std::string name = std::filesystem::path(info.param).stem().string();
        for (char& c : name)
            if (!std::isalnum(static_cast<unsigned char>(c)))
                c = '_';
        return name;
    });

TEST(Corpus, IsThere) { EXPECT_GE(testing::CorpusFiles().size(), 30u); }

}  // namespace
}  // namespace tavirel
