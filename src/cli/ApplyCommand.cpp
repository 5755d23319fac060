#include <stdlib.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <memory>
#include <optional>

#include "cli/Commands.h"
#include "cli/JsonOutput.h"
#include "cli/Options.h"
#include "convert/Error.h"
#include "convert/Translation.h"
#include "convert/Utf.h"
#include "files/FileSystem.h"
#include "files/Paths.h"
#include "files/SystemReason.h"
#include "session/ApplyToFiles.h"
#include "session/DocumentSession.h"
#include "session/PageFaults.h"

namespace tavirel {
namespace {

constexpr std::u16string_view kBackupKept = TrMark(u"La sauvegarde %s, d'un autre contenu, reste : celle-ci est %s");

[[noreturn]] void RefuseExisting(const std::string& target)
{
    throw Error(
        FormatMessage(Tr(u"Le fichier \"%s\" existe déjà : ajoutez --force pour le remplacer"), FromUtf8(target)));
}

// What an earlier, killed run left beside the files: said before anything is
// done, so that the user can look at it (it is never used or removed).
void ReportLeftovers(const std::vector<std::string>& leftovers, std::ostream& err)
{
    if (leftovers.empty())
        return;
    err << Tr("Fichiers cachés laissés par une exécution interrompue (les originaux sont sous leur nom ou leur "
              "sauvegarde ; ceux-ci peuvent être effacés) :")
        << "\n";
    for (const std::string& path : leftovers)
        err << EscapedName(path) << "\n";
    err << std::flush;
}

// Refuses a copy of file whose page could not exist: "La page ne peut pas
// exister : marge gauche 11,00 cm + marge droite 11,00 cm ≥ largeur du
// papier 21,00 cm (margl 6237 + margr 6237 ≥ paperw 11906)", after the
// file's name unless the batch names it already.
void RefuseImpossiblePages(
    const std::string& file, bool named, const std::vector<PageFault>& faults, const NumberFormat& numbers)
{
    if (faults.empty())
        return;
    std::u16string message =
        ImpossiblePageMessage(faults, numbers, true) + Tr(u" ; rien n'est écrit (--force-page l'écrit quand même)");
    if (!named)
        message = FormatMessage(Tr(u"%s : %s"), FromUtf8(EscapedName(file)), message);
    throw Error(message);
}

// What a file's copy is worth telling: each note as a line of text and as
// a JSON object.
struct ApplyNotes {
    std::string text;  // whole lines
    nlohmann::ordered_json json = nlohmann::ordered_json::array();

