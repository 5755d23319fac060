// assemble: joins report files into one document, each part keeping its
// pages, headers and page numbers. Its options and help are its own.

#include <CLI/CLI.hpp>
#include <algorithm>

#include "cli/Commands.h"
#include "cli/JsonOutput.h"
#include "convert/Error.h"
#include "convert/Lengths.h"
#include "convert/Translation.h"
#include "convert/Utf.h"
#include "files/Paths.h"
#include "session/AssembleFiles.h"
#include "session/DocumentSession.h"

namespace tavirel {
namespace {

std::string AssembleUsage()
{
    return Tr("Utilisation :\n"
              "  tavirel-cli assemble PARTIE... -o SORTIE [--force] [--json]\n"
              "                       [--files-from FICHIER_LISTE [-0]]\n"
              "                       [--page-numbers per-part|document]\n"
              "                       [--complete [--orientation keep|portrait|landscape]\n"
              "                        [--format FORMAT] [--margins LONGUEUR] [--CLE=LONGUEUR]...]\n");
}

std::string AssembleDetails()
{
    return Tr("\n"
              "Assemble des documents RTF (des rapports) en un seul, dans l'ordre donné :\n"
              "chaque PARTIE devient une section qui commence sur une nouvelle page et garde\n"
              "sa page (taille, orientation, marges), ses en-têtes et pieds de page, ses\n"
              "polices, couleurs, styles et listes.\n"
              "\n"
              "Options :\n"
              "  -o, --output SORTIE  le document assemblé (jamais une des PARTIE)\n"
              "  --force              remplace SORTIE si elle existe déjà\n"
              "  --json               décrit le document écrit en un objet JSON, sur une ligne\n"
              "  --files-from FICHIER_LISTE\n"
              "                       lit d'autres PARTIE dans FICHIER_LISTE, une par ligne\n"
              "                       (- : l'entrée standard)\n"
              "  -0, --null           les noms de FICHIER_LISTE finissent par un octet nul\n"
              "  --page-numbers per-part|document\n"
              "                       per-part (par défaut) : chaque PARTIE numérote ses pages\n"
              "                       depuis 1 et son total (« Page X sur Y ») est le sien ;\n"
              "                       document : une numérotation pour tout le document\n"
              "  --complete           chaque PARTIE reçoit la page voulue, comme avec apply\n"
              "                       --complete, en gardant son orientation\n"
              "  --orientation, --format, --margins, --CLE=LONGUEUR\n"
              "                       la page voulue, comme pour apply (avec --complete)\n"
              "\n"
              "Une PARTIE qui n'est pas un document RTF, illisible, coupée ou dont la page\n"
              "serait impossible arrête tout : rien n'est écrit (état 1).\n"
              "\n"
              "Exemples :\n"
              "  tavirel-cli assemble t14-1.rtf t14-2.rtf l16-1.rtf -o rapport.rtf\n"
              "  tavirel-cli assemble --files-from parties.txt --complete --format A4 \\\n"
              "                       --margins 2cm -o rapport-A4.rtf\n");
}

struct AssembleLine {
    AssembleRequest request;
    bool json = false;
    bool help = false;
    std::optional<std::string> filesFrom;
    bool nullSeparated = false;
};

std::optional<std::string> LastValue(const CLI::Option* option, const std::string& name)
{
    if (option->count() == 0)
        return std::nullopt;
    if (option->results().empty() || option->results().back().empty())
        throw UsageError{FormatMessage(Tr("l'option %s attend une valeur"), name)};
    return option->results().back();
}

std::int32_t Length(const std::string& option, const std::string& text)
{
    try {
        return LengthToTwips(text);
    } catch (const Error& e) {
        throw UsageError{FormatMessage(Tr("%s : %s"), option, ToUtf8(e.message()))};
    }
}

AssembleLine ParseAssemble(const std::vector<std::string>& args)
{
    AssembleLine line;
    CLI::App app;
    app.set_help_flag();
    app.allow_extras();
    std::vector<std::string> parts;
    app.add_option("PARTIE", parts);
    const auto valueOption = [&](const std::string& names) {
        return app.add_option(names)->expected(0, 1)->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    };
    CLI::Option* help = app.add_flag("-h,--help");
    CLI::Option* output = valueOption("-o,--output");
    CLI::Option* filesFrom = valueOption("--files-from");
    CLI::Option* numbering = valueOption("--page-numbers");
    CLI::Option* orientation = valueOption("--orientation");
    CLI::Option* format = valueOption("--format");
    CLI::Option* margins = valueOption("--margins");
    bool complete = false;
    app.add_flag("-0,--null", line.nullSeparated);
    app.add_flag("--force", line.request.force);
    app.add_flag("--json", line.json);
    app.add_flag("--complete", complete);
    PerKeyword<CLI::Option*> keywords{};
    for (std::size_t i = 0; i < MarginCount; ++i)
        keywords[i] = valueOption("--" + std::string(MarginKeywords[i].key));
    std::vector<std::string> reversed(args.rbegin(), args.rend() - 1);
    try {
        app.parse(reversed);
    } catch (const CLI::ParseError& e) {
        throw UsageError{FormatMessage(Tr("ligne de commande incorrecte (%s)"), e.what())};
    }
    if (help->count() > 0) {
        line.help = true;
        return line;
    }
    std::vector<std::string> extras = app.remaining();
    if (const auto end = std::ranges::find(extras, "--"); end != extras.end())
        extras.erase(end);
    for (const std::string& extra : extras) {
        if (extra.starts_with("-") && extra != "-")
            throw UsageError{FormatMessage(Tr("option inconnue : %s"), extra)};
        throw UsageError{FormatMessage(Tr("argument en trop : %s"), extra)};
    }
    line.request.parts = parts;
    line.filesFrom = LastValue(filesFrom, "--files-from");
    if (line.nullSeparated && !line.filesFrom)
        throw UsageError{Tr("-0 ne va qu'avec --files-from")};
    const std::optional<std::string> target = LastValue(output, "-o");
    if ((parts.empty() && !line.filesFrom) || !target)
        throw UsageError{Tr("assemble attend des PARTIE et -o SORTIE")};
    line.request.output = *target;
    if (const auto text = LastValue(numbering, "--page-numbers")) {
        if (*text != "per-part" && *text != "document")
            throw UsageError{FormatMessage(Tr("--page-numbers attend per-part ou document : %s"), *text)};
        line.request.numbering = *text == "document" ? PageNumbering::Document : PageNumbering::PerPart;
    }

    DesiredValues values;
    bool pageOption = false;
    if (const auto name = LastValue(format, "--format")) {
        const std::optional<PaperFormat> paper = FindPaperFormat(*name);
        if (!paper)
            throw UsageError{
                FormatMessage(Tr("--format : format inconnu : %s (A3, A4, A5, B5, Letter, Legal, Executive)"), *name)};
        for (const WordScope scope : {WordScope::Document, WordScope::Section}) {
            values[KeywordOf(PageSide::Width, scope)] = paper->widthTwips;
            values[KeywordOf(PageSide::Height, scope)] = paper->heightTwips;
        }
        pageOption = true;
    }
    if (const auto length = LastValue(margins, "--margins")) {
        const std::int32_t twips = Length("--margins", *length);
        for (std::size_t i = 0; i < MarginCount; ++i)
            if (MarginKeywords[i].key.starts_with("marg"))
                values[i] = twips;
        pageOption = true;
    }
    for (std::size_t i = 0; i < MarginCount; ++i) {
        const std::string option = "--" + std::string(MarginKeywords[i].key);
        if (const auto text = LastValue(keywords[i], option)) {
            values[i] = Length(option, *text);
            pageOption = true;
        }
    }
    PageOrientation chosen = PageOrientation::Keep;
    if (const auto text = LastValue(orientation, "--orientation")) {
        const std::optional<PageOrientation> named = OrientationNamed(*text);
        if (!named)
            throw UsageError{FormatMessage(Tr("--orientation attend keep, portrait ou landscape : %s"), *text)};
        chosen = *named;
        pageOption = true;
    }
    if (pageOption && !complete)
        throw UsageError{Tr("--format, --margins, --orientation et --CLE ne vont qu'avec --complete")};
    if (complete)
        line.request.page = PageRequestFor(values, chosen);
    return line;
}

}  // namespace

int Assemble(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    AssembleLine line;
    try {
        line = ParseAssemble(args);
    } catch (const UsageError& e) {
        err << FormatMessage(Tr("tavirel-cli : %s"), e.message) << "\n" << AssembleUsage();
        return 2;
    }
    if (line.help) {
        out << AssembleUsage() << AssembleDetails();
        return 0;
    }
    try {
        if (line.filesFrom) {
            std::vector<std::string> listed = ReadFileList(*line.filesFrom, line.nullSeparated);
            line.request.parts.insert(line.request.parts.end(), listed.begin(), listed.end());
        }
        if (line.request.parts.empty())
            throw UsageError{Tr("assemble attend des PARTIE et -o SORTIE")};
        const std::vector<AssembledPart> parts = AssembleFiles(line.request);
        if (line.json) {
            nlohmann::ordered_json object = {{"written", line.request.output}};
            nlohmann::ordered_json list = nlohmann::ordered_json::array();
            for (const AssembledPart& part : parts) {
                nlohmann::ordered_json one = JsonFileObject(part.path);
                one["width"] = part.page.page.size.width;
                one["height"] = part.page.page.size.height;
                one["orientation"] = part.page.landscape ? "landscape" : "portrait";
                list.push_back(std::move(one));
            }
            object["parts"] = std::move(list);
            out << Dumped(object) << "\n";
        }
        return 0;
    } catch (const UsageError& e) {
        err << FormatMessage(Tr("tavirel-cli : %s"), e.message) << "\n" << AssembleUsage();
        return 2;
    } catch (...) {
        const std::string message = MessageOf(std::current_exception());
        if (line.json)
            out << Dumped({{"written", nullptr}, {"error", message}}) << "\n";
        err << message << "\n";
        return 1;
    }
}

}  // namespace tavirel
