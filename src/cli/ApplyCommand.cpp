#include "cli/Commands.h"
#include "cli/JsonOutput.h"
#include "convert/Error.h"
#include "convert/Translation.h"
#include "convert/Utf.h"
#include "files/FileSystem.h"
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
    std::string text;  // whole lines
    nlohmann::ordered_json json = nlohmann::ordered_json::array();

    // line: message, after the file's name when the batch names files.
    void Add(const std::string& line, const std::string& message, nlohmann::ordered_json object)
    {
        text += line + "\n";
        object["message"] = message;
        json.push_back(std::move(object));
    }
};

// Each value asked that the default mode could not change:
// "margl : absent du document, rien n'a été changé (voir --complete)".
void AddUnapplied(ApplyNotes& notes, const std::string& file, bool named, const RewriteReport& report)
{
    for (const UnappliedValue& value : report.unapplied) {
        const std::string key(MarginKeywords[value.keyword].key);
        nlohmann::ordered_json object = {{"keyword", key}, {"found", value.damaged ? "damaged" : "missing"}};
        if (value.damaged)
            object["digits"] = value.written;
        const std::string note = value.damaged
            ? FormatMessage(Tr("%s : endommagé dans le document ('%s'), rien n'a été changé (voir --complete)"), key,
                  value.written)
            : FormatMessage(Tr("%s : absent du document, rien n'a été changé (voir --complete)"), key);
        notes.Add(named ? FormatMessage(Tr("%s : %s"), EscapedName(file), note) : note, note, std::move(object));
    }
}

// Writes the copy of file to target (file itself with --in-place), unless
// target exists and may not be replaced or the page could not exist, and
// puts what is worth telling in outcome: on standard error as text, or with
// --json in the file's object on standard output, {"file": ..., "written":
// TARGET, "notes": [...]}.
void ApplyToFile(FileOutcome& outcome, const std::string& file, const std::string& target, bool named,
    const CommandLine& line, const DesiredValues& values, const PageMode& mode)
{
    const Overwrite overwrite = line.force ? Overwrite::Replace : Overwrite::Refuse;
    // One reading serves the check of the values and the write, and the
    // pages are checked as the copy is written: a copy with a page that
    // could not exist is not kept.
    const ScannedDocument scanned = ScanForApply(file, mode);
    if (!line.inPlace && overwrite == Overwrite::Refuse && FileExists(target))
        RefuseExisting(target);
    std::vector<PageFault> faults;
    std::vector<PageFault>* const check = line.forcePage ? nullptr : &faults;
    ApplyNotes notes;
    if (line.inPlace) {
        const InPlaceReport done = RewriteInPlace(scanned, values, mode, line.backupSuffix, check);
        RefuseImpossiblePages(file, named, faults);
        AddUnapplied(notes, file, named, done.rewrite);
        if (!done.numberedBackup.empty()) {
            const std::string kept = file + *line.backupSuffix;
            const std::string note = ToUtf8(FormatMessage(Tr(kBackupKept), Quoted(kept), Quoted(done.numberedBackup)));
            nlohmann::ordered_json object = nlohmann::ordered_json::object();
            AddJsonName(object, "backup", done.numberedBackup);
            AddJsonName(object, "kept", kept);
            notes.Add(note, note, std::move(object));
        }
    } else {
        const RewriteReport report = RewriteDocument(scanned, target, values, mode, overwrite, {}, check);
        RefuseImpossiblePages(file, named, faults);
        if (!report)
            RefuseExisting(target);
        AddUnapplied(notes, file, named, report);
    }
    if (!line.json) {
        outcome.notes = notes.text;
        return;
    }
    nlohmann::ordered_json object = JsonFileObject(file);
    AddJsonName(object, "written", target);
    if (!notes.json.empty())
        object["notes"] = notes.json;
    outcome.output = Dumped(object) + "\n";
}

// Tells what became of file: its notes and error on standard error, and with
// --json its object (or its error's) on standard output.
void Deliver(
    const FileOutcome& outcome, const std::string& file, const CommandLine& line, std::ostream& out, std::ostream& err)
{
    err << outcome.notes << (outcome.failed ? outcome.error + "\n" : "") << std::flush;
    if (line.json)
        out << (outcome.failed ? JsonFailure(file, outcome.reason) : outcome.output) << std::flush;
}

}  // namespace

int Apply(const CommandLine& line, const CliEnvironment& environment, std::ostream& out, std::ostream& err)
{
    const DesiredValues values = DesiredFrom(line, environment);
    const PageMode mode{
        line.complete ? ApplyMode::Complete : ApplyMode::Rewrite, line.orientation, line.mirror, line.keepTextBlock};
    if (line.output) {
        const std::string& file = line.files.front();
        const FileOutcome outcome = Attempt(file, false,
            [&](FileOutcome& result) { ApplyToFile(result, file, *line.output, false, line, values, mode); });
        Deliver(outcome, file, line, out, err);
        return outcome.failed ? 1 : 0;
    }
    const std::vector<std::string> files = BatchFiles(line);
    if (line.directory) {
        try {
            RequireFolder(*line.directory);
        } catch (const Error&) {
            if (!line.json)
                throw;
            // With --json every file still gets its line, with the folder's error.
            const std::string reason = MessageOf(std::current_exception());
            err << reason << "\n" << std::flush;
            for (const std::string& file : files)
                out << JsonFailure(file, reason);
            out << std::flush;
            return 1;
        }
    }
    if (line.inPlace)
        ReportLeftovers(LeftoverTemporaries(files), err);
    const BatchPlan plan = PlanBatch(files, line.directory);

    const bool named = files.size() > 1;
    const auto task = [&](std::size_t i) {
        return Attempt(files[i], named, [&](FileOutcome& outcome) {
            if (plan.clashesWith[i])
                RefuseClash(plan.targets[i], files[*plan.clashesWith[i]]);
            if (!plan.skipped[i])
                ApplyToFile(outcome, files[i], plan.targets[i], named, line, values, mode);
        });
    };
    bool anyFailed = false;
    const BatchEnd end = RunBatch(
        files.size(), ParallelFiles(line, environment, err), task,
        [&](std::size_t i, const FileOutcome& outcome) {
            anyFailed = anyFailed || outcome.failed;
            Deliver(outcome, files[i], line, out, err);
            return true;
        },
        environment.progress, out, err, environment.interruption);
    if (end.signal != 0)
        return ReportInterruption(end, files, err);
    return anyFailed ? 1 : 0;
}

}  // namespace tavirel
