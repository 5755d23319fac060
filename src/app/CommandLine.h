#pragma once
// The window's command line: tavirel [FICHIER], --help, --version.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavirel {

struct WindowCommandLine {
    enum class Action {
        OpenWindow,
        ShowHelp,
        ShowVersion,
        Refuse,  // an unknown option: the message goes to standard error, status 2
    };
    Action action = Action::OpenWindow;
    // The document to open with the window: the first argument that is not an
    // option; the others are ignored.
    std::optional<std::string> document;
    std::string message;
};

// Reads the arguments after the program's name, once Qt has taken its own
// options. "--" ends the options, so that a file named "-x" can be opened.
WindowCommandLine ParseWindowCommandLine(const std::vector<std::string>& arguments);

// Whether --help or --version stands among the arguments before any "--":
// answered before the window system is reached.
bool AsksForHelpOrVersion(const std::vector<std::string>& arguments);

// A file: URL (as some desktops pass) becomes its local path.
std::string DocumentPath(std::string_view argument);

std::string HelpText();
std::string VersionText();

}  // namespace tavirel
