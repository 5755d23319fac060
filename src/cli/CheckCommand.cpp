#include "cli/Commands.h"
#include "cli/JsonOutput.h"
#include "cli/Options.h"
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

void DeclareOptions(OptionTable& options, CommandLine& line)
{
    options.Flag("--json", TrMark("un objet JSON par fichier, sur une ligne"), line.json);
    DeclareOrientation(options, line,
        TrMark("garde l'orientation de chaque section (par défaut : l'une ou l'autre convient) ou exige la même de "
               "toutes"));
    DeclareMirror(options, line, TrMark("exige des marges en miroir (\\margmirror) ou aucune"));
    DeclareDesiredValues(options, line, TrMark("fixe la reliure de la page et des sections"));
    DeclareFileList(options, line);
    options.Then([&line] {
        if (line.files.empty() && !line.filesFrom)
            throw UsageError{Tr("check attend au moins un FICHIER")};
        if (!AsksSomething(line))
            throw UsageError{Tr("rien à vérifier : donnez --format, --margins, --orientation, --CLE=VALEUR, "
                                "--template ou --settings")};
    });
}

// Prints each place where a file's page differs from the one asked.
// Returns 0 when none does and every file could be read, 1 otherwise.
int Check(const CommandLine& line, const CliEnvironment& environment, std::ostream& out, std::ostream& err)
{
    const DesiredValues values = DesiredFrom(line, environment);
    const std::vector<std::string> files = BatchFiles(line);
    const StandardInput input(files);
    const bool named = files.size() > 1;
    // With --json every file has its line: whether it differs, by file (each task writes its own).
    std::vector<char> differing(files.size(), 0);
    const auto task = [&](std::size_t i) {
        // Each difference names its file; an error does when several files are named, as show's do.
        return input.Named(Attempt(files[i], named, [&](FileOutcome& outcome) {
            if (!line.json) {
                CheckDocument(input.PathOf(files[i]), values, line.orientation, line.mirror,
                    [&](const PageDifference& difference) { outcome.output += DifferenceLine(files[i], difference); });
                return;
            }
            nlohmann::ordered_json object = JsonFileObject(files[i]);
            object["differences"] = nlohmann::ordered_json::array();
            CheckDocument(
                input.PathOf(files[i]), values, line.orientation, line.mirror, [&](const PageDifference& difference) {
                    object["differences"].push_back(DifferenceObject(difference));
                });
            differing[i] = !object["differences"].empty();
            outcome.output = Dumped(object) + "\n";
        }));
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

}  // namespace

const Command CheckCommand{
    .name = "check",
    .synopsis = TrMark("  tavirel-cli check [--json] FICHIER... [LISTE] [--orientation ORIENTATION]\n"
                       "                    [--mirror | --no-mirror] VALEURS\n"),
    .summary =
        TrMark("vérifie que chaque section de chaque FICHIER (- : l'entrée standard) a déjà la page voulue ; "
               "affiche une ligne par différence (fichier, section, mot, trouvé, voulu) ; état 1 s'il y en a une"),
    .details = {},
    .declare = DeclareOptions,
    .run = Check,
};

}  // namespace tavirel
