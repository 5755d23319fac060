// Each row of the keyword table reaches every command: adding a keyword is
// adding its row. A build with TAVIREL_SCRATCH_KEYWORD adds a scratch row
// (\colsx) that this test then follows too.

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "cli/Cli.h"
#include "keywords/MarginKeywords.h"
#include "testsupport/TestSupport.h"

using namespace tavirel;
using tavirel::testing::ReadBytes;
using tavirel::testing::TempDir;
using tavirel::testing::WriteBytes;

namespace {

struct CliRun {
    int status;
    std::string out;
};

// Runs one command in process through RunCli. The settings file is rewritten empty before each
// run, so no setting carries over from one call to the next.
CliRun Call(const TempDir& dir, const std::vector<std::string>& args)
{
    std::ostringstream out, err;
    WriteBytes(dir / "empty.ini", "");
    const CliEnvironment environment{NumberFormat::Comma(), dir / "empty.ini", 1, {}, {}};
    const int status = RunCli(args, environment, out, err);
    // Both streams are joined, so a search in out matches text from either one.
    return {status, out.str() + err.str()};
}

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

}  // namespace

TEST(KeywordRows, EveryKeywordIsReadRewrittenCompletedCheckedAndOffered)
{
    TempDir dir;
    const std::string with = dir / "with.rtf", without = dir / "without.rtf", copy = dir / "copy.rtf";
    const std::string help = Call(dir, {"--help"}).out + Call(dir, {"apply", "--help"}).out;
    const std::string completion = ReadBytes(TAVIREL_COMPLETION_PATH);
    // Holds no margin keyword, so a keyword found in the copy later must have been added by
    // --complete.
    WriteBytes(without, "{\\rtf1 x\\par}");
    for (std::size_t i = 0; i < MarginCount; ++i) {
        const MarginKeyword& keyword = MarginKeywords[i];
        SCOPED_TRACE(std::string(keyword.key));
        // Lengths that make a portrait page with the readers' other values.
        const std::string have = IsSizeKeyword(i) ? "13000" : "1234", want = IsSizeKeyword(i) ? "14567" : "4567";
        // With the non-size lengths, key colsx and word \colsx give the option --colsx=4567 and
        // the file {\rtf1\colsx1234 x\par}.
        const std::string word(keyword.controlWord), option = "--" + std::string(keyword.key) + "=" + want;
        WriteBytes(with, "{\\rtf1" + word + have + " x\\par}");

        EXPECT_TRUE(Has(Call(dir, {"show", with}).out, std::string(keyword.key) + "\t" + have + " TWIPS"))
            << "read and shown";
        // Every row reuses copy.rtf. A failed apply must end the test here, or the next read could
        // match output left by an earlier run.
        ASSERT_EQ(Call(dir, {"apply", with, "-o", copy, "--force", option}).status, 0);
        // The trailing " x" proves that the number ends there and the text after it survived.
        EXPECT_TRUE(Has(ReadBytes(copy), word + want + " x")) << "rewritten";
        ASSERT_EQ(Call(dir, {"apply", without, "-o", copy, "--force", "--complete", option}).status, 0);
        EXPECT_TRUE(Has(ReadBytes(copy), word + want)) << "added by complete mode";
        // apply wrote to the copy, so this file still holds the old length and differs from the
        // option, hence status 1.
        const CliRun check = Call(dir, {"check", with, option});
        EXPECT_EQ(check.status, 1);
        EXPECT_TRUE(Has(check.out, " : " + std::string(keyword.key) + " : " + have)) << check.out;
        EXPECT_TRUE(Has(help, " " + std::string(keyword.key))) << "offered by --help";
        const std::size_t keys = completion.find("for key in ");
        ASSERT_NE(keys, std::string::npos);
        // Cuts the list from "for key in " up to the next semicolon. The added space lets the last
        // key match too, and spaces on both sides keep a key from matching inside a longer one.
        EXPECT_TRUE(
            Has(completion.substr(keys, completion.find(';', keys) - keys) + " ", " " + std::string(keyword.key) + " "))
            << "offered by the completion";
    }
#ifdef TAVIREL_SCRATCH_KEYWORD
    EXPECT_EQ(MarginKeywords.back().key, "colsx") << "the scratch row is in the table";
#endif
}
