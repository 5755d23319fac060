#include "cli/CommandLine.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>
#include <vector>

#include "cli/Commands.h"
#include "cli/Options.h"
#include "convert/Lengths.h"
#include "convert/Translation.h"

namespace tavirel {

namespace {

// The terms the usage lines write in capitals, each explained on its own
// lines after them ("%s": the list it names, from its table).
constexpr std::array kTerms{
    TrMark("LISTE : [-j N] [--files-from FICHIER_LISTE [-0]]\n"),
    TrMark("MODE : [--complete [--orientation keep|portrait|landscape]\n"
           "        [--mirror | --no-mirror] [--keep-text-block]] [--force-page]\n"),
    TrMark("VALEURS : [--template | --settings INI] [--format FORMAT] [--margins LONGUEUR]\n"
           "          [--CLE=LONGUEUR]...\n"),
    TrMark("CLE : %s\n"),
    TrMark("FORMAT : %s\n"),
    TrMark("LONGUEUR : des twips (1418) ou un nombre suivi de cm, mm, in ou pt\n"
           "           (2,5cm, 25mm, 1in).\n"),
};

// words joined by blanks for a place of pattern: the "%s" at `at`, wrapped
// before 80 columns, each further line indented to that place's column.
std::string WrappedAt(std::string_view pattern, std::size_t at, const std::vector<std::string_view>& words)
{
    const std::size_t lineStart = pattern.rfind('\n', at) == std::string_view::npos ? 0 : pattern.rfind('\n', at) + 1;
    const std::size_t indent = at - lineStart;
    std::string text;
    std::size_t column = indent;
    for (const std::string_view word : words) {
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

// A term in the user's language, its list in place.
std::string Term(std::string_view marked)
{
    const std::string pattern = Tr(marked);
    const std::size_t at = pattern.find("%s");
    if (at == std::string::npos)
        return pattern;
    std::vector<std::string_view> words;
    if (marked.starts_with("CLE"))
        for (const MarginKeyword& keyword : MarginKeywords)
            words.push_back(keyword.key);
    else
        for (const PaperFormat& format : PaperFormats)
            words.push_back(format.name);
    return FormatMessage(pattern, WrappedAt(pattern, at, words));
}

bool IsWordIn(std::string_view text, std::string_view word)
{
    const auto isPart = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; };
    for (std::size_t at = text.find(word); at != std::string_view::npos; at = text.find(word, at + 1)) {
        const std::size_t after = at + word.size();
        if ((at == 0 || !isPart(text[at - 1])) && (after == text.size() || !isPart(text[after])))
            return true;
    }
    return false;
}

// The terms usage writes, and those they write in turn, explained.
std::string TermsOf(const std::string& usage)
{
    std::array<bool, kTerms.size()> used{};
    std::string said = usage;
    for (bool more = true; more;) {
        more = false;
        for (std::size_t i = 0; i < kTerms.size(); ++i) {
            const std::string term = Tr(kTerms[i]);
            if (!used[i] && IsWordIn(said, term.substr(0, term.find_first_of(" :")))) {
                used[i] = more = true;
                said += term;
            }
        }
    }
    std::string text;
    for (std::size_t i = 0; i < kTerms.size(); ++i)
        if (used[i])
            text += Term(kTerms[i]);
    return text;
}

}  // namespace

std::string UsageText()
{
    std::string usage = Tr("Utilisation :\n");
    for (const Command* command : AllCommands())
        usage += Tr(command->synopsis);
    usage += Tr("  tavirel-cli COMMANDE --help\n"
                "  tavirel-cli --help | --version\n");
    return usage + TermsOf(usage);
}

std::string HelpText()
{
    std::string text = UsageText() +
        Tr("\n"
           "Affiche ou réécrit le format de page (papier, marges, en-tête et pied de page,\n"
           "section, tabulation par défaut) de documents RTF.\n"
           "\n"
           "Commandes :\n");
    for (const Command* command : AllCommands())
        text += HelpEntry(command->name, Tr(command->summary));
    text += Tr("\n"
               "Options :\n");
    text += HelpEntry("-h, --help", Tr("affiche cette aide ; après une COMMANDE, ses options"));
    text += HelpEntry("--version", Tr("affiche la version"));
    return text +
        Tr("\n"
           "Les valeurs voulues ne viennent que de la ligne de commande, sauf avec\n"
           "--template ou --settings INI, dont les options remplacent alors les valeurs.\n"
           "Une option --CLE l'emporte sur --format et --margins ; une option répétée prend\n"
           "sa dernière valeur. Les longueurs acceptent le point ou la virgule décimale.\n"
           "Un FICHIER - est l'entrée standard. Une erreur sur un fichier est signalée avec\n"
           "son nom et n'arrête pas les autres.\n"
           "\n"
           "État de sortie : 0 si tout a réussi, 1 si un fichier au moins a échoué (ou,\n"
           "pour check, n'a pas la page voulue), 2 si la ligne de commande est incorrecte.\n");
}

std::string HelpText(const Command& command)
{
    OptionTable options;
    CommandLine unused;
    command.declare(options, unused);
    const std::string usage = Tr("Utilisation :\n") + Tr(command.synopsis);
    std::string text = usage + TermsOf(usage) + "\n" + HelpEntry(command.name, Tr(command.summary)) +
        Tr("\n"
           "Options :\n") +
        options.Help();
    if (!command.details.empty())
        text += "\n" + Tr(command.details);
    return text;
}

std::string HelpHint() { return Tr("Essayez « tavirel-cli --help » pour plus d'informations.\n"); }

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
        throw UsageError{Tr("commande manquante")};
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
    const Command* command = FindCommand(line.command);
    if (!command)
        throw UsageError{FormatMessage(Tr("commande inconnue : %s"), line.command)};
    OptionTable options;
    command->declare(options, line);
    options.Parse(std::vector<std::string>(args.begin() + 1, args.end()), line.files);
    line.help = options.helpAsked();
    return line;
}

}  // namespace tavirel
