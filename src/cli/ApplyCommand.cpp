#include "cli/Commands.h"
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

// Each value asked that the default mode could not change, as notes:
// "margl : absent du document, rien n'a été changé (voir --complete)".
std::string UnappliedNotes(const std::string& file, bool named, const RewriteReport& report)
{
    std::string notes;
    for (const UnappliedValue& value : report.unapplied) {
        const std::string key(MarginKeywords[value.keyword].key);
        std::string note = value.found.state == PageValue::State::Damaged
            ? FormatMessage(Tr("%s : endommagé dans le document ('%s'), rien n'a été changé (voir --complete)"), key,
                  value.found.digits + (value.found.cut ? "…" : ""))
            : FormatMessage(Tr("%s : absent du document, rien n'a été changé (voir --complete)"), key);
        notes += (named ? FormatMessage(Tr("%s : %s"), EscapedName(file), note) : note) + "\n";
    }
    return notes;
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
            result.notes = UnappliedNotes(line.files.front(), false, report);
        });
        err << outcome.notes << (outcome.failed ? outcome.error + "\n" : "") << std::flush;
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
            RewriteReport report;
            if (line.inPlace) {
                const InPlaceReport done = RewriteInPlace(files[i], values, mode, line.backupSuffix);
                report = done.rewrite;
                if (!done.numberedBackup.empty())
                    outcome.notes += ToUtf8(FormatMessage(Tr(kBackupKept), Quoted(files[i] + *line.backupSuffix),
                                         Quoted(done.numberedBackup))) +
                        "\n";
            } else {
                report = RewriteDocument(files[i], plan.targets[i], values, mode, overwrite);
                if (!report)
                    RefuseExisting(plan.targets[i]);
            }
            outcome.notes = UnappliedNotes(files[i], named, report) + outcome.notes;
        });
    };
    bool anyFailed = false;
    const BatchEnd end = RunBatch(
        files.size(), ParallelFiles(line, environment, err), task,
        [&](std::size_t, const FileOutcome& outcome) {
            err << outcome.notes;
            if (outcome.failed) {
                anyFailed = true;
                err << outcome.error << "\n";
            }
            err << std::flush;
            return true;
        },
        environment.progress, out, err, environment.interruption);
    if (end.signal != 0)
        return ReportInterruption(end, files, err);
    return anyFailed ? 1 : 0;
}

}  // namespace tavirel
