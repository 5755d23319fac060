#pragma once
// The fifteen page-geometry control words, the record of the tokens found in
// the loaded document, reading their current values, and rewriting them.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "convert/Conversions.h"
#include "engine/DocumentLines.h"

namespace tavirel {

constexpr int RowCount = 15;

struct KeywordRow {
    int index;  // 1 to 15
    std::u16string_view field;  // MARGES field, also the settings key
    std::u16string_view controlWord;  // field with its backslash
    std::u16string_view defaultValue;  // settings default
    std::string_view currentLabel;  // window controls of the row
    std::string_view twipsField;
    std::string_view cmField;
};

extern const std::array<KeywordRow, RowCount> KeywordRows;

// The token found for each keyword (control word followed by its digits
// exactly as written), or the empty text.
struct MARGES {
    std::array<std::u16string, RowCount> tokens;

    std::u16string& operator[](int index) { return tokens.at(static_cast<std::size_t>(index - 1)); }
    const std::u16string& operator[](int index) const { return tokens.at(static_cast<std::size_t>(index - 1)); }
};


// Reads the current values of a document and records the tokens found.
class MarginReader {
public:
    using Receiver = std::function<void(int index, const std::u16string& text)>;

    MarginReader(const DocumentLines& document, MARGES& foundTokens, const NumberFormat& format)
        : document_(document), tokens_(foundTokens), format_(format)
    {
    }

    void MARGES_VIDES();
    // The display text of one keyword's current value ("12240 TWIPS :21,59 cm"),
    // or the empty text; records the token in field TWIPS.
    std::u16string Get_piwx(std::u16string_view Val, int TWIPS);
    // All fifteen in index order; text i reaches the receiver before keyword
    // i + 1 is read. An error stops at that keyword.
    void MARGES_INIT(const Receiver& receiver);

private:
    std::u16string ReadAt(std::size_t occurrence, std::u16string_view word, int index);

    const DocumentLines& document_;
    MARGES& tokens_;
    NumberFormat format_;
};

// The first real occurrence of a control word in a text: its backslash is not
// escaped and no ASCII letter follows the name. npos when there is none.
std::size_t FindControlWord(std::u16string_view text, std::u16string_view word, std::size_t from = 0);

// Replaces every occurrence of Val1 (a whole control word with its whole
// number) by Val2 throughout the document.
std::u16string Set_piwx(DocumentLines& document, std::u16string_view Val1, std::u16string_view Val2);

// For each keyword i in order, replaces the recorded token by control word i
// followed by desired text i. Equal to fifteen Set_piwx passes, in one pass.
void ReplaceAllMargins(DocumentLines& document, const MARGES& tokens, const std::vector<std::u16string>& desired);

// The edits ReplaceAllMargins would make, for desired texts that are plain
// decimal integers (the form the window and the command line write).
std::vector<TextEdit> MarginEdits(
    std::u16string_view text, const MARGES& tokens, const std::vector<std::u16string>& desired);

// The values the document receives for the desired twips texts of the window
// or the command line: each non-empty text must pass TextToInteger (the first
// that fails raises its error) and is written in plain decimal; an empty text
// keeps the number the document has.
std::vector<std::u16string> DocumentValues(const MARGES& tokens, const std::vector<std::u16string>& desired);

}  // namespace tavirel
