#pragma once
// The settings of the desired values, one per keyword: section "TAVIREL" of the
// settings file (see session/SettingsLocation.h for where it lives), keyed by
// the margin keywords' settings keys.

#include <array>
#include <string>
#include <vector>

#include "keywords/MarginKeywords.h"
#include "settings/IniFile.h"

namespace tavirel {

inline constexpr char16_t SettingsSection[] = u"TAVIREL";

// The keywords' keys of section "TAVIREL", each with its default, from one
// reading of the file, and why the file could not be read (see
// IniReading::problem: the values are then the defaults); never raises.
struct MarginSettingsReading {
    PerKeyword<std::u16string> values;
    std::u16string problem;
};
MarginSettingsReading ReadMarginSettings(const IniFile& file);

// Writes a value per keyword, then further entries of section "TAVIREL" (the
// window's page mode: CompleteKey, OrientationKey, MirrorKey, KeepTextBlockKey), in one atomic replace
// of the file. Raises "Impossible d'écrire dans %s"; the file is then exactly
// as it was.
void WriteMarginSettings(
    const IniFile& file, const PerKeyword<std::u16string>& values, const std::vector<IniEntry>& moreEntries = {});

// The window's page mode: "1" to complete the page, the orientation
// ("keep", "portrait" or "landscape") and the mirror margins.
inline constexpr char16_t CompleteKey[] = u"complete";
inline constexpr char16_t OrientationKey[] = u"orientation";
// The window's mirror margins: "keep", "on" or "off".
inline constexpr char16_t MirrorKey[] = u"mirror";
// "1" when the window keeps each section's text block (see KeptTextBlock).
inline constexpr char16_t KeepTextBlockKey[] = u"keeptextblock";
// What the window remembers between runs: the folder of the last document
// opened, and its size as "WIDTHxHEIGHT" in pixels.
inline constexpr char16_t OpenFolderKey[] = u"folder";
inline constexpr char16_t WindowSizeKey[] = u"window";

}  // namespace tavirel
