#pragma once
// The settings of the fifteen desired values: section "TAVIREL" of
// "OSTREVITAVIREL.ini", keyed by the margin keywords' settings keys.

#include <array>
#include <string>
#include <vector>

#include "keywords/MarginKeywords.h"
#include "settings/IniFile.h"

namespace tavirel {

inline constexpr char16_t SettingsSection[] = u"TAVIREL";
inline constexpr char SettingsFileName[] = "OSTREVITAVIREL.ini";

// The folder of the running executable, with its trailing separator.
std::string ExecutableDirectory();

// Where the settings file lives: beside the executable when it exists there
// or that folder is writable; otherwise in $XDG_CONFIG_HOME/Ostrevi/ (by
// default ~/.config/Ostrevi/). Decided once, when the settings object is made.
// $XDG_CONFIG_HOME counts only when it is an absolute path.
std::string ChooseSettingsPath(const std::string& appDirectory);

// The settings object on ChooseSettingsPath(appDirectory); in the user's
// configuration folder, the first write creates the missing folders. Does not
// touch the disk beyond that choice.
IniFile MakeSettingsFile(const std::string& appDirectory);

// Reads the key of keyword index (in MarginKeywords order) of section
// "TAVIREL", with its default; never raises.
std::u16string ReadMarginSetting(const IniFile& file, std::size_t index);

// The fifteen keys of section "TAVIREL", each with its default, from one
// reading of the file; never raises.
PerKeyword<std::u16string> ReadMarginSettings(const IniFile& file);

// Writes the fifteen values in one atomic replace of the file. Raises
// "Impossible d'écrire dans %s"; the file is then exactly as it was.
void WriteMarginSettings(const IniFile& file, const PerKeyword<std::u16string>& values);

}  // namespace tavirel
