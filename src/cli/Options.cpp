/*
 * Reads a command's options through CLI11, but words the help and nearly all the errors itself, in
 * the user's language. Declaring an option registers it with CLI11 and, when it has a help text,
 * adds a line for Help. Functions such as DeclareFileList also queue a step with Then. Parse lets
 * CLI11 split the arguments, refuses what is left over, then runs the steps, which check the raw
 * texts and fill the CommandLine. All declarations must therefore come before Parse, and what the
 * steps capture by reference must still be alive then.
 */
#include "cli/Options.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cctype>
#include <charconv>
#include <limits>

#include "convert/Error.h"
#include "convert/Lengths.h"
#include "convert/Translation.h"
#include "convert/Utf.h"

namespace tavirel {

namespace {

// Where the help of an option starts, and the last column a line may use.
constexpr std::size_t kHelpColumn = 23;
constexpr std::size_t kLastColumn = 79;

std::size_t Columns(std::string_view utf8)
{
    // Counts the bytes that do not continue a UTF-8 sequence, so "é", two bytes long, takes one
    // column.
    return static_cast<std::size_t>(std::ranges::count_if(utf8, [](char c) { return (c & 0xC0) != 0x80; }));
}

// text wrapped into lines that start at column indent, the first one
// already begun at column. A word of punctuation alone (the French " :",
// " ;", a lone "-") stays on the line of the word before it.
std::string Wrapped(std::string_view text, std::size_t indent, std::size_t column)
{
    std::vector<std::string> words;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = std::min(text.find(' ', at), text.size());
        const std::string_view word = text.substr(at, end - at);
        at = end + 1;
        const bool punctuation =
            std::ranges::all_of(word, [](char c) { return std::ispunct(static_cast<unsigned char>(c)); });
        // all_of is true of an empty word, so without this test a double space would add a stray
        // blank to the word before.
        if (word.empty())
            continue;
        if (punctuation && !words.empty())
            words.back() += " " + std::string(word);
        else
            words.emplace_back(word);
    }
    std::string wrapped;
    bool lineStarted = false;
    for (const std::string& word : words) {
        // The 1 is the space before the word: from column 70, a word of 8 columns ends at 79 and
        // stays, one of 9 goes to the next line. A word too long for a whole line is never cut, as
        // nothing wraps before the first word of a line.
        if (lineStarted && column + 1 + Columns(word) > kLastColumn) {
            wrapped += "\n" + std::string(indent, ' ');
            column = indent;
            lineStarted = false;
        }
        if (lineStarted) {
            wrapped += ' ';
            ++column;
        }
        wrapped += word;
        column += Columns(word);
        lineStarted = true;
    }
    return wrapped;
}

// "-o,--output" as --help shows it: "-o, --output".
std::string ShownNames(const std::string& names)
{
    std::string shown = names;
    // at + 2 steps over the comma and the space just put after it.
    for (std::size_t at = shown.find(','); at != std::string::npos; at = shown.find(',', at + 2))
        shown.insert(at + 1, " ");
    return shown;
}

unsigned JobCount(const std::string& text)
{
    unsigned jobs = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), jobs);
    // from_chars stops at the first character that is not a digit, so the whole text must have
    // been used: "4x" is refused, and so are "-1", a number too large for unsigned, and 0, which
    // would let no file run.
    if (error != std::errc() || end != text.data() + text.size() || jobs == 0)
        throw UsageError{FormatMessage(Tr("-j attend un nombre de fichiers à la fois entre 1 et %s : %s"),
            std::to_string(std::numeric_limits<unsigned>::max()), text)};
    return jobs;
}

// A length given to option, in twips; "" gives nothing (keep the document's
// number).
DesiredValue LengthOption(const std::string& option, const std::string& text)
{
    if (text.empty())
        return std::nullopt;
    // An Error raised by the conversion becomes a UsageError that names the option, so that it is
    // reported as a wrong command line.
    try {
        return LengthToTwips(text);
    } catch (const Error& e) {
        throw UsageError{FormatMessage(Tr("%s : %s"), option, ToUtf8(e.message()))};
    }
}

