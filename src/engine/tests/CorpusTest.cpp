// Every real document of the corpus: the engine reads and rewrites it exactly
// as the slow line-based reference does, byte for byte, except where an
// ignorable destination carries other values than the page itself.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "convert/Utf.h"
#include "engine/tests/reference/Runs.h"
#include "testsupport/TestSupport.h"

namespace tavirel {
namespace {

using EngineRun = reference::Run;
using reference::RunEngine;
using reference::RunReference;

DesiredValues NewValues()
{
    DesiredValues values;
    for (std::size_t i = 0; i < MarginCount; ++i)
        values.twips[i] = "9" + std::string(i % 5 + 1, '7');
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
    for (const DesiredValues& desired : {DesiredValues{}, NewValues()}) {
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
