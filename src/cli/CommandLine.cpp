/*
 * Turns the argument list into a CommandLine, or throws UsageError with a translated message.
 * ParseCommandLine settles help and version first, declares to CLI11 the options the command
 * knows, parses, then reads the values and refuses combinations that do not go together. The order
 * matters: specific options overwrite general ones, and show and check return before options they
 * never declared are read. Small helpers convert single options, while the usage text, the help
 * text and the nearest-name search serve what the user reads.
 */
#include "cli/CommandLine.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <array>
#include <charconv>
#include <limits>
#include <string>
#include <vector>

#include "convert/Error.h"
#include "convert/Lengths.h"
#include "convert/Translation.h"
#include "convert/Utf.h"

namespace tavirel {

namespace {

// words joined by blanks for a place of pattern: the "%s" at `at`, wrapped
// before 80 columns, each further line indented to that place's column.
std::string WrappedAt(std::string_view pattern, std::size_t at, const std::vector<std::string_view>& words)
{
    // The start of the line that holds the place, so that indent is a column and not an offset
    // into the whole pattern. For "CLE : %s" the indent is 6, whatever lines come before it.
    const std::size_t lineStart = pattern.rfind('\n', at) == std::string_view::npos ? 0 : pattern.rfind('\n', at) + 1;
    const std::size_t indent = at - lineStart;
    std::string text;
    std::size_t column = indent;
    for (const std::string_view word : words) {
        // The 1 is the blank before the word. At column 70 a word of 8 letters ends at 79 and
        // stays; one of 9 would reach 80 and goes to the next line. The first word is never
        // wrapped, even when it is too long, because a break before it would leave the label
        // alone.
        if (!text.empty() && column + 1 + word.size() > 79) {
            text += "\n" + std::string(indent, ' ');
            column = indent;
        } else if (!text.empty()) {
            text += ' ';
            ++column;
        }
        text += word;
        column += word.size();
    }
    return text;
}

}  // namespace

// Builds the short syntax summary, which Run prints after a usage error and at the head of the
// help. The lists of keys and formats come from the MarginKeywords and PaperFormats tables, so a
// new entry there shows up here without touching the text.
std::string UsageText()
{
    const std::string pattern = Tr("Utilisation :\n"
                                   "  tavirel-cli show [--json] [-H | --no-filename] [LISTE] [--] FICHIER...\n"
                                   "  tavirel-cli apply FICHIER -o SORTIE [--force] [MODE] VALEURS\n"
                                   "  tavirel-cli apply FICHIER... --in-place [--backup[=SUFFIXE]] [LISTE] [MODE]\n"
                                   "                    VALEURS\n"
                                   "  tavirel-cli apply FICHIER... -d DOSSIER [--force] [LISTE] [MODE] VALEURS\n"
                                   "  tavirel-cli check [--json] [--strict] FICHIER... [LISTE]\n"
                                   "                    [--orientation ORIENTATION] VALEURS\n"
                                   "  tavirel-cli --help | --version\n"
                                   "LISTE : [-j N] [--files-from FICHIER_LISTE [-0]]\n"
                                   "MODE : [--complete [--orientation keep|portrait|landscape]\n"
                                   "        [--mirror | --no-mirror] [--keep-text-block]] [--force-page]\n"
                                   "VALEURS : [--template | --settings INI] [--format FORMAT] [--margins LONGUEUR]\n"
                                   "          [--CLE=LONGUEUR]...\n"
                                   "CLE : %s\n"
                                   "FORMAT : %s\n"
                                   "LONGUEUR : des twips (1418) ou un nombre suivi de cm, mm, in ou pt\n"
                                   "           (2,5cm, 25mm, 1in).\n");
    std::vector<std::string_view> keys, formats;
    for (const MarginKeyword& keyword : MarginKeywords)
        keys.push_back(keyword.key);
    for (const PaperFormat& format : PaperFormats)
        formats.push_back(format.name);
    // The places are looked up in the translated pattern, so the indentation follows the length of
    // the translated labels. A translation must keep both "%s", the keys before the formats, and
    // each on a line of its own: the column is measured before anything is filled in.
    const std::size_t keysAt = pattern.find("%s");
    const std::size_t formatsAt = pattern.find("%s", keysAt + 2);
    return FormatMessage(pattern, WrappedAt(pattern, keysAt, keys), WrappedAt(pattern, formatsAt, formats));
}

// The long half of the help, kept apart from UsageText so that a usage error prints only the
// summary. Nothing ties this text to the options declared in ParseCommandLine: a changed option,
// default or rule has to be changed here as well.
std::string DetailsText()
{
    return Tr("\n"
              "Affiche ou réécrit le format de page (papier, marges, en-tête et pied de page,\n"
              "section, tabulation par défaut) de documents RTF.\n"
              "\n"
              "Commandes :\n"
              "  show                 affiche les valeurs actuelles de chaque FICHIER,\n"
              "                       précédées de son nom quand il y en a plusieurs, puis\n"
              "                       celles de chaque section quand il y en a plusieurs\n"
              "  apply                écrit chaque FICHIER avec les valeurs voulues\n"
              "  check                vérifie que chaque section de chaque FICHIER a déjà la\n"
              "                       page voulue ; affiche une ligne par différence (fichier,\n"
              "                       section, mot, trouvé, voulu, en twips et dans l'unité\n"
              "                       demandée), puis un bilan ; état 1 s'il y en a une\n"
              "\n"
              "Options :\n"
              "  --json               show, apply, check : un objet JSON par fichier, sur une\n"
              "                       ligne\n"
              "  --strict             check : ce que seul AbiWord met en page autrement\n"
              "                       (reliure, marge négative) est une différence, non une\n"
              "                       note\n"
              "  -H, --with-filename  show : nomme chaque FICHIER, même seul\n"
              "  --no-filename        show : ne nomme aucun FICHIER\n"
              "  -o, --output SORTIE  écrit la copie réécrite de l'unique FICHIER dans SORTIE\n"
              "  -d, --directory DOSSIER\n"
              "                       écrit chaque copie dans DOSSIER, sous le nom de son\n"
              "                       FICHIER\n"
              "  --in-place           remplace chaque FICHIER par sa copie réécrite\n"
              "  --backup[=SUFFIXE]   avec --in-place, garde chaque FICHIER remplacé sous son\n"
              "                       nom suivi de SUFFIXE (par défaut .bak) ; une sauvegarde\n"
              "                       d'un autre contenu reste et la nouvelle prend le numéro\n"
              "                       suivant (FICHIER.bak.1, .2...)\n"
              "  --force              remplace les fichiers de sortie qui existent déjà\n"
              "  --force-page         écrit même une page impossible (marges sans place pour\n"
              "                       le texte, papier nul, longueur au-delà de 22 pouces)\n"
              "  --complete           complète la mise en page (voir Modes d'apply)\n"
              "  --orientation keep|portrait|landscape\n"
              "                       avec --complete, ou pour check : garde l'orientation\n"
              "                       de chaque section (par défaut) ou impose la même à toutes\n"
              "  --format FORMAT      fixe la taille du papier et des sections (en portrait)\n"
              "  --margins LONGUEUR   fixe les huit marges de page et de section\n"
              "  --gutter LONGUEUR    fixe la reliure de la page et des sections ; avec\n"
              "                       --complete, une reliure du document devient 0 dès que\n"
              "                       des marges sont voulues sans reliure\n"
              "  --mirror, --no-mirror\n"
              "                       avec --complete, ou pour check : marges en miroir\n"
              "                       (\\margmirror) ou aucune ; sinon, celles du document\n"
              "  --keep-text-block    avec --complete et --format : les marges de chaque\n"
              "                       section gardent sa zone de texte (largeur et hauteur),\n"
              "                       réparties également des deux côtés ; une zone trop\n"
              "                       grande pour le papier est une erreur\n"
              "  --CLE=LONGUEUR       fixe une valeur voulue ; --CLE= garde celle du document\n"
              "  --template           part des valeurs retenues par la fenêtre\n"
              "  --settings INI       part des valeurs voulues du fichier INI\n"
              "  -j, --jobs N         traite N fichiers à la fois (par défaut, un par\n"
              "                       processeur ; au plus ce que permet ulimit -n)\n"
              "  --files-from FICHIER_LISTE\n"
              "                       lit d'autres FICHIER dans FICHIER_LISTE, un par ligne\n"
              "                       (- : l'entrée standard)\n"
              "  -0, --null           les noms de FICHIER_LISTE finissent par un octet nul\n"
              "  --                   tout ce qui suit est un FICHIER, même s'il commence par -\n"
              "  -h, --help           affiche cette aide\n"
              "  --version            affiche la version\n"
              "\n"
              "Modes d'apply :\n"
              "  par défaut, comme la fenêtre, chaque occurrence de la valeur lue (celle de la\n"
              "  première section) prend la valeur voulue ; rien n'est ajouté :\n"
              "    tavirel-cli apply rapport.rtf -o copie.rtf --margl=2,5cm\n"
              "  avec --complete, chaque section reçoit chaque valeur voulue, les valeurs\n"
              "  absentes sont ajoutées et une section en paysage reçoit la taille tournée :\n"
              "    tavirel-cli apply --complete --format A4 --margins 2cm --in-place *.rtf\n"
              "  un livre relié, en miroir avec 1 cm de reliure :\n"
              "    tavirel-cli apply --complete --gutter 1cm --mirror --in-place livre.rtf\n"
              "  de Letter en A4 sans que le texte se recompose :\n"
              "    tavirel-cli apply --complete --format A4 --keep-text-block --in-place *.rtf\n"
              "  check vérifie ensuite, pour une chaîne de traitement, que la page y est :\n"
              "    tavirel-cli check --format A4 --margins 2cm *.rtf\n"
              "\n"
              "Les valeurs voulues ne viennent que de la ligne de commande, sauf avec\n"
              "--template ou --settings INI, dont les options remplacent alors les valeurs.\n"
              "Une option --CLE l'emporte sur --format et --margins ; une option répétée prend\n"
              "sa dernière valeur. Les longueurs acceptent le point ou la virgule décimale.\n"
              "Une erreur sur un fichier est signalée avec son nom et n'arrête pas les autres.\n"
              "\n"
              "État de sortie : 0 si tout a réussi, 1 si un fichier au moins a échoué (ou,\n"
              "pour check, n'a pas la page voulue), 2 si la ligne de commande est incorrecte.\n");
}

namespace {

// The value of an option, as "--name VALUE" or "--name=VALUE": the last one
// given wins, as for every option.
std::optional<std::string> SingleValue(const CLI::Option* option)
{
    if (option->count() == 0)
        return std::nullopt;
    // The name shown in the message is the short one when there is one: "-o" for "-o,--output",
    // but "--format" for an option with only a long name.
    const std::string name =
        option->get_snames().empty() ? "--" + option->get_lnames().front() : "-" + option->get_snames().front();
    // The options are declared with an optional value, so a bare "--format" gets through CLI11 and
    // is refused here. Only the last value counts: "--format A4 --format=" is an error, although
    // the first one was complete.
    if (option->results().empty() || option->results().back().empty())
        throw UsageError{FormatMessage(Tr("l'option %s attend une valeur"), name)};
    return option->results().back();
}

// Reads the whole text as a number of at least 1. from_chars takes no sign or leading blank for an
// unsigned type and reports overflow, and the test on end refuses trailing characters: "4" gives
// 4, while "4x", "-1", "0" and "" are usage errors.
unsigned JobCount(const std::string& text)
{
    unsigned jobs = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), jobs);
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
    // A length that cannot be read becomes a UsageError naming the option. Left as an Error, it
    // would end in the catch-all of Run, with status 1 and no usage text, instead of status 2.
    try {
        return LengthToTwips(text);
    } catch (const Error& e) {
        throw UsageError{FormatMessage(Tr("%s : %s"), option, ToUtf8(e.message()))};
    }
}

