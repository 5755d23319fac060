#pragma once
// A lexer over the code units of an RTF document (bytes for Windows-1252 and
// UTF-8, 16-bit units for UTF-16) that knows what RTF readers know: control
// words with their parameter, control symbols ("\\", "\{", "\}", "\'hh" and
// the rest), groups, ignorable destinations "{\* ...}", and "\binN" followed
// by N raw units that are data, never text.
//
// It reports the two things Tavirel needs: each margin keyword written as a
// control word, with its parameter exactly as written and whether it stands
// inside an ignorable destination; and each run of binary data. The document
// is fed in pieces of any size; a construct cut by the end of a piece is left
// for the next one.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string_view>

#include <emmintrin.h>

#include "keywords/MarginKeywords.h"

namespace tavirel {

template <class Unit>
struct KeywordToken {
    std::size_t keyword;  // index in MarginKeywords
    std::size_t begin;  // the backslash, in the piece
    std::size_t end;  // just after the parameter
    std::basic_string_view<Unit> digits;  // "-"? and the digits that follow the name, as written
    bool inIgnorableDestination;
};

namespace lexer_detail {

inline bool IsLetter(unsigned c) { return (c | 0x20u) - 'a' < 26u; }
inline bool IsDigit(unsigned c) { return c - '0' < 10u; }

// The margin keyword whose name is exactly the given letters, or MarginCount.
template <class Unit>
std::size_t KeywordNamed(const Unit* name, std::size_t length)
{
    // Every keyword starts with one of these letters: most words stop here.
    const unsigned first = static_cast<unsigned>(name[0]);
    if (length < 5 || length > 8 || (first != 'p' && first != 'm' && first != 'h' && first != 'f' && first != 'd'))
        return MarginCount;
    for (std::size_t i = 0; i < MarginCount; ++i) {
        const std::string_view word = MarginKeywords[i].key;
        if (word.size() != length || static_cast<unsigned>(name[0]) != static_cast<unsigned char>(word[0]))
            continue;
        std::size_t k = 1;
        while (k < length && static_cast<unsigned>(name[k]) == static_cast<unsigned char>(word[k]))
            ++k;
        if (k == length)
            return i;
    }
    return MarginCount;
}

// The first backslash or brace at or after from, sixteen bytes or eight
// units at a time; size when there is none.
inline std::size_t FindSpecial(const char* data, std::size_t from, std::size_t size)
{
    std::size_t i = from;
    const __m128i backslash = _mm_set1_epi8('\\');
    const __m128i open = _mm_set1_epi8('{');
    const __m128i close = _mm_set1_epi8('}');
    for (; i + 16 <= size; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
        const __m128i hit =
            _mm_or_si128(_mm_cmpeq_epi8(v, backslash), _mm_or_si128(_mm_cmpeq_epi8(v, open), _mm_cmpeq_epi8(v, close)));
        if (const int mask = _mm_movemask_epi8(hit); mask != 0)
            return i + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
    }
    for (; i < size; ++i)
        if (data[i] == '\\' || data[i] == '{' || data[i] == '}')
            return i;
    return size;
}

inline std::size_t FindSpecial(const char16_t* data, std::size_t from, std::size_t size)
{
    std::size_t i = from;
    const __m128i backslash = _mm_set1_epi16(u'\\');
    const __m128i open = _mm_set1_epi16(u'{');
    const __m128i close = _mm_set1_epi16(u'}');
    for (; i + 8 <= size; i += 8) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
        const __m128i hit = _mm_or_si128(
            _mm_cmpeq_epi16(v, backslash), _mm_or_si128(_mm_cmpeq_epi16(v, open), _mm_cmpeq_epi16(v, close)));
        if (const int mask = _mm_movemask_epi8(hit); mask != 0)
            return i + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(mask)) / 2);
    }
    for (; i < size; ++i)
        if (data[i] == u'\\' || data[i] == u'{' || data[i] == u'}')
            return i;
    return size;
}

}  // namespace lexer_detail

template <class Unit>
class RtfLexer {
public:
    // Scans data[0, size), calling visitor.keyword(const KeywordToken<Unit>&)
    // for each margin keyword and visitor.binary(begin, end) for each run of
    // binary data inside the piece, in document order. The visitor's keyword
    // call returns false to stop the scan at once.
    //
    // Returns how many units were consumed: all of them when last is true
    // (the end of the document), otherwise all but a trailing construct that
    // the next units could still change (at most a control word). The caller
    // hands those units again at the start of the next piece. Returns
    // std::nullopt-like npos when the visitor stopped the scan.
    template <class Visitor>
    std::size_t scan(const Unit* data, std::size_t size, bool last, Visitor& visitor);

    static constexpr std::size_t stopped = std::numeric_limits<std::size_t>::max();

