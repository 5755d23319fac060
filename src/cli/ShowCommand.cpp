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

// The name of a file in a JSON object: "file" as UTF-8 text; a name that is
// not UTF-8 also gets "fileBytes", its bytes with every byte outside
// printable ASCII, and "%", written %XX, which percent-decoding undoes.
void PutFileName(nlohmann::ordered_json& object, const std::string& file)
{
    object["file"] = file;  // dumped with U+FFFD for what is not UTF-8
    if (ToUtf8(FromUtf8(file)) == file)
        return;
    std::string escaped;
    static constexpr char kHex[] = "0123456789ABCDEF";
    for (const char c : file) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte > 0x20 && byte < 0x7F && byte != '%') {
            escaped += c;
        } else {
            escaped += '%';
            escaped += kHex[byte >> 4];
            escaped += kHex[byte & 0xF];
        }
    }
    object["fileBytes"] = escaped;
}

std::string JsonLine(const nlohmann::ordered_json& object)
{
    return object.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
}

std::string JsonReport(const std::string& file, const DocumentReport& report)
{
    nlohmann::ordered_json values = nlohmann::ordered_json::object();
    for (std::size_t i = 0; i < MarginCount; ++i)
        values[std::string(MarginKeywords[i].key)] =
            report.digits[i] ? nlohmann::ordered_json(*report.digits[i]) : nlohmann::ordered_json(nullptr);
    nlohmann::ordered_json object = nlohmann::ordered_json::object();
    PutFileName(object, file);
    object["encoding"] = report.encoding;
    object["values"] = values;
    return JsonLine(object);
}

std::string JsonFailure(const std::string& file, const std::string& reason)
{
    nlohmann::ordered_json object = nlohmann::ordered_json::object();
    PutFileName(object, file);
    object["error"] = reason;
    return JsonLine(object);
}

}  // namespace

int Show(const CommandLine& line, const CliEnvironment& environment, std::ostream& out, std::ostream& err)
{
    const std::vector<std::string> files = BatchFiles(line);
    const bool named = line.withFilename.value_or(files.size() > 1);
    const bool errorsNamed = files.size() > 1 || line.withFilename.value_or(false);
    const auto task = [&](std::size_t i) {
        return Attempt(files[i], errorsNamed, [&](FileOutcome& outcome) {
            const DocumentReport report = ReadDocument(files[i], environment.numbers);
            outcome.output = line.json ? JsonReport(files[i], report) : TextReport(files[i], report, named);
        });
    };
    bool anyFailed = false;
    const BatchEnd end = RunBatch(
        files.size(), ParallelFiles(line, environment, err), task,
        [&](std::size_t i, const FileOutcome& outcome) {
            if (outcome.failed) {
                anyFailed = true;
                out.flush();
                err << outcome.error << "\n" << std::flush;
                if (line.json)
                    out << JsonFailure(files[i], outcome.reason);
            }
            out << outcome.output;
            return static_cast<bool>(out);  // once output fails, nothing more can be shown
        },
        environment.progress, out, err, environment.interruption);
    if (end.signal != 0)
        return ReportInterruption(end, files, err);
    return anyFailed ? 1 : 0;
}

}  // namespace tavirel
