#pragma once
// The options of one command of tavirel-cli: each declared once, with its line
// of the command's --help, beside the command that takes it; parsed from the
// command's arguments, then read into the CommandLine and checked by the
// steps the command gave, in the order it gave them. The groups of options
// several commands share are declared here.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/CommandLine.h"

namespace CLI {
class App;
class Option;
}  // namespace CLI

namespace tavirel {

class OptionTable {
public:
    OptionTable();
    ~OptionTable();
    OptionTable(const OptionTable&) = delete;
    OptionTable& operator=(const OptionTable&) = delete;

    // A flag ("-H,--with-filename"), set into into when given. help is its
    // French text (TrMark), shown after its names in --help; an empty help
    // leaves it out of --help (see Describe).
    CLI::Option* Flag(const std::string& names, std::string_view help);
    CLI::Option* Flag(const std::string& names, std::string_view help, bool& into);
    // A flag that may take a value after "=" (default when it has none):
    // "--backup" or "--backup=.orig", shown as shown.
    CLI::Option* FlagWithValue(const std::string& name, const std::string& fallback, std::string& into,
        std::string_view shown, std::string_view help);
    // An option taking a value, "--name VALUE" or "--name=VALUE", shown as its
    // names followed by valueName ("-o, --output SORTIE"; a French valueName
    // is marked TrMark, as help is). The last one given wins (see Last).
    CLI::Option* Value(const std::string& names, std::string_view valueName, std::string_view help);
    // A line of --help of its own, for options shown together ("--CLE=LONGUEUR").
    void Describe(std::string_view shown, std::string_view help);
    // Reads the options into the command line, or checks them, once parsed;
    // the steps run in the order given and raise UsageError.
    void Then(std::function<void()> step);
    // Names "--NAME=VALUE" of no option an unknown key ("clé inconnue"),
    // for the commands that take a --CLE= option per keyword.
    void NameUnknownKeys() { unknownKeys_ = true; }

    // Parses the command's arguments (those after its name), the others going
    // to files, then runs the steps, unless --help was asked (see
    // helpAsked). Raises UsageError: an unknown option with its suggestion.
    void Parse(const std::vector<std::string>& args, std::vector<std::string>& files);
    bool helpAsked() const { return helpAsked_; }
    // The arguments parsed, as given.
    const std::vector<std::string>& args() const { return args_; }

    // The option's lines of --help, in the user's language, in the order
    // declared, "--" and "-h, --help" last.
    std::string Help() const;

    // The value last given to option, or nothing when it was not given;
    // raises "l'option %s attend une valeur" when it came without one.
    static std::optional<std::string> Last(const CLI::Option* option);
    // Whether option was given.
    static bool Given(const CLI::Option* option);

private:
    struct HelpLine {
        std::string shown;  // French, or as it is in every language
        std::string_view valueName;
        std::string_view help;
    };

    std::unique_ptr<CLI::App> app_;
    CLI::Option* help_ = nullptr;
    std::vector<HelpLine> lines_;
    std::vector<std::function<void()>> steps_;
    std::vector<std::string> args_;
    bool helpAsked_ = false;
    bool unknownKeys_ = false;
};

// The options that choose the files and how many run at once, which every
// command takes: -j, --files-from and -0.
void DeclareFileList(OptionTable& options, CommandLine& line);

// The options of the desired values, for apply and check: --format,
// --margins, each --CLE=LONGUEUR (--gutter among them), --template and
// --settings. The --CLE options of the margins and --margins are handed
// back, for the checks that concern margins. gutterHelp is --gutter's line.
struct MarginOptions {
    CLI::Option* margins = nullptr;
    std::vector<CLI::Option*> keys;  // the --CLE options of the margins
    CLI::Option* format = nullptr;
};
MarginOptions DeclareDesiredValues(OptionTable& options, CommandLine& line, std::string_view gutterHelp);

// --orientation keep|portrait|landscape, with its help for the command.
CLI::Option* DeclareOrientation(OptionTable& options, CommandLine& line, std::string_view help);

// --mirror and --no-mirror, shown together with help; they exclude each other.
void DeclareMirror(OptionTable& options, CommandLine& line, std::string_view help);

// A line of --help: "  shown" then text (in the user's language), wrapped
// in a column of its own.
std::string HelpEntry(std::string_view shown, std::string_view text);

// "option inconnue : --jsno (vouliez-vous dire --json ?)": typed, and the
// known option nearest to it when one is near enough (see NearestName).
std::string UnknownOption(const std::string& typed, const std::vector<std::string>& known);

// Whether the command line gives anything to change or check: a value, a
// settings file, an orientation or the mirror margins.
bool AsksSomething(const CommandLine& line);

}  // namespace tavirel