    // Whether the document ended inside binary data whose count ran past it.
    bool inBinaryData() const { return binaryLeft_ > 0; }

private:
    std::uint64_t binaryLeft_ = 0;
    std::size_t depth_ = 0;
    std::size_t ignorableDepth_ = 0;  // the group that opened the outermost "{\*", or 0
    bool groupJustOpened_ = false;  // nothing but line breaks since the last "{"
};

template <class Unit>
template <class Visitor>
std::size_t RtfLexer<Unit>::scan(const Unit* data, std::size_t size, bool last, Visitor& visitor)
{
    using namespace lexer_detail;
    std::size_t i = 0;
    while (i < size) {
        if (binaryLeft_ > 0) {
            const std::size_t n = binaryLeft_ < size - i ? static_cast<std::size_t>(binaryLeft_) : size - i;
            visitor.binary(i, i + n);
            binaryLeft_ -= n;
            i += n;
            continue;
        }
        const std::size_t special = FindSpecial(data, i, size);
        if (groupJustOpened_) {
            for (std::size_t k = i; k < special; ++k)
                if (data[k] != Unit('\r') && data[k] != Unit('\n')) {
                    groupJustOpened_ = false;
                    break;
                }
        }
        i = special;
        if (i == size)
            break;
        const unsigned c = static_cast<unsigned>(data[i]);
        if (c == '{') {
            ++depth_;
            groupJustOpened_ = true;
            ++i;
            continue;
        }
        if (c == '}') {
            if (depth_ > 0) {
                if (depth_ == ignorableDepth_)
                    ignorableDepth_ = 0;
                --depth_;
            }
            groupJustOpened_ = false;
            ++i;
            continue;
        }
        // A backslash: a control symbol or a control word.
        const std::size_t start = i;
        if (i + 1 >= size) {
            if (!last)
                return start;
            groupJustOpened_ = false;
            ++i;
            continue;
        }
        const unsigned next = static_cast<unsigned>(data[i + 1]);
        if (!IsLetter(next)) {
            if (next == '*') {
                if (groupJustOpened_ && ignorableDepth_ == 0)
                    ignorableDepth_ = depth_;
                groupJustOpened_ = false;
                i += 2;
                continue;
            }
            // "\\", "\{", "\}", "\'hh" and every other symbol: what follows
            // the two units is never a backslash or a brace of their own.
            groupJustOpened_ = false;
            i += 2;
            continue;
        }
        groupJustOpened_ = false;
        // Only these letters start a margin keyword or "\bin"; the letters and
        // digits of any other word hold no backslash or brace to look at.
        if (next != 'p' && next != 'm' && next != 'h' && next != 'f' && next != 'd' && next != 'b') {
            i += 2;
            continue;
        }
        std::size_t end = i + 1;
        while (end < size && IsLetter(static_cast<unsigned>(data[end])))
            ++end;
        const std::size_t nameEnd = end;
        // A name longer than any keyword: what follows is plain, however long
        // the word runs on into the next piece.
        if (nameEnd - i - 1 > 8) {
            i = nameEnd;
            continue;
        }
        if (end < size && data[end] == Unit('-'))
            ++end;
        while (end < size && IsDigit(static_cast<unsigned>(data[end])))
            ++end;
        // The unit after the parameter decides where the word ends, and a
        // blank after "\binN" is its delimiter, not data.
        if (end >= size && !last)
            return start;
        const Unit* name = data + i + 1;
        const std::size_t nameLength = nameEnd - i - 1;
        if (const std::size_t keyword = KeywordNamed(name, nameLength); keyword != MarginCount) {
            const KeywordToken<Unit> token{
                keyword, start, end, std::basic_string_view<Unit>(data + nameEnd, end - nameEnd), ignorableDepth_ != 0};
            if (!visitor.keyword(token))
                return stopped;
            i = end;
            continue;
        }
        if (nameLength == 3 && data[i + 1] == Unit('b') && data[i + 2] == Unit('i') && data[i + 3] == Unit('n')) {
            std::uint64_t count = 0;
            if (nameEnd < end && data[nameEnd] != Unit('-')) {
                for (std::size_t k = nameEnd; k < end; ++k) {
                    const auto digit = static_cast<std::uint64_t>(static_cast<unsigned>(data[k]) - '0');
                    // A count past any file means data to the end.
                    count = count > (std::numeric_limits<std::uint64_t>::max() - digit) / 10
                        ? std::numeric_limits<std::uint64_t>::max()
                        : count * 10 + digit;
                }
            }
            if (end < size && data[end] == Unit(' '))
                ++end;
            binaryLeft_ = count;
        }
        i = end;
    }
    return size;
}

}  // namespace tavirel
