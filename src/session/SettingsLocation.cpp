#include "session/SettingsLocation.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

namespace tavirel {
namespace {

std::string EnvironmentValue(const char* name)
{
    const char* value = std::getenv(name);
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
    if (config.empty() || config.front() != '/')
        config = HomeFolder() + "/.config";
    return config;
}

}  // namespace

std::string ExecutableDirectory()
{
    std::string path(256, '\0');
    for (;;) {
        const ssize_t length = ::readlink("/proc/self/exe", path.data(), path.size());
        if (length < 0)
            return {};
        if (static_cast<std::size_t>(length) < path.size()) {
            path.resize(static_cast<std::size_t>(length));
            break;
        }
        path.resize(path.size() * 2);
    }
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string ChooseSettingsPath(const std::string& appDirectory)
{
    std::string besideExecutable = appDirectory + SettingsFileName;
    if (::access(besideExecutable.c_str(), F_OK) == 0 || ::access(appDirectory.c_str(), W_OK) == 0)
        return besideExecutable;
    return ConfigFolder() + "/Ostrevi/" + SettingsFileName;
}

IniFile MakeSettingsFile(const std::string& appDirectory)
{
    std::string path = ChooseSettingsPath(appDirectory);
    const bool inConfigFolder = path != appDirectory + SettingsFileName;
    return IniFile(std::move(path), inConfigFolder);
}

}  // namespace tavirel
