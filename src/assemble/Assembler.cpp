/*
 * Joins several RTF parts into one RTF document in which each part begins a section of its own.
 * ReadHeader is called once per part, in order; it gathers the part's tables and merges them into
 * the shared ones, noting in parts_ what each old number became. Once all parts are read,
 * WriteHeader writes the merged tables, WriteBody copies one part by its index with its references
 * renumbered, and WriteEnd closes the document. Each part is thus read twice, from its start both
 * times. The merged tables only grow, and the first part supplies the document-wide settings.
 */
#include "assemble/Assembler.h"

#include <algorithm>
#include <array>
#include <optional>
#include <utility>

#include "assemble/RtfTokens.h"
#include "convert/Error.h"
#include "convert/Translation.h"
#include "engine/RtfLexer.h"
#include "engine/ValueReader.h"

namespace tavirel {
namespace {

using Kind = RtfToken::Kind;

// What the parameter of a control word refers to.
enum class Reference : unsigned char { None, Font, Colour, Style, ListId, List };

// The control words whose parameter refers to a font, a colour, a style or a
// list of the document's tables. Sorted for the search.
constexpr auto kReferences = std::to_array<std::pair<std::string_view, Reference>>({
    {"af", Reference::Font},
    {"brdrcf", Reference::Colour},
    {"cb", Reference::Colour},
    {"cbpat", Reference::Colour},
    {"cf", Reference::Colour},
    {"cfpat", Reference::Colour},
    {"chcbpat", Reference::Colour},
    {"chcfpat", Reference::Colour},
    {"clcbpat", Reference::Colour},
    {"clcbpatraw", Reference::Colour},
    {"clcfpat", Reference::Colour},
    {"clcfpatraw", Reference::Colour},
    {"cs", Reference::Style},
    {"ds", Reference::Style},
    {"f", Reference::Font},
    {"highlight", Reference::Colour},
    {"listid", Reference::ListId},
    {"ls", Reference::List},
    {"pncf", Reference::Colour},
    {"pnf", Reference::Font},
    {"s", Reference::Style},
    {"sbasedon", Reference::Style},
    {"slink", Reference::Style},
    {"snext", Reference::Style},
    {"stshfbi", Reference::Font},
    {"stshfdbch", Reference::Font},
    {"stshfhich", Reference::Font},
    {"stshfloch", Reference::Font},
    {"trcbpat", Reference::Colour},
    {"trcfpat", Reference::Colour},
    {"ts", Reference::Style},
    {"tscellcbpat", Reference::Colour},
    {"tscellcfpat", Reference::Colour},
    {"ulc", Reference::Colour},
});
// The search in ReferenceOf halves the table at each step, so a row out of order could hide some
// words from it. With this check such a table does not build.
static_assert(std::is_sorted(kReferences.begin(), kReferences.end()));

// A word that is not in the table gives None, and its parameter is then copied as it stands.
Reference ReferenceOf(std::string_view name)
{
    // The longest names in the table, "tscellcbpat" and "tscellcfpat", have 11 letters, so a
    // longer word needs no search. Adding a longer name to the table means raising this limit too.
    if (name.size() > 11)
        return Reference::None;
    const auto at = std::lower_bound(kReferences.begin(), kReferences.end(), name,
        [](const std::pair<std::string_view, Reference>& row, std::string_view key) { return row.first < key; });
    return at != kReferences.end() && at->first == name ? at->second : Reference::None;
}

// The header tables: their groups, at the top of a part, are merged into the
// header (or, for the generator's and a word processor's own tables, left
// out) and never copied with the body.
constexpr auto kHeaderTables = std::to_array<std::string_view>({"colorschememapping", "colortbl", "datastore", "defchp",
    "defpap", "filetbl", "fonttbl", "generator", "info", "latentstyles", "listoverridetable", "listtable", "mmathPr",
    "pgdsctbl", "revtbl", "rsidtbl", "stylesheet", "themedata", "userprops", "wgrffmtfilter", "xmlnstbl"});

// A plain scan, so this list need not be sorted. Case counts, as in "mmathPr". TableEntries also
// uses it to recognise a table's own word.
bool IsHeaderTable(std::string_view name)
{
    return std::find(kHeaderTables.begin(), kHeaderTables.end(), name) != kHeaderTables.end();
}

// The words of a part's header that only the document's header may carry.
constexpr auto kHeaderWords = std::to_array<std::string_view>(
    {"adeff", "adeflang", "ansi", "ansicpg", "deff", "deflang", "deflangfe", "mac", "pc", "pca", "rtf"});

// WriteBody drops these words only directly inside the part's outer group; the same names deeper
// down are copied.
bool IsHeaderWord(std::string_view name)
{
    return std::find(kHeaderWords.begin(), kHeaderWords.end(), name) != kHeaderWords.end();
}

// The page words of the document, which would set the page of every part.
constexpr auto kDocumentPageWords = std::to_array<std::string_view>({"gutter", "gutterprl", "landscape", "margb",
    "margl", "margmirror", "margr", "margt", "paperh", "paperw", "rtlgutter"});
// The page words of a section, left out when every section gets its part's page.
constexpr auto kSectionPageWords = std::to_array<std::string_view>({"footery", "guttersxn", "headery", "lndscpsxn",
    "margbsxn", "marglsxn", "margmirsxn", "margrsxn", "margtsxn", "pghsxn", "pgwsxn"});

template <std::size_t N>
bool IsOneOf(const std::array<std::string_view, N>& words, std::string_view name)
{
    return std::find(words.begin(), words.end(), name) != words.end();
}

// Empty text counts as blank. ReadHeader relies on this for a byte-order mark that stands alone:
// nothing is left of it once its three bytes are cut off.
bool IsBlankText(std::string_view text)
{
    return std::all_of(
        text.begin(), text.end(), [](char c) { return c == ' ' || c == '\r' || c == '\n' || c == '\t'; });
}

// Only the two ends are trimmed; blanks inside the text stay, so a font or style name of several
// words is kept whole.
std::string Trimmed(std::string_view text)
{
    const auto blank = [](char c) { return c == ' ' || c == '\r' || c == '\n' || c == '\t'; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return std::string(text);
}

// Always throws, so callers need no code for carrying on after it. The name is the one shown to
// the user, not a path to open.
[[noreturn]] void CutShort(std::u16string_view name)
{
    throw Error(FormatMessage(Tr(u"« %s » est coupé : ses groupes ne se ferment pas."), std::u16string(name)));
}

// The number a part's reference becomes.
std::int64_t Renumber(Reference reference, std::int64_t number, const Assembler::Numbers& numbers)
{
    // A number the part's tables do not define is left unchanged, since there is nothing to map it
    // to.
    const auto mapped = [&](const std::map<std::int64_t, std::int64_t>& map) {
        const auto at = map.find(number);
        return at == map.end() ? number : at->second;
    };
    // Colours are looked up by position, because a colour's number is its place in the table; the
    // other kinds carry explicit numbers and go through maps.
    switch (reference) {
    case Reference::Font:
        return mapped(numbers.fonts);
    case Reference::Colour:
        // A colour the part does not define is "auto" in readers.
        return number >= 0 && static_cast<std::size_t>(number) < numbers.colours.size()
            ? numbers.colours[static_cast<std::size_t>(number)]
            : 0;
    case Reference::Style:
        return mapped(numbers.styles);
    case Reference::ListId:
        return mapped(numbers.listIds);
    case Reference::List:
        return mapped(numbers.lists);
    case Reference::None:
        break;
    }
    return number;
}

// Appends token to out, its parameter renumbered when it refers to a table.
void AppendRenumbered(std::string& out, const RtfToken& token, const Assembler::Numbers& numbers)
{
    // Only the digits are replaced. What follows them in the token, such as the blank that ends
    // the word, is kept: with font 2 renumbered to 5, "\f2 " becomes "\f5 ". A word without a
    // parameter is copied untouched.
    if (token.kind == Kind::Word && token.hasParameter()) {
        const Reference reference = ReferenceOf(token.name);
        if (reference != Reference::None) {
            out += '\\';
            out += token.name;
            out += std::to_string(Renumber(reference, token.value(), numbers));
            out += token.bytes.substr(1 + token.name.size() + token.digits.size());
            return;
        }
    }
    out += token.bytes;
}

// The tokens of a table's text, read from memory.
template <class Visit>
void ForEachToken(std::string_view text, Visit visit)
{
    // The End token stops the loop and is not passed to visit, so the callers' lambdas need no
    // case for it.
    MemorySource source(text);
    RtfTokenReader reader(source);
    for (const RtfToken* token = &reader.Next(); token->kind != Kind::End; token = &reader.Next())
        visit(*token);
}

// The entries of a table group's text ("{\fonttbl{...}{...}}"): each group
// one level inside it, and each run of words outside groups ended by ";"
// (an old font table's entries), given braces.
std::vector<std::string> TableEntries(std::string_view table)
{
    // For "{\fonttbl{\f0 A;}{\f1 B;}}" the result is "{\f0 A;}" and "{\f1 B;}". For the old form
    // "{\fonttbl\f0 Helv;\f1 Times;}" it is "{\f0 Helv;}" and "{\f1 Times;}", so the merging
    // methods see one shape only.
    std::vector<std::string> entries;
    std::string loose;
    std::string group;
    std::size_t depth = 0;
    bool named = false;  // the table's own word has been read
    ForEachToken(table, [&](const RtfToken& token) {
        if (token.kind == Kind::Open) {
            ++depth;
            if (depth >= 2)
                group += token.bytes;
            return;
        }
        if (token.kind == Kind::Close) {
            if (depth >= 2)
                group += token.bytes;
            // The closing brace has just been added, so group now holds a complete entry. Deeper
            // groups stay part of it, as depth is still above 2 when they close.
            if (depth == 2) {
                entries.push_back(std::move(group));
                group.clear();
            }
            if (depth > 0)
                --depth;
            return;
        }
        if (depth >= 2) {
            group += token.bytes;
            return;
        }
        // The table's own word belongs to no entry. Without this, the first loose entry would
        // begin with "\fonttbl".
        if (!named && token.kind == Kind::Word) {
            named = IsHeaderTable(token.name);
            return;
        }
        if (token.kind == Kind::Text && token.bytes.find(';') != std::string_view::npos) {
            std::string_view text = token.bytes;
            // One text token may end several entries, so it is cut at each ";". What is left after
            // the last one starts the next entry. A ";" with only blanks before it gives no entry.
            for (std::size_t end = text.find(';'); end != std::string_view::npos; end = text.find(';')) {
                loose += text.substr(0, end + 1);
                if (!IsBlankText(loose.substr(0, loose.size() - 1)))
                    entries.push_back("{" + Trimmed(loose) + "}");
                loose.clear();
                text.remove_prefix(end + 1);
            }
            loose += text;
            return;
        }
        // The "\*" in front of a table's word is not part of an entry either.
        if (token.kind != Kind::Symbol || token.name != "*")
            loose += token.bytes;
    });
    return entries;
}

// A colour table's entries, each without its ";" and blanks, "" for "auto".
std::vector<std::string> ColourEntries(std::string_view table)
{
    // Empty entries are kept, because a colour's number is its position.
    // "{\colortbl;\red255\green0\blue0;}" gives "" at 0 and "\red255\green0\blue0" at 1. Text
    // after the last ";" is not an entry and is dropped.
    std::vector<std::string> entries;
    std::string entry;
    std::size_t depth = 0;
    ForEachToken(table, [&](const RtfToken& token) {
        if (token.kind == Kind::Open) {
            ++depth;
            return;
        }
        if (token.kind == Kind::Close) {
            depth = depth > 0 ? depth - 1 : 0;
            return;
        }
        // Words count only directly inside the table's group; anything in a nested group is
        // ignored.
        if (depth != 1 || (token.kind == Kind::Word && token.name == "colortbl"))
            return;
        if (token.kind == Kind::Text) {
            std::string_view text = token.bytes;
            for (std::size_t end = text.find(';'); end != std::string_view::npos; end = text.find(';')) {
                entry += text.substr(0, end);
                entries.push_back(Trimmed(entry));
                entry.clear();
                text.remove_prefix(end + 1);
            }
            entry += text;
            return;
        }
        // The blank that ends a word is cut off, so that the same colour written with or without
        // such blanks compares equal in MergeColours.
        entry += Trimmed(token.bytes);
    });
    return entries;
}

// The map serves as a set: only its keys matter. With 1, 2 and 4 taken, a search from 1 gives 3.
std::int64_t FirstFree(const std::map<std::int64_t, bool>& taken, std::int64_t from)
{
    while (taken.contains(from))
        ++from;
    return from;
}

// A control word with its parameter.
std::string Word(std::string_view name, std::int64_t value) { return "\\" + std::string(name) + std::to_string(value); }

}  // namespace

Assembler::Assembler(AssembleOptions options) : options_(options) { }

// Reads the part to its end, not just its header, because headers and footers can stand anywhere
// in it and an unclosed group shows only there. The tables are first collected as raw text and
// merged after the loop, so a part that turns out to be cut short or not RTF throws before any
// shared table is changed.
void Assembler::ReadHeader(ByteSource& part, std::u16string_view displayName)
{
    RtfTokenReader reader(part);
    std::size_t depth = 0;
    bool opened = false;
    bool closed = false;
    // The table being read: its text, and the depth outside its group.
    std::string* table = nullptr;
    std::size_t tableDepth = 0;
    bool groupJustOpened = false;
    std::string pending;  // a group's "{" and "\*" while its first word is not read
    std::string fontTable, colourTable, stylesheet, listTable, overrideTable, info, defaults;
    Numbers numbers;
    numbers.charset = "ansi";
    std::int64_t defaultFont = 0;
    for (const RtfToken* token = &reader.Next(); token->kind != Kind::End && !closed; token = &reader.Next()) {
        // Until "{\rtf" has been read, anything but leading blanks is refused. A "{" followed by
        // some other word fails here as well.
        if (!opened) {
            // A byte-order mark and blanks, then "{\rtf".
            if (token->kind == Kind::Text &&
                IsBlankText(token->bytes.starts_with("\xEF\xBB\xBF") ? token->bytes.substr(3) : token->bytes))
                continue;
            if (token->kind == Kind::Open && depth == 0) {
                depth = 1;
                continue;
            }
            if (depth == 1 && token->kind == Kind::Word && token->name == "rtf") {
                opened = true;
                continue;
            }
            throw Error(NotRtfMessage(displayName));
        }
        // While a table is being collected, its tokens go to its text unread. The table ends at
        // the "}" that brings depth back to the level outside its group, and that brace is still
        // added, so the text is a complete group.
        if (table != nullptr) {
            *table += token->bytes;
            if (token->kind == Kind::Open)
                ++depth;
            else if (token->kind == Kind::Close && --depth == tableDepth)
                table = nullptr;
            continue;
        }
        // A group's kind is known only at its first word, which "\*" or blanks may precede. They
        // wait in pending, so that a table's text can begin with its own "{\*".
        if (groupJustOpened) {
            if ((token->kind == Kind::Text && IsBlankText(token->bytes)) ||
                (token->kind == Kind::Symbol && token->name == "*")) {
                pending += token->bytes;
                continue;
            }
            groupJustOpened = false;
            // Only groups directly inside the part's outer group can be header tables; the same
            // word deeper down is ordinary content. "defchp" and "defpap" share one string, which
            // then holds both groups one after the other.
            if (depth == 2 && token->kind == Kind::Word && IsHeaderTable(token->name)) {
                const std::string_view name = token->name;
                table = name == "fonttbl"                  ? &fontTable
                    : name == "colortbl"                   ? &colourTable
                    : name == "stylesheet"                 ? &stylesheet
                    : name == "listtable"                  ? &listTable
                    : name == "listoverridetable"          ? &overrideTable
                    : name == "info"                       ? &info
                    : name == "defchp" || name == "defpap" ? &defaults
                                                           : nullptr;
                if (table != nullptr) {
                    *table += pending;
                    *table += token->bytes;
                    tableDepth = 1;
                    continue;
                }
                // A table left out: read past it.
                std::size_t skipped = 0;
                // The group's own "{" has already been read, so skipped counts only the groups
                // inside it. The "}" met at zero is the group's own.
                for (const RtfToken* inside = &reader.Next(); inside->kind != Kind::End; inside = &reader.Next()) {
                    if (inside->kind == Kind::Open)
                        ++skipped;
                    else if (inside->kind == Kind::Close && skipped-- == 0)
                        break;
                }
                // The decrement that meets the group's own "}" takes skipped from 0 round to the
                // largest value. Any other value means the input ended first.
                if (skipped != static_cast<std::size_t>(-1))
                    CutShort(displayName);
                depth = 1;
                continue;
            }
        }
        // Matches the variants for left, right and first pages too, such as "headerl" or
        // "footerf". WriteBody uses these flags to decide whether a part needs an empty header or
        // footer.
        if (depth == 2 && token->kind == Kind::Word) {
            numbers.hasHeader = numbers.hasHeader || token->name.starts_with("header");
            numbers.hasFooter = numbers.hasFooter || token->name.starts_with("footer");
        }
        switch (token->kind) {
        case Kind::Open:
            ++depth;
            groupJustOpened = true;
            pending = token->bytes;
            break;
        case Kind::Close:
            if (--depth == 0)
                closed = true;
            break;
        case Kind::Word:
            // Only words directly in the outer group describe the whole part. If one is repeated,
            // the last value wins.
            if (depth != 1)
                break;
            if (token->name == "ansi" || token->name == "mac" || token->name == "pc" || token->name == "pca")
                numbers.charset = token->name;
            else if (token->name == "ansicpg" && token->hasParameter())
                numbers.codePage = token->value();
            else if (token->name == "deff" && token->hasParameter())
                defaultFont = token->value();
            else if (token->name == "deflang" && token->hasParameter())
                numbers.language = token->value();
            break;
        default:
            break;
        }
    }
    if (!opened)
        throw Error(NotRtfMessage(displayName));
    // The last "}" must have been seen, and the input must not have stopped inside binary data.
    if (!closed || reader.endedInBinary())
        CutShort(displayName);

    // The order matters. Style keys contain merged font and colour numbers, and list entries can
    // refer to fonts and styles, so each step needs the maps filled by those before it. The part
    // is added to parts_ only at the end, because the merging methods take an empty parts_ to mean
    // the first part.
    const std::size_t index = parts_.size();
    MergeFonts(numbers, fontTable);
    MergeColours(numbers, colourTable);
    MergeStyles(numbers, stylesheet, index);
    MergeLists(numbers, listTable, overrideTable);
    numbers.defaultFont = Renumber(Reference::Font, defaultFont, numbers);
    // The first part alone gives the document its information group and default formatting. Both
    // are kept as whole groups, braces included.
    if (index == 0) {
        info_ = info;
        ForEachToken(defaults, [&](const RtfToken& token) { AppendRenumbered(defaults_, token, numbers); });
    }
    parts_.push_back(std::move(numbers));
    names_.emplace_back(displayName);
}

// A later part's font that matches a merged one shares its number; otherwise it is added, under
// its own number if that is free. The first part's fonts are not compared with one another, so
// each keeps its number and the first body needs no font changed.
void Assembler::MergeFonts(Numbers& part, std::string_view table)
{
    const bool first = parts_.empty();
    for (const std::string& entry : TableEntries(table)) {
        // The entry's number: its first "\fN" outside inner groups.
        std::size_t depth = 0, at = 0;
        std::optional<std::int64_t> number;
        Font font;
        // Here at is the offset of the current token in the entry, summed from the token lengths.
        // For "{\f3\froman Times;}" it is 1 at "\f3", which splits the entry into "{\f" and
        // "\froman Times;}" with the number taken out between them. WriteHeader puts the new
        // number back there.
        ForEachToken(entry, [&](const RtfToken& token) {
            if (token.kind == Kind::Open)
                ++depth;
            else if (token.kind == Kind::Close)
                --depth;
            if (!number && depth == 1 && token.kind == Kind::Word && token.name == "f" && token.hasParameter()) {
                number = token.value();
                font.before = entry.substr(0, at + 2);
                font.after = entry.substr(at + 2 + token.digits.size());
            }
            at += token.bytes.size();
        });
        // An entry without a number cannot be referred to, and of two entries with one number the
        // first counts.
        if (!number || part.fonts.contains(*number))
            continue;
        // The key is the entry without its number, so two fonts match only when the rest of their
        // text is identical.
        font.key = font.before + font.after;
        const auto same = std::find_if(fonts_.begin(), fonts_.end(), [&](const Font& f) { return f.key == font.key; });
        if (same != fonts_.end() && !first) {
            part.fonts[*number] = same->number;
            continue;
        }
        const auto taken = [&](std::int64_t n) {
            return std::any_of(fonts_.begin(), fonts_.end(), [&](const Font& f) { return f.number == n; });
        };
        font.number = *number;
        // A number in use is replaced by one above the largest: with 0, 1 and 5 merged, a
        // different font numbered 1 becomes 6.
        if (taken(font.number)) {
            font.number = 0;
            for (const Font& f : fonts_)
                font.number = std::max(font.number, f.number + 1);
        }
        part.fonts[*number] = font.number;
        fonts_.push_back(std::move(font));
    }
}

// The new number is the colour's place in the merged table. With "" and red merged, a part listing
// "", blue and red gets 0, 2 and 1, and blue is added at the end.
void Assembler::MergeColours(Numbers& part, std::string_view table)
{
    const std::vector<std::string> entries = ColourEntries(table);
    // The first part's table is taken over whole, repeated colours included, so that each position
    // keeps its meaning.
    if (parts_.empty()) {
        colours_ = entries;
        for (std::size_t i = 0; i < entries.size(); ++i)
            part.colours.push_back(static_cast<std::int64_t>(i));
        return;
    }
    for (const std::string& entry : entries) {
        if (colours_.empty())
            colours_.push_back("");  // index 0 stays "auto"
        const auto same = std::find(colours_.begin(), colours_.end(), entry);
        if (same != colours_.end()) {
            part.colours.push_back(same - colours_.begin());
            continue;
        }
        part.colours.push_back(static_cast<std::int64_t>(colours_.size()));
        colours_.push_back(entry);
    }
}

// Works in three passes: it reads the entries and their names, then matches or numbers each style,
// then writes the new entries. A style may name another that stands later in the table, so neither
// names nor numbers can be settled in a single pass.
void Assembler::MergeStyles(Numbers& part, std::string_view table, std::size_t index)
{
    struct Entry {
        std::string text;
        std::string kind;  // "s", "cs", "ds" or "ts"
        std::int64_t number = 0;
        std::string name;
    };
    std::vector<Entry> entries;
    std::map<std::int64_t, std::string> names;  // the part's own
    for (std::string& text : TableEntries(table)) {
        Entry entry;
        // An entry with no number word at its start is paragraph style 0, the defaults set here
        // and in Entry.
        entry.kind = "s";
        std::size_t depth = 0;
        bool numbered = false, style = true, firstWord = true;
        ForEachToken(text, [&](const RtfToken& token) {
            if (token.kind == Kind::Open)
                ++depth;
            else if (token.kind == Kind::Close)
                --depth;
            else if (depth == 1 && token.kind == Kind::Word && firstWord) {
                firstWord = false;
                if (token.name == "s" || token.name == "cs" || token.name == "ds" || token.name == "ts") {
                    entry.kind = token.name;
                    entry.number = token.hasParameter() ? token.value() : 0;
                    numbered = true;
                } else if (token.name == "latentstyles" ||
                    lexer_detail::IsDestination(token.name.data(), token.name.size())) {
                    style = false;
                }
            } else if (depth == 1 && (token.kind == Kind::Text || token.kind == Kind::Symbol) && token.name != "*") {
                entry.name += token.bytes;
            }
        });
        (void)numbered;
        // A group that opens with a destination word or "latentstyles" defines no style.
        if (!style)
            continue;
        // The name runs up to the last ";", which is not part of it.
        const std::size_t semicolon = entry.name.rfind(';');
        entry.name = Trimmed(semicolon == std::string::npos ? entry.name : entry.name.substr(0, semicolon));
        entry.text = std::move(text);
        names.emplace(entry.number, entry.name);
        entries.push_back(std::move(entry));
    }

    // A style's key: its kind, name and definition, fonts and colours
    // merged, the styles it names by their names.
    const auto keyOf = [&](const Entry& entry) {
        // The style's own number goes in as a name too, so equal styles match under different
        // numbers. With style 0 named Normal, both "{\s1\sbasedon0 Title;}" and "{\s5\sbasedon0
        // Title;}" give "s|Title|{\s=Title;\sbasedon=Normal;}". A style the part does not define
        // goes in as "?".
        std::string key = entry.kind + "|" + entry.name + "|";
        std::size_t depth = 0;
        ForEachToken(entry.text, [&](const RtfToken& token) {
            if (token.kind == Kind::Open)
                ++depth;
            else if (token.kind == Kind::Close)
                --depth;
            if (depth == 1 && (token.kind == Kind::Text || (token.kind == Kind::Symbol && token.name != "*")))
                return;  // the name
            const Reference reference = token.kind == Kind::Word ? ReferenceOf(token.name) : Reference::None;
            if (reference == Reference::Style) {
                const auto named = names.find(token.value());
                key += "\\" + std::string(token.name) + "=" + (named == names.end() ? "?" : named->second) + ";";
            } else {
                AppendRenumbered(key, token, part);
            }
        });
        return key;
    };
    std::vector<bool> fresh(entries.size(), false);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const Entry& entry = entries[i];
        // When a part uses a number twice, the first entry wins and the later one is left out of
        // the merged table.
        if (part.styles.contains(entry.number))
            continue;
        const std::string key = keyOf(entry);
        const auto same = std::find_if(styles_.begin(), styles_.end(), [&](const Style& s) { return s.key == key; });
        if (same != styles_.end()) {
            part.styles[entry.number] = same->number;
            continue;
        }
        const auto taken = [&](std::int64_t n) {
            return std::any_of(styles_.begin(), styles_.end(), [&](const Style& s) { return s.number == n; });
        };
        Style merged;
        merged.key = key;
        merged.number = entry.number;
        // As with fonts, a number already in use gives way to one above the largest in use.
        if (taken(merged.number)) {
            merged.number = 0;
            for (const Style& s : styles_)
                merged.number = std::max(merged.number, s.number + 1);
        }
        merged.name = entry.name;
        const auto nameTaken = [&](const std::string& name) {
            return std::any_of(styles_.begin(), styles_.end(), [&](const Style& s) { return s.name == name; });
        };
        // A style of the same name but another definition gets the part's place, counted from 1:
        // "Title" from the second part becomes "Title (2)". Two styles under one name could not be
        // told apart by a reader of the document.
        if (nameTaken(merged.name))
            merged.name = entry.name + " (" + std::to_string(index + 1) + ")";
        part.styles[entry.number] = merged.number;
        styles_.push_back(std::move(merged));
        fresh[i] = true;
    }
    // The new styles' entries, now that every style of the part has its number.
    std::size_t next = styles_.size() - static_cast<std::size_t>(std::count(fresh.begin(), fresh.end(), true));
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (!fresh[i])
            continue;
        Style& merged = styles_[next++];
        std::size_t depth = 0;
        ForEachToken(entries[i].text, [&](const RtfToken& token) {
            if (token.kind == Kind::Open)
                ++depth;
            // Only the "}" of the entry itself is handled here, where the possibly changed name is
            // written. An inner group's "}" lowers depth and goes on to be copied below.
            if (token.kind == Kind::Close && depth-- == 1) {
                // The name ends the last word, unless a blank does.
                if (!merged.entry.empty() && lexer_detail::IsLetter(static_cast<unsigned char>(merged.entry.back())))
                    merged.entry += ' ';
                merged.entry += merged.name + ";}";
                return;
            }
            if (depth == 1 && (token.kind == Kind::Text || (token.kind == Kind::Symbol && token.name != "*")))
                return;  // the name, written at the end
            AppendRenumbered(merged.entry, token, part);
        });
    }
}

