#include <optional>

#include "cli/Commands.h"
#include "cli/JsonOutput.h"
#include "convert/Error.h"
#include "convert/Translation.h"
#include "convert/Utf.h"
#include "files/Paths.h"
#include "session/ApplyToFiles.h"
#include "session/DocumentSession.h"
#include "session/PageFaults.h"

namespace tavirel {
namespace {

constexpr std::u16string_view kBackupKept = TrMark(u"La sauvegarde %s, d'un autre contenu, reste : celle-ci est %s");

[[noreturn]] void RefuseExisting(const std::string& target)
{
    throw Error(
        FormatMessage(Tr(u"Le fichier \"%s\" existe déjà : ajoutez --force pour le remplacer"), FromUtf8(target)));
}

// What an earlier, killed run left beside the files: said before anything is
// done, so that the user can look at it (it is never used or removed).
void ReportLeftovers(const std::vector<std::string>& leftovers, std::ostream& err)
{
    if (leftovers.empty())
        return;
    err << Tr("Fichiers cachés laissés par une exécution interrompue (les originaux sont sous leur nom ou leur "
              "sauvegarde ; ceux-ci peuvent être effacés) :")
        << "\n";
    for (const std::string& path : leftovers)
        err << EscapedName(path) << "\n";
    err << std::flush;
}

// The faults of the page file would get, unless --force-page writes it all the same.
std::vector<PageFault> FaultsOf(
    const std::string& file, const CommandLine& line, const DesiredValues& values, const PageMode& mode)
{
    return line.forcePage ? std::vector<PageFault>{} : PageFaultsAfterApply(file, values, mode);
}

// Refuses a copy of file whose page could not exist: "section 2 : margl 6236
// + margr 6236 ≥ paperw 11906 : aucune place pour le texte", after the
// file's name unless the batch names it already.
void RefuseImpossiblePages(const std::string& file, bool named, const std::vector<PageFault>& faults)
{
    if (faults.empty())
        return;
    std::u16string message =
        ImpossiblePageMessage(faults) + Tr(u" ; rien n'est écrit (--force-page l'écrit quand même)");
    if (!named)
        message = FormatMessage(Tr(u"%s : %s"), FromUtf8(EscapedName(file)), message);
    throw Error(message);
}

// What a file's copy is worth telling: each note as a line of text and as
// a JSON object.
struct ApplyNotes {
    std::string text;  // whole lines, after the file's name when the batch names files
    nlohmann::ordered_json json = nlohmann::ordered_json::array();

