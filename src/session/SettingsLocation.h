#pragma once
// Where the settings file of the desired values lives, for both front ends.

#include <string>

#include "settings/IniFile.h"

namespace tavirel {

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

}  // namespace tavirel
