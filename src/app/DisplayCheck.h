#pragma once
// Whether the window can reach a display, decided before Qt starts: Qt's
// platform plugin ends the process (abort, status 134) when it finds none.

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tavirel {

// Gives an environment variable's value, or nothing when it is not set.
using EnvironmentLookup = std::function<std::optional<std::string>(const char* name)>;

std::optional<std::string> SystemEnvironment(const char* name);

// The arguments once Qt's own options (-platform xcb, -style=fusion...) are
// set apart, the platform that -platform asked for and the X11 display that
// -display names (instead of DISPLAY).
struct ArgumentsWithoutQtOptions {
    std::vector<std::string> ours;
    std::optional<std::string> platform;
    std::optional<std::string> display;
};

ArgumentsWithoutQtOptions SetQtOptionsApart(const std::vector<std::string>& arguments);

// The French sentence telling that no display is available, or nothing when
// the window can start: the platform (from -platform, else QT_QPA_PLATFORM,
// else X11 or Wayland) is one that needs no display (offscreen, vnc...), or
// DISPLAY / WAYLAND_DISPLAY names the display it needs.
std::optional<std::string> MissingDisplayMessage(
    const std::optional<std::string>& platformArgument, const EnvironmentLookup& environment);

}  // namespace tavirel