// "--format : format inconnu : A6 (A3, A4, ...)", the formats from their table.
[[noreturn]] void RefuseFormat(const std::string& name)
{
    std::string formats;
    for (const PaperFormat& format : PaperFormats)
        formats += (formats.empty() ? "" : ", ") + std::string(format.name);
    throw UsageError{FormatMessage(Tr("--format : format inconnu : %s (%s)"), name, formats)};
}

}  // namespace

OptionTable::OptionTable() : app_(std::make_unique<CLI::App>())
{
    // Removes CLI11's own help flag, which would make parse throw. The plain flag below is only
    // counted, and Parse looks at it.
    app_->set_help_flag();
    app_->allow_extras();  // reported in the user's language by Parse
    help_ = app_->add_flag("-h,--help");
}

OptionTable::~OptionTable() = default;

CLI::Option* OptionTable::Flag(const std::string& names, std::string_view help)
{
    // An option without help text works but is not listed; a line from Describe can speak for
    // several of these.
    if (!help.empty())
        lines_.push_back({ShownNames(names), {}, help});
    return app_->add_flag(names);
}

CLI::Option* OptionTable::Flag(const std::string& names, std::string_view help, bool& into)
{
    if (!help.empty())
        lines_.push_back({ShownNames(names), {}, help});
    return app_->add_flag(names, into);
}

CLI::Option* OptionTable::FlagWithValue(const std::string& name, const std::string& fallback, std::string& into,
    std::string_view shown, std::string_view help)
{
    lines_.push_back({std::string(shown), {}, help});
    // In CLI11's notation, "name{fallback}" stores fallback when the flag stands alone, while
    // "name=value" stores value.
    return app_->add_flag(name + "{" + fallback + "}", into);
}

CLI::Option* OptionTable::Value(const std::string& names, std::string_view valueName, std::string_view help)
{
    if (!help.empty())
        lines_.push_back({ShownNames(names), valueName, help});
    // Accepting zero values lets a bare option through CLI11, so that Last can refuse it in the
    // user's language. Keeping all the results lets an option be repeated, the last one winning.
    return app_->add_option(names)->expected(0, 1)->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
}

void OptionTable::Describe(std::string_view shown, std::string_view help)
{
    lines_.push_back({std::string(shown), {}, help});
}

// Steps run in the order they were added, at the end of Parse, once the whole command line is
// known.
void OptionTable::Then(std::function<void()> step) { steps_.push_back(std::move(step)); }

void OptionTable::Parse(const std::vector<std::string>& args, std::vector<std::string>& files)
{
    // Kept because the results of CLI11 do not tell "--margl=" from "--margl";
    // DeclareDesiredValues looks for the difference here.
    args_ = args;
    app_->add_option("FICHIER", files);
    std::vector<std::string> reversed(args.rbegin(), args.rend());  // CLI11 takes them last first
    try {
        app_->parse(reversed);
    } catch (const CLI::ParseError& e) {
        throw UsageError{FormatMessage(Tr("ligne de commande incorrecte (%s)"), e.what())};
    }
    // Looked at before the leftovers and the steps, so that an unknown option or a bad value
    // beside --help does not hide the help. No step has run in that case, and the CommandLine
    // lacks what the steps would have set.
    helpAsked_ = help_->count() > 0;
    if (helpAsked_)
        return;

    std::vector<std::string> extras = app_->remaining();
    if (const auto end = std::ranges::find(extras, "--"); end != extras.end())
        extras.erase(end);  // the end of the options, which CLI11 hands back
    // Each way through the loop raises, so the first leftover alone is reported.
    for (const std::string& extra : extras) {
        // Where keys are accepted, "--foo=3" is taken for a mistyped key: the text between the
        // dashes and the "=" gives "foo".
        if (unknownKeys_ && extra.starts_with("--") && extra.find('=') != std::string::npos)
            throw UsageError{FormatMessage(Tr("clé inconnue : %s"), extra.substr(2, extra.find('=') - 2))};
        // A lone "-" stands for standard input and is not an option.
        if (extra.starts_with("-") && extra != "-") {
            std::vector<std::string> names;
            // CLI11 keeps names without their dashes; they are put back so that they compare with
            // what was typed.
            for (const CLI::Option* option : app_->get_options()) {
                for (const std::string& name : option->get_lnames())
                    names.push_back("--" + name);
                for (const std::string& name : option->get_snames())
                    names.push_back("-" + name);
            }
            throw UsageError{UnknownOption(extra, names)};
        }
        throw UsageError{FormatMessage(Tr("argument en trop : %s"), extra)};
    }
    for (const std::function<void()>& step : steps_)
        step();
}

