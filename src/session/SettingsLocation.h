#pragma once
// Where the settings file of the desired values lives, for both front ends.
//
// A portable copy (run from its build folder or from a folder it was unpacked
// into) keeps the file beside its executable, as long as it may. An installed
// copy never writes beside its executable, which every user shares: it reads
// and writes only the user's configuration folder.

#include <string>
#include <vector>

#include "settings/IniFile.h"

namespace tavirel {

inline constexpr char SettingsFileName[] = "OSTREVITAVIREL.ini";

// The folder of the running executable, with its trailing separator.
std::string ExecutableDirectory();

// The folders an installed copy's executable lives in, each with its trailing
// separator: the bin folder of the install prefix this build was configured
// with, the Debian packages' /usr/bin, /usr/local/bin and /bin.
std::vector<std::string> InstalledProgramFolders();

// Whether appDirectory is one of installedFolders, once symbolic links are
// followed in both (so /bin under a merged /usr is /usr/bin).
bool IsInstalledCopy(const std::string& appDirectory, const std::vector<std::string>& installedFolders);

// Where the settings file lives. For an installed copy (see IsInstalledCopy),
// always in $XDG_CONFIG_HOME/Ostrevi/ (by default ~/.config/Ostrevi/), even
// when a file stands beside the executable. For a portable copy, beside the
// executable when the file exists there or that folder is writable, else in
// the configuration folder. Decided once, when the settings object is made.
// $XDG_CONFIG_HOME counts only when it is an absolute path.
std::string ChooseSettingsPath(
    const std::string& appDirectory, const std::vector<std::string>& installedFolders = InstalledProgramFolders());

// The settings object on ChooseSettingsPath(appDirectory); in the user's
// configuration folder, the first write creates the missing folders. Does not
// touch the disk beyond that choice.
IniFile MakeSettingsFile(
    const std::string& appDirectory, const std::vector<std::string>& installedFolders = InstalledProgramFolders());

}  // namespace tavirel
