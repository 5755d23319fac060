#include "cli/Commands.h"

#include <new>

#include "convert/Error.h"
#include "convert/Translation.h"
#include "convert/Utf.h"
#include "session/DocumentSession.h"
#include "settings/IniFile.h"

namespace tavirel {
namespace {

constexpr std::u16string_view kOutOfMemory = TrMark(u"Mémoire insuffisante");

std::string Displayed(std::u16string_view message) { return ToUtf8(DisplayMessage(message)); }

}  // namespace

std::string MessageOf(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const Error& e) {
        return Displayed(e.message());
    } catch (const std::bad_alloc&) {
        return Displayed(Tr(kOutOfMemory));
    } catch (const std::exception& e) {
        return Displayed(FormatMessage(Tr(u"Erreur inattendue : %s"), FromUtf8(e.what())));
    } catch (...) {
        return Displayed(Tr(u"Erreur inattendue"));
    }
}

DesiredValues DesiredFrom(const CommandLine& line, const CliEnvironment& environment, std::ostream& err)
{
    DesiredTexts texts;
    std::string settingsPath;
    if (line.settings || line.useTemplate) {
        settingsPath = line.settings.value_or(environment.settingsPath);
        if (line.settings)
            RequireSettingsFile(settingsPath);
        DesiredSettings settings = ReadDesiredSettings(IniFile(settingsPath));
        // The window's file that cannot be read is told and gives the
        // defaults; a file named by --settings must be read.
        if (!settings.problem.empty()) {
            if (line.settings)
                throw Error(settings.problem);
            err << ToUtf8(DisplayMessage(settings.problem)) << " " << Tr("Les valeurs par défaut sont utilisées.")
                << "\n"
                << std::flush;
        }
        texts = std::move(settings.texts);
    }
    for (std::size_t i = 0; i < MarginCount; ++i) {
        if (line.values[i]) {
            texts[i] = FromUtf8(*line.values[i]);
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

FileOutcome Attempt(const std::string& file, bool named, const std::function<void(FileOutcome&)>& work)
{
    FileOutcome outcome;
    try {
        work(outcome);
    } catch (...) {
        outcome.failed = true;
        const std::string message = MessageOf(std::current_exception());
        outcome.error = named ? FormatMessage(Tr("%s : %s"), file, message) : message;
    }
    return outcome;
}

}  // namespace tavirel