// The list table comes first: an override refers to its list by "\listid", which can be renumbered
// only once part.listIds is filled.
void Assembler::MergeLists(Numbers& part, std::string_view table, std::string_view overrides)
{
    MergeNumbered(part, table, "listid", part.listIds, listIdsTaken_, listTable_);
    MergeNumbered(part, overrides, "ls", part.lists, listsTaken_, overrideTable_);
}

// Serves both list tables. The map numbers belongs to the part, while taken and merged are shared
// by all parts and keep growing from call to call.
void Assembler::MergeNumbered(Numbers& part, std::string_view table, std::string_view word,
    std::map<std::int64_t, std::int64_t>& numbers, std::map<std::int64_t, bool>& taken, std::string& merged)
{
    for (const std::string& entry : TableEntries(table)) {
        // The entry's own number first (kept unless another part took it),
        // then the entry with every reference renumbered.
        ForEachToken(entry, [&](const RtfToken& token) {
            if (token.kind == Kind::Word && token.name == word && token.hasParameter() &&
                !numbers.contains(token.value())) {
                // With 1 and 2 taken by earlier parts, a new part's 1 becomes 3, while its 7 stays
                // 7. A number met again in the same part keeps its first mapping.
                const std::int64_t number = taken.contains(token.value()) ? FirstFree(taken, 1) : token.value();
                taken[number] = true;
                numbers[token.value()] = number;
            }
        });
        ForEachToken(entry, [&](const RtfToken& token) { AppendRenumbered(merged, token, part); });
        merged += "\r\n";
    }
}

