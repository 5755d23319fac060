// Any bytes as a settings file: read a key, write a key, then read the written
// value back and check, line by line on the file's own code units, that every
// other line of the file is still there, unchanged and in order.

#include <fuzzer/FuzzedDataProvider.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "convert/Error.h"
#include "settings/IniFile.h"

using namespace tavirel;
using tavirel::fuzz::Check;
using tavirel::fuzz::Line;
using tavirel::fuzz::SplitUnits;

namespace {

// One file for the whole run, in memory when /dev/shm is there.
const std::string& SettingsPath()
{
    // Built on the first call only; later inputs get the same path and overwrite the same file.
    static const std::string path = [] {
        std::error_code ec;
        // With ec passed, a failed lookup counts as "not a directory" instead of throwing, and the
        // temporary folder is used.
        std::filesystem::path base = std::filesystem::is_directory("/dev/shm", ec)
            ? std::filesystem::path("/dev/shm")
            : std::filesystem::temp_directory_path();
        std::string pattern = (base / "tavirel-fuzz-XXXXXX").string();
        // mkdtemp replaces the six X in place, so pattern holds the real folder name from here on.
        if (::mkdtemp(pattern.data()) == nullptr)
            fuzz::Fail("cannot create the settings folder");
        // The exit handler has no captures, as atexit takes a plain function, so it needs a static
        // to reach the folder. The static is built before the handler is registered and is
        // therefore still alive when the handler runs.
        static const std::string folder = pattern;
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(folder, ignored);
        });
        return pattern + "/OSTREVITAVIREL.ini";
    }();
    return path;
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened gives an empty string.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::u16string Name(std::uint8_t choice, std::uint32_t random)
{
    static const std::array<const char16_t*, 8> names = {
        u"TAVIREL", u"tavirel", u"paperw", u"MARGL", u"deftab", u"Other", u"k", u"a1"};
    // Choices 0 to 199 pick a fixed name, 25 for each: 9 gives 9 % 8 = 1, "tavirel". Choices 200
    // to 255 build a name from random.
    if (choice < 200)
        return names[choice % names.size()];
    // Letters and digits only, so that the written line reads back as this name.
    std::u16string name;
    // One to six characters, each taken from what is left of random after dividing by 7. For 8 the
    // length is 1 + 8 % 6 = 3 and the remainders 8, 1, 0 give "9ba".
    for (int n = 1 + static_cast<int>(random % 6); n > 0; --n, random /= 7)
        name += u"abcXYZ019"[random % 9];
    return name;
}

// Printable ASCII with nothing the reader would trim or unquote.
std::u16string Value(std::string_view bytes)
{
    std::u16string value;
    // Goes through unsigned char, since a negative char would fall below 0x20. The byte FF gives
    // 255 % 95 = 65, so 0x20 + 65, the letter "a".
    for (const char b : bytes)
        value += static_cast<char16_t>(0x20 + static_cast<unsigned char>(b) % 95);
    while (!value.empty() && value.front() == u' ')
        value.erase(value.begin());
    while (!value.empty() && value.back() == u' ')
        value.pop_back();
    // Comes after the trimming, which can bring a quote to the front. Only the first character
    // matters here; later quotes stay.
    if (!value.empty() && (value.front() == u'"' || value.front() == u'\''))
        value.front() = u'q';
    return value;
}

// Folds ASCII letters only, whatever the locale; other characters must match exactly.
char16_t Lower(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; }

bool SameName(std::u16string_view a, std::u16string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (Lower(a[i]) != Lower(b[i]))
            return false;
    return true;
}

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\v' || c == u'\f'; }

// An entry line of key: blanks, the key in any case, blanks, "=".
bool IsEntryOf(std::u16string_view line, std::u16string_view key)
{
    // The first "=" ends the name, so "a=b=c" is an entry of "a".
    const std::size_t equals = line.find(u'=');
    if (equals == std::u16string_view::npos)
        return false;
    std::u16string_view name = line.substr(0, equals);
    while (!name.empty() && IsBlank(name.front()))
        name.remove_prefix(1);
    while (!name.empty() && IsBlank(name.back()))
        name.remove_suffix(1);
    return SameName(name, key);
}

