#pragma once
// Joining RTF documents, the parts, into one, in fixed memory whatever their
// number and size: each part's header is read first, the merged header is
// written, then each part's body is copied with its references renumbered,
// each part a section of its own on a new page that carries the part's page.
//
// The merged header: the font tables merged (a font written the same way in
// two parts is one entry), the colour tables merged (the same colour is one
// entry; index 0 stays "auto"), the stylesheets merged (a style with the same
// kind, name and definition is shared; another style with a name already
// taken keeps its definition under the name followed by " (N)", N its part's
// position), the list tables merged (each "\listid" unique, "\ls" numbered
// through), the first part's "\info", code page and default language. Every
// reference of a part's body to its fonts, colours, styles and lists is
// renumbered, everything else (pictures and "\bin" data among it) is copied
// byte for byte. The first part keeps its own numbers.
//
// A part's own page words ("\paperw", "\margl", "\landscape"...) would set
// the page of the whole document: they are left out of its body, and each
// part starts with "\sectd" and its page as section words ("\pgwsxn",
// "\pghsxn", the four margins, "\headery", "\footery", "\lndscpsxn" when
// landscape), given again after each "\sectd" of its own. Its headers and
// footers stay in its body, so with its first section. Parts after the
// first start with "\sect": a new section, on a new page.

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "files/ByteStreams.h"
#include "page/Page.h"

namespace tavirel {

// How pages are numbered.
enum class PageNumbering {
    PerPart,  // each part from 1, its total of pages its own
    Document,  // the whole document through
};

struct AssembleOptions {
    PageNumbering numbering = PageNumbering::PerPart;
    // The parts' own section page words are left out too: every section of a
    // part takes the page given for it (complete mode).
    bool replaceSectionPages = false;
};

// The page a part's sections get, as readers lay it out.
struct PartPage {
    LaidOutPage page;
    bool landscape = false;
};

class Assembler {
public:
    explicit Assembler(AssembleOptions options = {});

    // Reads the header of the next part (the whole part is read, to make sure
    // it is whole). displayName names it in messages. Raises "« NAME » n'est
    // pas un document RTF." and "« NAME » est coupé : ses groupes ne se
    // ferment pas.", and the source's errors.
    void ReadHeader(ByteSource& part, std::u16string_view displayName);

    // Writes the merged header of every part read.
    void WriteHeader(const ByteSink& sink) const;
    // Writes the body of part index (in the order of ReadHeader) with page.
    // Raises like ReadHeader.
    void WriteBody(std::size_t index, ByteSource& part, const PartPage& page, const ByteSink& sink) const;
    // Closes the document.
    void WriteEnd(const ByteSink& sink) const;

    // What each part's references become (for tests): its number in the part
    // to the merged number; a number the part does not define stays.
    struct Numbers {
        std::map<std::int64_t, std::int64_t> fonts;
        std::vector<std::int64_t> colours;  // by the part's index
        std::map<std::int64_t, std::int64_t> styles;
        std::map<std::int64_t, std::int64_t> listIds;
        std::map<std::int64_t, std::int64_t> lists;  // "\ls"
        std::int64_t defaultFont = 0;  // "\deff", merged
        std::int64_t language = -1;  // "\deflang", or -1
        std::int64_t codePage = -1;  // "\ansicpg", or -1
        std::string charset;  // "ansi", "mac", "pc" or "pca"
        bool hasHeader = false;  // "{\header...}" of any kind
        bool hasFooter = false;
    };
    const Numbers& numbersOf(std::size_t index) const { return parts_[index]; }

private:
    struct Font {
        std::int64_t number = 0;
        std::string key;  // the entry without its number
        std::string before;  // the entry up to its "\fN" digits
        std::string after;  // the entry after them
    };
    struct Style {
        std::int64_t number = 0;
        std::string key;  // kind, name and definition
        std::string name;
        std::string entry;  // as written in the merged stylesheet
    };

    void MergeFonts(Numbers& part, std::string_view table);
    void MergeColours(Numbers& part, std::string_view table);
    void MergeStyles(Numbers& part, std::string_view table, std::size_t index);
    void MergeLists(Numbers& part, std::string_view table, std::string_view overrides);
    // Appends each entry of table to merged, its number (the parameter of
    // word) recorded in numbers and taken.
    void MergeNumbered(Numbers& part, std::string_view table, std::string_view word,
        std::map<std::int64_t, std::int64_t>& numbers, std::map<std::int64_t, bool>& taken, std::string& merged);

    AssembleOptions options_;
    std::vector<Numbers> parts_;
    std::vector<std::u16string> names_;
    std::vector<Font> fonts_;
    std::vector<std::string> colours_;  // each entry without its ";"
    std::vector<Style> styles_;
    std::string listTable_;  // the entries of the merged "\listtable"
    std::string overrideTable_;  // of the merged "\listoverridetable"
    std::map<std::int64_t, bool> listIdsTaken_;
    std::map<std::int64_t, bool> listsTaken_;
    std::string info_;  // the first part's "{\info ...}"
    std::string defaults_;  // the first part's "{\*\defchp ...}{\*\defpap ...}", renumbered
};

}  // namespace tavirel