    void Add(const std::string& file, bool named, const std::string& note, nlohmann::ordered_json object)
    {
        text += (named ? FormatMessage(Tr("%s : %s"), EscapedName(file), note) : note) + "\n";
        object["message"] = note;
        json.push_back(std::move(object));
    }
};

// Each value asked that the default mode could not change:
// "margl : absent du document, rien n'a été changé (voir --complete)".
void AddUnapplied(ApplyNotes& notes, const std::string& file, bool named, const RewriteReport& report)
{
    for (const UnappliedValue& value : report.unapplied) {
        const std::string key(MarginKeywords[value.keyword].key);
        const bool damaged = value.found.state == PageValue::State::Damaged;
        const std::string shown = value.found.digits + (value.found.cut ? "…" : "");
        nlohmann::ordered_json object = {{"keyword", key}, {"found", damaged ? "damaged" : "missing"}};
        if (damaged)
            object["digits"] = shown;
        notes.Add(file, named,
            damaged ? FormatMessage(Tr("%s : endommagé dans le document ('%s'), rien n'a été changé (voir --complete)"),
                          key, shown)
                    : FormatMessage(Tr("%s : absent du document, rien n'a été changé (voir --complete)"), key),
            std::move(object));
    }
}

// Where a file's notes go: standard error as text, or with --json into the
// file's object on standard output, {"file": ..., "written": TARGET,
// "notes": [...]}.
void PutNotes(FileOutcome& outcome, const CommandLine& line, const std::string& file, const std::string& target,
    const ApplyNotes& notes)
{
    if (!line.json) {
        outcome.notes = notes.text;
        return;
    }
    nlohmann::ordered_json object = JsonFileObject(file);
    object["written"] = target;
    if (!notes.json.empty())
        object["notes"] = notes.json;
    outcome.output = Dumped(object) + "\n";
}

}  // namespace

int Apply(const CommandLine& line, const CliEnvironment& environment, std::ostream& out, std::ostream& err)
{
    const DesiredValues values = DesiredFrom(line, environment);
    const PageMode mode{line.complete ? ApplyMode::Complete : ApplyMode::Rewrite, line.orientation};
    const Overwrite overwrite = line.force ? Overwrite::Replace : Overwrite::Refuse;
    if (line.output) {
        const FileOutcome outcome = Attempt(line.files.front(), false, [&](FileOutcome& result) {
            const std::vector<PageFault> faults = FaultsOf(line.files.front(), line, values, mode);
            if (overwrite == Overwrite::Refuse && FileExists(*line.output))
                RefuseExisting(*line.output);
            RefuseImpossiblePages(line.files.front(), false, faults);
            const RewriteReport report = RewriteDocument(line.files.front(), *line.output, values, mode, overwrite);
            if (!report)
                RefuseExisting(*line.output);
            ApplyNotes notes;
            AddUnapplied(notes, line.files.front(), false, report);
            PutNotes(result, line, line.files.front(), *line.output, notes);
        });
        err << outcome.notes << (outcome.failed ? outcome.error + "\n" : "") << std::flush;
        if (line.json)
            out << (outcome.failed ? JsonFailure(line.files.front(), outcome.reason) : outcome.output) << std::flush;
        return outcome.failed ? 1 : 0;
    }
    if (line.directory)
        RequireFolder(*line.directory);
    const std::vector<std::string> files = BatchFiles(line);
    if (line.inPlace)
        ReportLeftovers(LeftoverTemporaries(files), err);
    const BatchPlan plan = PlanBatch(files, line.directory);

    const bool named = files.size() > 1;
    const auto task = [&](std::size_t i) {
        return Attempt(files[i], named, [&](FileOutcome& outcome) {
            if (plan.clashesWith[i])
                RefuseClash(plan.targets[i], files[*plan.clashesWith[i]]);
            if (plan.skipped[i])
                return;
            const std::vector<PageFault> faults = FaultsOf(files[i], line, values, mode);
            if (!line.inPlace && overwrite == Overwrite::Refuse && FileExists(plan.targets[i]))
                RefuseExisting(plan.targets[i]);
            RefuseImpossiblePages(files[i], named, faults);
            ApplyNotes notes;
            std::optional<InPlaceReport> inPlace;
            if (line.inPlace) {
                inPlace = RewriteInPlace(files[i], values, mode, line.backupSuffix);
                AddUnapplied(notes, files[i], named, inPlace->rewrite);
            } else {
                const RewriteReport report = RewriteDocument(files[i], plan.targets[i], values, mode, overwrite);
                if (!report)
                    RefuseExisting(plan.targets[i]);
                AddUnapplied(notes, files[i], named, report);
            }
            if (inPlace && !inPlace->numberedBackup.empty()) {
                const std::string kept = files[i] + *line.backupSuffix;
                notes.text +=
                    ToUtf8(FormatMessage(Tr(kBackupKept), Quoted(kept), Quoted(inPlace->numberedBackup))) + "\n";
                notes.json.push_back({{"backup", inPlace->numberedBackup}, {"kept", kept},
                    {"message",
                        ToUtf8(FormatMessage(Tr(kBackupKept), Quoted(kept), Quoted(inPlace->numberedBackup)))}});
            }
            PutNotes(outcome, line, files[i], plan.targets[i], notes);
        });
    };
    bool anyFailed = false;
    const BatchEnd end = RunBatch(
        files.size(), ParallelFiles(line, environment, err), task,
        [&](std::size_t i, const FileOutcome& outcome) {
            err << outcome.notes;
            if (outcome.failed) {
                anyFailed = true;
                err << outcome.error << "\n";
            }
            err << std::flush;
            if (line.json)
                out << (outcome.failed ? JsonFailure(files[i], outcome.reason) : outcome.output) << std::flush;
            return true;
        },
        environment.progress, out, err, environment.interruption);
    if (end.signal != 0)
        return ReportInterruption(end, files, err);
    return anyFailed ? 1 : 0;
}

}  // namespace tavirel
