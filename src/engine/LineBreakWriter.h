#pragma once
// Writes code units back as the document's bytes, every line break of the
// text as CR LF, a megabyte at a time. Internal to the engine.

#include <emmintrin.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "files/ByteStreams.h"
#include "files/TextCodec.h"

namespace tavirel {

// The first CR or LF of data, sixteen bytes or eight units at a time; size
// when there is none.
inline std::size_t FindLineBreak(const char* data, std::size_t size)
{
    std::size_t i = 0;
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    for (; i + 16 <= size; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
        if (const int mask = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, lf))); mask != 0)
            return i + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
    }
    for (; i < size; ++i)
        if (data[i] == '\r' || data[i] == '\n')
            return i;
    return size;
}

inline std::size_t FindLineBreak(const char16_t* data, std::size_t size)
{
    std::size_t i = 0;
    const __m128i cr = _mm_set1_epi16(u'\r');
    const __m128i lf = _mm_set1_epi16(u'\n');
    for (; i + 8 <= size; i += 8) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
        if (const int mask = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi16(v, cr), _mm_cmpeq_epi16(v, lf))); mask != 0)
            return i + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(mask)) / 2);
    }
    for (; i < size; ++i)
        if (data[i] == u'\r' || data[i] == u'\n')
            return i;
    return size;
}

template <class Unit>
class LineBreakWriter {
public:
    LineBreakWriter(Encoding encoding, const ByteSink& sink) : sink_(sink), bigEndian_(encoding == Encoding::Utf16BE)
    {
        const std::string_view mark = ByteOrderMark(encoding);
        std::copy(mark.begin(), mark.end(), buffer_.get());
        used_ = mark.size();
    }

    // Text: CR LF, a lone CR and a lone LF each become CR LF.
    [[gnu::always_inline]] void WriteText(const Unit* p, std::size_t n)
    {
        // The blank between two words, the most frequent text, stays inline.
        if (n == 1 && *p != Unit('\r') && *p != Unit('\n'))
            WriteVerbatim(p, 1);
        else if (n > 0)
            WriteLines(p, n);
    }

    // Binary data, and written words: as they are.
    [[gnu::always_inline]] void WriteVerbatim(const Unit* p, std::size_t n)
    {
        if (n == 0)
            return;
        Put(p, n);
        afterCr_ = false;
        endsWithBreak_ = false;
        any_ = true;
    }
    [[gnu::always_inline]] void WriteVerbatim(std::basic_string_view<Unit> units)
    {
        WriteVerbatim(units.data(), units.size());
    }

    // WriteText(p, n) then WriteVerbatim(word): the blank before a word, the
    // most frequent text before a word written anew, goes with it in one write.
    [[gnu::always_inline]] void WriteTextThenVerbatim(const Unit* p, std::size_t n, std::basic_string_view<Unit> word)
    {
        if constexpr (sizeof(Unit) == 1) {
            if (n == 1 && *p != '\r' && *p != '\n' && word.size() < 16 && word.size() + 1 <= kOutputFlush - used_) {
                char* o = buffer_.get() + used_;
                o[0] = *p;
                CopySmall(o + 1, word.data(), word.size());
                used_ += word.size() + 1;
                if (used_ == kOutputFlush)
                    Flush();
                afterCr_ = false;
                endsWithBreak_ = false;
                any_ = true;
                return;
            }
        }
        WriteText(p, n);
        WriteVerbatim(word);
    }

