#include <algorithm>
#include <cstdint>

#include "cli/Commands.h"
#include "cli/JsonOutput.h"
#include "cli/Options.h"
#include "convert/Error.h"
#include "convert/Translation.h"
#include "convert/Utf.h"
#include "files/Paths.h"
#include "session/DocumentSession.h"
#include "session/PageCheck.h"

namespace tavirel {
namespace {

// twips in unit ("cm" when empty, as for twips asked): "2,00 cm".
std::string InUnit(std::int32_t twips, const std::string& unit, const NumberFormat& numbers)
{
    if (unit.empty() || unit == "cm")
        return ToUtf8(TwipsToCmText(twips, numbers)) + " cm";
    const Extended per = unit == "mm" ? Extended{1440} / Extended{25.4} : unit == "in" ? 1440 : 20;
    return ToUtf8(RealToText(twips / per, RealForm::Number, numbers)) + " " + unit;
}

// "1134 (2,00 cm)"
std::string WithUnit(std::int32_t twips, const std::string& unit, const NumberFormat& numbers)
{
    return std::to_string(twips) + " (" + InUnit(twips, unit, numbers) + ")";
}

// What each reader lays out, those that agree together: "LibreOffice 1440,
// AbiWord et Word 1800".
std::string ReadersText(const ReaderTwips& r)
{
    const auto n = [](std::int32_t twips) { return std::to_string(twips); };
    if (r.libreOffice == r.abiWord && r.abiWord == r.word)
        return n(r.word);
    if (r.abiWord == r.word)
        return FormatMessage(Tr("LibreOffice %s, AbiWord et Word %s"), n(r.libreOffice), n(r.abiWord));
    if (r.libreOffice == r.word)
        return FormatMessage(Tr("LibreOffice et Word %s, AbiWord %s"), n(r.libreOffice), n(r.abiWord));
    if (r.libreOffice == r.abiWord)
        return FormatMessage(Tr("LibreOffice et AbiWord %s, Word %s"), n(r.libreOffice), n(r.word));
    return FormatMessage(Tr("LibreOffice %s, AbiWord %s, Word %s"), n(r.libreOffice), n(r.abiWord), n(r.word));
}

// "1800 (3,17 cm)", "absent (LibreOffice 1440, AbiWord et Word 1800)",
// "567 (1,00 cm ; LibreOffice et Word 567, AbiWord 0)" or "endommagé ('-x')".
std::string FoundText(const PageDifference& difference, const std::string& unit, const NumberFormat& numbers)
{
    if (!difference.damaged.empty())
        return FormatMessage(Tr("endommagé ('%s')"), difference.damaged);
    if (!difference.found)
        return FormatMessage(Tr("absent (%s)"), ReadersText(*difference.readers));
    if (!difference.readers)
        return WithUnit(*difference.found, unit, numbers);
    return std::to_string(*difference.found) + " (" +
        FormatMessage(Tr("%s ; lu : %s"), InUnit(*difference.found, unit, numbers), ReadersText(*difference.readers)) +
        ")";
}

std::string OrientationName(bool landscape) { return landscape ? Tr("paysage") : Tr("portrait"); }

// "rapport.rtf : section 2 : margl : 1800 (3,17 cm) au lieu de 1134 (2,00
// cm)", or "rapport.rtf : section 1 : page impossible : margl 6236 + margr
// 6236 ≥ paperw 11906 : …"; "note : " before what does not fail the check.
std::string DifferenceLine(const std::string& file, const PageDifference& difference, bool fails,
    const PerKeyword<std::string>& units, const NumberFormat& numbers)
{
    const std::string where =
        FormatMessage(Tr("%s : section %s"), EscapedName(file), std::to_string(difference.section));
    std::string what;
    if (!difference.fault.empty()) {
        what = FormatMessage(Tr("page impossible : %s"), difference.fault);
    } else if (!difference.note.empty()) {
        what = difference.note;
    } else if (!difference.keyword) {
        what = FormatMessage(Tr("%s : %s"), std::string("orientation"),
            FormatMessage(Tr("%s au lieu de %s"), OrientationName(difference.landscape),
                OrientationName(difference.wantedLandscape)));
    } else {
        const std::string& unit = units[*difference.keyword];
        what = FormatMessage(Tr("%s : %s"), std::string(MarginKeywords[*difference.keyword].key),
            FormatMessage(Tr("%s au lieu de %s"), FoundText(difference, unit, numbers),
                WithUnit(difference.wanted, unit, numbers)));
    }
    if (!fails)
        what = FormatMessage(Tr("note (--strict en fait une différence) : %s"), what);
    return FormatMessage(Tr("%s : %s"), where, what) + "\n";
}

// {"section":2,"word":"margl","found":null,"readers":{"LibreOffice":1440,
// "AbiWord":1800,"Word":1800},"wanted":1134}: numbers, or null for a value
// missing or damaged ("damaged" then gives it as written); "readers" where
// one lays out other than what is written. The orientation's "found" and
// "wanted" are "portrait" or "landscape"; a fault or a note is given in
// words. "fails":false marks what does not fail the check.
nlohmann::ordered_json DifferenceObject(const PageDifference& difference, bool fails)
{
    nlohmann::ordered_json object = {{"section", difference.section}};
    if (!difference.fault.empty()) {
        object["fault"] = difference.fault;
    } else if (!difference.note.empty()) {
        object["note"] = difference.note;
    } else if (!difference.keyword) {
        object["word"] = "orientation";
        object["found"] = difference.landscape ? "landscape" : "portrait";
        object["wanted"] = difference.wantedLandscape ? "landscape" : "portrait";
    } else {
        object["word"] = std::string(MarginKeywords[*difference.keyword].key);
        object["found"] = difference.found ? nlohmann::ordered_json(*difference.found) : nlohmann::ordered_json();
        if (!difference.damaged.empty())
            object["damaged"] = difference.damaged;
        if (const std::optional<ReaderTwips>& r = difference.readers)
            object["readers"] = {{"LibreOffice", r->libreOffice}, {"AbiWord", r->abiWord}, {"Word", r->word}};
        object["wanted"] = difference.wanted;
    }
    if (!fails)
        object["fails"] = false;
    return object;
}

// "3 différences dans 2 fichiers sur 40", and the notes that did not count.
std::string SummaryLine(std::size_t differences, std::size_t files, std::size_t total, std::size_t notes)
{
    const std::string d = std::to_string(differences), f = std::to_string(files), t = std::to_string(total);
    std::string line = differences <= 1 ? FormatMessage(Tr("%s différence dans %s fichier sur %s"), d, f, t)
        : files <= 1                    ? FormatMessage(Tr("%s différences dans %s fichier sur %s"), d, f, t)
                                        : FormatMessage(Tr("%s différences dans %s fichiers sur %s"), d, f, t);
    if (notes > 0)
        line = FormatMessage(Tr("%s ; %s note(s) (--strict les compte)"), line, std::to_string(notes));
    return line + "\n";
}

void DeclareOptions(OptionTable& options, CommandLine& line)
{
    options.Flag("--json", TrMark("un objet JSON par fichier, sur une ligne"), line.json);
    options.Flag("--strict",
        TrMark("ce que seul AbiWord met en page autrement (reliure, marge négative) est une différence, non une note"),
        line.strict);
    DeclareOrientation(options, line,
        TrMark("garde l'orientation de chaque section (par défaut : l'une ou l'autre convient) ou exige la même de "
               "toutes"));
    DeclareMirror(options, line, TrMark("exige des marges en miroir (\\margmirror) ou aucune"));
    DeclareDesiredValues(options, line, TrMark("fixe la reliure de la page et des sections"));
    DeclareFileList(options, line);
    options.Then([&line] {
        if (line.files.empty() && !line.filesFrom)
            throw UsageError{Tr("check attend au moins un FICHIER")};
        if (!AsksSomething(line))
            throw UsageError{Tr("rien à vérifier : donnez --format, --margins, --orientation, --CLE=VALEUR, "
                                "--template ou --settings")};
    });
}

// Prints each place where a file's page differs from the one asked.
// Returns 0 when none does and every file could be read, 1 otherwise.
int Check(const CommandLine& line, const CliEnvironment& environment, std::ostream& out, std::ostream& err)
{
    const DesiredValues values = DesiredFrom(line, environment);
    const std::vector<std::string> files = BatchFiles(line);
    const StandardInput input(files);
    const bool named = files.size() > 1;
    // Each file's differences are written as they are found, in the files' order.
    OrderedOutput ordered(out);
    // By file (each task writes its own): the differences that fail the check, and the notes.
    std::vector<std::size_t> failing(files.size(), 0), notes(files.size(), 0);
    std::vector<char> started(files.size(), 0), checked(files.size(), 0);
    const auto task = [&](std::size_t i) {
        // Each difference names its file; an error does when several files are named, as show's do.
        return input.Named(Attempt(files[i], named, [&](FileOutcome&) {
            const auto write = [&](const std::string& part) {
                StopIfInterrupted(environment);
                started[i] = 1;
                ordered.Write(i, part);
            };
            // The JSON object opens with the first difference, so that a file refused at once prints only its error.
            bool opened = false;
            const auto open = [&] {
                if (opened || !line.json)
                    return;
                opened = true;
                std::string head = Dumped(JsonFileObject(files[i]));
                head.pop_back();  // the differences go before the closing brace
                write(head + ",\"differences\":[");
            };
            bool first = true;
            CheckDocument(
                input.PathOf(files[i]), values, line.orientation, line.mirror, [&](const PageDifference& difference) {
                    const bool fails = line.strict || !difference.minor;
                    ++(fails ? failing : notes)[i];
                    open();
                    write(line.json ? (first ? "" : ",") + Dumped(DifferenceObject(difference, fails))
                                    : DifferenceLine(files[i], difference, fails, line.units, environment.numbers));
                    first = false;
                });
            StopIfInterrupted(environment);
            checked[i] = 1;
            open();
            if (line.json)
                write("]}\n");
        }));
    };
    bool anyFailed = false;
    const BatchEnd end = RunBatch(
        files.size(), ParallelFiles(line, environment, err), task,
        [&](std::size_t i, const FileOutcome& outcome) {
            if (outcome.failed) {
                if (started[i] && line.json)
                    out << "\n";
                out.flush();
                err << outcome.error << "\n" << std::flush;
                if (line.json)
                    out << JsonFailure(files[i], outcome.reason);
            }
            anyFailed = anyFailed || outcome.failed || failing[i] > 0;
            return static_cast<bool>(out);
        },
        environment.progress, out, err, environment.interruption, &ordered);
    if (end.signal != 0)
        return ReportInterruption(end, files, err);
    const bool anyChecked = std::ranges::any_of(checked, [](char s) { return s != 0; });
    if (!line.json && anyChecked) {
        std::size_t differences = 0, differingFiles = 0, allNotes = 0;
        for (std::size_t i = 0; i < files.size(); ++i) {
            differences += failing[i];
            differingFiles += failing[i] > 0 ? 1 : 0;
            allNotes += notes[i];
        }
        out << SummaryLine(differences, differingFiles, files.size(), allNotes) << std::flush;
    }
    return anyFailed ? 1 : 0;
}

}  // namespace

const Command CheckCommand{
    .name = "check",
    .synopsis = TrMark("  tavirel-cli check [--json] [--strict] FICHIER... [LISTE]\n"
                       "                    [--orientation ORIENTATION] [--mirror | --no-mirror] VALEURS\n"),
    .summary =
        TrMark("vérifie que chaque section de chaque FICHIER (- : l'entrée standard) a déjà la page voulue ; "
               "affiche une ligne par différence (fichier, section, mot, trouvé, voulu, en twips et dans l'unité "
               "demandée), puis un bilan ; état 1 s'il y en a une"),
    .details = {},
    .declare = DeclareOptions,
    .run = Check,
};

}  // namespace tavirel
