#include <nlohmann/json.hpp>

#include "cli/Commands.h"
#include "convert/Utf.h"
#include "session/DocumentSession.h"

namespace tavirel {
namespace {

constexpr char kOnlyInDestination[] = " (seulement dans une destination : aucun lecteur ne l'applique)";

// One line per keyword: its shown value, or the message of a damaged one.
std::string TextValues(const PerKeyword<std::u16string>& shown, const PerKeyword<std::u16string>& damage,
    const PerKeyword<bool>& onlyInDestination)
{
    std::string text;
    for (std::size_t i = 0; i < MarginCount; ++i) {
        text += std::string(MarginKeywords[i].key) + "\t" + ToUtf8(damage[i].empty() ? shown[i] : damage[i]);
        text += onlyInDestination[i] ? kOnlyInDestination : "";
        text += "\n";
    }
    return text;
}

std::string TextReport(const std::string& file, const DocumentReport& report, bool named)
{
    std::string text = named ? file + "\n" : std::string();
    text += TextValues(report.shown, report.damage, report.onlyInDestination);
    for (const SectionReport& section : report.sections)
        text += "section " + std::to_string(section.number) + (section.landscape ? " (paysage)" : "") + "\n" +
            TextValues(section.shown, section.damage, {});
    return text;
}

// "values": each keyword's digits or null; "notes", only for the keywords
// that have one: the message of a damaged value ("error") or a value no
// reader applies ("inDestinationOnly": true).
void JsonValues(nlohmann::ordered_json& object, const PerKeyword<std::optional<std::string>>& digits,
    const PerKeyword<std::u16string>& damage, const PerKeyword<bool>& onlyInDestination)
{
    nlohmann::ordered_json values = nlohmann::ordered_json::object();
    nlohmann::ordered_json notes = nlohmann::ordered_json::object();
    for (std::size_t i = 0; i < MarginCount; ++i) {
        const std::string key(MarginKeywords[i].key);
        values[key] = digits[i] ? nlohmann::ordered_json(*digits[i]) : nlohmann::ordered_json(nullptr);
        if (!damage[i].empty())
            notes[key]["error"] = ToUtf8(damage[i]);
        if (onlyInDestination[i])
            notes[key]["inDestinationOnly"] = true;
    }
    object["values"] = values;
    if (!notes.empty())
        object["notes"] = notes;
}

std::string JsonReport(const std::string& file, const DocumentReport& report)
{
    nlohmann::ordered_json object = {{"file", file}, {"encoding", report.encoding}};
    JsonValues(object, report.digits, report.damage, report.onlyInDestination);
    if (!report.sections.empty()) {
        nlohmann::ordered_json sections = nlohmann::ordered_json::array();
        for (const SectionReport& section : report.sections) {
            nlohmann::ordered_json one = {{"section", section.number}, {"landscape", section.landscape}};
            JsonValues(one, section.digits, section.damage, {});
            sections.push_back(one);
        }
        object["sections"] = sections;
    }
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