    // Ends the copy; trailing is written last as it is (the odd byte of a
    // UTF-16 body).
    void Finish(bool endsInBinaryData, std::string_view trailing = {})
    {
        if (any_ && !endsWithBreak_ && !endsInBinaryData)
            Put(kCrLf, 2);
        Flush();
        if (!trailing.empty())
            sink_(trailing);
    }

private:
    // Out of line, as PutMany and Flush: what is left of the writes inline
    // is a few instructions, for the blanks and words of every line.
    [[gnu::noinline]] void WriteLines(const Unit* p, std::size_t n)
    {
        while (n > 0) {
            const std::size_t run = FindLineBreak(p, n);
            if (run > 0) {
                Put(p, run);
                afterCr_ = false;
                endsWithBreak_ = false;
                any_ = true;
                p += run;
                n -= run;
                if (n == 0)
                    break;
            }
            const bool cr = *p == Unit('\r');
            if (cr || !afterCr_)
                Put(kCrLf, 2);
            afterCr_ = cr;
            endsWithBreak_ = true;
            any_ = true;
            ++p;
            --n;
        }
    }

    static constexpr Unit kCrLf[] = {Unit('\r'), Unit('\n')};
    static constexpr std::size_t kOutputFlush = std::size_t{1} << 20;  // bytes handed to the sink at a time

    [[gnu::always_inline]] void Put(const Unit* p, std::size_t n)
    {
        // A word or a blank between two words, the most frequent writes,
        // skips the call to memcpy.
        if (n <= 16 && n * sizeof(Unit) <= kOutputFlush - used_) {
            char* o = buffer_.get() + used_;
            if constexpr (sizeof(Unit) == 1)
                CopySmall(o, p, n);
            else
                Encode16(p, n, o);
            used_ += n * sizeof(Unit);
            if (kOutputFlush - used_ < sizeof(Unit))
                Flush();
            return;
        }
        PutMany(p, n);
    }

    // Copies n bytes, at most 16, as two overlapping loads and stores.
    [[gnu::always_inline]] static void CopySmall(char* o, const char* p, std::size_t n)
    {
        if (n >= 8) {
            std::uint64_t head, tail;
            std::memcpy(&head, p, 8);
            std::memcpy(&tail, p + n - 8, 8);
            std::memcpy(o, &head, 8);
            std::memcpy(o + n - 8, &tail, 8);
        } else if (n >= 4) {
            std::uint32_t head, tail;
            std::memcpy(&head, p, 4);
            std::memcpy(&tail, p + n - 4, 4);
            std::memcpy(o, &head, 4);
            std::memcpy(o + n - 4, &tail, 4);
        } else {
            for (std::size_t i = 0; i < n; ++i)
                o[i] = p[i];
        }
    }

    [[gnu::noinline]] void PutMany(const Unit* p, std::size_t n)
    {
        while (n > 0) {
            const std::size_t take = std::min(n, (kOutputFlush - used_) / sizeof(Unit));
            char* o = buffer_.get() + used_;
            if constexpr (sizeof(Unit) == 1)
                std::memcpy(o, p, take);
            else
                Encode16(p, take, o);
            used_ += take * sizeof(Unit);
            p += take;
            n -= take;
            if (kOutputFlush - used_ < sizeof(Unit))
                Flush();
        }
    }

    void Encode16(const Unit* p, std::size_t n, char* o) const
    {
        for (std::size_t i = 0; i < n; ++i, o += 2) {
            const auto u = static_cast<unsigned>(p[i]);
            o[bigEndian_ ? 0 : 1] = static_cast<char>(u >> 8);
            o[bigEndian_ ? 1 : 0] = static_cast<char>(u & 0xFF);
        }
    }

    [[gnu::noinline]] void Flush()
    {
        if (used_ > 0)
            sink_(std::string_view(buffer_.get(), used_));
        used_ = 0;
    }

    const ByteSink& sink_;
    bool bigEndian_;
    std::unique_ptr<char[]> buffer_ = std::make_unique_for_overwrite<char[]>(kOutputFlush);
    std::size_t used_ = 0;
    bool afterCr_ = false;  // the last unit written is a CR of the text
    bool endsWithBreak_ = false;  // the copy ends with a line break
    bool any_ = false;  // anything written after the mark
};

// A text of ASCII characters as code units: a word to write.
template <class Unit>
std::basic_string<Unit> AsUnits(std::string_view text)
{
    return std::basic_string<Unit>(text.begin(), text.end());
}

}  // namespace tavirel
