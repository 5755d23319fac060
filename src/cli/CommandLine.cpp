#include "cli/CommandLine.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <array>
#include <charconv>
#include <limits>

namespace tavirel {

const char UsageText[] = "Utilisation :\n"
                         "  tavirel-cli show [--json] [-H | --no-filename] [LISTE] [--] FICHIER...\n"
                         "  tavirel-cli apply FICHIER -o SORTIE [--force] [VALEURS]\n"
                         "  tavirel-cli apply FICHIER... --in-place [--backup[=SUFFIXE]] [LISTE] [VALEURS]\n"
                         "  tavirel-cli apply FICHIER... -d DOSSIER [--force] [LISTE] [VALEURS]\n"
                         "  tavirel-cli --help | --version\n"
                         "LISTE : [-j N] [--files-from FICHIER_LISTE [-0]]\n"
                         "VALEURS : [--settings INI] [--CLE=VALEUR]...\n"
                         "CLE : paperw paperh margl margr margt margb headery footery pgwsxn pghsxn\n"
                         "      marglsxn margtsxn margrsxn margbsxn deftab\n"
                         "VALEUR : des twips (1418) ou des centimètres suivis de cm (2,50cm).\n";

const char DetailsText[] = "\n"
                           "Affiche ou réécrit le format de page (papier, marges, en-tête et pied de page,\n"
                           "section, tabulation par défaut) de documents RTF.\n"
                           "\n"
                           "Commandes :\n"
                           "  show                 affiche les quinze valeurs actuelles de chaque FICHIER,\n"
                           "                       précédées de son nom quand il y en a plusieurs\n"
                           "  apply                écrit chaque FICHIER avec les valeurs voulues\n"
                           "\n"
                           "Options :\n"
                           "  --json               show : un objet JSON par fichier, sur une ligne\n"
                           "  -H, --with-filename  show : nomme chaque FICHIER, même seul\n"
                           "  --no-filename        show : ne nomme aucun FICHIER\n"
                           "  -o, --output SORTIE  écrit la copie réécrite de l'unique FICHIER dans SORTIE\n"
                           "  -d, --directory DOSSIER\n"
                           "                       écrit chaque copie dans DOSSIER, sous le nom de son\n"
                           "                       FICHIER\n"
                           "  --in-place           remplace chaque FICHIER par sa copie réécrite\n"
                           "  --backup[=SUFFIXE]   avec --in-place, garde chaque FICHIER remplacé sous son\n"
                           "                       nom suivi de SUFFIXE (par défaut .bak)\n"
                           "  --force              remplace les fichiers de sortie qui existent déjà\n"
                           "  --settings INI       prend les valeurs voulues dans INI plutôt que dans le\n"
                           "                       fichier de paramètres de la fenêtre\n"
                           "  --CLE=VALEUR         fixe une valeur voulue\n"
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
                           "Les valeurs voulues viennent du fichier de paramètres, puis des options\n"
                           "--CLE=VALEUR.\n"
                           "Les nombres suivent la langue de l'utilisateur (LC_NUMERIC). Une erreur sur un\n"
                           "fichier est signalée avec son nom et n'arrête pas les autres.\n"
                           "\n"
                           "État de sortie : 0 si tout a réussi, 1 si un fichier au moins a échoué,\n"
                           "2 si la ligne de commande est incorrecte.\n";

namespace {

// The value of an option given at most once, as "--name VALUE" or "--name=VALUE".
std::optional<std::string> SingleValue(const CLI::Option* option)
{
    if (option->count() == 0)
        return std::nullopt;
    const std::string name =
        option->get_snames().empty() ? "--" + option->get_lnames().front() : "-" + option->get_snames().front();
    if (option->count() > 1)
        throw UsageError{"l'option " + name + " est donnée plusieurs fois"};
    if (option->results().empty() || option->results().front().empty())
        throw UsageError{"l'option " + name + " attend une valeur"};
    return option->results().front();
}

unsigned JobCount(const std::string& text)
{
    unsigned jobs = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), jobs);
    if (error != std::errc() || end != text.data() + text.size() || jobs == 0)
        throw UsageError{"-j attend un nombre de fichiers à la fois entre 1 et " +
            std::to_string(std::numeric_limits<unsigned>::max()) + " : " + text};
    return jobs;
}

// The options that choose files and how show names them, shared by both
// commands: -H, --no-filename (show), --files-from and -0.
struct ListOptions {
    CLI::Option* withFilename = nullptr;
    CLI::Option* noFilename = nullptr;
    CLI::Option* filesFrom = nullptr;
};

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
    if (options.withFilename && (options.withFilename->count() > 0 || options.noFilename->count() > 0)) {
        // The last one given wins, as in grep.
        const auto last = std::ranges::find_if(args.rbegin(), args.rend(),
            [](const std::string& a) { return a == "-H" || a == "--with-filename" || a == "--no-filename"; });
        line.withFilename = last != args.rend() && *last != "--no-filename";
    }
    line.filesFrom = SingleValue(options.filesFrom);
    if (line.nullSeparated && !line.filesFrom)
        throw UsageError{"-0 ne va qu'avec --files-from"};
}

// The names the user may have meant, for a suggestion.
std::vector<std::string> OptionNames(const CLI::App& app)
{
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
    return "option inconnue : " + typed + (nearest ? " (vouliez-vous dire " + *nearest + " ?)" : "");
}

}  // namespace

