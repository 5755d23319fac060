#include <nlohmann/json.hpp>

#include "cli/Commands.h"
#include "convert/Utf.h"
#include "session/DocumentSession.h"

namespace tavirel {
namespace {

std::string TextReport(const std::string& file, const DocumentReport& report, bool named)
{
    std::string text = named ? file + "\n" : std::string();
    for (std::size_t i = 0; i < MarginCount; ++i)
        text += std::string(MarginKeywords[i].key) + "\t" + ToUtf8(report.shown[i]) + "\n";
    return text;
}

std::string JsonReport(const std::string& file, const DocumentReport& report)
{
    nlohmann::ordered_json values = nlohmann::ordered_json::object();
    for (std::size_t i = 0; i < MarginCount; ++i)
        values[std::string(MarginKeywords[i].key)] =
            report.digits[i] ? nlohmann::ordered_json(*report.digits[i]) : nlohmann::ordered_json(nullptr);
    const nlohmann::ordered_json object = {{"file", file}, {"encoding", report.encoding}, {"values", values}};
    // A file name that is not UTF-8 is shown with U+FFFD rather than refused.
    return object.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
}

}  // namespace

int Show(const CommandLine& line, const CliEnvironment& environment, std::ostream& out, std::ostream& err)
{
    const std::vector<std::string>& files = line.files;
    const bool named = files.size() > 1;
    const auto task = [&](std::size_t i) {
        return Attempt(files[i], named, [&](FileOutcome& outcome) {
            const DocumentReport report = ReadDocument(files[i], environment.numbers);
            outcome.output = line.json ? JsonReport(files[i], report) : TextReport(files[i], report, named);
        });
    };
    bool anyFailed = false;
    RunBatch(
        files.size(), line.jobs.value_or(environment.processors), task,
        [&](std::size_t, const FileOutcome& outcome) {
            if (outcome.failed) {
                anyFailed = true;
                out.flush();
                err << outcome.error << "\n" << std::flush;
            }
            out << outcome.output;
            return static_cast<bool>(out);  // once output fails, nothing more can be shown
        },
        environment.progress, out, err);
    return anyFailed ? 1 : 0;
}

}  // namespace tavirel
