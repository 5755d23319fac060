/*
 * Decides where the settings file lives: in the user's configuration folder for an installed copy,
 * otherwise beside the executable when that is possible. IsInstalledCopy compares the program's
 * folder with the install folders, links followed, and ChooseSettingsPath turns the answer into
 * the path MakeSettingsFile hands to IniFile. The program's folder must end with '/', as
 * ExecutableDirectory returns it, because the file name is appended directly.
 */
#include "session/SettingsLocation.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

// The bin folder of the install prefix and of the Debian packages, set by the
// build (see the top CMakeLists.txt), separated by ':'.
#ifndef TAVIREL_INSTALLED_PROGRAM_FOLDERS
#define TAVIREL_INSTALLED_PROGRAM_FOLDERS "/usr/local/bin:/usr/bin"
#endif

namespace tavirel {
namespace {

std::string EnvironmentValue(const char* name)
{
    const char* value = std::getenv(name);
    // An unset variable reads as an empty one; building a string from a null pointer would be
    // undefined.
    return value ? value : "";
}

std::string HomeFolder()
{
    std::string home = EnvironmentValue("HOME");
    if (home.empty()) {
        if (const passwd* entry = ::getpwuid(::getuid()); entry && entry->pw_dir)
            home = entry->pw_dir;
    }
    return home;
}

std::string ConfigFolder()
{
    std::string config = EnvironmentValue("XDG_CONFIG_HOME");
    // A relative path is ignored, as the XDG base directory rules ask. The empty test comes first
    // because front needs a character.
    if (config.empty() || config.front() != '/')
        config = HomeFolder() + "/.config";
    return config;
}

std::string WithSeparator(std::string folder)
{
    // An empty folder would become "/", the root, so InstalledProgramFolders skips empty entries
    // before calling this.
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    return folder;
}

// The folder with its links followed, or the folder as given when it cannot
// be followed (a folder that does not exist matches only itself).
std::string RealFolder(const std::string& folder)
{
    // Given a null buffer, realpath allocates the result, which has to be freed once copied.
    char* real = ::realpath(folder.c_str(), nullptr);
    if (!real)
        return WithSeparator(folder);
    std::string resolved = WithSeparator(real);
    std::free(real);
    return resolved;
}

}  // namespace

std::vector<std::string> InstalledProgramFolders()
{
    std::vector<std::string> folders;
    const std::string configured = TAVIREL_INSTALLED_PROGRAM_FOLDERS;
    for (std::size_t begin = 0; begin <= configured.size();) {
        std::size_t end = configured.find(':', begin);
        // Left at npos, end + 1 would wrap to 0 and the loop would never end. For
        // "/usr/local/bin:/usr/bin", 23 characters, begin goes 0, 15, 24 and stops.
        if (end == std::string::npos)
            end = configured.size();
        if (end > begin)
            folders.push_back(WithSeparator(configured.substr(begin, end - begin)));
        begin = end + 1;
    }
    for (const char* standard : {"/usr/bin/", "/usr/local/bin/", "/bin/"})
        folders.emplace_back(standard);
    return folders;
}

bool IsInstalledCopy(const std::string& appDirectory, const std::vector<std::string>& installedFolders)
{
    if (appDirectory.empty())
        return false;
    const std::string app = RealFolder(appDirectory);
    for (const std::string& folder : installedFolders)
        if (RealFolder(folder) == app)
            return true;
    return false;
}

std::string ExecutableDirectory()
{
    std::string path(256, '\0');
    for (;;) {
        const ssize_t length = ::readlink("/proc/self/exe", path.data(), path.size());
        if (length < 0)
            return {};
        // readlink cuts a long path silently, so a result that fills the buffer is taken as cut
        // and read again at twice the size, 256 then 512.
        if (static_cast<std::size_t>(length) < path.size()) {
            path.resize(static_cast<std::size_t>(length));
            break;
        }
        path.resize(path.size() * 2);
    }
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string ChooseSettingsPath(const std::string& appDirectory, const std::vector<std::string>& installedFolders)
{
    std::string besideExecutable = appDirectory + SettingsFileName;
    // Tested before write access, so a run by root, who can write to /usr/bin, still uses the
    // configuration folder.
    if (IsInstalledCopy(appDirectory, installedFolders))
        return ConfigFolder() + "/Ostrevi/" + SettingsFileName;
    // A settings file already beside the program is used even when its folder cannot be written.
    if (::access(besideExecutable.c_str(), F_OK) == 0 || ::access(appDirectory.c_str(), W_OK) == 0)
        return besideExecutable;
    return ConfigFolder() + "/Ostrevi/" + SettingsFileName;
}

IniFile MakeSettingsFile(const std::string& appDirectory, const std::vector<std::string>& installedFolders)
{
    std::string path = ChooseSettingsPath(appDirectory, installedFolders);
    // Compared before path is moved from on the next line.
    const bool inConfigFolder = path != appDirectory + SettingsFileName;
    return IniFile(std::move(path), inConfigFolder);
}

}  // namespace tavirel
