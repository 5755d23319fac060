#pragma once
// The settings file as both front ends use it: the desired values with the
// page mode they were last applied in, and what the window remembers between
// runs. The front ends see values and texts, never keys.

#include <optional>
#include <string>

#include "keywords/MarginKeywords.h"
#include "session/DesiredValues.h"
#include "session/PageMode.h"
#include "settings/IniFile.h"

namespace tavirel {

// One desired value of the settings file, its default where the file, its
// section or the key is missing.
struct DesiredSetting {
    DesiredValue twips;  // nothing for an empty value, or one that is no whole number
    // A value that is no whole number, as written, and its message
    // ("Valeur de margl dans "…" : 'abc' n'est pas une valeur entière
    // correcte"); both empty otherwise.
    std::u16string unusable;
    std::u16string message;
};

// The desired values of the settings file, from one reading of it, and why
// it could not be read: it is there but unreadable or larger than 1 MiB (see
// IniReading::problem), the values being then the defaults.
struct DesiredSettings {
    PerKeyword<DesiredSetting> values;
    std::u16string problem;
};

// What the window remembers between runs.
struct WindowSettings {
    PageMode mode;  // an unknown orientation name keeps each section's
    std::u16string folder;  // of the last document opened; empty when none
    std::u16string size;  // "WIDTHxHEIGHT" in pixels; empty when none
};

// The message of a value of the settings file at path that cannot be used:
// "Valeur de %s dans "…" : " (the key, the full path) and the value's own
// message.
std::u16string SettingsValueMessage(const std::string& path, std::size_t index, std::u16string_view message);

class SettingsStore {
public:
    // The settings file at path, which the user or a test named.
    explicit SettingsStore(std::string path) : file_(std::move(path)) { }
    // The program's own settings file, chosen for the executable in
    // appDirectory (see MakeSettingsFile).
    static SettingsStore ForProgram(const std::string& appDirectory);

    const std::string& path() const { return file_.path(); }

    // Raises "Impossible d'ouvrir le fichier "…". " and the reason when the
    // file is missing, cannot be read or is not a regular file.
    void RequireFile() const;

    // The desired values; never raises.
    DesiredSettings ReadDesired() const;
    // Stores the window's texts, one per keyword, as typed (the file keeps what the
    // user wrote, "$2D0" included) and the page mode they were applied in, in
    // one atomic replace of the file. Raises "Impossible d'écrire dans %s";
    // the file is then as it was.
    void RememberApplied(const DesiredTexts& typed, const PageMode& mode) const;

    // What the window remembers; never raises.
    WindowSettings ReadWindow() const;
    // Stores the folder and the size given, in one atomic replace. Raises
    // "Impossible d'écrire dans %s".
    void RememberWindow(const std::optional<std::u16string>& folder, const std::optional<std::u16string>& size) const;

private:
    explicit SettingsStore(IniFile file) : file_(std::move(file)) { }
    IniFile file_;
};

}  // namespace tavirel
