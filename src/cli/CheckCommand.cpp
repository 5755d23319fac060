#include "cli/Commands.h"
#include "cli/JsonOutput.h"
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

// {"section": 2, "keyword": "margl", "found": "1800", "wanted": "1134"}, with
// "fault" or "note" in place of the last three where the difference is one.
nlohmann::ordered_json DifferenceObject(const PageDifference& difference)
{
    nlohmann::ordered_json object = {{"section", difference.section}};
    if (!difference.fault.empty()) {
        object["fault"] = difference.fault;
    } else if (!difference.note.empty()) {
        object["note"] = difference.note;
    } else {
        object["keyword"] =
            difference.keyword ? std::string(MarginKeywords[*difference.keyword].key) : std::string("orientation");
        object["found"] = difference.found;
        object["wanted"] = difference.wanted;
    }
    return object;
}

}  // namespace

int Check(const CommandLine& line, const CliEnvironment& environment, std::ostream& out, std::ostream& err)
{
    const DesiredValues values = DesiredFrom(line, environment);
    const std::vector<std::string> files = BatchFiles(line);
    const bool named = files.size() > 1;
    // With --json every file has its line: whether it differs, by file (each task writes its own).
    std::vector<char> differing(files.size(), 0);
    const auto task = [&](std::size_t i) {
        // Each difference names its file; an error does when several files are named, as show's do.
        return Attempt(files[i], named, [&](FileOutcome& outcome) {
            if (!line.json) {
                CheckDocument(files[i], values, line.orientation, line.mirror,
                    [&](const PageDifference& difference) { outcome.output += DifferenceLine(files[i], difference); });
                return;
            }
            nlohmann::ordered_json object = JsonFileObject(files[i]);
            object["differences"] = nlohmann::ordered_json::array();
            CheckDocument(files[i], values, line.orientation, line.mirror, [&](const PageDifference& difference) {
                object["differences"].push_back(DifferenceObject(difference));
            });
            differing[i] = !object["differences"].empty();
            outcome.output = Dumped(object) + "\n";
        });
    };
    bool anyFailed = false;
    const BatchEnd end = RunBatch(
        files.size(), ParallelFiles(line, environment, err), task,
        [&](std::size_t i, const FileOutcome& outcome) {
            if (outcome.failed) {
                out.flush();
                err << outcome.error << "\n" << std::flush;
            }
            anyFailed = anyFailed || outcome.failed || (line.json ? differing[i] != 0 : !outcome.output.empty());
            out << (outcome.failed && line.json ? JsonFailure(files[i], outcome.reason) : outcome.output);
            return static_cast<bool>(out);
        },
        environment.progress, out, err, environment.interruption);
    if (end.signal != 0)
        return ReportInterruption(end, files, err);
    return anyFailed ? 1 : 0;
}

}  // namespace tavirel