// Matches lines from the top, then from the bottom; what is left in the middle is what the write
// changed. For [k], a1=1, k=2 turned into [k], a1=5, k=2, prefix and suffix are both 1, which
// leaves one line removed and one added.
void CheckOtherLinesKept(const std::string& before, const std::string& after, std::u16string_view section,
    std::u16string_view key, std::u16string_view value)
{
    std::string markBefore, markAfter;
    const std::vector<Line> o = SplitUnits(before, markBefore);
    const std::vector<Line> n = SplitUnits(after, markAfter);
    Check(markBefore == markAfter, "the write changed the byte-order mark");

    // A last line without its break may gain one when something follows it.
    const auto same = [&](std::size_t i, std::size_t j) {
        return o[i].content == n[j].content &&
            (o[i].lineBreak == n[j].lineBreak ||
                (i + 1 == o.size() && o[i].lineBreak.empty() && n[j].lineBreak == u"\r\n"));
    };
    std::size_t prefix = 0;
    while (prefix < o.size() && prefix < n.size() && same(prefix, prefix))
        ++prefix;
    std::size_t suffix = 0;
    // The suffix may only use lines the prefix left over. Otherwise two equal lines growing to
    // three would count twice, and the unsigned 2 - 2 - 2 below would wrap around.
    while (
        suffix < o.size() - prefix && suffix < n.size() - prefix && same(o.size() - 1 - suffix, n.size() - 1 - suffix))
        ++suffix;
    const std::size_t removed = o.size() - prefix - suffix;
    const std::size_t added = n.size() - prefix - suffix;

    const std::u16string entry = std::u16string(key) + u"=" + std::u16string(value);
    // The content is looked up only when a line was removed: with none, prefix may be one past the
    // last line.
    Check(removed <= 1, "the write lost or changed lines", removed ? o[prefix].content : u"");
    if (removed == 1)
        Check(IsEntryOf(o[prefix].content, key), "the write replaced a line that is not the key's entry",
            o[prefix].content);
    // Passes an added entry (0 removed, 1 added), a replaced one (1, 1), a header with its entry
    // (0, 2) and no change (0, 0). One removed with two added also passes here and is refused
    // further down.
    Check(added <= 2 && added >= removed, "the write added unexpected lines");
    if (added == 0)
        return;  // the entry was already exactly there
    // The entry is the last added line; a new header, if there is one, stands just before it at
    // prefix.
    const Line& last = n[prefix + added - 1];
    Check(last.content == entry && last.lineBreak == u"\r\n", "the new line is not key=value CR LF", last.content);
    if (added == 2) {
        Check(removed == 0, "a new section replaced a line");
        const Line& header = n[prefix];
        Check(header.content == u"[" + std::u16string(section) + u"]" && header.lineBreak == u"\r\n",
            "a new section header is not [section] CR LF", header.content);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Integers read from a used-up input come out as their lowest value, so an empty input still
    // makes a full run: every name "TAVIREL", an empty value and an empty file.
    FuzzedDataProvider provider(data, size);
    // The choices come from the end of the input, the file is the rest.
    const std::uint32_t random = provider.ConsumeIntegral<std::uint32_t>();
    // The four names use different shifts of one 32-bit number, so built names can differ without
    // taking more input.
    const std::u16string section = Name(provider.ConsumeIntegral<std::uint8_t>(), random);
    const std::u16string key = Name(provider.ConsumeIntegral<std::uint8_t>(), random >> 8);
    const std::u16string readSection = Name(provider.ConsumeIntegral<std::uint8_t>(), random >> 16);
    const std::u16string readKey = Name(provider.ConsumeIntegral<std::uint8_t>(), random >> 24);
    std::string valueBytes(provider.ConsumeIntegralInRange(0, 40), '\0');
    for (char& b : valueBytes)
        b = static_cast<char>(provider.ConsumeIntegral<std::uint8_t>());
    const std::u16string value = Value(valueBytes);
    const std::string before = provider.ConsumeRemainingBytesAsString();

    const std::string& path = SettingsPath();
    {
        // The block closes the stream, which flushes it before IniFile opens the same path.
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << before;
        Check(static_cast<bool>(out), "cannot write the settings file");
    }
    const IniFile file(path);
    // Must be read before the write, as the reference for the later comparison. A key that is
    // absent gives "<default>" both times, so one that appears by mistake is noticed too.
    const std::u16string otherBefore = file.ReadString(readSection, readKey, u"<default>");

    try {
        file.WriteString(section, key, value);
    } catch (const Error& e) {
        fuzz::Fail("WriteString failed on a writable file", e.message());
    }

    Check(file.ReadString(section, key, u"<default>") == value, "the written value does not read back", value);
    // Left out when both names match apart from case, because the value read is then the one just
    // written.
    if (!(SameName(readSection, section) && SameName(readKey, key)))
        Check(file.ReadString(readSection, readKey, u"<default>") == otherBefore, "another key changed its value",
            otherBefore);
    CheckOtherLinesKept(before, ReadFile(path), section, key, value);
    return 0;
}
