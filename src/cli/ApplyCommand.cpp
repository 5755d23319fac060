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

// The desired values: the settings file's, read once, then the options'.
// A settings file that cannot be read is told on err and gives the defaults,
// unless --settings named it; a value of the file that is not a whole number
// raises a message naming the file and the key, unless an option replaces it.
DesiredValues Desired(const CommandLine& line, const CliEnvironment& environment, std::ostream& err)
{
    const std::string settingsPath = line.settings.value_or(environment.settingsPath);
    if (line.settings)
        RequireSettingsFile(settingsPath);
    DesiredSettings settings = ReadDesiredSettings(IniFile(settingsPath));
    if (!settings.problem.empty()) {
        if (line.settings)
            throw Error(settings.problem);
        err << ToUtf8(DisplayMessage(settings.problem)) << " Les valeurs par défaut sont utilisées.\n" << std::flush;
    }
    DesiredTexts& texts = settings.texts;
    for (std::size_t i = 0; i < MarginCount; ++i) {
        if (line.values[i]) {
            texts[i] = DesiredTwips(*line.values[i], environment.numbers);
        } else if (!texts[i].empty()) {
            try {
                TextToInteger(texts[i]);
            } catch (const Error& error) {
                throw Error(SettingsValueMessage(settingsPath, i, error.message()));
            }
        }
    }
    return CheckDesiredTexts(texts);
}

[[noreturn]] void RefuseExisting(const std::string& target)
{
    throw Error(u"Le fichier \"" + FromUtf8(target) + u"\" existe déjà : ajoutez --force pour le remplacer");
}

}  // namespace

int Apply(const CommandLine& line, const CliEnvironment& environment, std::ostream& out, std::ostream& err)
{
    const DesiredValues values = Desired(line, environment, err);
    const Overwrite overwrite = line.force ? Overwrite::Replace : Overwrite::Refuse;
    if (line.output) {
        if (!RewriteDocument(line.files.front(), *line.output, values, overwrite))
            RefuseExisting(*line.output);
        return 0;
    }
    if (line.directory)
        RequireFolder(*line.directory);
    const std::vector<std::string>& files = line.files;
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
    RunBatch(
        files.size(), line.jobs.value_or(environment.processors), task,
        [&](std::size_t, const FileOutcome& outcome) {
            if (outcome.failed) {
                anyFailed = true;
                err << outcome.error << "\n" << std::flush;
            }
            return true;
        },
        environment.progress, out, err);
    return anyFailed ? 1 : 0;
}

}  // namespace tavirel
