/*
 * Checks the merging of several RTF documents into one, by running small literal documents through
 * Assembler and looking for pieces of RTF in the result. Every part is read twice, first for its
 * header tables and then for its body, because the merged tables must be known before the first
 * body is written. Most tests go through Assembled() and pick one part out of the result with
 * Body(); the others drive Assembler themselves, to give each part its own page or to catch the
 * error of a refused part.
 */
#include "assemble/Assembler.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "assemble/RtfTokens.h"
#include "testsupport/TestSupport.h"

namespace tavirel {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// Merges the parts with the same default page for each of them and returns the whole document.
std::string Assembled(const std::vector<std::string>& parts, AssembleOptions options = {})
{
    Assembler assembler(options);
    for (const std::string& part : parts) {
        MemorySource source(part);
        assembler.ReadHeader(source, u"part.rtf");
    }
    std::string out;
    const ByteSink sink = [&](std::string_view bytes) { out += bytes; };
    assembler.WriteHeader(sink);
    PartPage page;
    page.page = LayOut(PageTwips{});
    // The index ties a body to the header read at the same place in the first loop, whose
    // numbering it needs. The source is made anew because the first reading has used up the other
    // one.
    for (std::size_t i = 0; i < parts.size(); ++i) {
        MemorySource source(parts[i]);
        assembler.WriteBody(i, source, page, sink);
    }
    assembler.WriteEnd(sink);
    return out;
}

// The text of the document outside its header tables: what follows the
// part's section words.
std::string Body(const std::string& document, std::size_t part)
{
    // Counts \sectd words from the start, so part is right only while the parts before it come out
    // with a single section each. A document with too few sections makes substr throw
    // std::out_of_range, which fails the test.
    std::size_t at = 0;
    for (std::size_t i = 0; i <= part; ++i)
        at = document.find("\\sectd", at + 1);
    // at stands on the \sectd after the \sect that opened the part, so this finds the next break,
    // be it the next part's or one inside the same part.
    const std::size_t end = document.find("\\sect\\sectd", at + 1);
    return document.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

// Two documents to merge and the pieces of RTF expected from them; what is printed when a check
// fails, as the cases have no other name.
struct MergeCase {
    const char* what;
    std::string first;
    std::string second;
    std::vector<std::string> header;  // in the merged header
    std::vector<std::string> secondBody;  // in the second part's body
    std::vector<std::string> notInSecondBody;
};

class MergedHeader : public ::testing::TestWithParam<MergeCase> { };

TEST_P(MergedHeader, RenumbersEveryReferenceOfTheSecondPart)
{
    const MergeCase& c = GetParam();
    const std::string out = Assembled({c.first, c.second});
    // The first \sectd ends the merged tables, so a match here cannot come from a body.
    const std::string header = out.substr(0, out.find("\\sectd"));
    for (const std::string& text : c.header)
        EXPECT_THAT(header, HasSubstr(text)) << c.what;
    for (const std::string& text : c.secondBody)
        EXPECT_THAT(Body(out, 1), HasSubstr(text)) << c.what;
    for (const std::string& text : c.notInSecondBody)
        EXPECT_THAT(Body(out, 1), Not(HasSubstr(text))) << c.what;
}

// The second part's numbers are chosen to clash with the first's. Courier is \f0 in its own table,
// but 0 and 1 are taken by Times and Arial, so it becomes \f2 while Arial stays \f1. Blue and red
// are colours 1 and 2 there and 2 and 1 in the merged table, so the references swap, and \cf7,
// which has no entry, falls back to 0. The italic heading becomes \s2, and its own \snext1 follows
// it to \snext2. The blank in "\\s1 " and "\\ls1 " keeps a longer number from matching.
INSTANTIATE_TEST_SUITE_P(Parts, MergedHeader,
    ::testing::Values(
        MergeCase{"the same font is one entry", R"({\rtf1\ansi\deff0{\fonttbl{\f0\froman Times;}}\pard\f0 one\par})",
            R"({\rtf1\ansi\deff0{\fonttbl{\f0\froman Times;}}\pard\f0 two\par})",
            {"{\\fonttbl\r\n{\\f0\\froman Times;}}"}, {"\\f0 two"}, {"\\f1"}},
        MergeCase{"another font takes the next number, with every kind of reference",
            R"({\rtf1\ansi\deff0{\fonttbl{\f0\froman Times;}{\f1\fswiss Arial;}}\pard one\par})",
            R"({\rtf1\ansi\deff0{\fonttbl{\f0\fmodern Courier;}{\f1\fswiss Arial;}})"
            R"(\pard\f0\af0 two\loch\f1\hich\af0\dbch\af1{\pntext\pnf0 x}\par})",
            {"{\\f2\\fmodern Courier;}", "{\\f1\\fswiss Arial;}"},
            {"\\f2\\af2 two\\loch\\f1\\hich\\af2\\dbch\\af1", "\\pnf2 "}, {}},
        MergeCase{"an old font table without groups", R"({\rtf1\ansi{\fonttbl\f0\fswiss Helvetica;}\pard one\par})",
            R"({\rtf1\ansi{\fonttbl\f0\fnil Monaco;}\f0 two\par})",
            {"{\\f0\\fswiss Helvetica;}", "{\\f1\\fnil Monaco;}"}, {"\\f1 two"}, {}},
        MergeCase{"colours folded, index 0 auto, every colour word renumbered",
            R"({\rtf1\ansi{\colortbl;\red255\green0\blue0;}\pard\cf1 one\par})",
            R"({\rtf1\ansi{\colortbl;\red0\green0\blue255;\red255\green0\blue0;})"
            R"(\pard\cf1\cb2\highlight2\chcbpat1\chcfpat2\cbpat1\cfpat2\ulc1 two)"
            R"(\trowd\clcbpat1\clcfpat2\clbrdrt\brdrs\brdrcf1\cellx100 x\cell\row\cf0 \cf7 y\par})",
            {"{\\colortbl;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}"},
            {"\\cf2\\cb1\\highlight1\\chcbpat2\\chcfpat1\\cbpat2\\cfpat1\\ulc2 two",
                "\\clcbpat2\\clcfpat1\\clbrdrt\\brdrs\\brdrcf2\\cellx100", "\\cf0 \\cf0 y"},
            {}},
        MergeCase{"the same style is shared, a clash is kept under another name and number",
            R"({\rtf1\ansi{\stylesheet{\s0 Normal;}{\s1\b\sbasedon0\snext0 heading;}}\pard\s1 one\par})",
            R"({\rtf1\ansi{\stylesheet{\s0 Normal;}{\s1\i\sbasedon0\snext1 heading;}{\*\cs2\additive\ul\slink1 link;}})"
            R"(\pard\s1 two {\cs2 three}\par})",
            {"{\\s0 Normal;}", "{\\s1\\b\\sbasedon0\\snext0 heading;}", "{\\s2\\i\\sbasedon0\\snext2 heading (2);}",
                "{\\*\\cs3\\additive\\ul\\slink2 link;}"},
            {"\\s2 two {\\cs3 three}"}, {"\\s1 "}},
        MergeCase{"list ids stay unique and \\ls is numbered through",
            R"({\rtf1\ansi{\*\listtable{\list\listtemplateid5{\listlevel\levelnfc23\f0}\listid77}})"
            R"({\*\listoverridetable{\listoverride\listid77\listoverridecount0\ls1}}\pard\ls1 one\par})",
            R"({\rtf1\ansi{\*\listtable{\list\listtemplateid5{\listlevel\levelnfc23\f0}\listid77}})"
            R"({\*\listoverridetable{\listoverride\listid77\listoverridecount0\ls1}}\pard\ls1 two\par})",
            {"\\listid77}", "\\listid1}", "{\\listoverride\\listid77\\listoverridecount0\\ls1}",
                "{\\listoverride\\listid1\\listoverridecount0\\ls2}"},
            {"\\ls2 two"}, {"\\ls1 "}}));

TEST(Assembler, GivesEachPartItsSectionPageHeadersAndNumbering)
{
    const std::string portrait = R"({\rtf1\ansi\deff0{\fonttbl{\f0 Times;}}{\header\pard Page \chpgn\par})"
                                 R"(\paperw12240\paperh15840\margl1800\pard one\par})";
    // Has two sections of its own, both asking for \sbknone, to tell the part's first section from
    // its later ones.
    const std::string landscape = R"({\rtf1\ansi\deff0{\fonttbl{\f0 Times;}}\paperw15840\paperh12240\landscape)"
                                  R"(\sectd\sbknone\pard two\par\sect\sectd\sbknone three\par})";
    Assembler assembler;
    for (const std::string* part : {&portrait, &landscape}) {
        MemorySource source(*part);
        assembler.ReadHeader(source, u"part.rtf");
    }
    std::string out;
    const ByteSink sink = [&](std::string_view bytes) { out += bytes; };
    assembler.WriteHeader(sink);
    PartPage first{LayOut(PageTwips{}), false};
    // The size is given already turned, wider than high, as the expected \pgwsxn15840\pghsxn12240
    // shows.
    PartPage second{{{15840, 12240}, 1440, 1440, 1440, 1440, 720, 720}, true};
    MemorySource one(portrait), two(landscape);
    assembler.WriteBody(0, one, first, sink);
    assembler.WriteBody(1, two, second, sink);
    assembler.WriteEnd(sink);

    EXPECT_THAT(out,
        HasSubstr("\\sect\\sectd\\pgwsxn15840\\pghsxn12240\\marglsxn1440\\margrsxn1440\\margtsxn1440"
                  "\\margbsxn1440\\headery720\\footery720\\lndscpsxn\\pgnrestart\\pgnstarts1"));
    // The second part has no header: an empty one stops the first's.
    EXPECT_THAT(out.substr(out.find("\\sect\\sectd")), HasSubstr("{\\header\\pard\\plain"));
    // The parts' own page words would set the whole document's page.
    EXPECT_THAT(Body(out, 0), Not(HasSubstr("\\paperw12240")));
    EXPECT_THAT(Body(out, 1), Not(HasSubstr("\\landscape")));
    EXPECT_THAT(Body(out, 0), HasSubstr("{\\header\\pard Page \\chpgn\\par}"));
    // Equal first and last positions mean that the word occurs once: the two parts share one font
    // table.
    EXPECT_EQ(out.find("\\fonttbl"), out.rfind("\\fonttbl"));
    // Its first section starts on a new page, whatever break it asks; its
    // next sections keep theirs.
    EXPECT_THAT(Body(out, 1), HasSubstr("\\sectd\\pgwsxn15840"));
    EXPECT_EQ(out.find("\\sbknone"), out.rfind("\\sbknone"));
    // \sectd resets a section to its defaults, so the page words must be written again after the
    // part's inner one. \pgnrestart is not repeated, or the numbering would start over in the
    // middle of the part.
    EXPECT_THAT(out,
        HasSubstr("\\sect\\sectd\\pgwsxn15840\\pghsxn12240\\marglsxn1440\\margrsxn1440\\margtsxn1440"
                  "\\margbsxn1440\\headery720\\footery720\\lndscpsxn \\sbknone three"));
}

TEST(Assembler, CopiesBinaryDataAndPicturesByteForByte)
{
    // The NUL is added as a char because a literal converted to a string would end there. The six
    // bytes of data run from the opening brace to \r; the \n after them is ordinary text again.
    const std::string data = std::string("\\bin6 {}\\") + '\0' + "\xff\r\n";
    const std::string part =
        "{\\rtf1\\ansi{\\pict\\pngblip\\picw10 89504e47\r\n0d0a}{\\*\\obj" + data + "}\\f0 x\\par}";
    const std::string out = Assembled({part, part});
    EXPECT_THAT(Body(out, 1), HasSubstr("{\\pict\\pngblip\\picw10 89504e47\r\n0d0a}{\\*\\obj" + data + "}"));
    // Groups balance outside the binary data.
    EXPECT_EQ(out.back(), '\n');
}

TEST(Assembler, EndsAWordWhoseDelimiterWasLeftOut)
{
    // "\\brdrw" + "re" would be another word, "\\b" + "-5" a parameter.
    const std::string part = R"({\rtf1\ansi\brdrw{\fonttbl{\f0 T;}}re\b\paperw100 -5\i\margl9 x\par})";
    EXPECT_THAT(Body(Assembled({part}), 0), HasSubstr("\\brdrw re\\b -5\\i x{"));
}

// With numbering that restarts in each part, the page number of a part's last paragraph is its
// total of pages. NUMPAGES would count the whole document, so it becomes a PAGEREF to a bookmark
// placed just before the last \par.
TEST(Assembler, TurnsEachPartsTotalOfPagesIntoItsOwn)
{
    const std::string part =
        R"({\rtf1\ansi{\header Page {\field{\*\fldinst PAGE }} of {\field{\*\fldinst NUMPAGES }}\par})"
        R"(\pard one\par last\par})";
    const std::string out = Assembled({part, part});
    // Four backslashes here are two in the RTF, an escaped backslash, so that the field's
    // instruction reads \h.
    EXPECT_THAT(out, HasSubstr("{\\*\\fldinst PAGEREF _TavirelPart2 \\\\h }"));
    EXPECT_THAT(out, HasSubstr("last{\\*\\bkmkstart _TavirelPart2}{\\*\\bkmkend _TavirelPart2}\\par"));
    // Numbered through the document, NUMPAGES is already the right total: the field stays as
    // written and no bookmark is needed.
    const std::string whole = Assembled({part, part}, {PageNumbering::Document, false});
    EXPECT_THAT(whole, HasSubstr("{\\*\\fldinst NUMPAGES }"));
    EXPECT_THAT(whole, Not(HasSubstr("pgnrestart")));
    EXPECT_THAT(whole, Not(HasSubstr("bkmk")));
}

TEST(Assembler, GivesTheSameBytesForTheSameParts)
{
    // Font B is \f1 in one part and \f0 in the other, so the merge has to renumber, and the third
    // part has to find the first's entries again.
    const std::string a = R"({\rtf1\ansi{\fonttbl{\f0 A;}{\f1 B;}}{\colortbl;\red1\green2\blue3;}\f1\cf1 a\par})";
    const std::string b = R"({\rtf1\ansi{\fonttbl{\f0 B;}{\f1 C;}}{\colortbl;\red3\green2\blue1;}\f1\cf1 b\par})";
    EXPECT_EQ(Assembled({a, b, a}), Assembled({a, b, a}));
}

TEST(Assembler, RefusesPartsThatAreNotWholeRtfDocuments)
{
    // Gives the text of the error thrown by ReadHeader() alone: a bad part must be refused before
    // anything is written.
    const auto message = [](const std::string& part) {
        return testing::MessageOf([&] {
            Assembler assembler;
            MemorySource source(part);
            assembler.ReadHeader(source, u"t14.rtf");
        });
    };
    EXPECT_EQ(message("%PDF-1.4"), u"« t14.rtf » n'est pas un document RTF.");
    EXPECT_EQ(message(""), u"« t14.rtf » n'est pas un document RTF.");
    EXPECT_EQ(message("{\\rtf1\\ansi {\\b x}"), u"« t14.rtf » est coupé : ses groupes ne se ferment pas.");
    // \bin99 claims more bytes than are left, so both closing braces are swallowed as data and the
    // groups stay open.
    EXPECT_EQ(message("{\\rtf1\\ansi {\\pict\\bin99 abc}}"), u"« t14.rtf » est coupé : ses groupes ne se ferment pas.");
    // A byte order mark and a blank before the first brace are accepted.
    EXPECT_EQ(message("\xEF\xBB\xBF {\\rtf1 x}"), u"<no error>");
}

}  // namespace
}  // namespace tavirel
