#include <nlohmann/json.hpp>

#include "cli/Commands.h"
#include "cli/JsonOutput.h"
#include "cli/Options.h"
#include "convert/Translation.h"
#include "convert/Utf.h"
#include "files/Paths.h"
#include "session/DocumentSession.h"

namespace tavirel {
namespace {

constexpr std::string_view kOnlyInDestination = TrMark("seulement dans une destination : aucun lecteur ne l'applique");

// One line per keyword: its shown value, or the message of a damaged one.
std::string TextValues(const PerKeyword<std::u16string>& shown, const PerKeyword<std::u16string>& damage,
    const PerKeyword<bool>& onlyInDestination)
{
    std::string text;
    for (std::size_t i = 0; i < MarginCount; ++i) {
        text += std::string(MarginKeywords[i].key) + "\t" + ToUtf8(damage[i].empty() ? shown[i] : damage[i]);
        if (onlyInDestination[i])
            text += " (" + Tr(kOnlyInDestination) + ")";
        text += "\n";
    }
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

// How show writes each file, as it is read: the document's values, each
// section's, then what closes it; and what stands for a file that failed.
class ShowWriter {
public:
    virtual ~ShowWriter() = default;
    virtual std::string Head(const std::string& file, const DocumentReport& report) const = 0;
    virtual std::string Section(const SectionReport& section, bool first) const = 0;
    virtual std::string Tail(bool anySection) const = 0;
    // Written on standard output after the error itself.
    virtual std::string Failure(const std::string& file, const std::string& reason) const = 0;
};

// Lines of text, the file's name first when named.
class TextWriter final : public ShowWriter {
public:
    explicit TextWriter(bool named) : named_(named) { }

    std::string Head(const std::string& file, const DocumentReport& report) const override
    {
        return (named_ ? EscapedName(file) + "\n" : std::string()) +
            TextValues(report.shown, report.damage, report.onlyInDestination);
    }
    std::string Section(const SectionReport& section, bool) const override
    {
        std::string notes = section.landscape ? Tr("paysage") : "";
        if (section.mirror)
            notes += (notes.empty() ? "" : ", ") + Tr("miroir");
        return "section " + std::to_string(section.number) + (notes.empty() ? "" : " (" + notes + ")") + "\n" +
            TextValues(section.shown, section.damage, {});
    }
    std::string Tail(bool) const override { return {}; }
    std::string Failure(const std::string&, const std::string&) const override { return {}; }

private:
    bool named_;
};

// One JSON object per file, on one line; the sections in its "sections".
class JsonWriter final : public ShowWriter {
public:
    std::string Head(const std::string& file, const DocumentReport& report) const override
    {
        nlohmann::ordered_json object = JsonFileObject(file);
        object["encoding"] = report.encoding;
        object["mirror"] = report.mirror;
        JsonValues(object, report.digits, report.damage, report.onlyInDestination);
        std::string text = Dumped(object);
        text.pop_back();  // the sections go before the closing brace
        return text;
    }
    std::string Section(const SectionReport& section, bool first) const override
    {
        nlohmann::ordered_json object = {
            {"section", section.number}, {"landscape", section.landscape}, {"mirror", section.mirror}};
        JsonValues(object, section.digits, section.damage, {});
        return (first ? ",\"sections\":[" : ",") + Dumped(object);
    }
    std::string Tail(bool anySection) const override { return anySection ? "]}\n" : "}\n"; }
    std::string Failure(const std::string& file, const std::string& reason) const override
    {
        return JsonFailure(file, reason);
    }
};

void DeclareOptions(OptionTable& options, CommandLine& line)
{
    options.Flag("--json", TrMark("un objet JSON par fichier, sur une ligne"), line.json);
    options.Flag("-H,--with-filename", TrMark("nomme chaque FICHIER, même seul"));
    options.Flag("--no-filename", TrMark("ne nomme aucun FICHIER"));
    DeclareFileList(options, line);
    options.Then([&options, &line] {
        // The last one of -H and --no-filename wins, as in grep.
        const auto last = std::ranges::find_if(options.args().rbegin(), options.args().rend(),
            [](const std::string& a) { return a == "-H" || a == "--with-filename" || a == "--no-filename"; });
        if (last != options.args().rend())
            line.withFilename = *last != "--no-filename";
        if (line.files.empty() && !line.filesFrom)
            throw UsageError{Tr("show attend au moins un FICHIER")};
    });
}

int Show(const CommandLine& line, const CliEnvironment& environment, std::ostream& out, std::ostream& err)
{
    const std::vector<std::string> files = BatchFiles(line);
    const StandardInput input(files);
    const bool named = line.withFilename.value_or(files.size() > 1);
    const bool errorsNamed = files.size() > 1 || line.withFilename.value_or(false);
    const TextWriter text(named);
    const JsonWriter json;
    const ShowWriter& writer = line.json ? static_cast<const ShowWriter&>(json) : text;
    // Each file is written as it is read, in the files' order: nothing grows with its sections.
    OrderedOutput ordered(out);
    std::vector<char> started(files.size(), 0);  // by file: whether part of it is written
    const auto task = [&](std::size_t i) {
        return input.Named(Attempt(files[i], errorsNamed, [&](FileOutcome&) {
            const auto write = [&](const std::string& part) {
                StopIfInterrupted(environment);
                started[i] = 1;
                ordered.Write(i, part);
            };
            bool anySection = false;
            ReadDocument(
                input.PathOf(files[i]), environment.numbers,
                [&](const SectionReport& section) {
                    write(writer.Section(section, !anySection));
                    anySection = true;
                },
                [&](const DocumentReport& report) { write(writer.Head(files[i], report)); });
            write(writer.Tail(anySection));
        }));
    };
    bool anyFailed = false;
    const BatchEnd end = RunBatch(
        files.size(), ParallelFiles(line, environment, err), task,
        [&](std::size_t i, const FileOutcome& outcome) {
            if (outcome.failed) {
                anyFailed = true;
                // A file that failed half-way ends its line before its error's.
                if (started[i] && line.json)
                    out << "\n";
                out.flush();
                err << outcome.error << "\n" << std::flush;
                out << writer.Failure(files[i], outcome.reason);
            }
            return static_cast<bool>(out);  // once output fails, nothing more can be shown
        },
        environment.progress, out, err, environment.interruption, &ordered);
    if (end.signal != 0)
        return ReportInterruption(end, files, err);
    return anyFailed ? 1 : 0;
}

}  // namespace

const Command ShowCommand{
    .name = "show",
    .synopsis = TrMark("  tavirel-cli show [--json] [-H | --no-filename] [LISTE] [--] FICHIER...\n"),
    .summary = TrMark("affiche les valeurs actuelles de chaque FICHIER (- : l'entrée standard), précédées de son "
                      "nom quand il y en a plusieurs, puis celles de chaque section quand il y en a plusieurs"),
    .details = {},
    .declare = DeclareOptions,
    .run = Show,
};

}  // namespace tavirel
