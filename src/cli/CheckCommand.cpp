#include "cli/Commands.h"
#include "convert/Error.h"
#include "convert/Translation.h"
#include "files/Paths.h"
#include "session/DocumentSession.h"
#include "session/PageCheck.h"

namespace tavirel {
namespace {

// "rapport.rtf : section 2 : margl : 1800 au lieu de 1134", or "rapport.rtf :
// section 1 : page impossible : margl 6236 + margr 6236 ≥ paperw 11906 : …"
std::string DifferenceLine(const std::string& file, const PageDifference& difference)
{
    const std::string where =
        FormatMessage(Tr("%s : section %s"), EscapedName(file), std::to_string(difference.section));
    if (!difference.fault.empty())
        return FormatMessage(Tr("%s : page impossible : %s"), where, difference.fault) + "\n";
    if (!difference.note.empty())
        return FormatMessage(Tr("%s : %s"), where, difference.note) + "\n";
    const std::string word =
        difference.keyword ? std::string(MarginKeywords[*difference.keyword].key) : std::string("orientation");
    const std::string what = FormatMessage(Tr("%s au lieu de %s"), difference.found, difference.wanted);
    return FormatMessage(Tr("%s : %s"), FormatMessage(Tr("%s : %s"), where, word), what) + "\n";
}

}  // namespace

int Check(const CommandLine& line, const CliEnvironment& environment, std::ostream& out, std::ostream& err)
{
    const DesiredValues values = DesiredFrom(line, environment);
    const std::vector<std::string> files = BatchFiles(line);
    const bool named = files.size() > 1;
    const auto task = [&](std::size_t i) {
        // Each difference names its file; an error does when several files are named, as show's do.
        return Attempt(files[i], named, [&](FileOutcome& outcome) {
            CheckDocument(files[i], values, line.orientation,
                [&](const PageDifference& difference) { outcome.output += DifferenceLine(files[i], difference); });
        });
    };
    bool anyFailed = false;
    const BatchEnd end = RunBatch(
        files.size(), ParallelFiles(line, environment, err), task,
        [&](std::size_t, const FileOutcome& outcome) {
            if (outcome.failed) {
                out.flush();
                err << outcome.error << "\n" << std::flush;
            }
            anyFailed = anyFailed || outcome.failed || !outcome.output.empty();
            out << outcome.output;
            return static_cast<bool>(out);
        },
        environment.progress, out, err, environment.interruption);
    if (end.signal != 0)
        return ReportInterruption(end, files, err);
    return anyFailed ? 1 : 0;
}

}  // namespace tavirel
