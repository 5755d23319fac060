/*
 * Keeps a document as UTF-16 text and converts it from and to bytes. Loading decodes the bytes and
 * notes their encoding; Encode turns the text back piece by piece, and EncodedBytes joins the
 * pieces. ApplyEdits stands apart from the class and works on any text.
 */
#include "engine/tests/reference/DocumentLines.h"

#include <algorithm>
#include <memory>

#include "convert/Error.h"
#include "convert/Utf.h"
#include "engine/tests/reference/TextDecoder.h"

namespace tavirel::reference {
namespace {

constexpr std::size_t kEncodeSlice = 1 << 18;  // code units encoded at a time
constexpr std::size_t kWriteBuffer = 1 << 20;

}  // namespace

// On an Error the encoding found so far is still stored, while text_ keeps its old content,
// because the throw comes before the assignment.
void DocumentLines::LoadFromBytes(std::string_view bytes)
{
    TextDecoder decoder(bytes.size());
    try {
        decoder.Feed(bytes);
        text_ = decoder.Finish();
    } catch (const Error&) {
        encoding_ = decoder.encoding();
        throw;
    }
    encoding_ = decoder.encoding();
}

void DocumentLines::SetText(std::u16string_view text) { text_ = NormaliseLineBreaks(text); }

template <class Flush>
void DocumentLines::Encode(Flush flush) const
{
    const Encoding encoding = SaveEncoding();
    // Room for a full buffer plus one slice at three bytes per unit, or for
    // the whole text when it is smaller; never zeroed.
    const std::size_t units = text_.size();
    const auto buffer =
        std::make_unique_for_overwrite<char[]>(std::min(kWriteBuffer + 3 * kEncodeSlice, 3 * units) + 8);
    char* end = buffer.get();
    for (const char c : ByteOrderMark(encoding))
        *end++ = c;
    auto emit = [&](std::u16string_view part) {
        while (!part.empty()) {
            // n is below the remaining size only for a full slice, so a lone high surrogate at the
            // end of the text is still encoded and the loop ends.
            std::size_t n = std::min(part.size(), kEncodeSlice);
            // Never split a surrogate pair between two slices.
            if (n > 1 && n < part.size() && part[n - 1] >= 0xD800 && part[n - 1] <= 0xDBFF)
                --n;
            end = EncodeTo(part.substr(0, n), encoding, end);
            part.remove_prefix(n);
            if (static_cast<std::size_t>(end - buffer.get()) >= kWriteBuffer) {
                flush(std::string_view(buffer.get(), static_cast<std::size_t>(end - buffer.get())));
                end = buffer.get();
            }
        }
    };
    emit(text_);
    flush(std::string_view(buffer.get(), static_cast<std::size_t>(end - buffer.get())));
}

std::string DocumentLines::EncodedBytes() const
{
    std::string bytes;
    Encode([&bytes](std::string_view piece) { bytes.append(piece); });
    return bytes;
}

// Positions refer to the original text, so edits must be sorted and must not overlap; otherwise
// edit.position - position wraps around. On abcdef, replacing 2 units at 1 by X and 1 unit at 4 by
// nothing gives aXdf.
std::u16string ApplyEdits(std::u16string_view text, const std::vector<TextEdit>& edits)
{
    std::size_t size = text.size();
    for (const TextEdit& edit : edits)
        size = size - edit.length + edit.replacement.size();
    std::u16string out;
    out.reserve(size);
    std::size_t position = 0;
    for (const TextEdit& edit : edits) {
        out.append(text.substr(position, edit.position - position));
        out.append(edit.replacement);
        position = edit.position + edit.length;
    }
    out.append(text.substr(position));
    return out;
}

}  // namespace tavirel::reference
