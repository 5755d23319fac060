/*
 * Carries a UTF-16 message in an exception and builds such messages from patterns. The
 * FormatMessage overloads pack their one to three arguments into a list and hand it to the Fill
 * template, which serves both UTF-16 and UTF-8. Error converts its text to UTF-8 once, at
 * construction, so that what() only returns a stored pointer.
 */
#include "convert/Error.h"

#include <initializer_list>

#include "convert/Utf.h"

namespace tavirel {

// message_ is declared before utf8_, so it already holds the text when ToUtf8 reads it; swapping
// the two fields would break this.
Error::Error(std::u16string message) : message_(std::move(message)), utf8_(ToUtf8(message_)) { }

std::u16string DisplayMessage(std::u16string_view message)
{
    std::u16string shown(message);
    // The empty test comes first because back() needs a character; an empty message becomes ".".
    if (shown.empty() || shown.back() > u'.')
        shown += u'.';
    return shown;
}

namespace {

// Each %s or %d takes the next argument; the last one fills any further.
template <typename Char>
std::basic_string<Char> Fill(
    std::basic_string_view<Char> pattern, std::initializer_list<std::basic_string_view<Char>> arguments)
{
    std::basic_string<Char> out;
    out.reserve(pattern.size() + 64);
    const std::basic_string_view<Char>* next = arguments.begin();
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        // A '%' at the end of the pattern, or before another character, is copied as it stands.
        if (pattern[i] == Char('%') && i + 1 < pattern.size() &&
            (pattern[i + 1] == Char('s') || pattern[i + 1] == Char('d'))) {
            // The argument is not scanned again, so a "%s" inside a file name stays as it is.
            out += *next;
            if (next + 1 != arguments.end())
                ++next;
            ++i;
        } else {
            out += pattern[i];
        }
    }
    return out;
}

}  // namespace

std::u16string FormatMessage(std::u16string_view pattern, std::u16string_view argument)
{
    return Fill(pattern, {argument});
}

std::string FormatMessage(std::string_view pattern, std::string_view argument) { return Fill(pattern, {argument}); }

std::string FormatMessage(std::string_view pattern, std::string_view first, std::string_view second)
{
    return Fill(pattern, {first, second});
}

std::u16string FormatMessage(std::u16string_view pattern, std::u16string_view first, std::u16string_view second)
{
    return Fill(pattern, {first, second});
}

std::u16string FormatMessage(
    std::u16string_view pattern, std::u16string_view first, std::u16string_view second, std::u16string_view third)
{
    return Fill(pattern, {first, second, third});
}

std::string FormatMessage(
    std::string_view pattern, std::string_view first, std::string_view second, std::string_view third)
{
    return Fill(pattern, {first, second, third});
}

}  // namespace tavirel