// The unit a length is written in: "cm", "mm", "in" or "pt", or empty for twips.
std::string UnitOf(const std::string& text)
{
    // Trailing blanks are dropped first. For a text of nothing but blanks, find_last_not_of
    // returns npos, and npos + 1 wraps to 0, which leaves an empty string.
    std::string end = text.substr(0, text.find_last_not_of(" \t") + 1);
    // The last two characters decide: "2,5 CM" gives "cm" once lowered, while "1418" gives "18",
    // which is no unit and so means twips. A text shorter than two characters has no unit either.
    // The lowering is done on ASCII letters only, so it does not depend on the locale.
    end = end.size() >= 2 ? end.substr(end.size() - 2) : std::string();
    std::ranges::transform(
        end, end.begin(), [](char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
    return end == "cm" || end == "mm" || end == "in" || end == "pt" ? end : std::string();
}

PageOrientation OrientationOption(const std::string& text)
{
    if (const std::optional<PageOrientation> named = OrientationNamed(text))
        return *named;
    throw UsageError{FormatMessage(Tr("--orientation attend keep, portrait ou landscape : %s"), text)};
}

// Goes by the prefix, so that --margins sets the page and section margins in one loop over the
// table but leaves the gutter and the paper size alone. A new key that starts with "marg" would be
// set by --margins too, and would be refused along with --keep-text-block.
bool IsMarginKeyword(std::string_view key) { return key.starts_with("marg"); }

// The options that choose files and how show names them, shared by both
// commands: -H, --no-filename (show), --files-from and -0.
struct ListOptions {
    // Both filename flags stay null for a command that does not declare them, and they are set or
    // null together. The options belong to the CLI::App, so these pointers must not outlive it.
    CLI::Option* withFilename = nullptr;
    CLI::Option* noFilename = nullptr;
    CLI::Option* filesFrom = nullptr;
};

// Declares the options before parsing; ReadListOptions reads them afterwards. ParseCommandLine
// passes true in apply for check as well, so only show gets -H and --no-filename. The -0 flag
// writes straight into line, which therefore has to stay in place until the parse is done.
ListOptions AddListOptions(CLI::App& app, CommandLine& line, bool apply)
{
    ListOptions options;
    if (!apply) {
        options.withFilename = app.add_flag("-H,--with-filename");
        options.noFilename = app.add_flag("--no-filename");
    }
    options.filesFrom =
        app.add_option("--files-from")->expected(0, 1)->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    app.add_flag("-0,--null", line.nullSeparated);
    return options;
}

void ReadListOptions(const ListOptions& options, CommandLine& line, const std::vector<std::string>& args)
{
    // The counts tell that a flag was given but not which came last, so the raw arguments are
    // searched from the end. With "-H --no-filename" the search stops at --no-filename and the
    // result is false. When neither is given, line.withFilename is left as it was.
    if (options.withFilename && (options.withFilename->count() > 0 || options.noFilename->count() > 0)) {
        // The last one given wins, as in grep.
        const auto last = std::ranges::find_if(args.rbegin(), args.rend(),
            [](const std::string& a) { return a == "-H" || a == "--with-filename" || a == "--no-filename"; });
        line.withFilename = last != args.rend() && *last != "--no-filename";
    }
    line.filesFrom = SingleValue(options.filesFrom);
    if (line.nullSeparated && !line.filesFrom)
        throw UsageError{Tr("-0 ne va qu'avec --files-from")};
}

// The names the user may have meant, for a suggestion.
std::vector<std::string> OptionNames(const CLI::App& app)
{
    // Only the options declared for the current command are collected, so show never suggests
    // --in-place. The positional FICHIER has neither a long nor a short name and adds nothing.
    std::vector<std::string> names;
    for (const CLI::Option* option : app.get_options()) {
        for (const std::string& name : option->get_lnames())
            names.push_back("--" + name);
        for (const std::string& name : option->get_snames())
            names.push_back("-" + name);
    }
    return names;
}

std::string UnknownOption(const std::string& typed, const std::vector<std::string>& known)
{
    const auto nearest = NearestName(typed, known);
    const std::string unknown = FormatMessage(Tr("option inconnue : %s"), typed);
    return nearest ? unknown + FormatMessage(Tr(" (vouliez-vous dire %s ?)"), *nearest) : unknown;
}

}  // namespace

// Returns the known name with the fewest edits from typed, or nothing when none is close enough.
// On a tie the first one in known wins, since a later name must be strictly closer.
std::optional<std::string> NearestName(const std::string& typed, const std::vector<std::string>& known)
{
    // Edit distance counting a swap of two neighbours as one edit.
    const auto distance = [](const std::string& a, const std::string& b) {
        // d[i][j] is the cost of turning the first i characters of a into the first j of b. Row 0
        // and column 0 are pure insertions and deletions, and each other cell needs only cells
        // already filled above it or to its left.
        std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
        for (std::size_t i = 0; i <= a.size(); ++i)
            d[i][0] = i;
        for (std::size_t j = 0; j <= b.size(); ++j)
            d[0][j] = j;
        for (std::size_t i = 1; i <= a.size(); ++i)
            for (std::size_t j = 1; j <= b.size(); ++j) {
                d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (a[i - 1] != b[j - 1])});
                // The last two characters of both prefixes are the same pair in reverse order, so
                // the cost continues from before the pair. "--ouptut" is thus one edit away from
                // "--output" instead of two.
                if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                    d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
            }
        return d[a.size()][b.size()];
    };
    std::optional<std::string> best;
    std::size_t bestDistance = 3;  // beyond two edits, a guess would mislead
    for (const std::string& name : known) {
        const std::size_t d = distance(typed, name);
        // The edits must also be fewer than half of the name's length, or short options would
        // match almost anything. "--formt" is 1 edit from "--format", and 2 < 8 accepts it; "-x"
        // is 1 edit from "-j", but 2 < 2 fails and nothing is suggested.
        if (d < bestDistance && d * 2 < name.size()) {
            best = name;
            bestDistance = d;
        }
    }
    return best;
}

