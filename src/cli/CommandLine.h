#pragma once
// The command line of tavirel-cli: its usage text and what its arguments ask.

#include <optional>
#include <string>
#include <vector>

#include "keywords/MarginKeywords.h"

namespace tavirel {

// The short usage shown after a wrong usage, and the details --help adds,
// in the user's language.
std::string UsageText();
std::string DetailsText();

// A wrong command line: its message, in the user's language, follows
// "tavirel-cli : " (exit status 2).
struct UsageError {
    std::string message;
};

struct CommandLine {
    std::string command;  // "show", "apply", "help" or "version"
    std::vector<std::string> files;
    bool json = false;
    std::optional<std::string> output;
    std::optional<std::string> directory;
    bool inPlace = false;
    std::optional<std::string> backupSuffix;
    bool force = false;
    std::optional<std::string> settings;
    std::optional<unsigned> jobs;
    PerKeyword<std::optional<std::string>> values;  // as typed, last one given wins
};

// Reads the arguments that follow the program's name. Raises UsageError.
CommandLine ParseCommandLine(const std::vector<std::string>& args);

}  // namespace tavirel
