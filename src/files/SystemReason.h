#pragma once
// The system's own words for why something failed.

#include <string>

namespace tavirel {

// The system's text for an error number, in the language of LC_MESSAGES
// (whatever LC_CTYPE says), without trailing blanks, control characters or
// periods. Every message that gives the system's reason takes it from here.
std::u16string SystemReason(int errorNumber);

}  // namespace tavirel
