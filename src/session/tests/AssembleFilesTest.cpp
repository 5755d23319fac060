/*
 * Joins RTF parts into one output through AssembleFiles and checks the result on disk. The first
 * test provokes refusals of a part or of the output, checks that none creates or overwrites a
 * file, then that a forced run repeats byte for byte. The second asks for one page size and looks
 * for it both in the returned parts and in the bytes written.
 */
#include "session/AssembleFiles.h"

#include <gtest/gtest.h>

#include "convert/Utf.h"
#include "testsupport/TestSupport.h"

namespace tavirel {
namespace {

using testing::MessageOf;
using testing::ReadBytes;
using testing::TempDir;
using testing::WriteBytes;

// A whole portrait part of 12240 by 15840 twips, so a refusal that involves it comes from the
// other part or from the output.
constexpr char kPart[] = "{\\rtf1\\ansi{\\fonttbl{\\f0 Times;}}\\paperw12240\\paperh15840\\pard one\\par}";

TEST(AssembleFiles, WritesNothingWhenAPartOrTheOutputIsRefused)
{
    const TempDir dir;
    WriteBytes(dir / "a.rtf", kPart);
    WriteBytes(dir / "cut.rtf", "{\\rtf1\\ansi {\\b one");
    WriteBytes(dir / "photo.png", "\x89PNG");
    // Side margins of 1500 + 1500 = 3000 twips leave no room for text on paper 2000 wide.
    WriteBytes(dir / "narrow.rtf", "{\\rtf1\\paperw2000\\margl1500\\margr1500 x}");
    const auto attempt = [&](std::vector<std::string> parts, const std::string& output, bool force = false) {
        AssembleRequest request;
        request.parts = std::move(parts);
        request.output = output;
        request.force = force;
        // A refusal comes back as its message; a run that succeeds gives a fixed text instead, so
        // both outcomes can be compared as strings.
        return MessageOf([&] { AssembleFiles(request); });
    };
    const std::string out = dir / "out.rtf";
    EXPECT_EQ(
        attempt({dir / "a.rtf", dir / "cut.rtf"}, out), u"« cut.rtf » est coupé : ses groupes ne se ferment pas.");
    EXPECT_EQ(attempt({dir / "a.rtf", dir / "photo.png"}, out), u"« photo.png » n'est pas un document RTF.");
    EXPECT_NE(attempt({dir / "narrow.rtf"}, out).find(u"ne peut pas exister"), std::u16string::npos);
    EXPECT_NE(attempt({dir / "a.rtf", dir / "absent.rtf"}, out).find(u"Impossible d'ouvrir"), std::u16string::npos);
    EXPECT_FALSE(testing::Listing(dir.path()).contains("out.rtf"));

    // Passing force does not lift this refusal: it lets an old output be replaced, not a file that
    // is also read as a part.
    EXPECT_EQ(attempt({dir / "a.rtf"}, dir / "a.rtf", true),
        u"Le fichier \"" + FromUtf8(dir / "a.rtf") + u"\" est aussi une partie : il ne peut pas recevoir l'assemblage");
    EXPECT_EQ(ReadBytes(dir / "a.rtf"), kPart);
    WriteBytes(out, "old");
    EXPECT_NE(attempt({dir / "a.rtf"}, out).find(u"--force"), std::u16string::npos);
    EXPECT_EQ(ReadBytes(out), "old");
    // Naming one part twice is allowed.
    EXPECT_EQ(attempt({dir / "a.rtf", dir / "a.rtf"}, out, true), u"<no error>");
    const std::string first = ReadBytes(out);
    EXPECT_EQ(attempt({dir / "a.rtf", dir / "a.rtf"}, out, true), u"<no error>");
    EXPECT_EQ(ReadBytes(out), first);
}

TEST(AssembleFiles, GivesEveryPartThePageAskedInCompleteMode)
{
    const TempDir dir;
    WriteBytes(dir / "portrait.rtf", kPart);
    WriteBytes(dir / "landscape.rtf", "{\\rtf1\\paperw15840\\paperh12240\\landscape x\\par}");
    AssembleRequest request;
    request.parts = {dir / "portrait.rtf", dir / "landscape.rtf"};
    request.output = dir / "out.rtf";
    PageRequest page;
    // The size is asked for upright, under the document's and the section's keywords alike; the
    // landscape part receives it turned, as 16838 by 11906.
    page.twips[MarginKeywordIndex("paperw")] = page.twips[MarginKeywordIndex("pgwsxn")] = 11906;
    page.twips[MarginKeywordIndex("paperh")] = page.twips[MarginKeywordIndex("pghsxn")] = 16838;
    request.page = page;
    const std::vector<AssembledPart> parts = AssembleFiles(request);
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(parts[0].page.page.size, (Sides{11906, 16838}));
    EXPECT_EQ(parts[1].page.page.size, (Sides{16838, 11906}));
    EXPECT_TRUE(parts[1].page.landscape);
    const std::string out = ReadBytes(dir / "out.rtf");
    EXPECT_NE(out.find("\\sect\\sectd\\pgwsxn16838\\pghsxn11906"), std::string::npos);
}

}  // namespace
}  // namespace tavirel
