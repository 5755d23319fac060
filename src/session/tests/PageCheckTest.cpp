// check against what the readers lay out: small documents where LibreOffice
// and AbiWord were seen to disagree, or to ignore what a flag says, each
// with the differences check gives for an A4 page with 2 cm margins. A
// document passes only where both readers lay out the page asked.

#include "session/PageCheck.h"

#include <gtest/gtest.h>

#include "session/DocumentSession.h"
#include "testsupport/TestSupport.h"

namespace tavirel {
namespace {

using testing::TempDir;
using testing::WriteBytes;

// One difference as a line: "section keyword : found / wanted", or its note.
std::string Line(const PageDifference& difference)
{
    std::string line = std::to_string(difference.section) + " ";
    if (!difference.note.empty())
        return line + difference.note;
    if (!difference.fault.empty())
        return line + difference.fault;
    if (!difference.keyword)
        return line + "orientation : " + (difference.landscape ? "paysage / " : "portrait / ") +
            (difference.wantedLandscape ? "paysage" : "portrait");
    line += std::string(MarginKeywords[*difference.keyword].key) + " : ";
    line += difference.found ? std::to_string(*difference.found) : "absent";
    if (const std::optional<ReaderTwips>& r = difference.readers)
        line += " (" + std::to_string(r->libreOffice) + " " + std::to_string(r->abiWord) + " " +
            std::to_string(r->word) + ")";
    return line + " / " + std::to_string(difference.wanted) + (difference.minor ? " AbiWord" : "");
}

struct CheckCase {
    const char* name;
    std::string body;  // after "{\rtf1", before " x}"
    std::vector<std::string> differences;
    std::optional<bool> mirror = std::nullopt;
    std::vector<const char*> asked = {};  // the margins asked at 1134 alone; empty: the A4 page
};

TEST(PageCheck, DiffersExactlyWhereAReaderLaysOutAnotherPage)
{
    const std::string a4 = "\\paperw11906\\paperh16838\\margl1134\\margr1134\\margt1134\\margb1134";
    const std::string sections = "\\pgwsxn11906\\pghsxn16838\\marglsxn1134\\margrsxn1134\\margtsxn1134\\margbsxn1134";
    const std::vector<CheckCase> cases = {
        {"the page asked", a4 + sections, {}},
        {"a gutter: LibreOffice and Word widen the margin, AbiWord does not", a4 + "\\gutter1440" + sections,
            {"1 gutter : 1440 (1440 0 1440) / 0"}},
        {"a gutter of 0 is none", a4 + "\\gutter0" + sections, {}},
        {"mirror margins with equal sides change nothing", a4 + "\\margmirror" + sections, {}},
        {"mirror margins asked and missing", a4 + sections, {"1 marges en miroir absentes"}, true},
        {"mirror margins for Word alone", a4 + "\\sectd\\margmirsxn" + sections,
            {"1 \\margmirsxn sans \\margmirror : en miroir pour Word, pas pour LibreOffice"}, true},
        {"mirror margins refused", a4 + "\\margmirror" + sections, {"1 marges en miroir"}, false},
        {"a section size without the paper: AbiWord keeps Letter",
            "\\margl1134\\margr1134\\margt1134\\margb1134" + sections,
            {"1 paperw : absent (12240 12240 12240) / 11906", "1 paperh : absent (15840 15840 15840) / 16838",
                "1 pgwsxn : 11906 (11906 12240 11906) / 11906 AbiWord",
                "1 pghsxn : 16838 (16838 15840 16838) / 16838 AbiWord"}},
        // A document margin no section uses is not judged; a section margin is.
        {"section margins the readers take over the document's",
            "\\paperw11906\\paperh16838\\margl567\\margr567\\margt1134\\margb1134" + sections, {}},
        // LibreOffice takes the document's gutter, Word the section's, AbiWord none.
        {"a section gutter only Word lays out", a4 + "\\sectd\\guttersxn720" + sections,
            {"1 guttersxn : 720 (0 0 720) / 0"}},
        {"a negative top margin: AbiWord prints a blank page", a4 + sections + "\\margtsxn-1134",
            {"1 margtsxn : -1134 / 1134", "1 margtsxn -1134 : marge négative, AbiWord imprime une page blanche"}},
        {"a missing margin: 1800 for AbiWord and Word",
            "\\paperw11906\\paperh16838\\margr1134\\margt1134\\margb1134\\pgwsxn11906\\pghsxn16838\\margrsxn1134"
            "\\margtsxn1134\\margbsxn1134",
            {"1 margl : absent (1440 1800 1800) / 1134", "1 marglsxn : absent (1440 1800 1800) / 1134"}},
        {"a landscape flag with portrait sizes", a4 + "\\landscape" + sections,
            {"1 \\landscape avec une taille portrait"}},
        // A margin asked without a gutter: the gutter is wanted at 0 only where it widens that margin.
        {"a gutter widening the left margin asked", a4 + "\\gutter567" + sections, {"1 gutter : 567 (567 0 567) / 0"},
            std::nullopt, {"margl"}},
        {"a gutter widening the right margin, the left asked", a4 + "\\gutter567\\rtlgutter" + sections, {},
            std::nullopt, {"margl"}},
        {"a gutter widening the right margin asked", a4 + "\\gutter567\\rtlgutter" + sections,
            {"1 gutter : 567 (567 0 567) / 0"}, std::nullopt, {"margr"}},
        {"a gutter widening the top margin, the left asked", a4 + "\\gutter567\\gutterprl" + sections, {}, std::nullopt,
            {"margl"}},
    };
    TempDir dir;
    PageRequest request;
    for (const char* key : {"paperw", "pgwsxn"})
        request.twips[MarginKeywordIndex(key)] = 11906;
    for (const char* key : {"paperh", "pghsxn"})
        request.twips[MarginKeywordIndex(key)] = 16838;
    for (const char* key : {"margl", "margr", "margt", "margb", "marglsxn", "margrsxn", "margtsxn", "margbsxn"})
        request.twips[MarginKeywordIndex(key)] = 1134;
    for (const CheckCase& c : cases) {
        WriteBytes(dir / "doc.rtf", "{\\rtf1" + c.body + " x}");
        PageRequest margins;
        for (const char* key : c.asked)
            margins.twips[MarginKeywordIndex(key)] = 1134;
        PageRequest asked = WithoutGutter(c.asked.empty() ? request : margins);
        asked.mirror = c.mirror;
        std::vector<std::string> lines;
        for (const PageDifference& difference : CheckDocument(dir / "doc.rtf", asked))
            lines.push_back(Line(difference));
        EXPECT_EQ(lines, c.differences) << c.name;
    }
}

}  // namespace
}  // namespace tavirel
