#pragma once
// The command line of tavirel-cli: its usage text and what its arguments ask.

#include <optional>
#include <string>
#include <vector>

#include "keywords/MarginKeywords.h"
#include "session/DesiredValues.h"
#include "session/PageMode.h"

namespace tavirel {

struct Command;

// The usage of every command and the terms it uses, in the user's language.
std::string UsageText();
// What --help prints: the usage, the commands and what is true of them all.
std::string HelpText();
// What "COMMAND --help" prints: its usage, what it does and its options.
std::string HelpText(const Command& command);
// The line that follows a usage error.
std::string HelpHint();

// A wrong command line: its message, in the user's language, follows
// "tavirel-cli : " (exit status 2).
struct UsageError {
    std::string message;
};

struct CommandLine {
    std::string command;  // a command's name (see AllCommands), "help" or "version"
    bool help = false;  // "COMMAND --help": that command's help, nothing done
    std::vector<std::string> files;
    bool json = false;
    std::optional<std::string> output;
    std::optional<std::string> directory;
    bool inPlace = false;
    std::optional<std::string> backupSuffix;
    bool force = false;
    // --force-page: writes a page that cannot exist (see PageFaults) all the same.
    bool forcePage = false;
    std::optional<std::string> settings;
    bool useTemplate = false;  // --template: the window's settings file
    std::optional<unsigned> jobs;
    // Whether show names each file: -H yes, --no-filename no, by default
    // only when there are several.
    std::optional<bool> withFilename;
    // --files-from: a file of names, one a line ("-" for standard input),
    // or separated by NUL bytes with -0 (see ReadFileList).
    std::optional<std::string> filesFrom;
    bool nullSeparated = false;
    bool complete = false;
    PageOrientation orientation = PageOrientation::Keep;
    // --keep-text-block: each section's margins keep its text block on the
    // paper --format asks (complete mode).
    bool keepTextBlock = false;
    // --mirror (true) or --no-mirror (false); nothing keeps the document's.
    std::optional<bool> mirror;
    // assemble --page-numbers document: one numbering for the whole
    // document instead of each part's own.
    bool documentPageNumbers = false;
    // The desired values the options give, in twips (an empty DesiredValue,
    // "--margl=", keeps the document's number): --format and --margins
    // first, then each --KEY=VALUE (the last one given of a key wins;
    // --gutter sets the sections' "\guttersxn" too, unless it is given).
    // Nothing where no option gives one.
    PerKeyword<std::optional<DesiredValue>> values;
    // The unit each value was given in ("cm", "mm", "in" or "pt"; empty for
    // twips and for sizes --format gives), for check to speak in it.
    PerKeyword<std::string> units;
    // check --strict: what AbiWord alone lays out otherwise fails the check
    // too (by default it is a note).
    bool strict = false;
};

// Reads the arguments that follow the program's name. Raises UsageError.
CommandLine ParseCommandLine(const std::vector<std::string>& args);

// The known name nearest to typed, when it is near enough to be what the
// user meant: one or two letters missing, extra, wrong or swapped.
std::optional<std::string> NearestName(const std::string& typed, const std::vector<std::string>& known);

}  // namespace tavirel
