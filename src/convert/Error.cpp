#include "convert/Error.h"

#include "convert/Utf.h"

namespace tavirel {

Error::Error(std::u16string message) : message_(std::move(message)), utf8_(ToUtf8(message_)) { }

std::u16string DisplayMessage(std::u16string_view message)
{
    std::u16string shown(message);
    if (shown.empty() || shown.back() > u'.')
        shown += u'.';
    return shown;
}

std::u16string FormatMessage(std::u16string_view pattern, std::u16string_view argument)
{
    std::u16string out;
    out.reserve(pattern.size() + argument.size());
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == u'%' && i + 1 < pattern.size() && (pattern[i + 1] == u's' || pattern[i + 1] == u'd')) {
            out += argument;
            ++i;
        } else {
            out += pattern[i];
        }
    }
    return out;
}

}  // namespace tavirel
