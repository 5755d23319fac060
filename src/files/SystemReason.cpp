#include "files/SystemReason.h"

#include <libintl.h>

#include <cstring>

#include "convert/Utf.h"

namespace tavirel {

std::u16string SystemReason(int errorNumber)
{
    // The C library's texts follow LC_MESSAGES; ask for them in UTF-8 whatever
    // LC_CTYPE is, since they are decoded as UTF-8 below.
    [[maybe_unused]] static const bool inUtf8 = ::bind_textdomain_codeset("libc", "UTF-8") != nullptr;
    char buffer[512];
    const char* text = ::strerror_r(errorNumber, buffer, sizeof buffer);
    std::u16string reason = FromUtf8(text ? text : "");
    while (!reason.empty() && (reason.back() <= u' ' || reason.back() == u'.'))
        reason.pop_back();
    return reason;
}

}  // namespace tavirel
