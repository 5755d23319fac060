/*
 * Runs one command of the tool, from its argument list to its exit status. RunCli calls Run, which
 * parses the arguments, hands them to the command and turns exceptions into a message and a
 * status; RunCli then folds in a pending signal and a failed write to out. The other two functions
 * read the number format and the processor count from the system.
 */
#include "cli/Cli.h"

#include <langinfo.h>
#include <locale.h>
#include <sched.h>

#include <algorithm>
#include <thread>

#include "cli/Commands.h"
#include "cli/DescriptorOutput.h"
#include "convert/Error.h"
#include "convert/Translation.h"
#include "convert/Utf.h"

#ifndef TAVIREL_VERSION
#define TAVIREL_VERSION "?"
#endif

namespace tavirel {
namespace {

int Run(const std::vector<std::string>& args, const CliEnvironment& environment, std::ostream& out, std::ostream& err)
{
    try {
        // Takes the raw arguments: ParseCommandLine would refuse this word as an unknown command.
        if (!args.empty() && args.front() == "assemble")
            return Assemble(args, out, err);
        const CommandLine line = ParseCommandLine(args);
        if (line.command == "help")
            out << UsageText() << DetailsText();
        else if (line.command == "version")
            out << "tavirel-cli " TAVIREL_VERSION "\n";
        else if (line.command == "show")
            return Show(line, environment, out, err);
        else if (line.command == "check")
            return Check(line, environment, out, err);
        else
            return Apply(line, environment, out, err);
        return 0;
    } catch (const UsageError& e) {
        err << FormatMessage(Tr("tavirel-cli : %s"), e.message) << "\n" << UsageText();
        return 2;
    } catch (...) {
        err << MessageOf(std::current_exception()) << "\n";
        return 1;
    }
}

}  // namespace

NumberFormat NumberFormatFromEnvironment()
{
    NumberFormat format;
    const locale_t numeric = ::newlocale(LC_NUMERIC_MASK, "", static_cast<locale_t>(nullptr));
    if (numeric == static_cast<locale_t>(nullptr))
        return format;  // the locale cannot be queried: "." and ","
    // Copied before freelocale, since the returned strings belong to the locale.
    const std::u16string decimal = FromUtf8(::nl_langinfo_l(RADIXCHAR, numeric));
    const std::u16string thousands = FromUtf8(::nl_langinfo_l(THOUSEP, numeric));
    ::freelocale(numeric);
    if (!decimal.empty())
        format.decimalSeparator = decimal.front();
    // An empty separator means no grouping, as in the C locale, which gives "." and none.
    format.thousandsSeparator = thousands.empty() ? std::nullopt : std::optional<char16_t>(thousands.front());
    return format;
}

unsigned AvailableProcessors()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
        return static_cast<unsigned>(CPU_COUNT(&set));
    // hardware_concurrency may return 0 when the count is unknown.
    return std::max(1u, std::thread::hardware_concurrency());
}

int RunCli(
    const std::vector<std::string>& args, const CliEnvironment& environment, std::ostream& out, std::ostream& err)
{
    // Signal 2 turns 0 into 130; a status of 128 or more is kept.
    int status = Run(args, environment, out, err);
    // A signal that came during a single file, which was finished.
    if (const int signal = environment.interruption ? environment.interruption() : 0; signal != 0 && status < 128)
        status = 128 + signal;
    // Buffered output may fail only here, so out is tested after the flush.
    out.flush();
    if (!out) {
        const std::string reason = WriteFailureReason(out);
        err << Tr("Erreur d'écriture sur la sortie standard") << (reason.empty() ? "" : ". " + reason) << ".\n";
        status = std::max(status, 1);
    }
    err.flush();
    return status;
}

}  // namespace tavirel
