// Complete page mode: where missing words are added, every section's words,
// orientation kept or forced, and the flags agreeing with the sizes; the rest
// of the document as the plain rewrite writes it, whatever the pieces.

#include <gtest/gtest.h>

#include "engine/DocumentStream.h"
#include "testsupport/TestSupport.h"

namespace tavirel {
namespace {

using testing::MessageOf;

// Builds a request from keyword names without their backslash; a name given twice keeps its last
// value. Mirror margins and margins per section are not set here: the tests that need them set
// them on the returned object.
PageRequest Request(std::initializer_list<std::pair<const char*, std::int32_t>> values,
    PageOrientation orientation = PageOrientation::Keep)
{
    PageRequest request;
    for (const auto& [key, twips] : values)
        request.twips[MarginKeywordIndex(key)] = twips;
    request.orientation = orientation;
    return request;
}

// An upright A4 sheet in twips, 1440 to the inch, for the document's words and for the section
// words. With the default orientation Keep, a page that is wider than high gets the same pair
// turned, 16838 by 11906, which is what the landscape cases below expect.
const PageRequest kA4 = Request({{"paperw", 11906}, {"paperh", 16838}, {"pgwsxn", 11906}, {"pghsxn", 16838}});

// Runs the writer over a document in memory and joins the bytes it hands out, in the order they
// come. pieceUnits is how much is lexed at a time; it may cut a control word or its number
// anywhere, and the copy must not depend on that. An exception passes through, and the bytes
// gathered so far are lost with it.
std::string Completed(std::string_view document, const PageRequest& request, std::size_t pieceUnits)
{
    MemorySource source(document);
    std::string out;
    WriteCompleted(
        source, request, [&](std::string_view bytes) { out.append(bytes); }, pieceUnits);
    return out;
}

// One document, one request and the whole copy expected, not only the words that change. The
// copies end in CR LF even when the document has no final line break, and a lone CR or LF between
// words is expected as CR LF.
struct CompleteCase {
    const char* name;
    std::string document;
    PageRequest request;
    std::string written;
};

// Added words follow a fixed order: the document's sizes and margins, \landscape, the section's
// sizes and margins, \lndscpsxn. Words already there are changed in place and only the missing
// ones are added; where the first section has a \sectd, the document's words go before it and the
// section's after it.
TEST(CompleteMode, AddsWordsWhereReadersTakeThemAndTurnsLandscapePages)
{
    // Where text follows directly, a blank ends the last added word: \lndscpsxn has no number, so
    // without the blank the letters of Hi would join its name. A document without sizes counts as
    // 12240 by 15840, so landscape writes 15840 by 12240. When only a width of 12000 is asked for
    // a page of 10800 by 8340, it takes the place of the short side 8340; 12000 and 10800 then
    // stand with the longer one as width.
    const std::vector<CompleteCase> cases = {
        {"missing words go after the header tables, before the text",
            "{\\rtf1\\ansi{\\fonttbl{\\f0 x;}}\\pard Hello\\par}", Request({{"margl", 1134}, {"marglsxn", 1134}}),
            "{\\rtf1\\ansi{\\fonttbl{\\f0 x;}}\\margl1134\\marglsxn1134\\pard Hello\\par}\r\n"},
        {"a group of text starts the text: words go before it, not into it",
            "{\\rtf1{\\fonttbl{\\f0 x;}}{ \\*\\x}{\\pard a\\par}}", Request({{"margl", 5}, {"marglsxn", 6}}),
            "{\\rtf1{\\fonttbl{\\f0 x;}}{ \\*\\x}\\margl5\\marglsxn6{\\pard a\\par}}\r\n"},
        {"every section's word gets the value, after its \\sectd",
            "{\\rtf1\\margl1800\\sectd\\marglsxn1800\\pard a\\sect\\sectd\\marglsxn2000\\pard b}",
            Request({{"margl", 1134}, {"marglsxn", 1134}}),
            "{\\rtf1\\margl1134\\sectd\\marglsxn1134\\pard a\\sect\\sectd\\marglsxn1134\\pard b}\r\n"},
        {"text without \\pard before it: words go before it, ended by a blank", "{\\rtf1\\ansi Hello\\par}",
            Request({{"margl", 5}, {"marglsxn", 6}}), "{\\rtf1\\ansi \\margl5\\marglsxn6 Hello\\par}\r\n"},
        {"a flag before text is ended too", "{\\rtf1\\paperw15840\\paperh12240 Hi}", kA4,
            "{\\rtf1\\paperw16838\\paperh11906 \\landscape\\pgwsxn16838\\pghsxn11906\\lndscpsxn Hi}\r\n"},
        {"a character symbol or a character word is text, a word's parameter is not",
            "{\\rtf1\\cf1\\uc1 \\u233?t\\sect\\'e9\\sect\\longerthananydestinationword12 x}",
            Request({{"marglsxn", 5}}),
            "{\\rtf1\\cf1\\uc1 \\marglsxn5 \\u233?t\\sect\\marglsxn5 \\'e9\\sect\\longerthananydestinationword12 "
            "\\marglsxn5 x}\r\n"},
        {"a section without \\sectd starts after \\sect", "{\\rtf1\\pard a\\sect\\pard b}", Request({{"margbsxn", 1}}),
            "{\\rtf1\\margbsxn1\\pard a\\sect\\margbsxn1\\pard b}\r\n"},
        {"a \\sectd after the header resets the implicit first section", "{\\rtf1\\marglsxn5\\sectd\\pard a}",
            Request({{"marglsxn", 1}}), "{\\rtf1\\marglsxn1\\sectd\\marglsxn1\\pard a}\r\n"},
        {"a landscape document and section by their sizes", "{\\rtf1\\paperw15840\\paperh12240\\pard a}", kA4,
            "{\\rtf1\\paperw16838\\paperh11906\\landscape\\pgwsxn16838\\pghsxn11906\\lndscpsxn\\pard a}\r\n"},
        // Readers lay a page flagged landscape whose sizes are portrait, or
        // missing, out portrait: the flag goes.
        {"a flag against the sizes goes", "{\\rtf1\\sectd\\pgwsxn12240\\pghsxn15840\\lndscpsxn\\pard a}", kA4,
            "{\\rtf1\\paperw11906\\paperh16838\\sectd\\pgwsxn11906\\pghsxn16838\\pard a}\r\n"},
        {"a document flag without sizes goes", "{\\rtf1\\landscape\\pard a\\sect\\sectd\\pard b}", kA4,
            "{\\rtf1\\paperw11906\\paperh16838\\pgwsxn11906\\pghsxn16838\\pard a\\sect\\sectd\\pgwsxn11906"
            "\\pghsxn16838\\pard b}\r\n"},
        {"a flag goes with the blank that ends it, which would be text after a brace",
            "{\\rtf1{\\fonttbl{\\f0 A;}}\\landscape \\f0 a}", kA4,
            "{\\rtf1{\\fonttbl{\\f0 A;}}\\f0 \\paperw11906\\paperh16838\\pgwsxn11906\\pghsxn16838 a}\r\n"},
        {"a later section set landscape with document words stays landscape",
            "{\\rtf1\\paperw12240\\paperh15840\\pard a\\sect \\paperw16837 \\paperh11905 \\landscape \\pard b}", kA4,
            "{\\rtf1\\paperw11906\\paperh16838\\pgwsxn11906\\pghsxn16838\\pard a\\sect \\paperw16838 \\paperh11906 "
            "\\landscape \\pgwsxn16838\\pghsxn11906\\lndscpsxn\\pard b}\r\n"},
        {"but not a section with a size of its own",
            "{\\rtf1\\landscape\\paperw16838\\paperh11906\\pard a\\sect\\sectd\\pgwsxn11906\\pghsxn16838\\pard b}",
            Request({{"pgwsxn", 12240}, {"pghsxn", 15840}}),
            "{\\rtf1\\landscape\\paperw16838\\paperh11906\\pgwsxn15840\\pghsxn12240\\lndscpsxn\\pard a\\sect\\sectd"
            "\\pgwsxn12240\\pghsxn15840\\pard b}\r\n"},
        {"each section keeps its own orientation",
            "{\\rtf1\\sectd\\pard a\\sect\\sectd\\pgwsxn15840\\pghsxn12240\\pard b\\sect\\sectd\\pard c}", kA4,
            "{\\rtf1\\paperw11906\\paperh16838\\sectd\\pgwsxn11906\\pghsxn16838\\pard a\\sect\\sectd\\pgwsxn16838"
            "\\pghsxn11906\\lndscpsxn\\pard b\\sect\\sectd\\pgwsxn11906\\pghsxn16838\\pard c}\r\n"},
        {"portrait removes the flags", "{\\rtf1\\paperw15840\\paperh12240\\landscape\\sectd\\lndscpsxn\\pard a}",
            Request({{"paperw", 11906}, {"paperh", 16838}, {"pgwsxn", 11906}, {"pghsxn", 16838}},
                PageOrientation::Portrait),
            "{\\rtf1\\paperw11906\\paperh16838\\sectd\\pgwsxn11906\\pghsxn16838\\pard a}\r\n"},
        {"landscape turns the document's own sizes", "{\\rtf1\\pard a}",
            Request({{"margl", 1}}, PageOrientation::Landscape),
            "{\\rtf1\\paperw15840\\paperh12240\\margl1\\landscape\\pgwsxn15840\\pghsxn12240\\lndscpsxn\\pard a}\r\n"},
        {"destinations and what follows the document stay",
            "{\\rtf1{\\*\\x{\\pgdsc0\\marglsxn1}}{\\header\\marglsxn2}\\marglsxn5\\pard a}\\marglsxn7",
            Request({{"marglsxn", 9}}),
            "{\\rtf1{\\*\\x{\\pgdsc0\\marglsxn1}}{\\header\\marglsxn2}\\marglsxn9\\pard a}\\marglsxn7\r\n"},
        {"a header started after other words stays, the words go before its group",
            "{\\rtf1{\\b\\header\\marglsxn2 h}\\pard a}", Request({{"marglsxn", 9}}),
            "{\\rtf1\\marglsxn9{\\b\\header\\marglsxn2 h}\\pard a}\r\n"},
        {"a destination begun in the document's own group: the words go before it",
            "{\\rtf1\\ansi\\margl1\\*\\x\\margl5\\pard a}", Request({{"margl", 9}, {"margr", 8}}),
            "{\\rtf1\\ansi\\margl9\\margr8\\*\\x\\margl5\\pard a}\r\n"},
        {"the page-style table gets the document's page, nothing added",
            "{\\rtf1{\\*\\pgdsctbl{\\pgdsc0\\pgwsxn12240\\pghsxn15840\\marglsxn1800\\margl1\\pgdscnxt0 Default;}}"
            "\\paperw15840\\paperh12240\\sectd\\pgwsxn15840\\pghsxn12240\\pard a}",
            Request({{"pgwsxn", 11906}, {"pghsxn", 16838}, {"marglsxn", 1134}, {"margrsxn", 1134}}),
            "{\\rtf1{\\*\\pgdsctbl{\\pgdsc0\\pgwsxn16838\\pghsxn11906\\marglsxn1134\\margl1\\pgdscnxt0 Default;}}"
            "\\paperw15840\\paperh12240\\sectd\\pgwsxn16838\\pghsxn11906\\marglsxn1134\\margrsxn1134\\lndscpsxn\\pard "
            "a}\r\n"},
        {"a section without \\sectd after a landscape one is landscape too",
            "{\\rtf1\\pgwsxn15840\\pghsxn12240\\pard a\\sect\\pard b}", kA4,
            "{\\rtf1\\pgwsxn16838\\pghsxn11906\\paperw16838\\paperh11906\\landscape\\lndscpsxn\\pard a\\sect"
            "\\pgwsxn16838\\pghsxn11906\\lndscpsxn\\pard b}\r\n"},
        {"the paper alone leaves each section's own size", "{\\rtf1\\sectd\\pgwsxn12240\\pghsxn15840\\pard a}",
            Request({{"paperw", 11906}, {"paperh", 16838}}),
            "{\\rtf1\\paperw11906\\paperh16838\\sectd\\pgwsxn12240\\pghsxn15840\\pard a}\r\n"},
        {"the paper gives its size to the sections an orientation turns",
            "{\\rtf1\\sectd\\pgwsxn12240\\pghsxn15840\\pard a}",
            Request({{"paperw", 11906}, {"paperh", 16838}}, PageOrientation::Landscape),
            "{\\rtf1\\paperw16838\\paperh11906\\landscape\\sectd\\pgwsxn16838\\pghsxn11906\\lndscpsxn\\pard a}\r\n"},
        {"one side asked replaces the same side of a landscape page", "{\\rtf1\\paperw10800\\paperh8340\\pard a}",
            Request({{"paperw", 12000}}), "{\\rtf1\\paperw12000\\paperh10800\\landscape\\pard a}\r\n"},
        {"words in the text are changed where they stand", "{\\rtf1\\pard a\\margr5 b}", Request({{"margr", 9}}),
            "{\\rtf1\\margr9\\pard a\\margr9 b}\r\n"},
        {"a damaged number gets the value", "{\\rtf1\\margl-x\\margl99999999999\\pard a}", Request({{"margl", 7}}),
            "{\\rtf1\\margl7x\\margl7\\pard a}\r\n"},
        {"a last section without text gets no words, which would add a blank page", "{\\rtf1\\pard a\\sect}",
            Request({{"marglsxn", 5}}), "{\\rtf1\\marglsxn5\\pard a\\sect}\r\n"},
        {"nor with \\sectd", "{\\rtf1\\pard a\\sect\\sectd\n}", kA4,
            "{\\rtf1\\paperw11906\\paperh16838\\pgwsxn11906\\pghsxn16838\\pard a\\sect\\sectd\r\n}\r\n"},
        {"a bookmark starts the content: the words go before it",
            "{\\rtf1{\\fonttbl{\\f0 x;}}{\\*\\bkmkstart b}{\\*\\bkmkend b}a\\par}",
            Request({{"margl", 5}, {"marglsxn", 6}}),
            "{\\rtf1{\\fonttbl{\\f0 x;}}\\margl5\\marglsxn6{\\*\\bkmkstart b}{\\*\\bkmkend b}a\\par}\r\n"},
        {"so does a field, in a section too",
            "{\\rtf1\\pard a\\sect\\sectd{\\field{\\*\\fldinst x}{\\fldrslt y}}\\par}", Request({{"marglsxn", 6}}),
            "{\\rtf1\\marglsxn6\\pard a\\sect\\sectd\\marglsxn6{\\field{\\*\\fldinst x}{\\fldrslt y}}\\par}\r\n"},
        {"a tab character is text", "{\\rtf1\\tx720\ta\\par}", Request({{"margl", 5}, {"marglsxn", 6}}),
            "{\\rtf1\\tx720\\margl5\\marglsxn6 \ta\\par}\r\n"},
        {"the paper stands as the first section's page",
            "{\\rtf1\\sectd\\lndscpsxn\\pgwsxn15840\\pghsxn12240 P\\par\\sect\\sectd\\pgwsxn12240\\pghsxn15840 S\\par}",
            kA4,
            "{\\rtf1\\paperw16838\\paperh11906\\landscape\\sectd\\lndscpsxn\\pgwsxn16838\\pghsxn11906 "
            "P\\par\\sect\\sectd"
            "\\pgwsxn11906\\pghsxn16838 S\\par}\r\n"},
        {"a document without text or end", "{\\rtf1\n", Request({{"deftab", 7}}), "{\\rtf1\r\n\\deftab7\r\n"},
        {"line breaks and keywords kept", "{\\rtf1\n\\margt3 \\pard a\r}", Request({{"margb", 4}}),
            "{\\rtf1\r\n\\margt3 \\margb4\\pard a\r\n}\r\n"},
    };
    for (const CompleteCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Pieces of one unit cut inside every control word and number, and pieces of seven move
        // the cuts along the document. All must give the same copy.
        for (const std::size_t piece : {LexingPieceUnits, std::size_t{1}, std::size_t{7}})
            EXPECT_EQ(Completed(c.document, c.request, piece), c.written) << piece;
    }
}

// A copy run again with the same request is the same copy: the words and the
// blank written the first time are found where they were put, a flag already
// in place stays there, and nothing is added twice.
TEST(CompleteMode, RunningAgainOnTheCopyChangesNothing)
{
    // The documents have what a second run could take differently from the first: sizes written
    // twice or again inside the text, doubled flags, a section without \sectd, a page-style table,
    // a paper width without a height. Some end on a lone backslash or inside an open group. In the
    // \bin3 case the CR is one of the three bytes announced, not a line break.
    const std::vector<std::string> documents = {
        "{\\rtf1 tango}",
        "{\\rtf1\\ansi{\\fonttbl{\\f0 x;}}\\f0\\fs20 XLEFT\\par}",
        "{\\rtf1\\paperh15840\\paperw12240\\paperh15840\\paperw12240\\pard a\\par}",
        "{\\rtf1\\paperh15840\\paperw12240\\pard a\\par\\paperh15840\\paperw12240 b\\par}",
        "{\\rtf1\\landscape\\landscape\\paperw12240\\paperh15840 x}",
        "{\\rtf1\\paperw10800\\paperh8340\\pard a}",
        "{\\rtf1\\sect\\lndscpsxn\\sectd\\lndscpsxn b\\sect c\\sect\\sectd d}",
        "{\\rtf1\\paperw16838 \\paperh11906 \\margl1134 {\\headerl \\pard h\\par}\\pgwsxn16838 \\pghsxn11906 "
        "\\pard a\\sect\\sectd\\pgwsxn11906\\pghsxn16838\\pard b}",
        "{\\rtf1{\\*\\pgdsctbl{\\pgdsc0\\pgwsxn12240\\pghsxn15840\\marglsxn1800 Default;}}\\paperw12240\\pard a}",
        "{\\rtf1\\pard a\\",
        "{\\rtf1{\\*\\x ",
        "{\\rtf1{\\*\\pgdsctbl{\\pgdsc0\\pgwsxn12240 D;}}\\sectd\\pard a}",
        "{\\rtf1\\paperw28834{\\pict\\bin3 a\rb}\\pard a}",
        "{\\rtf1\\margr720\n\\*\\x\\deftab708}",
        "{\\rtf1\\ansi\\info\\margl1}",
    };
    // These keep the orientation or force it either way, ask one side of a page alone, or ask
    // margins without a page. The width 12000 meets the document of 10800 by 8340 here: the first
    // copy has 12000 by 10800, and a second run that again put 12000 for the short side would
    // write 12000 by 12000.
    const std::vector<PageRequest> requests = {kA4,
        Request({{"paperw", 11906}, {"paperh", 16838}, {"marglsxn", 1134}}, PageOrientation::Landscape),
        Request({{"paperw", 12000}}), Request({{"pghsxn", 15000}, {"headery", 700}}, PageOrientation::Portrait),
        Request({{"margl", 1134}, {"marglsxn", 1134}, {"deftab", 709}}),
        Request({{"paperw", 31587}, {"pgwsxn", 63669}}, PageOrientation::Portrait)};
    for (const std::string& document : documents)
        for (const PageRequest& request : requests)
            for (const std::size_t piece : {LexingPieceUnits, std::size_t{3}}) {
                const std::string copy = Completed(document, request, piece);
                // The second copy is compared with the first, not with a written text, so this
                // test shows stability alone; what a first copy should be is checked by the tables
                // of cases.
                EXPECT_EQ(Completed(copy, request, piece), copy) << document << " piece " << piece;
            }
}

// A document cut inside binary data has a page readers stop reading at the
// cut: its copy would get only the words it already has, and would drift
// run after run. It is refused.
TEST(CompleteMode, ADocumentCutInsideBinaryDataIsRefused)
{
    // In the first document 7 bytes follow the blank where 9 are announced, so \margl1 is data and
    // not a word; in the second all 11 that are left, the braces and \pard among them, belong to
    // the 100. The message is compared in full, so that another error does not pass for this
    // refusal.
    for (const char* document : {"{\\rtf1{\\pict\\bin9 \\margl1", "{\\rtf1\\margl1440{\\pict\\bin100 ab}\\pard a}"})
        for (const std::size_t piece : {LexingPieceUnits, std::size_t{3}})
            EXPECT_EQ(MessageOf([&] { Completed(document, kA4, piece); }),
                u"Document coupé dans des données binaires (\\bin) : page non complétée, rien n'est écrit.")
                << document;
}

// A gutter widens the margin in LibreOffice and Word: with margins asked it
// becomes 0 where the document writes one, and nothing is added elsewhere;
// a gutter asked goes everywhere, also after each "\sectd", which takes the
// document's away in LibreOffice. Mirror margins are added once or dropped.
TEST(CompleteMode, GuttersAndMirrorMarginsAreWrittenAsAsked)
{
    // With WithoutGutter a gutter word in the document is set to 0, as \gutter1440 and
    // \guttersxn720 are in the first case, while the second document, which has none, gets only
    // margin words.
    PageRequest noGutter = WithoutGutter(Request({{"margl", 1134}, {"marglsxn", 1134}}));
    // 567 twips are 1 cm. Unlike above, these values are also added where the words are missing.
    PageRequest gutter = Request({{"gutter", 567}, {"guttersxn", 567}});
    PageRequest mirror = Request({});
    mirror.mirror = true;
    PageRequest noMirror = Request({});
    // False is a request of its own: it removes both \margmirror and \margmirsxn.
    noMirror.mirror = false;
    // When a removed word was ended by a blank and another control word stands before it, the
    // blank stays to end that one: \b\margmirsxn Hi becomes \b Hi, as \bHi would be read as one
    // word. In the last case the blank after \rtlgutter stays in the same way and now ends \rtf1.
    const std::vector<CompleteCase> cases = {
        {"a gutter the document writes becomes 0", "{\\rtf1\\gutter1440\\sectd\\guttersxn720\\pard a}", noGutter,
            "{\\rtf1\\gutter0\\margl1134\\sectd\\guttersxn0\\marglsxn1134\\pard a}\r\n"},
        {"no gutter is added where there is none", "{\\rtf1\\pard a\\sect\\sectd\\pard b}", noGutter,
            "{\\rtf1\\margl1134\\marglsxn1134\\pard a\\sect\\sectd\\marglsxn1134\\pard b}\r\n"},
        {"a gutter asked goes to the header and to every section", "{\\rtf1\\pard a\\sect\\sectd\\pard b}", gutter,
            "{\\rtf1\\gutter567\\guttersxn567\\pard a\\sect\\sectd\\gutter567\\guttersxn567\\pard b}\r\n"},
        {"mirror margins are added once, to the header", "{\\rtf1\\pard a\\sect\\sectd\\pard b}", mirror,
            "{\\rtf1\\margmirror\\pard a\\sect\\sectd\\pard b}\r\n"},
        {"mirror margins go, and a control word before them keeps its blank", "{\\rtf1\\margmirror \\b\\margmirsxn Hi}",
            noMirror, "{\\rtf1 \\b Hi}\r\n"},
        {"mirror margins put the gutter inside: the flags that move it go",
            "{\\rtf1\\gutterprl\\rtlgutter \\margmirror\\pard a}", mirror, "{\\rtf1 \\margmirror\\pard a}\r\n"},
    };
    for (const CompleteCase& c : cases)
        for (const std::size_t piece : {LexingPieceUnits, std::size_t{3}}) {
            const std::string copy = Completed(c.document, c.request, piece);
            EXPECT_EQ(copy, c.written) << c.name << ", piece " << piece;
            EXPECT_EQ(Completed(copy, c.request, piece), copy) << c.name << ", again, piece " << piece;
        }
}

// Margins given section by section (to keep each one's text block): each
// section's words get its own, the page's words the first section's.
TEST(CompleteMode, EachSectionGetsItsOwnMarginsWhereTheyAreGiven)
{
    // The section words asked here hold 1 to 4, yet the second section must get 5 to 8: a
    // section's own entry comes before the value asked for all sections.
    PageRequest request = Request({{"margl", 1}, {"margr", 2}, {"margt", 3}, {"margb", 4}, {"marglsxn", 1},
        {"margrsxn", 2}, {"margtsxn", 3}, {"margbsxn", 4}});
    // An entry gives left, right, top and bottom, then two values left empty here. The words are
    // written as left, top, right, bottom, so 5, 6, 7, 8 appears in the copy as 5, 7, 6, 8.
    request.sectionMargins = {{1, 2, 3, 4, {}, {}}, {5, 6, 7, 8, {}, {}}};
    const std::string document = "{\\rtf1\\margl1800\\pard a\\sect\\sectd\\marglsxn900\\pard b}";
    for (const std::size_t piece : {LexingPieceUnits, std::size_t{3}}) {
        const std::string copy = Completed(document, request, piece);
        EXPECT_EQ(copy,
            "{\\rtf1\\margl1\\margr2\\margt3\\margb4\\marglsxn1\\margtsxn3\\margrsxn2\\margbsxn4\\pard "
            "a\\sect\\sectd\\marglsxn5\\margtsxn7\\margrsxn6\\margbsxn8\\pard b}\r\n")
            << piece;
        EXPECT_EQ(Completed(copy, request, piece), copy) << piece;
    }
}

// The digits of a replaced damaged number are dropped wherever the pieces
// cut them, and only its own: those of the next long number stay.
TEST(CompleteMode, OnlyTheReplacedNumbersDigitsAreDropped)
{
    // Begins with the letters of \margl but is another word, so its number must stay although it
    // is just as long.
    const std::string other = "\\marglong" + std::string(20, '2');
    // Twenty digits go past the range of a 32-bit twips value, so this number counts as damaged
    // and is replaced whole by 5.
    const std::string document = "{\\rtf1\\margr" + std::string(20, '1') + other + " x}";
    // The document has 64 units, the digits of \margr at offsets 12 to 31 and the others at 41 to
    // 60. First pieces of 1 to 60 units therefore put a cut before and after every 1 and before
    // every 2.
    for (std::size_t piece = 1; piece <= 60; ++piece)
        EXPECT_EQ(Completed(document, Request({{"margr", 5}}), piece), "{\\rtf1\\margr5" + other + " x}\r\n") << piece;
}

// Past HeldPropertyUnits of header, the orientation is decided from what was
// read: later sizes are then written as a portrait page.
TEST(CompleteMode, OrientationIsDecidedWhenTheHeldPropertiesRunTooLong)
{
    // The group alone is longer than HeldPropertyUnits, so its place before or after the sizes
    // decides whether they are read in time.
    const std::string table = "{\\*\\x " + std::string(HeldPropertyUnits + 10, 'a') + "}";
    // The sizes come after the group, too late: 15840 by 12240 would be landscape, but the page
    // counts as upright and gets 11906 by 16838. EXPECT_TRUE on the comparison keeps these long
    // strings out of a failure message.
    EXPECT_TRUE(Completed("{\\rtf1" + table + "\\pgwsxn15840\\pghsxn12240\\pard a}", kA4, LexingPieceUnits) ==
        "{\\rtf1" + table + "\\pgwsxn11906\\pghsxn16838\\paperw11906\\paperh16838\\pard a}\r\n");
    // The same sizes before the group are known when the decision falls, so the page gets 16838 by
    // 11906 and both flags.
    EXPECT_TRUE(Completed("{\\rtf1\\pgwsxn15840\\pghsxn12240" + table + "\\pard a}", kA4, LexingPieceUnits) ==
        "{\\rtf1\\pgwsxn16838\\pghsxn11906" + table + "\\paperw16838\\paperh11906\\landscape\\lndscpsxn\\pard a}\r\n");
}

// The copy must come back in the encoding of the document, byte order mark included, with the
// added word and the final CR LF also written as two bytes per unit.
TEST(CompleteMode, CopiesUtf16DocumentsUnitByUnit)
{
    auto utf16 = [](std::u16string_view text) {
        std::string bytes = "\xFF\xFE";
        // Low byte first, as the mark FF FE announces: an opening brace gives 7B 00 and U+00E9
        // gives E9 00. The string is built from a list of two chars, so zero bytes are kept.
        for (const char16_t u : text)
            bytes += std::string{static_cast<char>(u & 0xFF), static_cast<char>(u >> 8)};
        return bytes;
    };
    EXPECT_EQ(Completed(utf16(u"{\\rtf1\\pard \u00e9}"), Request({{"margl", 5}}), 3),
        utf16(u"{\\rtf1\\margl5\\pard \u00e9}\r\n"));
}

}  // namespace
}  // namespace tavirel
