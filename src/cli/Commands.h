#pragma once
// The commands of tavirel-cli, one file each, and what they share.

#include <exception>
#include <functional>
#include <ostream>
#include <string>

#include "cli/Batch.h"
#include "cli/Cli.h"
#include "cli/CommandLine.h"
#include "engine/MarginValues.h"

namespace tavirel {

// The user's French message for whatever a task raised.
std::string MessageOf(std::exception_ptr error);

// Runs work for one file of a batch; its error becomes the outcome's
// message, after the file's name when several files are named.
FileOutcome Attempt(const std::string& file, bool named, const std::function<void(FileOutcome&)>& work);

// The desired values of apply and check: the settings file's (--template
// or --settings) overridden by the command line's. Raises the settings
// file's errors.
DesiredValues DesiredFrom(const CommandLine& line, const CliEnvironment& environment, std::ostream& err);

// show: prints each file's current values. Returns the exit status.
int Show(const CommandLine& line, const CliEnvironment& environment, std::ostream& out, std::ostream& err);

// apply: writes each file with the desired values. Returns the exit status.
int Apply(const CommandLine& line, const CliEnvironment& environment, std::ostream& out, std::ostream& err);

// check: prints each place where a file's page differs from the one asked.
// Returns 0 when none does and every file could be read, 1 otherwise.
int Check(const CommandLine& line, const CliEnvironment& environment, std::ostream& out, std::ostream& err);

}  // namespace tavirel
