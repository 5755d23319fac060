/*
 * Translates between the settings file's texts and the session's typed values. Reading turns each
 * margin text into twips or into a message on its own entry, and the window's entries into a page
 * mode, with fallbacks for unknown words. ReadWindow picks up the mode that RememberApplied
 * stored, so both must keep to the same keys and words.
 */
#include "session/DesiredSettings.h"

#include <vector>

#include "convert/Conversions.h"
#include "convert/Error.h"
#include "convert/Translation.h"
#include "convert/Utf.h"
#include "files/Paths.h"
#include "session/SettingsLocation.h"
#include "settings/SettingsFile.h"

namespace tavirel {
namespace {

// The values of the page mode as the settings file keeps them.
constexpr char16_t kCompleteOn[] = u"1";
constexpr char16_t kCompleteOff[] = u"0";

}  // namespace

std::u16string SettingsValueMessage(const std::string& path, std::size_t index, std::u16string_view message)
{
    return FormatMessage(Tr(u"Valeur de %s dans %s :"), FromUtf8(MarginKeywords.at(index).key), Quoted(path)) + u" " +
        std::u16string(message);
}

SettingsStore SettingsStore::ForProgram(const std::string& appDirectory)
{
    return SettingsStore(MakeSettingsFile(appDirectory));
}

void SettingsStore::RequireFile() const { RequireSettingsFile(file_.path()); }

DesiredSettings SettingsStore::ReadDesired() const
{
    MarginSettingsReading read = ReadMarginSettings(file_);
    DesiredSettings settings;
    for (std::size_t i = 0; i < MarginCount; ++i) {
        const std::u16string& text = read.values[i];
        // An empty text leaves twips, unusable and message all empty, so it counts as no value and
        // not as an error.
        if (text.empty())
            continue;
        // Caught per keyword so that one bad text does not lose the others: "abc" goes to unusable
        // with its message, twips stays empty, and the loop goes on.
        try {
            settings.values[i].twips = TextToInteger(text);
        } catch (const Error& error) {
            settings.values[i].unusable = text;
            settings.values[i].message = SettingsValueMessage(file_.path(), i, error.message());
        }
    }
    settings.problem = std::move(read.problem);
    return settings;
}

void SettingsStore::RememberApplied(const DesiredTexts& typed, const PageMode& mode) const
{
    WriteMarginSettings(file_, typed,
        {{CompleteKey, mode.apply == ApplyMode::Complete ? kCompleteOn : kCompleteOff},
            {OrientationKey, FromUtf8(OrientationNameOf(mode.orientation))},
            {MirrorKey, FromUtf8(MirrorNameOf(mode.mirror))},
            {KeepTextBlockKey, mode.keepTextBlock ? kCompleteOn : kCompleteOff}});
}

WindowSettings SettingsStore::ReadWindow() const
{
    // The results are used by position, read[4] being the mirror and read[5] the text block flag,
    // so an entry added in the middle shifts the indexes after it.
    const std::vector<std::u16string> read = file_.ReadStrings(SettingsSection,
        {{CompleteKey, kCompleteOff}, {OrientationKey, FromUtf8(OrientationNameOf(PageOrientation::Keep))},
            {OpenFolderKey, u""}, {WindowSizeKey, u""}, {MirrorKey, FromUtf8(MirrorNameOf(std::nullopt))},
            {KeepTextBlockKey, kCompleteOff}});
    WindowSettings window;
    // Only the exact text "1" selects complete mode; other texts leave the default of PageMode.
    if (read[0] == kCompleteOn)
        window.mode.apply = ApplyMode::Complete;
    window.mode.orientation = OrientationNamed(ToUtf8(read[1])).value_or(PageOrientation::Keep);
    window.folder = read[2];
    window.size = read[3];
    window.mode.mirror = MirrorNamed(ToUtf8(read[4]));
    window.mode.keepTextBlock = read[5] == kCompleteOn;
    return window;
}

void SettingsStore::RememberWindow(
    const std::optional<std::u16string>& folder, const std::optional<std::u16string>& size) const
{
    // An absent argument adds no entry, while a present but empty text is still passed on to be
    // written.
    std::vector<IniEntry> entries;
    if (folder)
        entries.push_back({OpenFolderKey, *folder});
    if (size)
        entries.push_back({WindowSizeKey, *size});
    file_.WriteStrings(SettingsSection, entries);
}

}  // namespace tavirel
