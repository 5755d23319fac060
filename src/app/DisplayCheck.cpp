/*
 * Takes Qt's options out of the arguments and works out, from the platform names and the
 * environment, whether a display can be reached. The platform found by SetQtOptionsApart is meant
 * for MissingDisplayMessage, which sees variables only through the lookup it is given. A display
 * named by an option therefore counts only if that lookup returns it for DISPLAY.
 */
#include "app/DisplayCheck.h"

#include <cstdlib>
#include <string_view>

#include "convert/Error.h"
#include "convert/Translation.h"

namespace tavirel {

namespace {

// Qt's options that take the next argument as their value, and those that
// stand alone (QGuiApplication, QApplication and the X11 plugin).
constexpr std::string_view kQtOptionsWithValue[] = {"platform", "platformpluginpath", "platformtheme", "plugin",
    "qmljsdebugger", "qwindowgeometry", "geometry", "qwindowicon", "icon", "qwindowtitle", "title", "session", "style",
    "stylesheet", "display", "name", "fontengine", "dialogs"};
constexpr std::string_view kQtOptionsAlone[] = {"reverse", "widgetcount", "nograb", "dograb", "sync", "visual"};

// The option's name without its one or two dashes, or empty for an argument
// that is not an option.
std::string_view OptionName(std::string_view argument)
{
    if (!argument.starts_with('-'))
        return {};
    argument.remove_prefix(argument.starts_with("--") ? 2 : 1);
    return argument;
}

template <std::size_t N>
bool IsOneOf(std::string_view name, const std::string_view (&names)[N])
{
    for (std::string_view candidate : names)
        if (candidate == name)
            return true;
    return false;
}

bool IsSet(const EnvironmentLookup& environment, const char* name)
{
    // A variable set to an empty string counts as not set.
    const std::optional<std::string> value = environment(name);
    return value && !value->empty();
}

}  // namespace

std::optional<std::string> SystemEnvironment(const char* name)
{
    const char* value = std::getenv(name);
    // Copied at once, because a later change to the environment may invalidate getenv's pointer.
    return value ? std::optional<std::string>(value) : std::nullopt;
}

ArgumentsWithoutQtOptions SetQtOptionsApart(const std::vector<std::string>& arguments)
{
    ArgumentsWithoutQtOptions result;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (argument == "--") {
            // The "--" itself is kept, so whoever reads ours still sees where the options end.
            result.ours.insert(result.ours.end(), arguments.begin() + static_cast<std::ptrdiff_t>(i), arguments.end());
            break;
        }
        const std::string_view name = OptionName(argument);
        const std::size_t equals = name.find('=');
        // Only these two values are kept, the last one winning; other options' values are dropped.
        const auto keep = [&result](std::string_view option, std::string value) {
            if (option == "platform")
                result.platform = std::move(value);
            else if (option == "display")
                result.display = std::move(value);
        };
        // "-platform=xcb" is cut at the "=" into "platform" and "xcb".
        if (equals != std::string_view::npos && IsOneOf(name.substr(0, equals), kQtOptionsWithValue)) {
            keep(name.substr(0, equals), std::string(name.substr(equals + 1)));
        } else if (IsOneOf(name, kQtOptionsWithValue) && i + 1 < arguments.size()) {
            // The next argument is the value even if it starts with a dash, and is skipped. An
            // option at the very end, with no value after it, stays in ours.
            keep(name, arguments[i + 1]);
            ++i;
        } else if (!IsOneOf(name, kQtOptionsAlone)) {
            result.ours.push_back(argument);
        }
    }
    return result;
}

std::optional<std::string> MissingDisplayMessage(
    const std::optional<std::string>& platformArgument, const EnvironmentLookup& environment)
{
    // A platform argument hides QT_QPA_PLATFORM even when it is empty; the default then applies.
    std::string platforms = platformArgument.value_or(environment("QT_QPA_PLATFORM").value_or(""));
    // Qt's default: X11, or Wayland in a Wayland session.
    if (platforms.empty())
        platforms = "xcb;wayland";
    bool onlyWayland = true;
    // Qt tries each plugin of "first;second", each with its ":options".
    std::string_view rest = platforms;
    // One usable platform is enough. For "xcb:a;offscreen" without DISPLAY, xcb is passed over and
    // offscreen ends the search with no message.
    while (!rest.empty()) {
        const std::size_t end = rest.find(';');
        std::string_view platform = rest.substr(0, end);
        // Without a ";" end is npos, and npos + 1 wraps to 0: the same text would be read forever.
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        platform = platform.substr(0, platform.find(':'));
        if (platform == "xcb") {
            if (IsSet(environment, "DISPLAY"))
                return std::nullopt;
            onlyWayland = false;
        } else if (platform.starts_with("wayland")) {
            if (IsSet(environment, "WAYLAND_DISPLAY"))
                return std::nullopt;
        } else if (!platform.empty()) {
            // offscreen, minimal, vnc, eglfs, linuxfb...: no display server.
            return std::nullopt;
        }
    }
    // Names DISPLAY as soon as xcb was among the platforms tried, so also for the default pair.
    return FormatMessage(Tr("tavirel : aucun affichage graphique n'est disponible (%s n'est pas défini).\n"),
        onlyWayland ? "WAYLAND_DISPLAY" : "DISPLAY");
}

}  // namespace tavirel
