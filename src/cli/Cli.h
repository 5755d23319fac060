#pragma once
// The command-line front door: shows a document's current values or writes a
// rewritten copy, for scripts and batch work.

#include <ostream>
#include <string>
#include <vector>

#include "convert/Conversions.h"

namespace tavirel {

struct CliEnvironment {
    NumberFormat numbers;
    std::string settingsPath;  // used by apply unless --settings names another
};

// The user's LC_NUMERIC settings (decimal separator, thousands separator or
// none), read without touching the process's C locale.
NumberFormat NumberFormatFromEnvironment();

// Runs one command; returns the exit status (0 done, 1 error, 2 wrong usage).
int RunCli(
    const std::vector<std::string>& args, const CliEnvironment& environment, std::ostream& out, std::ostream& err);

}  // namespace tavirel
