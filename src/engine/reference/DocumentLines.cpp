/*
 * Holds a document as one UTF-16 string, decoded from a file or from bytes, and gives it back as
 * single lines or as encoded bytes with replacements applied. Loading or setting the text marks
 * the line index stale, and the next call that needs lines rebuilds it. The saving calls share one
 * encoding walk that merges edits into the output without changing the stored text. Edits must be
 * in ascending order of position and must not overlap, here and in ApplyEdits.
 */
#include "engine/reference/DocumentLines.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include "convert/Error.h"
#include "convert/Utf.h"
#include "files/AtomicFile.h"
#include "files/Paths.h"
#include "files/SystemReason.h"

namespace tavirel::reference {
namespace {

[[noreturn]] void RaiseOpenError(const std::string& path, int errorNumber)
{
    throw Error(u"Impossible d'ouvrir le fichier \"" + FromUtf8(FullPath(path)) + u"\". " + SystemReason(errorNumber));
}

// Closes on every way out of the load, thrown errors included. It closes without a test, so it is
// built only after open has succeeded.
struct FileCloser {
    int fd;
    ~FileCloser() { ::close(fd); }
};

constexpr std::size_t kReadPiece = 1 << 20;

constexpr std::size_t kEncodeSlice = 1 << 18;  // code units encoded at a time
constexpr std::size_t kWriteBuffer = 1 << 20;

}  // namespace

void DocumentLines::LoadFromFile(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        RaiseOpenError(path, errno);
    const FileCloser closer{fd};
    struct stat st { };
    if (::fstat(fd, &st) != 0)
        RaiseOpenError(path, errno);
    // Opening a directory for reading succeeds, so it is turned away here with the matching
    // reason.
    if (S_ISDIR(st.st_mode))
        RaiseOpenError(path, EISDIR);

    // The file is decoded as it is read, so that its bytes are never held
    // whole beside the text.
    TextDecoder decoder(S_ISREG(st.st_mode) ? static_cast<std::size_t>(st.st_size) : 0);
    std::string piece(kReadPiece, '\0');
    // Kept apart from errno, which later calls may overwrite, and raised after the try block so
    // that the catch does not take it for a decoding error.
    int readError = 0;
    try {
        for (;;) {
            const ssize_t n = ::read(fd, piece.data(), piece.size());
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                readError = errno;
            if (n <= 0)
                break;
            decoder.Feed(std::string_view(piece.data(), static_cast<std::size_t>(n)));
        }
        piece = std::string();
        if (readError == 0)
            text_ = decoder.Finish();
    } catch (const Error&) {  // the decoding error
        // text_ is assigned only once Finish has returned, so after a decoding error the old text
        // and its line index still match, while encoding_ already tells of the rejected input.
        encoding_ = decoder.encoding();
        throw;
    }
    if (readError != 0)
        RaiseOpenError(path, readError);
    encoding_ = decoder.encoding();
    lineIndexValid_ = false;
}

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
    lineIndexValid_ = false;
}

void DocumentLines::BuildLineIndex() const
{
    if (lineIndexValid_)
        return;
    lineStarts_.clear();
    std::size_t start = 0;
    while (start < text_.size()) {
        lineStarts_.push_back(start);
        // A non-empty text must end in CR LF: without a match, npos + 2 wraps round to 1 and the
        // loop would go on from there. For two lines of two letters the starts are 0 and 4.
        start = text_.find(u"\r\n", start) + 2;
    }
    lineIndexValid_ = true;
}

int DocumentLines::Count() const
{
    BuildLineIndex();
    return static_cast<int>(lineStarts_.size());
}

std::u16string DocumentLines::Strings(int index) const
{
    BuildLineIndex();
    if (index < 0 || static_cast<std::size_t>(index) >= lineStarts_.size())
        throw Error(FormatMessage(u"Index de liste hors limites (%d)", FromUtf8(std::to_string(index))));
    const std::size_t start = lineStarts_[static_cast<std::size_t>(index)];
    return text_.substr(start, text_.find(u"\r\n", start) - start);
}

void DocumentLines::SetText(std::u16string_view text)
{
    text_ = NormaliseLineBreaks(text);
    lineIndexValid_ = false;
}

void DocumentLines::SaveToFile(const std::string& path) const { SaveToFile(path, {}); }

template <class Flush>
void DocumentLines::Encode(const std::vector<TextEdit>& edits, Flush flush) const
{
    const Encoding encoding = SaveEncoding();
    // Room for a full buffer plus one slice at three bytes per unit, or for
    // the whole text when it is smaller; never zeroed.
    std::size_t units = text_.size();
    for (const TextEdit& edit : edits)
        units += edit.replacement.size();
    // A slice starts with fewer than 1048576 bytes waiting and adds at most 3 * 262144 = 786432,
    // so 1835008 bytes hold both; the 8 spare bytes take the byte order mark of a small text.
    // Counting replacements without taking off what they replace can only make the buffer larger
    // than needed.
    const auto buffer =
        std::make_unique_for_overwrite<char[]>(std::min(kWriteBuffer + 3 * kEncodeSlice, 3 * units) + 8);
    char* end = buffer.get();
    for (const char c : ByteOrderMark(encoding))
        *end++ = c;
    auto emit = [&](std::u16string_view part) {
        while (!part.empty()) {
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
    const std::u16string_view text = text_;
    std::size_t position = 0;
    for (const TextEdit& edit : edits) {
        // Copies the unchanged text between two edits. An edit that starts before the end of the
        // previous one would make this subtraction wrap and copy the whole rest of the text.
        emit(text.substr(position, edit.position - position));
        emit(edit.replacement);
        position = edit.position + edit.length;
    }
    emit(text.substr(position));
    flush(std::string_view(buffer.get(), static_cast<std::size_t>(end - buffer.get())));
}

std::string DocumentLines::EncodedBytes(const std::vector<TextEdit>& edits) const
{
    std::string bytes;
    Encode(edits, [&bytes](std::string_view piece) { bytes.append(piece); });
    return bytes;
}

void DocumentLines::SaveToFile(const std::string& path, const std::vector<TextEdit>& edits) const
{
    AtomicFileWriter writer(path, [&path](AtomicFileWriter::Failure failure, int errorNumber) {
        if (failure == AtomicFileWriter::Failure::Write)
            throw Error(u"Erreur d'écriture dans le flux");
        throw Error(
            u"Impossible de créer le fichier \"" + FromUtf8(FullPath(path)) + u"\". " + SystemReason(errorNumber));
    });
    Encode(edits, [&writer](std::string_view piece) { writer.Write(piece); });
    // Reached only when the whole text has been encoded and handed over, since an exception on the
    // way passes it by.
    writer.Commit();
}

std::u16string ApplyEdits(std::u16string_view text, const std::vector<TextEdit>& edits)
{
    // Replacing the 10 units of \margl1800 by \margl5 in a text of 15 units gives 15 - 10 + 7 =
    // 12, so the result is reserved at its final size.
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