std::optional<std::string> NearestName(const std::string& typed, const std::vector<std::string>& known)
{
    // Edit distance counting a swap of two neighbours as one edit.
    const auto distance = [](const std::string& a, const std::string& b) {
        std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
        for (std::size_t i = 0; i <= a.size(); ++i)
            d[i][0] = i;
        for (std::size_t j = 0; j <= b.size(); ++j)
            d[0][j] = j;
        for (std::size_t i = 1; i <= a.size(); ++i)
            for (std::size_t j = 1; j <= b.size(); ++j) {
                d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (a[i - 1] != b[j - 1])});
                if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                    d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
            }
        return d[a.size()][b.size()];
    };
    std::optional<std::string> best;
    std::size_t bestDistance = 3;  // beyond two edits, a guess would mislead
    for (const std::string& name : known) {
        const std::size_t d = distance(typed, name);
        if (d < bestDistance && d * 2 < name.size()) {
            best = name;
            bestDistance = d;
        }
    }
    return best;
}

CommandLine ParseCommandLine(const std::vector<std::string>& args)
{
    if (args.empty())
        throw UsageError{"commande manquante"};
    CommandLine line;
    line.command = args[0];
    if (line.command == "--help" || line.command == "-h")
        line.command = "help";
    if (line.command == "--version")
        line.command = "version";
    if (line.command == "help" || line.command == "version")
        return line;
    if (line.command.starts_with("-"))
        throw UsageError{UnknownOption(line.command, {"--help", "--version"})};
    if (line.command != "show" && line.command != "apply")
        throw UsageError{"commande inconnue : " + line.command};
    const bool apply = line.command == "apply";

    CLI::App app;
    app.set_help_flag();
    app.allow_extras();  // reported below, in French
    app.add_option("FICHIER", line.files);
    const auto valueOption = [&](const std::string& names) {
        return app.add_option(names)->expected(0, 1)->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    };
    CLI::Option* help = app.add_flag("-h,--help");
    CLI::Option* jobs = valueOption("-j,--jobs");
    CLI::Option* output = nullptr;
    CLI::Option* directory = nullptr;
    CLI::Option* settings = nullptr;
    CLI::Option* backup = nullptr;
    PerKeyword<CLI::Option*> keywords{};
    std::string backupSuffix;
    if (apply) {
        output = valueOption("-o,--output");
        directory = valueOption("-d,--directory");
        settings = valueOption("--settings");
        app.add_flag("--in-place", line.inPlace);
        backup = app.add_flag("--backup{.bak}", backupSuffix);
        app.add_flag("--force", line.force);
        for (std::size_t i = 0; i < MarginCount; ++i)
            keywords[i] = valueOption("--" + std::string(MarginKeywords[i].key));
    } else {
        app.add_flag("--json", line.json);
    }
    const ListOptions listOptions = AddListOptions(app, line, apply);

    std::vector<std::string> reversed(args.rbegin(), args.rend() - 1);  // CLI11 takes them last first
    try {
        app.parse(reversed);
    } catch (const CLI::ParseError& e) {
        throw UsageError{"ligne de commande incorrecte (" + std::string(e.what()) + ")"};
    }
    if (help->count() > 0) {
        line.command = "help";
        return line;
    }

    std::vector<std::string> extras = app.remaining();
    if (const auto end = std::ranges::find(extras, "--"); end != extras.end())
        extras.erase(end);  // the end of the options, which CLI11 hands back
    for (const std::string& extra : extras) {
        if (apply && extra.starts_with("--") && extra.find('=') != std::string::npos)
            throw UsageError{"clé inconnue : " + extra.substr(2, extra.find('=') - 2)};
        if (extra.starts_with("-") && extra != "-")
            throw UsageError{UnknownOption(extra, OptionNames(app))};
        throw UsageError{"argument en trop : " + extra};
    }

    if (const auto text = SingleValue(jobs))
        line.jobs = JobCount(*text);
    ReadListOptions(listOptions, line, args);
    if (!apply) {
        if (line.files.empty() && !line.filesFrom)
            throw UsageError{"show attend au moins un FICHIER"};
        return line;
    }
    line.output = SingleValue(output);
    line.directory = SingleValue(directory);
    line.settings = SingleValue(settings);
    for (std::size_t i = 0; i < MarginCount; ++i) {
        if (keywords[i]->count() == 0)
            continue;
        // "--margl=" keeps the document's number; a bare "--margl" lacks its value.
        const std::string option = "--" + std::string(MarginKeywords[i].key);
        const std::vector<std::string>& given = keywords[i]->results();
        if (given.empty() || (given.back().empty() && std::ranges::find(args, option + "=") == args.end()))
            throw UsageError{"l'option " + option + " attend une valeur"};
        line.values[i] = given.back();
    }
    if (backup->count() > 0)
        line.backupSuffix = backupSuffix;

    const int destinations = (line.output ? 1 : 0) + (line.directory ? 1 : 0) + (line.inPlace ? 1 : 0);
    if ((line.files.empty() && !line.filesFrom) || destinations == 0)
        throw UsageError{"FICHIER et -o SORTIE (ou -d DOSSIER, ou --in-place) sont nécessaires"};
    if (destinations > 1)
        throw UsageError{"-o, -d et --in-place s'excluent"};
    if (line.output && (line.files.size() > 1 || line.filesFrom))
        throw UsageError{"-o SORTIE ne prend qu'un FICHIER : utilisez -d DOSSIER ou --in-place"};
    if (line.backupSuffix && !line.inPlace)
        throw UsageError{"--backup ne va qu'avec --in-place"};
    if (line.backupSuffix && line.backupSuffix->find('/') != std::string::npos)
        throw UsageError{"le SUFFIXE de --backup ne peut pas contenir de /"};
    return line;
}

}  // namespace tavirel