    // line: message, after the file's name when the batch names files.
    void Add(const std::string& line, const std::string& message, nlohmann::ordered_json object)
    {
        text += line + "\n";
        object["message"] = message;
        json.push_back(std::move(object));
    }
};

// Each value asked that the default mode could not change:
// "margl : absent du document, rien n'a été changé (voir --complete)".
void AddUnapplied(ApplyNotes& notes, const std::string& file, bool named, const RewriteReport& report)
{
    for (const UnappliedValue& value : report.unapplied) {
        const std::string key(MarginKeywords[value.keyword].key);
        nlohmann::ordered_json object = {{"keyword", key}, {"found", value.damaged ? "damaged" : "missing"}};
        if (value.damaged)
            object["digits"] = value.written;
        const std::string note = value.damaged
            ? FormatMessage(Tr("%s : endommagé dans le document ('%s'), rien n'a été changé (voir --complete)"), key,
                  value.written)
            : FormatMessage(Tr("%s : absent du document, rien n'a été changé (voir --complete)"), key);
        notes.Add(named ? FormatMessage(Tr("%s : %s"), EscapedName(file), note) : note, note, std::move(object));
    }
}

// Each margin a kept text block took as Word lays it out where readers
// disagree: "section 1 : margl absent : 1800 comme Word et AbiWord, pas
// 1440 comme LibreOffice".
void AddKeptBlockNotes(ApplyNotes& notes, const std::string& file, bool named, const RewriteReport& report)
{
    for (const KeptBlockNote& kept : report.keptBlockNotes) {
        const std::string key(MarginKeywords[kept.split.keyword].key);
        const std::string note = FormatMessage(Tr("section %s : %s"), std::to_string(kept.section),
            FormatMessage(Tr("%s absent : %s comme Word et AbiWord, pas %s comme LibreOffice"), key,
                std::to_string(kept.split.abiWord), std::to_string(kept.split.libreOffice)));
        notes.Add(named ? FormatMessage(Tr("%s : %s"), EscapedName(file), note) : note, note,
            {{"section", kept.section}, {"keyword", key}, {"word", kept.split.abiWord},
                {"libreoffice", kept.split.libreOffice}});
    }
}

// Writes the copy of file to target (file itself with --in-place), unless
// target exists and may not be replaced or the page could not exist, and
// puts what is worth telling in outcome: on standard error as text, or with
// --json in the file's object on standard output, {"file": ..., "written":
// TARGET, "notes": [...]}.
void ApplyToFile(FileOutcome& outcome, const std::string& file, const std::string& target, bool named,
    const CommandLine& line, const DesiredValues& values, const PageMode& mode, const NumberFormat& numbers)
{
    const Overwrite overwrite = line.force ? Overwrite::Replace : Overwrite::Refuse;
    // One reading serves the check of the values and the write, and the
    // pages are checked as the copy is written: a copy with a page that
    // could not exist is not kept.
    const ScannedDocument scanned = ScanForApply(file, mode);
    if (!line.inPlace && overwrite == Overwrite::Refuse && FileExists(target))
        RefuseExisting(target);
    std::vector<PageFault> faults;
    std::vector<PageFault>* const check = line.forcePage ? nullptr : &faults;
    ApplyNotes notes;
    if (line.inPlace) {
        const InPlaceReport done = RewriteInPlace(scanned, values, mode, line.backupSuffix, check);
        RefuseImpossiblePages(file, named, faults, numbers);
        AddUnapplied(notes, file, named, done.rewrite);
        AddKeptBlockNotes(notes, file, named, done.rewrite);
        if (!done.numberedBackup.empty()) {
            const std::string kept = file + *line.backupSuffix;
            const std::string note = ToUtf8(FormatMessage(Tr(kBackupKept), Quoted(kept), Quoted(done.numberedBackup)));
            nlohmann::ordered_json object = nlohmann::ordered_json::object();
            AddJsonName(object, "backup", done.numberedBackup);
            AddJsonName(object, "kept", kept);
            notes.Add(note, note, std::move(object));
        }
    } else {
        const RewriteReport report = RewriteDocument(scanned, target, values, mode, overwrite, {}, check);
        RefuseImpossiblePages(file, named, faults, numbers);
        if (!report)
            RefuseExisting(target);
        AddUnapplied(notes, file, named, report);
        AddKeptBlockNotes(notes, file, named, report);
    }
    if (!line.json) {
        outcome.notes = notes.text;
        return;
    }
    nlohmann::ordered_json object = JsonFileObject(file);
    AddJsonName(object, "written", target);
    if (!notes.json.empty())
        object["notes"] = notes.json;
    outcome.output = Dumped(object) + "\n";
}

// Tells what became of file: its notes and error on standard error, and with
// --json its object (or its error's) on standard output.
void Deliver(
    const FileOutcome& outcome, const std::string& file, const CommandLine& line, std::ostream& out, std::ostream& err)
{
    err << outcome.notes << (outcome.failed ? outcome.error + "\n" : "") << std::flush;
    if (line.json)
        out << (outcome.failed ? JsonFailure(file, outcome.reason) : outcome.output) << std::flush;
}

// A folder of its own in the temporary folder, removed with what it holds,
// for the copy "-o -" writes on standard output.
class TemporaryFolder {
public:
    TemporaryFolder()
    {
        const char* folder = std::getenv("TMPDIR");
        path_ = std::string(folder && *folder ? folder : "/tmp") + "/tavirel-XXXXXX";
        if (::mkdtemp(path_.data()) == nullptr)
            throw Error(FormatMessage(Tr(u"Impossible de créer le fichier \"%s\"."), FromUtf8(FullPath(path_))) + u' ' +
                SystemReason(errno));
    }
    ~TemporaryFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    const std::string& path() const { return path_; }

private:
    std::string path_;
};

void DeclareOptions(OptionTable& options, CommandLine& line)
{
    CLI::Option* output = options.Value("-o,--output", TrMark("SORTIE"),
        TrMark("écrit la copie réécrite de l'unique FICHIER dans SORTIE (- : la sortie standard ; un FICHIER - lit "
               "l'entrée standard)"));
    CLI::Option* directory = options.Value(
        "-d,--directory", TrMark("DOSSIER"), TrMark("écrit chaque copie dans DOSSIER, sous le nom de son FICHIER"));
    options.Flag("--in-place", TrMark("remplace chaque FICHIER par sa copie réécrite"), line.inPlace);
    const auto backupSuffix = std::make_shared<std::string>();  // set by the parse, read by the step below
    CLI::Option* backup = options.FlagWithValue("--backup", ".bak", *backupSuffix, TrMark("--backup[=SUFFIXE]"),
        TrMark("avec --in-place, garde chaque FICHIER remplacé sous son nom suivi de SUFFIXE (par défaut .bak) ; une "
               "sauvegarde d'un autre contenu reste et la nouvelle prend le numéro suivant (FICHIER.bak.1, .2...)"));
    options.Flag("--force", TrMark("remplace les fichiers de sortie qui existent déjà"), line.force);
    options.Flag("--force-page",
        TrMark("écrit même une page impossible (marges sans place pour le texte, papier nul, longueur au-delà de 22 "
               "pouces)"),
        line.forcePage);
    options.Flag("--complete", TrMark("complète la mise en page (voir Modes)"), line.complete);
    CLI::Option* orientation = DeclareOrientation(options, line,
        TrMark("avec --complete : garde l'orientation de chaque section (par défaut) ou impose la même à toutes"));
    DeclareMirror(options, line,
        TrMark("avec --complete : marges en miroir (\\margmirror) ou aucune ; sinon, celles du document"));
    options.Flag("--keep-text-block",
        TrMark("avec --complete et --format : les marges de chaque section gardent sa zone de texte (largeur et "
               "hauteur), réparties également des deux côtés ; une zone trop grande pour le papier est une erreur"),
        line.keepTextBlock);
    options.Flag("--json", TrMark("un objet JSON par fichier, sur une ligne, sur la sortie standard"), line.json);
    const MarginOptions margins = DeclareDesiredValues(options, line,
        TrMark("fixe la reliure de la page et des sections ; avec --complete, une reliure du document devient 0 dès "
               "que des marges sont voulues sans reliure"));
    DeclareFileList(options, line);

    options.Then([&line, orientation, margins] {
        if (OptionTable::Given(orientation) && !line.complete)
            throw UsageError{Tr("--orientation ne va qu'avec --complete")};
        if (line.mirror && !line.complete)
            throw UsageError{
                FormatMessage(Tr("%s ne va qu'avec --complete"), *line.mirror ? "--mirror" : "--no-mirror")};
        if (!line.keepTextBlock)
            return;
        if (!line.complete || !OptionTable::Given(margins.format))
            throw UsageError{Tr("--keep-text-block ne va qu'avec --complete et --format")};
        if (OptionTable::Given(margins.margins) || std::ranges::any_of(margins.keys, OptionTable::Given))
            throw UsageError{Tr("--keep-text-block calcule les marges : ne donnez ni --margins ni de marge --CLE")};
    });
    options.Then([&line, output, directory, backup, backupSuffix] {
        line.output = OptionTable::Last(output);
        line.directory = OptionTable::Last(directory);
        if (OptionTable::Given(backup))
            line.backupSuffix = *backupSuffix;
        const int destinations = (line.output ? 1 : 0) + (line.directory ? 1 : 0) + (line.inPlace ? 1 : 0);
        if ((line.files.empty() && !line.filesFrom) || destinations == 0)
            throw UsageError{Tr("FICHIER et -o SORTIE (ou -d DOSSIER, ou --in-place) sont nécessaires")};
        if (destinations > 1)
            throw UsageError{Tr("-o, -d et --in-place s'excluent")};
        if (line.output && (line.files.size() > 1 || line.filesFrom))
            throw UsageError{Tr("-o SORTIE ne prend qu'un FICHIER : utilisez -d DOSSIER ou --in-place")};
        if (!line.output && std::ranges::find(line.files, "-") != line.files.end())
            throw UsageError{Tr("un FICHIER - (l'entrée standard) ne va qu'avec -o SORTIE")};
        if (line.output == "-" && line.json)
            throw UsageError{Tr("-o - écrit la copie sur la sortie standard : --json n'y a pas de place")};
        if (line.backupSuffix && !line.inPlace)
            throw UsageError{Tr("--backup ne va qu'avec --in-place")};
        if (line.backupSuffix && line.backupSuffix->find('/') != std::string::npos)
            throw UsageError{Tr("le SUFFIXE de --backup ne peut pas contenir de /")};
        if (!AsksSomething(line))
            throw UsageError{Tr("rien à changer : donnez --format, --margins, --CLE=VALEUR, --template ou --settings")};
    });
}

// Writes each file with the desired values. Returns the exit status.
int Apply(const CommandLine& line, const CliEnvironment& environment, std::ostream& out, std::ostream& err)
{
    const DesiredValues values = DesiredFrom(line, environment);
    const PageMode mode{
        line.complete ? ApplyMode::Complete : ApplyMode::Rewrite, line.orientation, line.mirror, line.keepTextBlock};
    if (line.output) {
        const std::string& file = line.files.front();
        const StandardInput input(line.files);
        // "-o -": the copy is written beside nothing, then copied out.
        const std::optional<TemporaryFolder> folder =
            *line.output == "-" ? std::make_optional<TemporaryFolder>() : std::nullopt;
        const std::string target = folder ? folder->path() + "/copy.rtf" : *line.output;
        const FileOutcome outcome = input.Named(Attempt(file, false, [&](FileOutcome& result) {
            ApplyToFile(result, input.PathOf(file), target, false, line, values, mode, environment.numbers);
            if (folder)
                CopyToOutput(target, out);
        }));
        Deliver(outcome, file, line, out, err);
        return outcome.failed ? 1 : 0;
    }
    const std::vector<std::string> files = BatchFiles(line);
    if (line.directory) {
        try {
            RequireFolder(*line.directory);
        } catch (const Error&) {
            if (!line.json)
                throw;
            // With --json every file still gets its line, with the folder's error.
            const std::string reason = MessageOf(std::current_exception());
            err << reason << "\n" << std::flush;
            for (const std::string& file : files)
                out << JsonFailure(file, reason);
            out << std::flush;
            return 1;
        }
    }
    if (line.inPlace)
        ReportLeftovers(LeftoverTemporaries(files), err);
    const BatchPlan plan = PlanBatch(files, line.directory);

    const bool named = files.size() > 1;
    const auto task = [&](std::size_t i) {
        return Attempt(files[i], named, [&](FileOutcome& outcome) {
            if (plan.clashesWith[i])
                RefuseClash(plan.targets[i], files[*plan.clashesWith[i]]);
            if (!plan.skipped[i])
                ApplyToFile(outcome, files[i], plan.targets[i], named, line, values, mode, environment.numbers);
        });
    };
    bool anyFailed = false;
    const BatchEnd end = RunBatch(
        files.size(), ParallelFiles(line, environment, err), task,
        [&](std::size_t i, const FileOutcome& outcome) {
            anyFailed = anyFailed || outcome.failed;
            Deliver(outcome, files[i], line, out, err);
            return true;
        },
        environment.progress, out, err, environment.interruption);
    if (end.signal != 0)
        return ReportInterruption(end, files, err);
    return anyFailed ? 1 : 0;
}

}  // namespace

const Command ApplyCommand{
    .name = "apply",
    .synopsis = TrMark("  tavirel-cli apply FICHIER -o SORTIE [--force] [MODE] VALEURS\n"
                       "  tavirel-cli apply FICHIER... --in-place [--backup[=SUFFIXE]] [LISTE] [MODE]\n"
                       "                    VALEURS\n"
                       "  tavirel-cli apply FICHIER... -d DOSSIER [--force] [LISTE] [MODE] VALEURS\n"),
    .summary = TrMark("écrit chaque FICHIER avec les valeurs voulues"),
    .details = TrMark("Modes :\n"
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
                      "  de l'entrée standard à la sortie standard :\n"
                      "    tavirel-cli apply - -o - --format A4 < lettre.rtf | gzip > lettre.rtf.gz\n"),
    .declare = DeclareOptions,
    .run = Apply,
};

}  // namespace tavirel
