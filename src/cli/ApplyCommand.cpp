#include "cli/Commands.h"
#include "convert/Error.h"
#include "convert/Translation.h"
#include "convert/Utf.h"
#include "session/ApplyToFiles.h"
#include "session/DocumentSession.h"

namespace tavirel {
namespace {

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
        err << path << "\n";
    err << std::flush;
}

}  // namespace

int Apply(const CommandLine& line, const CliEnvironment& environment, std::ostream& out, std::ostream& err)
{
    const DesiredValues values = DesiredFrom(line, environment, err);
    const PageMode mode{line.complete ? ApplyMode::Complete : ApplyMode::Rewrite, line.orientation};
    const Overwrite overwrite = line.force ? Overwrite::Replace : Overwrite::Refuse;
    if (line.output) {
        if (!RewriteDocument(line.files.front(), *line.output, values, mode, overwrite))
            RefuseExisting(*line.output);
        return 0;
    }
    if (line.directory)
        RequireFolder(*line.directory);
    const std::vector<std::string> files = BatchFiles(line);
    if (line.inPlace)
        ReportLeftovers(LeftoverTemporaries(files), err);
    const BatchPlan plan = PlanBatch(files, line.directory);

    const bool named = files.size() > 1;
    const auto task = [&](std::size_t i) {
        return Attempt(files[i], named, [&](FileOutcome&) {
            if (plan.clashesWith[i])
                RefuseClash(plan.targets[i], files[*plan.clashesWith[i]]);
            if (plan.skipped[i])
                return;
            if (line.inPlace)
                RewriteInPlace(files[i], values, mode, line.backupSuffix);
            else if (!RewriteDocument(files[i], plan.targets[i], values, mode, overwrite))
                RefuseExisting(plan.targets[i]);
        });
    };
    bool anyFailed = false;
    const BatchEnd end = RunBatch(
        files.size(), ParallelFiles(line, environment, err), task,
        [&](std::size_t, const FileOutcome& outcome) {
            if (outcome.failed) {
                anyFailed = true;
                err << outcome.error << "\n" << std::flush;
            }
            return true;
        },
        environment.progress, out, err, environment.interruption);
    if (end.signal != 0)
        return ReportInterruption(end, files, err);
    return anyFailed ? 1 : 0;
}

}  // namespace tavirel
