// Deciding, before Qt starts, whether the window can reach a display.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/DisplayCheck.h"

namespace tavirel {
namespace {

// Backs the lookup with a map, so each case states the variables it depends on and the machine's
// real environment cannot change the result.
EnvironmentLookup Environment(std::map<std::string, std::string> variables)
{
    // The map is captured by copy because the returned lambda outlives the parameter; a reference
    // would dangle by the time the lookup is called.
    return [variables](const char* name) -> std::optional<std::string> {
        const auto found = variables.find(name);
        // A name missing from the map gives nullopt, which keeps an unset variable distinct from
        // one that is set.
        return found == variables.end() ? std::nullopt : std::optional<std::string>(found->second);
    };
}

// Both messages are compared whole, final newline included, so any change of wording must be made
// here too.
constexpr char kNoX11[] = "tavirel : aucun affichage graphique n'est disponible (DISPLAY n'est pas défini).\n";
constexpr char kNoWayland[] =
    "tavirel : aucun affichage graphique n'est disponible (WAYLAND_DISPLAY n'est pas défini).\n";

// With no platform named, either variable is enough. A named platform needs its own: xcb with only
// WAYLAND_DISPLAY set still fails. In a list one usable entry suffices, so "wayland-egl;xcb"
// passes with DISPLAY alone.
TEST(DisplayCheckTest, TheWindowStartsOnlyWhereItsPlatformFindsADisplay)
{
    const struct {
        std::optional<std::string> platformArgument;
        std::map<std::string, std::string> environment;
        // nullopt means the window may start.
        std::optional<std::string> message;
    } cases[] = {
        {std::nullopt, {}, kNoX11},
        {std::nullopt, {{"DISPLAY", ""}, {"QT_QPA_PLATFORM", ""}}, kNoX11},
        {std::nullopt, {{"DISPLAY", ":0"}}, std::nullopt},
        {std::nullopt, {{"WAYLAND_DISPLAY", "wayland-0"}}, std::nullopt},
        {std::nullopt, {{"QT_QPA_PLATFORM", "xcb"}, {"WAYLAND_DISPLAY", "wayland-0"}}, kNoX11},
        {std::nullopt, {{"QT_QPA_PLATFORM", "wayland"}, {"DISPLAY", ":0"}}, kNoWayland},
        {std::nullopt, {{"QT_QPA_PLATFORM", "wayland-egl;xcb"}, {"DISPLAY", ":0"}}, std::nullopt},
        {std::nullopt, {{"QT_QPA_PLATFORM", "xcb:nograb"}, {"DISPLAY", ":1"}}, std::nullopt},
        {std::nullopt, {{"QT_QPA_PLATFORM", "offscreen"}}, std::nullopt},
        {std::nullopt, {{"QT_QPA_PLATFORM", "vnc:size=800x600"}}, std::nullopt},
        // -platform wins over the environment, as in Qt.
        {"offscreen", {{"QT_QPA_PLATFORM", "xcb"}}, std::nullopt},
        {"xcb", {{"QT_QPA_PLATFORM", "offscreen"}}, kNoX11},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.platformArgument.value_or("(no -platform)") + " " + ::testing::PrintToString(c.environment));
        EXPECT_EQ(MissingDisplayMessage(c.platformArgument, Environment(c.environment)), c.message);
    }
}

// Options are accepted with one dash or two, and with the value after "=" or as the next argument.
// In the third row "-style" takes "fusion" with it while "-reverse" takes nothing, leaving
// "--help". Names must match whole, so "-platformx" stays ours.
TEST(DisplayCheckTest, QtOptionsAreSetApartWithTheirValues)
{
    const struct {
        std::vector<std::string> arguments;
        std::vector<std::string> ours;
        std::optional<std::string> platform;
        // The default lets rows that expect no display leave this field out.
        std::optional<std::string> display = std::nullopt;
    } cases[] = {
        {{"a.rtf"}, {"a.rtf"}, std::nullopt},
        {{"-platform", "offscreen", "a.rtf"}, {"a.rtf"}, "offscreen"},
        {{"--platform=vnc", "-style", "fusion", "-reverse", "--help"}, {"--help"}, "vnc"},
        {{"-style=fusion", "--foo"}, {"--foo"}, std::nullopt},
        {{"-display", ":1", "a.rtf"}, {"a.rtf"}, std::nullopt, ":1"},
        // After "--" everything is ours, and so is an option Qt does not know.
        {{"--", "-platform", "x"}, {"--", "-platform", "x"}, std::nullopt},
        {{"-platformx", "a.rtf"}, {"-platformx", "a.rtf"}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.arguments));
        const ArgumentsWithoutQtOptions split = SetQtOptionsApart(c.arguments);
        EXPECT_EQ(split.ours, c.ours);
        EXPECT_EQ(split.platform, c.platform);
        EXPECT_EQ(split.display, c.display);
    }
}

}  // namespace
}  // namespace tavirel
