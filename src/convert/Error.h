#pragma once
// The one error type raised by Tavirel's own code. It carries the message the
// user sees; only the entry points of the window and of the command line catch it.

#include <exception>
#include <string>

namespace tavirel {

class Error : public std::exception {
public:
    explicit Error(std::u16string message);
    const std::u16string& message() const noexcept { return message_; }
    const char* what() const noexcept override { return utf8_.c_str(); }

private:
    std::u16string message_;
    std::string utf8_;
};

// The message as the error display shows it: a period is appended unless the
// last character is a period or has a lower character code (blank, control
// character, or an ASCII sign from '!' to '-').
std::u16string DisplayMessage(std::u16string_view message);

// Fills the single %s or %d of a message pattern.
std::u16string FormatMessage(std::u16string_view pattern, std::u16string_view argument);

// The same for UTF-8 text (command line messages). The arguments are copied
// byte for byte: a file name need not be valid UTF-8.
std::string FormatMessage(std::string_view pattern, std::string_view argument);
std::string FormatMessage(std::string_view pattern, std::string_view first, std::string_view second);

// Fills the two %s or %d of a message pattern, in order.
std::u16string FormatMessage(std::u16string_view pattern, std::u16string_view first, std::u16string_view second);

// Fills the three %s or %d of a message pattern, in order.
std::u16string FormatMessage(
    std::u16string_view pattern, std::u16string_view first, std::u16string_view second, std::u16string_view third);
std::string FormatMessage(
    std::string_view pattern, std::string_view first, std::string_view second, std::string_view third);

}  // namespace tavirel
