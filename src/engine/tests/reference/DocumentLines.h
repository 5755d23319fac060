#pragma once
// The reference's document (see Margins.h): an ordered list of UTF-16 lines, kept as one
// contiguous text in which every line is followed by CR LF, together with the
// encoding it was read in.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "files/TextCodec.h"

namespace tavirel::reference {

// A replacement of text[position, position + length) by replacement, applied
// while the text is written out. Edits are sorted and never overlap.
struct TextEdit {
    std::size_t position = 0;
    std::size_t length = 0;
    std::u16string replacement;
};

class DocumentLines {
public:
    DocumentLines() = default;

    // Decodes the bytes (see TextDecoder); raises only the decoding error.
    void LoadFromBytes(std::string_view bytes);

    // Every line followed by CR LF; empty exactly when there are no lines.
    const std::u16string& Text() const { return text_; }
    // Replaces all lines by the split of text; Encoding does not change.
    void SetText(std::u16string_view text);

    // The bytes a save writes: the mark and the text, encoded.
    std::string EncodedBytes() const;

    std::optional<Encoding> encoding() const { return encoding_; }
    Encoding SaveEncoding() const { return encoding_.value_or(Encoding::Ansi); }

private:
    // Encodes the text piece by piece; flush(bytes) receives each piece of
    // at most about a megabyte.
    template <class Flush>
    void Encode(Flush flush) const;

    std::u16string text_;
    std::optional<Encoding> encoding_;
};

// Applies sorted, non-overlapping edits to a text.
std::u16string ApplyEdits(std::u16string_view text, const std::vector<TextEdit>& edits);

}  // namespace tavirel::reference