std::string OptionTable::Help() const
{
    // Works on a copy, so that these two entries close the list and Help can be called again
    // without doubling them.
    std::vector<HelpLine> lines = lines_;
    lines.push_back({"--", {}, TrMark("tout ce qui suit est un FICHIER, même s'il commence par -")});
    lines.push_back({"-h, --help", {}, TrMark("affiche l'aide de la commande")});
    std::string text;
    for (const HelpLine& line : lines) {
        // The left column is translated too, as it may hold a marked text such as
        // "--CLE=LONGUEUR".
        std::string shown = Tr(std::string_view(line.shown));
        if (!line.valueName.empty())
            shown += " " + Tr(line.valueName);
        text += HelpEntry(shown, Tr(line.help));
    }
    return text;
}

std::string HelpEntry(std::string_view shown, std::string_view text)
{
    std::string entry = "  " + std::string(shown);
    std::size_t column = Columns(entry);
    // At least two spaces must part the option from its help. "-j, --jobs N" with its indent ends
    // at column 14 and gets 9 spaces; one that ends past column 21 keeps a line to itself, and its
    // help starts on the next. This also keeps the subtraction below from going under zero.
    if (column + 2 > kHelpColumn) {
        entry += "\n";
        column = 0;
    }
    return entry + std::string(kHelpColumn - column, ' ') + Wrapped(text, kHelpColumn, kHelpColumn) + "\n";
}

std::optional<std::string> OptionTable::Last(const CLI::Option* option)
{
    // Nothing means that the option was not given. A bare option and an empty value are both
    // refused, so a text returned from here is never empty.
    if (option->count() == 0)
        return std::nullopt;
    const std::string name =
        option->get_snames().empty() ? "--" + option->get_lnames().front() : "-" + option->get_snames().front();
    if (option->results().empty() || option->results().back().empty())
        throw UsageError{FormatMessage(Tr("l'option %s attend une valeur"), name)};
    return option->results().back();
}

bool OptionTable::Given(const CLI::Option* option) { return option->count() > 0; }

std::string UnknownOption(const std::string& typed, const std::vector<std::string>& known)
{
    const auto nearest = NearestName(typed, known);
    const std::string unknown = FormatMessage(Tr("option inconnue : %s"), typed);
    return nearest ? unknown + FormatMessage(Tr(" (vouliez-vous dire %s ?)"), *nearest) : unknown;
}

