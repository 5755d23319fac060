#include "cli/Commands.h"
#include "convert/Error.h"
#include "convert/Utf.h"
#include "session/ApplyToFiles.h"
#include "session/DocumentSession.h"
#include "settings/IniFile.h"

namespace tavirel {
namespace {

// A value in twips, or in centimetres when it ends with "cm".
std::u16string DesiredTwips(const std::string& typed, const NumberFormat& numbers)
{
    const std::u16string value = FromUtf8(typed);
    if (value.ends_with(u"cm"))
        return TwipsText(CmTextToTwips(std::u16string_view(value).substr(0, value.size() - 2), numbers));
    return value;
}

DesiredValues Desired(const CommandLine& line, const CliEnvironment& environment)
{
    const std::string settingsPath = line.settings.value_or(environment.settingsPath);
    if (line.settings)
        RequireSettingsFile(settingsPath);
    DesiredTexts texts = ReadDesiredTexts(IniFile(settingsPath));
    for (std::size_t i = 0; i < MarginCount; ++i)
        if (line.values[i])
            texts[i] = DesiredTwips(*line.values[i], environment.numbers);
    return CheckDesiredTexts(texts);
}

[[noreturn]] void RefuseExisting(const std::string& target)
{
    throw Error(u"Le fichier \"" + FromUtf8(target) + u"\" existe déjà : ajoutez --force pour le remplacer");
}

// What an earlier, killed run left beside the files: said before anything is
// done, so that the user can look at it (it is never used or removed).
void ReportLeftovers(const std::vector<std::string>& leftovers, std::ostream& err)
{
    if (leftovers.empty())
        return;
    err << "Fichiers cachés laissés par une exécution interrompue (les originaux sont sous leur nom ou leur "
           "sauvegarde ; ceux-ci peuvent être effacés) :\n";
    for (const std::string& path : leftovers)
        err << path << "\n";
    err << std::flush;
}

}  // namespace

int Apply(const CommandLine& line, const CliEnvironment& environment, std::ostream& out, std::ostream& err)
{
    const DesiredValues values = Desired(line, environment);
    const Overwrite overwrite = line.force ? Overwrite::Replace : Overwrite::Refuse;
    if (line.output) {
        if (!RewriteDocument(line.files.front(), *line.output, values, overwrite))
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
                RewriteInPlace(files[i], values, line.backupSuffix);
            else if (!RewriteDocument(files[i], plan.targets[i], values, overwrite))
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