// Checks everything that can be judged from the arguments alone and throws UsageError at the first
// problem; no file is opened here. The returned line holds only what the command accepts, so
// callers need not check the combinations again.
CommandLine ParseCommandLine(const std::vector<std::string>& args)
{
    if (args.empty())
        throw UsageError{Tr("commande manquante")};
    CommandLine line;
    line.command = args[0];
    if (line.command == "--help" || line.command == "-h")
        line.command = "help";
    if (line.command == "--version")
        line.command = "version";
    // Help and version return before any option is declared, so whatever follows them is ignored.
    if (line.command == "help" || line.command == "version")
        return line;
    if (line.command.starts_with("-"))
        throw UsageError{UnknownOption(line.command, {"--help", "--version"})};
    if (line.command != "show" && line.command != "apply" && line.command != "check")
        throw UsageError{FormatMessage(Tr("commande inconnue : %s"), line.command)};
    const bool apply = line.command == "apply";
    const bool check = line.command == "check";

    CLI::App app;
    // Removes the help flag built into CLI11, which would end the parse with an exception and
    // print its own text. The name -h is then free for the plain flag declared below.
    app.set_help_flag();
    app.allow_extras();  // reported below, in French
    app.add_option("FICHIER", line.files);
    // Zero or one value is accepted, so that a missing one reaches SingleValue and gets its
    // message. TakeAll keeps the values of a repeated option instead of refusing the repetition,
    // and the reader then picks the last.
    const auto valueOption = [&](const std::string& names) {
        return app.add_option(names)->expected(0, 1)->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    };
    CLI::Option* help = app.add_flag("-h,--help");
    CLI::Option* jobs = valueOption("-j,--jobs");
    CLI::Option* output = nullptr;
    CLI::Option* directory = nullptr;
    CLI::Option* settings = nullptr;
    CLI::Option* backup = nullptr;
    CLI::Option* orientation = nullptr;
    CLI::Option* format = nullptr;
    CLI::Option* margins = nullptr;
    CLI::Option* mirror = nullptr;
    CLI::Option* noMirror = nullptr;
    // Has the same indices as MarginKeywords, line.values and line.units. The pointers exist only
    // for apply and check.
    PerKeyword<CLI::Option*> keywords{};
    std::string backupSuffix;
    if (apply) {
        output = valueOption("-o,--output");
        directory = valueOption("-d,--directory");
        app.add_flag("--in-place", line.inPlace);
        // As a flag with a default, a bare --backup stores ".bak" and "--backup=.old" stores
        // ".old". It never takes the next argument as its suffix, so in "--backup a.rtf" the name
        // remains a FICHIER.
        backup = app.add_flag("--backup{.bak}", backupSuffix);
        app.add_flag("--force", line.force);
        app.add_flag("--force-page", line.forcePage);
        app.add_flag("--complete", line.complete);
        app.add_flag("--keep-text-block", line.keepTextBlock);
        app.add_flag("--json", line.json);
    }
    if (apply || check) {
        settings = valueOption("--settings");
        app.add_flag("--template", line.useTemplate);
        orientation = valueOption("--orientation");
        format = valueOption("--format");
        margins = valueOption("--margins");
        mirror = app.add_flag("--mirror");
        noMirror = app.add_flag("--no-mirror");
        for (std::size_t i = 0; i < MarginCount; ++i)
            keywords[i] = valueOption("--" + std::string(MarginKeywords[i].key));
    }
    if (!apply)
        app.add_flag("--json", line.json);
    if (check)
        app.add_flag("--strict", line.strict);
    const ListOptions listOptions = AddListOptions(app, line, apply || check);

    // rend() - 1 leaves out args[0], the command. The parse consumes this copy, while args keeps
    // the original spelling, which is needed later to find the last filename flag and to recognise
    // "--margl=".
    std::vector<std::string> reversed(args.rbegin(), args.rend() - 1);  // CLI11 takes them last first
    try {
        app.parse(reversed);
    } catch (const CLI::ParseError& e) {
        throw UsageError{FormatMessage(Tr("ligne de commande incorrecte (%s)"), e.what())};
    }
    // Tested before the leftovers and the values, so that "apply --help" works without any
    // FICHIER, and even beside an unknown option.
    if (help->count() > 0) {
        line.command = "help";
        return line;
    }

    std::vector<std::string> extras = app.remaining();
    if (const auto end = std::ranges::find(extras, "--"); end != extras.end())
        extras.erase(end);  // the end of the options, which CLI11 hands back
    // Each branch throws, so the first leftover is the one reported. For apply and check,
    // "--foo=3" is taken for a mistyped key and reported as "foo", the text between the dashes and
    // the sign. A lone "-" is not an option and counts as one argument too many.
    for (const std::string& extra : extras) {
        if ((apply || check) && extra.starts_with("--") && extra.find('=') != std::string::npos)
            throw UsageError{FormatMessage(Tr("clé inconnue : %s"), extra.substr(2, extra.find('=') - 2))};
        if (extra.starts_with("-") && extra != "-")
            throw UsageError{UnknownOption(extra, OptionNames(app))};
        throw UsageError{FormatMessage(Tr("argument en trop : %s"), extra)};
    }

    if (const auto text = SingleValue(jobs))
        line.jobs = JobCount(*text);
    ReadListOptions(listOptions, line, args);
    // show has to return here: the options read below were not declared for it, and their pointers
    // are null.
    if (!apply && !check) {
        if (line.files.empty() && !line.filesFrom)
            throw UsageError{Tr("show attend au moins un FICHIER")};
        return line;
    }
    line.settings = SingleValue(settings);
    if (line.settings && line.useTemplate)
        throw UsageError{Tr("--template et --settings s'excluent")};
    const std::optional<std::string> orientationText = SingleValue(orientation);
    if (orientationText)
        line.orientation = OrientationOption(*orientationText);
    // Tests the text and not line.orientation, so that an explicit "keep" without --complete is
    // refused as well.
    if (apply && orientationText && !line.complete)
        throw UsageError{Tr("--orientation ne va qu'avec --complete")};
    if (mirror->count() > 0 && noMirror->count() > 0)
        throw UsageError{Tr("--mirror et --no-mirror s'excluent")};
    // line.mirror has three states: unset when neither flag is given, which leaves the document's
    // choice, true for --mirror and false for --no-mirror.
    if (mirror->count() > 0 || noMirror->count() > 0) {
        line.mirror = mirror->count() > 0;
        if (apply && !line.complete)
            throw UsageError{
                FormatMessage(Tr("%s ne va qu'avec --complete"), *line.mirror ? "--mirror" : "--no-mirror")};
    }
    // The values go from general to specific: --format, then --margins, then the single keys, each
    // overwriting the one before. The order on the command line plays no part: "--margl=1in
    // --margins 2cm" still gives margl 1in and the other margins 2cm.
    if (const auto name = SingleValue(format)) {
        const std::optional<PaperFormat> paper = FindPaperFormat(*name);
        if (!paper)
            throw UsageError{
                FormatMessage(Tr("--format : format inconnu : %s (A3, A4, A5, B5, Letter, Legal, Executive)"), *name)};
        // Portrait sizes: complete mode turns them for a landscape page.
        const DesiredValue width = paper->widthTwips, height = paper->heightTwips;
        for (const WordScope scope : {WordScope::Document, WordScope::Section}) {
            line.values[KeywordOf(PageSide::Width, scope)] = width;
            line.values[KeywordOf(PageSide::Height, scope)] = height;
        }
    }
    if (const auto length = SingleValue(margins)) {
        const DesiredValue twips = LengthOption("--margins", *length);
        if (!twips)
            throw UsageError{FormatMessage(Tr("l'option %s attend une valeur"), "--margins")};
        for (std::size_t i = 0; i < MarginCount; ++i)
            if (IsMarginKeyword(MarginKeywords[i].key)) {
                line.values[i] = twips;
                line.units[i] = UnitOf(*length);
            }
    }
    // An entry of line.values has two levels. Unset means the option was not given; set but empty,
    // from "--margl=", means the document's number is wanted, and it also cancels what --margins
    // had put there.
    for (std::size_t i = 0; i < MarginCount; ++i) {
        if (keywords[i]->count() == 0)
            continue;
        // "--margl=" keeps the document's number; a bare "--margl" lacks its value.
        const std::string option = "--" + std::string(MarginKeywords[i].key);
        // CLI11 gives an empty value for both "--margl" and "--margl=", so the original arguments
        // are searched for the form with the sign.
        const std::vector<std::string>& given = keywords[i]->results();
        if (given.empty() || (given.back().empty() && std::ranges::find(args, option + "=") == args.end()))
            throw UsageError{FormatMessage(Tr("l'option %s attend une valeur"), option)};
        line.values[i] = LengthOption(option, given.back());
        line.units[i] = UnitOf(given.back());
    }
    // --gutter gives every section its gutter too: a gutter is one setting.
    constexpr std::size_t kGutter = KeywordOf(PageSide::Gutter, WordScope::Document),
                          kSectionGutter = KeywordOf(PageSide::Gutter, WordScope::Section);
    // Runs after the loop, because it copies what the loop stored, including an empty "--gutter=".
    // A section gutter given by its own key is left alone.
    if (keywords[kGutter]->count() > 0 && keywords[kSectionGutter]->count() == 0) {
        line.values[kSectionGutter] = line.values[kGutter];
        line.units[kSectionGutter] = line.units[kGutter];
    }
    if (line.keepTextBlock) {
        if (!line.complete || !format->count())
            throw UsageError{Tr("--keep-text-block ne va qu'avec --complete et --format")};
        // Single margin keys conflict with --keep-text-block just as --margins does, since that
        // mode works out the margins itself. The gutter may still be given.
        const bool marginGiven = std::ranges::any_of(MarginKeywords, [&](const MarginKeyword& keyword) {
            return IsMarginKeyword(keyword.key) && keywords[MarginKeywordIndex(keyword.key)]->count() > 0;
        });
        if (margins->count() > 0 || marginGiven)
            throw UsageError{Tr("--keep-text-block calcule les marges : ne donnez ni --margins ni de marge --CLE")};
    }
    // Counts only real numbers: "--margl=" alone asks for no change, so apply refuses it as
    // nothing to do. A settings file or the template is enough by itself, as its content is not
    // read here.
    const bool anyValue = std::ranges::any_of(line.values, [](const auto& v) { return v && v->has_value(); });
    const bool fromFile = line.settings || line.useTemplate;
    if (check) {
        if (line.files.empty() && !line.filesFrom)
            throw UsageError{Tr("check attend au moins un FICHIER")};
        // Any flag for the mirror is something to check, --no-mirror included, because the test is
        // whether line.mirror is set and not whether it is true.
        if (!anyValue && !fromFile && line.orientation == PageOrientation::Keep && !line.mirror)
            throw UsageError{Tr("rien à vérifier : donnez --format, --margins, --orientation, --CLE=VALEUR, "
                                "--template ou --settings")};
        // check leaves before the destinations: -o, -d and --backup are declared for apply only,
        // and their pointers are null here.
        return line;
    }
    line.output = SingleValue(output);
    line.directory = SingleValue(directory);
    if (backup->count() > 0)
        line.backupSuffix = backupSuffix;

    // Exactly one destination is required. Counting them gives both errors: 0 is a missing
    // destination and 2 or 3 a conflict.
    const int destinations = (line.output ? 1 : 0) + (line.directory ? 1 : 0) + (line.inPlace ? 1 : 0);
    if ((line.files.empty() && !line.filesFrom) || destinations == 0)
        throw UsageError{Tr("FICHIER et -o SORTIE (ou -d DOSSIER, ou --in-place) sont nécessaires")};
    if (destinations > 1)
        throw UsageError{Tr("-o, -d et --in-place s'excluent")};
    // A list is refused along with -o even if it names a single file, since its length is not
    // known at this point.
    if (line.output && (line.files.size() > 1 || line.filesFrom))
        throw UsageError{Tr("-o SORTIE ne prend qu'un FICHIER : utilisez -d DOSSIER ou --in-place")};
    if (line.backupSuffix && !line.inPlace)
        throw UsageError{Tr("--backup ne va qu'avec --in-place")};
    // The suffix is added to the file's name, and a slash in it would make the result point into
    // another directory.
    if (line.backupSuffix && line.backupSuffix->find('/') != std::string::npos)
        throw UsageError{Tr("le SUFFIXE de --backup ne peut pas contenir de /")};
    // --complete alone is not enough, as it says how to apply values but gives none. With it, an
    // orientation other than keep or a mirror flag is a change in itself.
    if (!anyValue && !fromFile && line.orientation == PageOrientation::Keep && !line.mirror)
        throw UsageError{Tr("rien à changer : donnez --format, --margins, --CLE=VALEUR, --template ou --settings")};
    return line;
}

}  // namespace tavirel
