#pragma once
// The commands of tavirel-cli, one file each, and what they share.

#include <exception>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "cli/Batch.h"
#include "cli/Cli.h"
#include "cli/CommandLine.h"
#include "session/DesiredValues.h"

namespace tavirel {

// The user's French message for whatever a task raised.
std::string MessageOf(std::exception_ptr error);

// Runs work for one file of a batch; its error becomes the outcome's
// message, after the file's name (see EscapedName) when several files are
// named, or when the message does not name the file (a bad byte).
FileOutcome Attempt(const std::string& file, bool named, const std::function<void(FileOutcome&)>& work);

// Raises Interrupted when a signal has asked the batch to stop: show and
// check, which write nothing, stop at once.
void StopIfInterrupted(const CliEnvironment& environment);

// The desired values of apply and check: the settings file's (--template
// or --settings) overridden by the command line's. Raises the settings
// file's errors: one that is there but cannot be read is one, and so is a
// missing one named by --settings.
DesiredValues DesiredFrom(const CommandLine& line, const CliEnvironment& environment);

// The files a command works on: those named on the command line, then those
// of --files-from. Raises "Impossible d'ouvrir le fichier "…". " and the
// reason when the list cannot be read.
std::vector<std::string> BatchFiles(const CommandLine& line);

// The names in the list at source ("-" for standard input), one a line or,
// with nullSeparated, ended by NUL bytes; empty names are skipped. Raises
// like BatchFiles.
std::vector<std::string> ReadFileList(const std::string& source, bool nullSeparated);

// How many files a batch of count files works on at once: -j or one per
// processor, but no more than the open-file limit allows, each file in
// flight needing DescriptorsPerFile descriptors; says so on err when it
// lowers what -j asked.
unsigned ParallelFiles(const CommandLine& line, const CliEnvironment& environment, std::ostream& err);
inline constexpr unsigned DescriptorsPerFile = 4;

// After a batch stopped by a signal: says on err how many files were done
// and names the others; returns the exit status, 128 + the signal.
int ReportInterruption(const BatchEnd& end, const std::vector<std::string>& files, std::ostream& err);

// show: prints each file's current values. Returns the exit status.
int Show(const CommandLine& line, const CliEnvironment& environment, std::ostream& out, std::ostream& err);

// apply: writes each file with the desired values. Returns the exit status.
int Apply(const CommandLine& line, const CliEnvironment& environment, std::ostream& out, std::ostream& err);

// check: prints each place where a file's page differs from the one asked.
// Returns 0 when none does and every file could be read, 1 otherwise.
int Check(const CommandLine& line, const CliEnvironment& environment, std::ostream& out, std::ostream& err);

}  // namespace tavirel
