/*
 * Cuts an RTF byte stream into tokens through one 64 KiB window that slides over the source.
 * Next() chooses the kind of token from the first unread byte, and Available() refills the window,
 * moving its unread bytes to the front, which is why a token's views die at the next call. A \bin
 * word leaves its count in binaryLeft_, so that the following calls hand out raw data before any
 * syntax is looked at again.
 */
#include "assemble/RtfTokens.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace tavirel {
namespace {

constexpr std::size_t kBufferBytes = std::size_t{1} << 16;
// The bytes a control word is read from at most: a longer name or parameter
// is cut there, its rest read as text (and copied as it is).
constexpr std::size_t kWordLookahead = 96;

// Setting bit 0x20 folds capitals onto small letters; the unsigned subtraction wraps for anything
// below 'a', so one comparison checks both ends.
bool IsLetter(char c) { return ((static_cast<unsigned>(static_cast<unsigned char>(c)) | 0x20u) - 'a') < 26u; }
bool IsDigit(char c) { return static_cast<unsigned>(static_cast<unsigned char>(c)) - '0' < 10u; }

}  // namespace

std::int64_t RtfToken::value() const
{
    std::int64_t number = 0;
    const bool negative = !digits.empty() && digits[0] == '-';
    for (const char c : digits.substr(negative ? 1 : 0)) {
        number = number * 10 + (c - '0');
        // Clamping at each digit keeps the next multiplication far from 64-bit overflow; a long
        // negative number ends at -2147483647.
        if (number > std::numeric_limits<std::int32_t>::max()) {
            number = std::numeric_limits<std::int32_t>::max();
            break;
        }
    }
    return negative ? -number : number;
}

RtfTokenReader::RtfTokenReader(ByteSource& source) : source_(source), buffer_(kBufferBytes) { }

// want must not exceed the buffer's size: after the move there is then room to read, and a read of
// 0 bytes can only mean the end.
std::size_t RtfTokenReader::Available(std::size_t want)
{
    if (end_ - at_ >= want || sourceEnded_)
        return end_ - at_;
    if (at_ > 0) {
        std::memmove(buffer_.data(), buffer_.data() + at_, end_ - at_);
        end_ -= at_;
        at_ = 0;
    }
    while (end_ - at_ < want && !sourceEnded_) {
        const std::size_t n = source_.read(buffer_.data() + end_, buffer_.size() - end_);
        if (n == 0)
            sourceEnded_ = true;
        end_ += n;
    }
    return end_ - at_;
}

const RtfToken& RtfTokenReader::Next()
{
    token_ = RtfToken{};
    const char* const data = buffer_.data();
    if (binaryLeft_ > 0) {
        // One byte is enough here: data longer than the window comes as several Binary tokens. If
        // the source ends first, binaryLeft_ stays above 0 for endedInBinary().
        const std::size_t available = Available(1);
        if (available == 0)
            return token_;
        const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(binaryLeft_, available));
        token_.kind = RtfToken::Kind::Binary;
        token_.bytes = std::string_view(data + at_, n);
        binaryLeft_ -= n;
        at_ += n;
        return token_;
    }
    const std::size_t available = Available(kWordLookahead);
    if (available == 0)
        return token_;
    const char first = data[at_];
    if (first == '{' || first == '}') {
        token_.kind = first == '{' ? RtfToken::Kind::Open : RtfToken::Kind::Close;
        token_.bytes = std::string_view(data + at_, 1);
        ++at_;
        return token_;
    }
    if (first != '\\') {
        std::size_t end = at_ + 1;
        // The run stops at the window's end too, so one stretch of text may come as several Text
        // tokens.
        while (end < end_ && data[end] != '\\' && data[end] != '{' && data[end] != '}')
            ++end;
        token_.kind = RtfToken::Kind::Text;
        token_.bytes = std::string_view(data + at_, end - at_);
        at_ = end;
        return token_;
    }
    const std::size_t limit = at_ + available;
    if (at_ + 1 >= limit || !IsLetter(data[at_ + 1])) {
        // A control symbol; "\'hh" takes its two hexadecimal digits.
        std::size_t length = std::min<std::size_t>(2, available);
        if (length == 2 && data[at_ + 1] == '\'')
            length = std::min<std::size_t>(4, available);
        token_.kind = RtfToken::Kind::Symbol;
        token_.bytes = std::string_view(data + at_, length);
        // A backslash that is the last byte gives a token of length 1 with an empty name.
        token_.name = token_.bytes.substr(std::min<std::size_t>(1, length), 1);
        at_ += length;
        return token_;
    }
    std::size_t end = at_ + 1;
    while (end < limit && IsLetter(data[end]))
        ++end;
    const std::size_t digitsBegin = end;
    if (end < limit && data[end] == '-')
        ++end;
    while (end < limit && IsDigit(data[end]))
        ++end;
    token_.kind = RtfToken::Kind::Word;
    token_.name = std::string_view(data + at_ + 1, digitsBegin - at_ - 1);
    token_.digits = std::string_view(data + digitsBegin, end - digitsBegin);
    // Only one blank belongs to the word; a second one is text.
    if (end < limit && data[end] == ' ')
        ++end;
    token_.bytes = std::string_view(data + at_, end - at_);
    at_ = end;
    if (token_.name == "bin" && token_.hasParameter() && token_.digits[0] != '-') {
        std::uint64_t count = 0;
        // The count sticks at the maximum instead of wrapping to a small one, which would have
        // data read as RTF.
        for (const char c : token_.digits)
            count = count > (std::numeric_limits<std::uint64_t>::max() - 9) / 10
                ? std::numeric_limits<std::uint64_t>::max()
                : count * 10 + unsigned(c - '0');
        binaryLeft_ = count;
    }
    return token_;
}

}  // namespace tavirel
