#pragma once
// A slow reference for the tests and fuzzers: reading and rewriting the
// page control words as a search over the decoded text of the document,
// one backslash at a time, without knowing groups, destinations or binary
// data. For a document without binary data and whose ignorable destinations
// agree with the rest, the engine must give the very same bytes.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "convert/Conversions.h"
#include "engine/tests/reference/DocumentLines.h"

namespace tavirel::reference {

constexpr int RowCount = 17;

struct KeywordRow {
    int index;  // 1 to RowCount
    std::u16string_view field;  // TokenRecord field, also the settings key
    std::u16string_view controlWord;  // field with its backslash
    std::u16string_view defaultValue;  // settings default
};

extern const std::array<KeywordRow, RowCount> KeywordRows;

// The token found for each keyword (control word followed by its digits
// exactly as written), or the empty text.
struct TokenRecord {
    std::array<std::u16string, RowCount> tokens;

    std::u16string& operator[](int index) { return tokens.at(static_cast<std::size_t>(index - 1)); }
    const std::u16string& operator[](int index) const { return tokens.at(static_cast<std::size_t>(index - 1)); }
};

// Reads the current values of a document and records the tokens found.
class MarginReader {
public:
    MarginReader(const DocumentLines& document, TokenRecord& foundTokens, const NumberFormat& format)
        : document_(document), tokens_(foundTokens), format_(format)
    {
    }

    // The display text of one keyword's current value ("12240 index :21,59 cm"),
    // or the empty text; records the token in field index.
    std::u16string ReadOne(std::u16string_view word, int index);

private:
    std::u16string ReadAt(std::size_t occurrence, std::u16string_view word, int index);

    const DocumentLines& document_;
    TokenRecord& tokens_;
    NumberFormat format_;
};

// The first real occurrence of a control word in a text: its backslash is not
// escaped and no ASCII letter follows the name. npos when there is none.
std::size_t FindControlWord(std::u16string_view text, std::u16string_view word, std::size_t from = 0);

// Replaces every occurrence of from (a whole control word with its whole
// number) by to throughout the document.
void ReplaceToken(DocumentLines& document, std::u16string_view from, std::u16string_view to);

}  // namespace tavirel::reference