void DeclareFileList(OptionTable& options, CommandLine& line)
{
    CLI::Option* jobs = options.Value("-j,--jobs", "N",
        TrMark("traite N fichiers à la fois (par défaut, un par processeur ; au plus ce que permet ulimit -n)"));
    CLI::Option* filesFrom = options.Value("--files-from", TrMark("FICHIER_LISTE"),
        TrMark("lit d'autres FICHIER dans FICHIER_LISTE, un par ligne (- : l'entrée standard)"));
    options.Flag("-0,--null", TrMark("les noms de FICHIER_LISTE finissent par un octet nul"), line.nullSeparated);
    // The checks wait for Parse because -0 may come before --files-from on the command line. The
    // step keeps a reference to line, which must outlive it.
    options.Then([jobs, filesFrom, &line] {
        if (const auto text = OptionTable::Last(jobs))
            line.jobs = JobCount(*text);
        line.filesFrom = OptionTable::Last(filesFrom);
        if (line.nullSeparated && !line.filesFrom)
            throw UsageError{Tr("-0 ne va qu'avec --files-from")};
    });
}

namespace {

// The unit a length is written in: "cm", "mm", "in" or "pt", or empty for twips.
std::string UnitOf(const std::string& text)
{
    // Blanks at the end are dropped first: "2 CM " gives "cm". For a text of blanks alone, npos +
    // 1 wraps to 0 and leaves it empty. "567" ends in "67", which is no unit, so it counts as
    // twips.
    std::string end = text.substr(0, text.find_last_not_of(" \t") + 1);
    end = end.size() >= 2 ? end.substr(end.size() - 2) : std::string();
    std::ranges::transform(
        end, end.begin(), [](char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
    return end == "cm" || end == "mm" || end == "in" || end == "pt" ? end : std::string();
}

}  // namespace

MarginOptions DeclareDesiredValues(OptionTable& options, CommandLine& line, std::string_view gutterHelp)
{
    MarginOptions given;
    given.format =
        options.Value("--format", "FORMAT", TrMark("fixe la taille du papier et des sections (en portrait)"));
    given.margins =
        options.Value("--margins", TrMark("LONGUEUR"), TrMark("fixe les huit marges de page et de section"));
    // One --CLE= option per keyword; --gutter has a line of its own.
    PerKeyword<CLI::Option*> keys{};
    constexpr std::size_t kGutter = KeywordOf(PageSide::Gutter, WordScope::Document),
                          kSectionGutter = KeywordOf(PageSide::Gutter, WordScope::Section);
    // Every keyword gets an option, but only the document's gutter gets a help line of its own;
    // the others share the "--CLE=LONGUEUR" line. The caller receives the options of the margin
    // keywords alone, through given.keys.
    for (std::size_t i = 0; i < MarginCount; ++i) {
        const std::string_view help = i == kGutter ? gutterHelp : std::string_view();
        keys[i] = options.Value("--" + std::string(MarginKeywords[i].key), TrMark("LONGUEUR"), help);
        if (IsMarginKeyword(i))
            given.keys.push_back(keys[i]);
    }
    options.Describe(TrMark("--CLE=LONGUEUR"), TrMark("fixe une valeur voulue ; --CLE= garde celle du document"));
    options.NameUnknownKeys();
    options.Flag("--template", TrMark("part des valeurs retenues par la fenêtre"), line.useTemplate);
    CLI::Option* settings = options.Value("--settings", "INI", TrMark("part des valeurs voulues du fichier INI"));

    // Applied from the general to the particular, whatever the order typed: --format, then
    // --margins, then each key. "--margl=3cm --margins=2cm" thus gives 3 cm to margl and 2 cm to
    // the other margins. options is held by reference for its args, so it has to live until Parse
    // ends.
    options.Then([&options, &line, given, keys, settings] {
        line.settings = OptionTable::Last(settings);
        if (line.settings && line.useTemplate)
            throw UsageError{Tr("--template et --settings s'excluent")};
        if (const auto name = OptionTable::Last(given.format)) {
            const std::optional<PaperFormat> paper = FindPaperFormat(*name);
            if (!paper)
                RefuseFormat(*name);
            // Portrait sizes: complete mode turns them for a landscape page.
            for (const WordScope scope : {WordScope::Document, WordScope::Section}) {
                line.values[KeywordOf(PageSide::Width, scope)] = DesiredValue(paper->widthTwips);
                line.values[KeywordOf(PageSide::Height, scope)] = DesiredValue(paper->heightTwips);
            }
        }
        if (const auto length = OptionTable::Last(given.margins)) {
            const DesiredValue twips = LengthOption("--margins", *length);
            if (!twips)
                throw UsageError{FormatMessage(Tr("l'option %s attend une valeur"), "--margins")};
            for (std::size_t i = 0; i < MarginCount; ++i)
                if (IsMarginKeyword(i)) {
                    line.values[i] = twips;
                    line.units[i] = UnitOf(*length);
                }
        }
        // Runs after --margins so that a key replaces both the value and the unit it gave.
        for (std::size_t i = 0; i < MarginCount; ++i) {
            if (!OptionTable::Given(keys[i]))
                continue;
            // "--margl=" keeps the document's number; a bare "--margl" lacks its value.
            const std::string option = "--" + std::string(MarginKeywords[i].key);
            const std::vector<std::string>& values = keys[i]->results();
            // Both forms can end in an empty result, so the typed arguments decide: without an
            // exact "--margl=" among them, the value is missing.
            if (values.empty() ||
                (values.back().empty() && std::ranges::find(options.args(), option + "=") == options.args().end()))
                throw UsageError{FormatMessage(Tr("l'option %s attend une valeur"), option)};
            // An empty text stores an empty DesiredValue in a filled optional, which DesiredFrom
            // tells apart from an option not given.
            line.values[i] = LengthOption(option, values.back());
            line.units[i] = UnitOf(values.back());
        }
        // --gutter gives every section its gutter too: a gutter is one setting.
        if (OptionTable::Given(keys[kGutter]) && !OptionTable::Given(keys[kSectionGutter])) {
            line.values[kSectionGutter] = line.values[kGutter];
            line.units[kSectionGutter] = line.units[kGutter];
        }
    });
    return given;
}

CLI::Option* DeclareOrientation(OptionTable& options, CommandLine& line, std::string_view help)
{
    CLI::Option* orientation = options.Value("--orientation", "keep|portrait|landscape", help);
    options.Then([orientation, &line] {
        const std::optional<std::string> text = OptionTable::Last(orientation);
        // Without the option, line keeps the orientation it already has, Keep by default.
        if (!text)
            return;
        const std::optional<PageOrientation> named = OrientationNamed(*text);
        if (!named)
            throw UsageError{FormatMessage(Tr("--orientation attend keep, portrait ou landscape : %s"), *text)};
        line.orientation = *named;
    });
    return orientation;
}

void DeclareMirror(OptionTable& options, CommandLine& line, std::string_view help)
{
    // Both flags are declared without help so that the single line below describes the pair.
    CLI::Option* mirror = options.Flag("--mirror", {});
    CLI::Option* noMirror = options.Flag("--no-mirror", {});
    options.Describe("--mirror, --no-mirror", help);
    options.Then([mirror, noMirror, &line] {
        if (OptionTable::Given(mirror) && OptionTable::Given(noMirror))
            throw UsageError{Tr("--mirror et --no-mirror s'excluent")};
        // mirror is filled only when one of the flags was given: true for --mirror, false for
        // --no-mirror.
        if (OptionTable::Given(mirror) || OptionTable::Given(noMirror))
            line.mirror = OptionTable::Given(mirror);
    });
}

bool AsksSomething(const CommandLine& line)
{
    // "--margl=" alone asks for nothing, since its DesiredValue is empty. --no-mirror does count
    // below, because the test is whether mirror is filled, not whether it is true; a settings file
    // counts whatever it holds.
    const bool anyValue = std::ranges::any_of(line.values, [](const auto& v) { return v && v->has_value(); });
    return anyValue || line.settings || line.useTemplate || line.orientation != PageOrientation::Keep || line.mirror;
}

}  // namespace tavirel
