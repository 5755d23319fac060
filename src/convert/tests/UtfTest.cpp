#include "convert/Utf.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tavirel {
namespace {

// The one rule of well-formed UTF-8, at its edges: what each sequence gives
// read whole, and read cut short of its last byte.
TEST(Utf8SequenceLength, EdgesOfTheRule)
{
    struct Case {
        const char* name;
        std::string bytes;
        std::size_t length;  // Utf8Malformed, or the length
        char32_t codePoint = 0;
    };
    const std::vector<Case> cases = {
        {"ASCII", "A", 1, U'A'},
        {"last two-byte", "\xDF\xBF", 2, 0x7FF},
        {"first three-byte", "\xE0\xA0\x80", 3, 0x800},
        {"last before surrogates", "\xED\x9F\xBF", 3, 0xD7FF},
        {"first after surrogates", "\xEE\x80\x80", 3, 0xE000},
        {"first four-byte", "\xF0\x90\x80\x80", 4, 0x10000},
        {"U+10FFFF", "\xF4\x8F\xBF\xBF", 4, 0x10FFFF},
        {"lone continuation byte", "\x80", Utf8Malformed},
        {"overlong two-byte", "\xC1\xBF", Utf8Malformed},
        {"overlong three-byte", "\xE0\x9F\xBF", Utf8Malformed},
        {"overlong four-byte", "\xF0\x8F\xBF\xBF", Utf8Malformed},
        {"surrogate", "\xED\xA0\x80", Utf8Malformed},
        {"past U+10FFFF", "\xF4\x90\x80\x80", Utf8Malformed},
        {"no lead byte F5", "\xF5\x80\x80\x80", Utf8Malformed},
        {"missing continuation", "\xE2\x28\xA1", Utf8Malformed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto* p = reinterpret_cast<const unsigned char*>(c.bytes.data());
        EXPECT_EQ(Utf8SequenceLength(p, c.bytes.size()), c.length);
        if (c.length == Utf8Malformed)
            continue;
        EXPECT_EQ(Utf8CodePoint(p, c.length), c.codePoint);
        if (c.length > 1) {
            EXPECT_EQ(Utf8SequenceLength(p, c.length - 1), 0u) << "cut short";
        }
    }
}

// FromUtf8 keeps what the rule accepts and puts U+FFFD for each byte it
// rejects, a sequence cut by the end included.
TEST(FromUtf8, ReplacesEachRejectedByte)
{
    EXPECT_EQ(FromUtf8("d\xC3\xA9j\xC3\xA0 \xF0\x9F\x98\x80"), u"d\u00e9j\u00e0 \U0001F600");
    EXPECT_EQ(FromUtf8("a\xC0\xAF"
                       "b"),
        u"a\uFFFD\uFFFDb");
    EXPECT_EQ(FromUtf8("\xED\xA0\x80"), u"\uFFFD\uFFFD\uFFFD");
    EXPECT_EQ(FromUtf8("x\xE2\x82"), u"x\uFFFD\uFFFD");
}

}  // namespace
}  // namespace tavirel