// Needs the tables complete, so it comes after the last ReadHeader and before the first WriteBody.
// It leaves the document's outer group open for the bodies; WriteEnd closes it. With no parts it
// still writes a minimal header with an empty font table.
void Assembler::WriteHeader(const ByteSink& sink) const
{
    std::string header = "{\\rtf1";
    const Numbers* first = parts_.empty() ? nullptr : &parts_.front();
    header += "\\" + (first ? first->charset : std::string("ansi"));
    // A negative code page or language is left out of the header.
    if (first && first->codePage >= 0)
        header += Word("ansicpg", first->codePage);
    header += Word("deff", first ? first->defaultFont : 0);
    if (first && first->language >= 0)
        header += Word("deflang", first->language);
    header += "\r\n{\\fonttbl";
    // The reverse of the split in MergeFonts: the merged number goes back between the two halves
    // of the entry.
    for (const Font& font : fonts_)
        header += "\r\n" + font.before + std::to_string(font.number) + font.after;
    header += "}\r\n";
    // Each colour gets its ";" back, so an "auto" entry is written as a lone ";" and still takes
    // up its position.
    if (!colours_.empty()) {
        header += "{\\colortbl";
        for (const std::string& colour : colours_)
            header += colour + ";";
        header += "}\r\n";
    }
    if (!styles_.empty()) {
        header += "{\\stylesheet";
        for (const Style& style : styles_)
            header += "\r\n" + style.entry;
        header += "}\r\n";
    }
    if (!listTable_.empty())
        header += "{\\*\\listtable\r\n" + listTable_ + "}\r\n";
    if (!overrideTable_.empty())
        header += "{\\*\\listoverridetable\r\n" + overrideTable_ + "}\r\n";
    header += defaults_;
    if (!info_.empty())
        header += info_ + "\r\n";
    sink(header);
}

