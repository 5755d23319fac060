#pragma once
// The commands of tavirel-cli, one file each, and what they share.

#include <exception>
#include <functional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cli/Batch.h"
#include "cli/Cli.h"
#include "cli/CommandLine.h"
#include "session/DesiredValues.h"

namespace tavirel {

class OptionTable;

// A command of tavirel-cli, declared in its own file beside what it does: its
// usage and help, the options it takes with their checks, and its work. To
// add one, define its Command in its file and list it in AllCommands.
struct Command {
    std::string_view name;  // "show"
    // French, marked TrMark: its usage lines ("  tavirel-cli show ...\n");
    // the terms they use in capitals (LISTE, VALEURS...) are explained after
    // them (see UsageTerms).
    std::string_view synopsis;
    std::string_view summary;  // French, marked: what it does, for --help
    std::string_view details;  // French, marked: what its --help says after its options, or empty
    // Declares its options on options, reading them into line (see OptionTable::Then).
    void (*declare)(OptionTable& options, CommandLine& line);
    // Does the work. Returns the exit status.
    int (*run)(const CommandLine& line, const CliEnvironment& environment, std::ostream& out, std::ostream& err);
};

extern const Command ShowCommand;
extern const Command ApplyCommand;
extern const Command CheckCommand;
extern const Command AssembleCommand;

// Every command, in the order --help lists them.
std::span<const Command* const> AllCommands();

// The command named name, or null.
const Command* FindCommand(std::string_view name);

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

// "-" as a FICHIER of show, check or apply: standard input, copied once
// into an unnamed temporary file when a file of files is "-", so that it can
// be read more than once.
class StandardInput {
public:
    explicit StandardInput(const std::vector<std::string>& files);
    ~StandardInput();
    StandardInput(const StandardInput&) = delete;
    StandardInput& operator=(const StandardInput&) = delete;

    // What to read for file: file itself, or the copy of standard input for "-".
    std::string PathOf(const std::string& file) const;
    // outcome, its messages naming "-" where they name the copy.
    FileOutcome Named(FileOutcome outcome) const;

private:
    int fd_ = -1;
    std::string path_;  // of the copy, through /proc/self/fd
};

// Writes the file at path to out, for "-o -".
void CopyToOutput(const std::string& path, std::ostream& out);

}  // namespace tavirel
