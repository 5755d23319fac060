#pragma once
// The command-line front door: shows documents' current values or writes
// rewritten copies of them, one file or many in parallel, for scripts and
// batch work.

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "cli/Batch.h"
#include "convert/Conversions.h"

namespace tavirel {

struct CliEnvironment {
    NumberFormat numbers;
    std::string settingsPath;  // used by apply unless --settings names another
    unsigned processors = 1;  // files processed at once unless -j says otherwise
    ProgressSettings progress;
    // The signal that asks a batch to stop, or 0 (see cli/Interruption.h);
    // none when empty.
    std::function<int()> interruption;
};

// The user's LC_NUMERIC settings (decimal separator, thousands separator or
// none), read without touching the process's C locale.
NumberFormat NumberFormatFromEnvironment();

// The processors this process may run on.
unsigned AvailableProcessors();

// Runs one command; returns the exit status (0 done, 1 error, 2 wrong usage).
// A failed write to out is an error, reported with the system's reason when
// out writes through a DescriptorBuffer.
int RunCli(
    const std::vector<std::string>& args, const CliEnvironment& environment, std::ostream& out, std::ostream& err);

}  // namespace tavirel