// Copies the part token by token, without its outer braces, header words and header tables, so
// that it continues the group WriteHeader opened. ReadHeader must have run for this index, and
// part must be at its start again. Output gathers in out and reaches the sink in pieces, so a part
// that ends too early throws after some of it may already have been written.
void Assembler::WriteBody(std::size_t index, ByteSource& part, const PartPage& page, const ByteSink& sink) const
{
    const Numbers& numbers = parts_.at(index);
    const Numbers& first = parts_.front();
    const LaidOutPage& laid = page.page;

    std::string sectionWords = Word("pgwsxn", laid.size.width) + Word("pghsxn", laid.size.height) +
        Word("marglsxn", laid.left) + Word("margrsxn", laid.right) + Word("margtsxn", laid.top) +
        Word("margbsxn", laid.bottom) + Word("headery", laid.header) + Word("footery", laid.footer) +
        (page.landscape ? "\\lndscpsxn" : "");
    const std::string numbering =
        options_.numbering == PageNumbering::PerPart ? "\\pgnrestart\\pgnstarts1" : std::string();
    // What "\plain" leaves to the document's defaults that are not this part's.
    std::string ownDefaults;
    if (numbers.defaultFont != first.defaultFont)
        ownDefaults += Word("f", numbers.defaultFont);
    if (numbers.language >= 0 && numbers.language != first.language)
        ownDefaults += Word("lang", numbers.language);

    // Per part, "NUMPAGES" becomes the page number of a bookmark on the
    // part's last paragraph, which its restarted numbering makes its total.
    const bool perPart = options_.numbering == PageNumbering::PerPart;
    const std::string bookmark = "_TavirelPart" + std::to_string(index + 1);

    std::string out;
    std::string pending;
    // Where the last paragraph mark outside destinations stands in out, held
    // back so that the bookmark can go before it; npos when none is held.
    std::size_t lastMark = std::string::npos;
    constexpr std::size_t kFlushBytes = std::size_t{1} << 16;
    constexpr std::size_t kHeldBytes = std::size_t{1} << 22;
    // Text before the held mark can go out, as the bookmark will not be put there; the mark then
    // stands at 0 and out grows behind it. Once more than 4 MiB follow the mark, it is given up
    // and everything is written. The bookmark then goes before a later mark or, if none comes, at
    // the part's end.
    const auto flush = [&] {
        if (lastMark == std::string::npos || out.size() - lastMark > kHeldBytes) {
            sink(out);
            out.clear();
            lastMark = std::string::npos;
        } else if (lastMark > 0) {
            sink(std::string_view(out).substr(0, lastMark));
            out.erase(0, lastMark);
            lastMark = 0;
        }
    };
    std::size_t instructionDepth = 0;  // the depth of a field instruction's group, or 0
    // The last thing written is a control word without its delimiter: what
    // was left out after it ended it, so a blank must, before text.
    bool bareWord = false;

    RtfTokenReader reader(part);
    std::size_t depth = 0;
    // While this is not 0, the text belongs to a header, a footnote or the like, and the page,
    // section and paragraph words in it are copied without the treatment body words get. Only the
    // outermost such group is tracked, so a nested one closing does not end it.
    std::size_t destinationDepth = 0;  // the depth of the outermost destination's group, or 0
    bool opened = false;
    bool firstSection = true;
    bool groupJustOpened = false;
    bool starred = false;
    for (const RtfToken* token = &reader.Next();; token = &reader.Next()) {
        if (token->kind == Kind::End) {
            CutShort(names_.at(index));
        }
        // Whatever precedes the first "{", such as a byte-order mark, is dropped, and so is that
        // brace itself.
        if (!opened) {
            if (token->kind == Kind::Open) {
                opened = true;
                depth = 1;
                // The first part also sets the document's page. Each later one ends the previous
                // part's last section with "\sect" before its own begins.
                if (index == 0) {
                    out += Word("paperw", laid.size.width) + Word("paperh", laid.size.height) +
                        Word("margl", laid.left) + Word("margr", laid.right) + Word("margt", laid.top) +
                        Word("margb", laid.bottom) + (page.landscape ? "\\landscape" : "") + "\r\n";
                } else {
                    out += "\\sect";
                }
                out += "\\sectd" + sectionWords + numbering;
                // Readers carry a section's header and footer on to the
                // next one that has none: a part without its own gets an
                // empty one, of the least height.
                const auto anyBefore = [&](bool Numbers::*has) {
                    return std::any_of(parts_.begin(), parts_.begin() + static_cast<std::ptrdiff_t>(index),
                        [&](const Numbers& p) { return p.*has; });
                };
                if (!numbers.hasHeader && anyBefore(&Numbers::hasHeader))
                    out += "{\\header\\pard\\plain\\sl-1\\slmult0\\fs2\\par}";
                if (!numbers.hasFooter && anyBefore(&Numbers::hasFooter))
                    out += "{\\footer\\pard\\plain\\sl-1\\slmult0\\fs2\\par}";
                // Paragraph and character formatting is reset, so that nothing left on at the end
                // of the previous part carries over into this one.
                out += "\\pard\\plain" + ownDefaults + "\r\n";
            }
            continue;
        }
        if (groupJustOpened) {
            if ((token->kind == Kind::Text && IsBlankText(token->bytes)) ||
                (token->kind == Kind::Symbol && token->name == "*")) {
                pending += token->bytes;
                starred = starred || token->kind == Kind::Symbol;
                continue;
            }
            groupJustOpened = false;
            // The "{" is still in pending and has not been written, so dropping the group means
            // only reading to its "}" and clearing pending.
            if (depth == 2 && token->kind == Kind::Word && IsHeaderTable(token->name)) {
                // Merged into the header, or left out: read past it.
                std::size_t skipped = 0;
                for (const RtfToken* inside = &reader.Next(); inside->kind != Kind::End; inside = &reader.Next()) {
                    if (inside->kind == Kind::Open)
                        ++skipped;
                    else if (inside->kind == Kind::Close && skipped-- == 0)
                        break;
                }
                depth = 1;
                pending.clear();
                starred = false;
                continue;
            }
            out += pending;
            pending.clear();
            bareWord = false;
            if (instructionDepth == 0 && token->kind == Kind::Word && token->name == "fldinst")
                instructionDepth = depth;
            if (destinationDepth == 0 &&
                (starred ||
                    (token->kind == Kind::Word && lexer_detail::IsDestination(token->name.data(), token->name.size()))))
                destinationDepth = depth;
            starred = false;
        }
        switch (token->kind) {
        case Kind::Open:
            ++depth;
            groupJustOpened = true;
            pending = token->bytes;
            continue;
        case Kind::Close:
            if (depth == destinationDepth)
                destinationDepth = 0;
            if (depth == instructionDepth)
                instructionDepth = 0;
            // The part's last "}" is not written. The held mark is dropped once the bookmark is
            // in, so that flush writes all that remains. Anything after this brace is ignored.
            if (--depth == 0) {
                if (perPart) {
                    const std::string mark = "{\\*\\bkmkstart " + bookmark + "}{\\*\\bkmkend " + bookmark + "}";
                    out.insert(lastMark == std::string::npos ? out.size() : lastMark, mark);
                }
                lastMark = std::string::npos;
                out += "\r\n";
                flush();
                return;
            }
            out += token->bytes;
            bareWord = false;
            break;
        case Kind::Word: {
            const std::string_view name = token->name;
            if (depth == 1 && IsHeaderWord(name))
                break;
            if (destinationDepth == 0 && lexer_detail::IsDestination(name.data(), name.size()))
                destinationDepth = depth;
            if (destinationDepth == 0) {
                // The default tab width holds for the whole document, so only the first part may
                // set it.
                if (IsOneOf(kDocumentPageWords, name) || (index > 0 && name == "deftab"))
                    break;
                // When these words are kept, they come after the words written at "\sectd", so the
                // section's own page wins.
                if (options_.replaceSectionPages && IsOneOf(kSectionPageWords, name))
                    break;
                // A part starts on a new page, whatever break its first
                // section asks.
                if (firstSection && (name == "sbknone" || name == "sbkcol"))
                    break;
                // The position is taken before the word is written, so a bookmark inserted there
                // falls inside the paragraph that the word ends.
                if (name == "par" || name == "cell")
                    lastMark = out.size();
                if (name == "sect") {
                    firstSection = false;
                } else if (name == "sectd") {
                    // "\sectd" resets the section, so the page words must follow it each time. The
                    // numbering restarts only in the part's first section; in later ones it would
                    // send the count back to 1 in mid-part.
                    out += token->bytes;
                    out += sectionWords;
                    if (firstSection)
                        out += numbering;
                    out += ' ';
                    bareWord = false;
                    break;
                }
            }
            AppendRenumbered(out, *token, numbers);
            // Left unchanged when a word is dropped, which is where it matters: in "\b\margl720
            // Text" the blank goes with "\margl720 ", and without a new one the result would read
            // "\bText".
            bareWord = !token->bytes.ends_with(' ');
            if (name == "plain" && !ownDefaults.empty()) {
                out += ownDefaults + ' ';
                bareWord = false;
            }
            break;
        }
        case Kind::Symbol:
            if (destinationDepth == 0 && token->name == "*")
                destinationDepth = depth;
            out += token->bytes;
            bareWord = false;
            break;
        case Kind::Text:
            if (bareWord)
                out += ' ';
            bareWord = false;
            // " NUMPAGES " in the second part becomes " PAGEREF _TavirelPart2 \\h ", where the
            // doubled backslash is RTF's way of writing one. The 8 is the length of "NUMPAGES".
            // Outside a field instruction the word is ordinary text and stays.
            if (perPart && instructionDepth != 0 && token->bytes.find("NUMPAGES") != std::string_view::npos) {
                const std::size_t at = token->bytes.find("NUMPAGES");
                out += token->bytes.substr(0, at);
                out += "PAGEREF " + bookmark + " \\\\h";
                out += token->bytes.substr(at + 8);
                break;
            }
            out += token->bytes;
            break;
        default:
            out += token->bytes;
            bareWord = false;
            break;
        }
        if (out.size() >= kFlushBytes)
            flush();
    }
}

// Closes the group WriteHeader opened, so it is called once, after the last body.
void Assembler::WriteEnd(const ByteSink& sink) const { sink("}\r\n"); }

}  // namespace tavirel
