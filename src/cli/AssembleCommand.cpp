// assemble: joins report files into one document, each part keeping its
// pages, headers and page numbers.

#include <nlohmann/json.hpp>

#include "cli/Commands.h"
#include "cli/JsonOutput.h"
#include "cli/Options.h"
#include "convert/Error.h"
#include "convert/Translation.h"
#include "session/AssembleFiles.h"
#include "session/DocumentSession.h"

namespace tavirel {
namespace {

// Flags write straight into line. The valued options are kept as CLI::Option pointers instead,
// because their text is read and checked together in the final Then step.
void DeclareOptions(OptionTable& options, CommandLine& line)
{
    CLI::Option* output =
        options.Value("-o,--output", TrMark("SORTIE"), TrMark("le document assemblé (jamais une des PARTIE)"));
    options.Flag("--force", TrMark("remplace SORTIE si elle existe déjà"), line.force);
    options.Flag("--json", TrMark("décrit le document écrit en un objet JSON, sur une ligne"), line.json);
    CLI::Option* filesFrom = options.Value("--files-from", TrMark("FICHIER_LISTE"),
        TrMark("lit d'autres PARTIE dans FICHIER_LISTE, une par ligne (- : l'entrée standard)"));
    options.Flag("-0,--null", TrMark("les noms de FICHIER_LISTE finissent par un octet nul"), line.nullSeparated);
    CLI::Option* numbering = options.Value("--page-numbers", "per-part|document",
        TrMark("per-part (par défaut) : chaque PARTIE numérote ses pages depuis 1 et son total (« Page X sur Y ») "
               "est le sien ; document : une numérotation pour tout le document"));
    options.Flag("--complete",
        TrMark("chaque PARTIE reçoit la page voulue, comme avec apply --complete, en gardant son orientation"),
        line.complete);
    DeclareOrientation(options, line,
        TrMark("avec --complete : garde l'orientation de chaque PARTIE (par défaut) ou impose la même à toutes"));
    DeclareDesiredValues(options, line, TrMark("avec --complete : fixe la reliure de chaque PARTIE"));
    // The option pointers are copied into the closure since these locals end with DeclareOptions.
    // line is held by reference, so it must outlive the options table's use of this step.
    options.Then([&line, output, filesFrom, numbering] {
        line.output = OptionTable::Last(output);
        line.filesFrom = OptionTable::Last(filesFrom);
        // Needs line.filesFrom, so it comes after the assignment above.
        if (line.nullSeparated && !line.filesFrom)
            throw UsageError{Tr("-0 ne va qu'avec --files-from")};
        // A list can stand in for files named on the command line. Whether that list names
        // anything isn't known yet, so Assemble tests for an empty result again.
        if ((line.files.empty() && !line.filesFrom) || !line.output)
            throw UsageError{Tr("assemble attend des PARTIE et -o SORTIE")};
        // Without --page-numbers the field keeps its initial value. The comparison is exact:
        // "Document" or an empty value is refused, and the message quotes what was given.
        if (const auto text = OptionTable::Last(numbering)) {
            if (*text != "per-part" && *text != "document")
                throw UsageError{FormatMessage(Tr("--page-numbers attend per-part ou document : %s"), *text)};
            line.documentPageNumbers = *text == "document";
        }
        // Assemble reads the page values only under --complete. Refusing them here keeps a command
        // such as "--format A4" without --complete from silently leaving the pages as they are.
        if (AsksSomething(line) && !line.complete)
            throw UsageError{Tr("--format, --margins, --orientation et --CLE ne vont qu'avec --complete")};
    });
}

// Writes the assembled document. Returns the exit status.
int Assemble(const CommandLine& line, const CliEnvironment& environment, std::ostream& out, std::ostream& err)
{
    // Everything up to the try block may raise to the caller: a usage error or a bad value isn't
    // turned into the JSON error object or the status 1 given below.
    AssembleRequest request;
    request.parts = BatchFiles(line);
    // Reached when --files-from was given, which satisfies the check in DeclareOptions, but no
    // name came out of it.
    if (request.parts.empty())
        throw UsageError{Tr("assemble attend des PARTIE et -o SORTIE")};
    // Dereferenced without a test because the Then step of DeclareOptions has already refused a
    // command line without -o.
    request.output = *line.output;
    request.force = line.force;
    request.numbers = environment.numbers;
    request.numbering = line.documentPageNumbers ? PageNumbering::Document : PageNumbering::PerPart;
    // Without --complete, request.page keeps its default and neither the desired values nor the
    // orientation are looked at.
    if (line.complete)
        request.page = PageRequestFor(DesiredFrom(line, environment), line.orientation);
    try {
        const std::vector<AssembledPart> parts = AssembleFiles(request);
        if (line.json) {
            // ordered_json prints keys in the order they are added, so "written" comes first and
            // "parts" last; plain json would sort them by name.
            nlohmann::ordered_json object = {{"written", request.output}};
            nlohmann::ordered_json list = nlohmann::ordered_json::array();
            for (const AssembledPart& part : parts) {
                // The keys set below follow those that JsonFileObject already put in the object.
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
    } catch (...) {
        // std::current_exception gives the exception being handled, so this must stay inside the
        // catch block. Catching everything lets MessageOf word failures of whatever type in one
        // place.
        const std::string message = MessageOf(std::current_exception());
        // A program reading standard output still gets one JSON line on failure and can tell it by
        // "written" being null. The message goes to standard error with or without --json.
        if (line.json)
            out << Dumped({{"written", nullptr}, {"error", message}}) << "\n";
        err << message << "\n";
        return 1;
    }
}

}  // namespace

// run relies on the checks that declare registers, such as -o being present. The synopsis repeats
// the option names by hand, and the details promise status 1, which is what Assemble returns from
// its catch block: change them together.
const Command AssembleCommand{
    .name = "assemble",
    .synopsis = TrMark("  tavirel-cli assemble PARTIE... -o SORTIE [--force] [--json]\n"
                       "                       [--files-from FICHIER_LISTE [-0]]\n"
                       "                       [--page-numbers per-part|document]\n"
                       "                       [--complete [--orientation ORIENTATION] VALEURS]\n"),
    .summary = TrMark("assemble des rapports RTF en un document, chaque partie gardant ses pages, en-têtes et "
                      "numéros de page"),
    .details = TrMark("Chaque PARTIE devient, dans l'ordre donné, une section qui commence sur une\n"
                      "nouvelle page et garde sa page (taille, orientation, marges), ses en-têtes et\n"
                      "pieds de page, ses polices, couleurs, styles et listes. Une PARTIE qui n'est\n"
                      "pas un document RTF, illisible, coupée ou dont la page serait impossible\n"
                      "arrête tout : rien n'est écrit (état 1).\n"
                      "\n"
                      "Exemples :\n"
                      "  tavirel-cli assemble t14-1.rtf t14-2.rtf l16-1.rtf -o rapport.rtf\n"
                      "  tavirel-cli assemble --files-from parties.txt --complete --format A4 \\\n"
                      "                       --margins 2cm -o rapport-A4.rtf\n"),
    .declare = DeclareOptions,
    .run = Assemble,
};

}  // namespace tavirel
