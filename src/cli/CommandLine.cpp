#include "cli/CommandLine.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <array>
#include <charconv>

#include "convert/Error.h"
#include "convert/Translation.h"

namespace tavirel {

std::string UsageText()
{
    return Tr(
        "Utilisation :\n"
        "  tavirel-cli show [--json] [-j N] [--] FICHIER...\n"
        "  tavirel-cli apply FICHIER -o SORTIE [--force] [--settings INI] [--CLE=VALEUR]...\n"
        "  tavirel-cli apply FICHIER... --in-place [--backup[=SUFFIXE]] [-j N] [--settings INI] [--CLE=VALEUR]...\n"
        "  tavirel-cli apply FICHIER... -d DOSSIER [--force] [-j N] [--settings INI] [--CLE=VALEUR]...\n"
        "  tavirel-cli --help | --version\n"
        "CLE : paperw paperh margl margr margt margb headery footery pgwsxn pghsxn\n"
        "      marglsxn margtsxn margrsxn margbsxn deftab\n"
        "VALEUR : des twips (1418) ou des centimètres suivis de cm (2,50cm).\n");
}

std::string DetailsText()
{
    return Tr("\n"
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
              "  -o, --output SORTIE  écrit la copie réécrite de l'unique FICHIER dans SORTIE\n"
              "  -d, --directory DOSSIER\n"
              "                       écrit chaque copie dans DOSSIER, sous le nom de son FICHIER\n"
              "  --in-place           remplace chaque FICHIER par sa copie réécrite\n"
              "  --backup[=SUFFIXE]   avec --in-place, garde chaque FICHIER remplacé sous son\n"
              "                       nom suivi de SUFFIXE (par défaut .bak)\n"
              "  --force              remplace les fichiers de sortie qui existent déjà\n"
              "  --settings INI       prend les valeurs voulues dans INI plutôt que dans le\n"
              "                       fichier de paramètres de la fenêtre\n"
              "  --CLE=VALEUR         fixe une valeur voulue\n"
              "  -j, --jobs N         traite N fichiers à la fois (par défaut, un par processeur)\n"
              "  --                   tout ce qui suit est un FICHIER, même s'il commence par -\n"
              "  -h, --help           affiche cette aide\n"
              "  --version            affiche la version\n"
              "\n"
              "Les valeurs voulues viennent du fichier de paramètres, puis des options --CLE=VALEUR.\n"
              "Les nombres suivent la langue de l'utilisateur (LC_NUMERIC). Une erreur sur un\n"
              "fichier est signalée avec son nom et n'arrête pas les autres.\n"
              "\n"
              "État de sortie : 0 si tout a réussi, 1 si un fichier au moins a échoué,\n"
              "2 si la ligne de commande est incorrecte.\n");
}

namespace {

// The value of an option given at most once, as "--name VALUE" or "--name=VALUE".
std::optional<std::string> SingleValue(const CLI::Option* option)
{
    if (option->count() == 0)
        return std::nullopt;
    const std::string name =
        option->get_snames().empty() ? "--" + option->get_lnames().front() : "-" + option->get_snames().front();
    if (option->count() > 1)
        throw UsageError{FormatMessage(Tr("l'option %s est donnée plusieurs fois"), name)};
    if (option->results().empty() || option->results().front().empty())
        throw UsageError{FormatMessage(Tr("l'option %s attend une valeur"), name)};
    return option->results().front();
}

unsigned JobCount(const std::string& text)
{
    unsigned jobs = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), jobs);
    if (error != std::errc() || end != text.data() + text.size() || jobs == 0)
        throw UsageError{FormatMessage(Tr("-j attend un nombre de fichiers à la fois supérieur à zéro : %s"), text)};
    return jobs;
}

}  // namespace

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
    if (line.command == "help" || line.command == "version")
        return line;
    if (line.command != "show" && line.command != "apply")
        throw UsageError{FormatMessage(Tr("commande inconnue : %s"), line.command)};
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

    std::vector<std::string> reversed(args.rbegin(), args.rend() - 1);  // CLI11 takes them last first
    try {
        app.parse(reversed);
    } catch (const CLI::ParseError& e) {
        throw UsageError{FormatMessage(Tr("ligne de commande incorrecte (%s)"), e.what())};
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
            throw UsageError{FormatMessage(Tr("clé inconnue : %s"), extra.substr(2, extra.find('=') - 2))};
        if (extra.starts_with("-") && extra != "-")
            throw UsageError{FormatMessage(Tr("option inconnue : %s"), extra)};
        throw UsageError{FormatMessage(Tr("argument en trop : %s"), extra)};
    }

    if (const auto text = SingleValue(jobs))
        line.jobs = JobCount(*text);
    if (!apply) {
        if (line.files.empty())
            throw UsageError{Tr("show attend au moins un FICHIER")};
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
            throw UsageError{FormatMessage(Tr("l'option %s attend une valeur"), option)};
        line.values[i] = given.back();
    }
    if (backup->count() > 0)
        line.backupSuffix = backupSuffix;

    const int destinations = (line.output ? 1 : 0) + (line.directory ? 1 : 0) + (line.inPlace ? 1 : 0);
    if (line.files.empty() || destinations == 0)
        throw UsageError{Tr("FICHIER et -o SORTIE (ou -d DOSSIER, ou --in-place) sont nécessaires")};
    if (destinations > 1)
        throw UsageError{Tr("-o, -d et --in-place s'excluent")};
    if (line.output && line.files.size() > 1)
        throw UsageError{Tr("-o SORTIE ne prend qu'un FICHIER : utilisez -d DOSSIER ou --in-place")};
    if (line.backupSuffix && !line.inPlace)
        throw UsageError{Tr("--backup ne va qu'avec --in-place")};
    if (line.backupSuffix && line.backupSuffix->find('/') != std::string::npos)
        throw UsageError{Tr("le SUFFIXE de --backup ne peut pas contenir de /")};
    return line;
}

}  // namespace tavirel
