/*
 * Exercises the command line from its arguments to the files and messages it leaves, all inside
 * the test process. The fixture's Call passes arguments and a made-up environment to RunCli and
 * returns the status with the text of both streams; the tests compare these, and the bytes found
 * in a temporary folder, with exact expectations. Tests outside the fixture call ParseCommandLine,
 * ProgressLine, NumberFormatFromEnvironment or RunBatch directly. The expected centimetres fit 567
 * twips to the centimetre, so 1134 is 2,00 cm. Messages are compared literally, so a change of
 * wording has to be made here as well.
 */
#include <gtest/gtest.h>

#include <functional>
#include <nlohmann/json.hpp>
#include <sstream>
#include <sys/stat.h>

#include <atomic>
#include <condition_variable>
#include <csignal>
#include <iostream>
#include <mutex>

#include "convert/Utf.h"

#include "cli/Cli.h"
#include "cli/CommandLine.h"
#include "testsupport/TestSupport.h"

using namespace tavirel;
using tavirel::testing::Listing;
using tavirel::testing::ReadBytes;
using tavirel::testing::TempDir;
using tavirel::testing::WriteBytes;

namespace {

// A value an option gives as the tables write it: its twips, "" for one that
// keeps the document's number, nothing where no option gives one.
std::optional<std::string> AsText(const std::optional<DesiredValue>& given)
{
    // Two levels of emptiness are told apart here: the outer optional says whether an option spoke
    // of the key at all, the inner one whether it gave a number. "--margt=" is an outer value with
    // an empty inner one and becomes "", while an option not given stays nullopt.
    if (!given)
        return std::nullopt;
    return *given ? std::to_string(**given) : std::string();
}

// The \xE9 is an accented letter in a single byte, so the text is not UTF-8 and must come through
// a rewrite unchanged. In the last line "\\\\margl1800" is an escaped backslash followed by plain
// text, not a control word: no rewrite may touch that 1800, and the last real \margl is 18000.
const std::string kDocument =
    "{\\rtf1\\ansi\\deff0\\paperw12240\\paperh15840\\margl1800\\margr1800 \\margt1440\\margb1440\n"
    "\\sectd\\marglsxn1800\\margrsxn1800{\\pard caf\xE9\\par}\n"
    "\\sectd\\marglsxn1800\\margl18000\\\\margl1800}\n";

// Small documents for the batches, and what --paperw=11906 --margl=1000 makes of them.
const std::string kFirst = "{\\rtf1\\paperw12240\\margl1800 a\\par}\n";
// The rewritten texts end in \r\n where the inputs end in \n: a rewrite turns line ends into CR LF
// besides changing the numbers.
const std::string kFirstRewritten = "{\\rtf1\\paperw11906\\margl1000 a\\par}\r\n";
// "-0" is kept as written when shown, yet it counts as a number and can be replaced like any
// other. The paper width stands in front of the text and the margin behind it, so words in the
// middle of the body are covered too.
const std::string kSecond = "{\\rtf1\\paperw15840 b\\margl-0\\par}\n";
const std::string kSecondRewritten = "{\\rtf1\\paperw11906 b\\margl1000\\par}\r\n";
const std::string kBroken = "GIF89a\x01\x00\n";  // not RTF

// The name appears here as the command line gave it. In a batch the same name also comes in front
// of the message, which is why tests write files[1] + " : " + BrokenError(files[1]).
std::string BrokenError(const std::string& file) { return "« " + file + " » n'est pas un document RTF."; }

// What one run leaves behind: the exit status and the complete text of both streams.
struct CliRun {
    // The tests expect 0 for success, 1 when a file failed or a check found differences, and 2 for
    // a command line that could not be accepted.
    int status;
    std::string out;
    std::string err;
};

// GoogleTest builds a new fixture for each test, so each one starts from its own folder, document
// and settings file, and a test may overwrite or delete them freely.
class Cli : public ::testing::Test {
protected:
    // Runs the tool without starting a process. The streams are strings, so nothing reaches the
    // real terminal. The default number format has the decimal comma; tests that expect "21.59 cm"
    // pass NumberFormat::Point() instead.
    CliRun Call(std::vector<std::string> args, NumberFormat numbers = NumberFormat::Comma())
    {
        std::ostringstream out, err;
        // The settings path is the file SetUp creates empty. Tests write their own settings to
        // this same path before calling, and --template then reads them.
        CliEnvironment environment{numbers, dir / "OSTREVITAVIREL.ini", 2, {}, {}};
        // The lambda reads the fixture's member when the tool asks for the width, so a test only
        // has to set terminalWidth before Call. It captures this, which outlives the environment
        // since that is local to Call.
        environment.progress.terminalWidth = [this] { return terminalWidth; };
        // With no delay to wait out, the bar can be drawn even in a run that lasts a few
        // milliseconds.
        environment.progress.delay = std::chrono::milliseconds(0);
        const int status = RunCli(args, environment, out, err);
        return {status, out.str(), err.str()};
    }

    // Three documents in a folder of their own, the second one broken.
    std::vector<std::string> WriteBatch()
    {
        // An existing folder is no error for create_directory, and the three files are written
        // again in full. A loop can therefore call WriteBatch on each pass to undo the rewrites of
        // the pass before; other files in the folder stay.
        std::filesystem::create_directory(dir / "in");
        WriteBytes(dir / "in/first.rtf", kFirst);
        WriteBytes(dir / "in/broken.rtf", kBroken);
        WriteBytes(dir / "in/second.rtf", kSecond);
        // Tests rely on this order: files[0] and files[2] are good and files[1] is broken, so a
        // failure in the middle shows whether the batch goes on and keeps its order.
        return {dir / "in/first.rtf", dir / "in/broken.rtf", dir / "in/second.rtf"};
    }

    // The first list is taken by value and extended, so the caller's vector, often a shared
    // constant, stays as it was. Order is kept, which matters where options must come before "--"
    // or a later option replaces an earlier one.
    static std::vector<std::string> Join(std::vector<std::string> a, const std::vector<std::string>& b)
    {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    }

    int terminalWidth = 0;  // standard error is no terminal unless a test says so
    // Must be declared before input and output: members are initialised in the order of
    // declaration, and both paths are built from dir.
    TempDir dir;
    std::string input = dir / "in.rtf";
    std::string output = dir / "out.rtf";
    void SetUp() override
    {
        // Both files are part of what tests take for granted: a listing of the whole folder, for
        // instance, expects in.rtf and the settings file beside whatever the test adds.
        WriteBytes(input, kDocument);
        WriteBytes(dir / "OSTREVITAVIREL.ini", "");
    }
};

// The options that turn kFirst into kFirstRewritten and kSecond into kSecondRewritten. Change them
// and those two constants together.
const std::vector<std::string> kNewValues = {"--paperw=11906", "--margl=1000"};

}  // namespace

// Pins the order of the keywords, which the other tests of plain output share, and the form of a
// missing value: the keyword, a tab and nothing more. There are two \sectd but no \sect, so the
// document has one section and no section heading is printed.
TEST_F(Cli, ShowPrintsEveryKeywordsCurrentValue)
{
    const CliRun run = Call({"show", input}, NumberFormat::Point());
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    // The centimetres come out as twips divided by 567 and rounded: 1800 / 567 = 3.1746 gives
    // 3.17, and 18000 / 567 = 31.746 gives 31.75.
    EXPECT_EQ(run.out,
        // The section writes \margl twice: readers take the last one.
        "paperw\t12240 TWIPS :21.59 cm\npaperh\t15840 TWIPS :27.94 cm\nmargl\t18000 TWIPS :31.75 cm\n"
        "margr\t1800 TWIPS :3.17 cm\nmargt\t1440 TWIPS :2.54 cm\nmargb\t1440 TWIPS :2.54 cm\nheadery\t\n"
        "footery\t\npgwsxn\t\npghsxn\t\nmarglsxn\t1800 TWIPS :3.17 cm\nmargtsxn\t\n"
        "margrsxn\t1800 TWIPS :3.17 cm\nmargbsxn\t\ndeftab\t\ngutter\t\nguttersxn\t\n");
}

// Covers the precedence of the three sources: options over settings, settings over defaults. The
// exact rewrite changes only words that hold the current value. The current \margl is the last
// one, 18000, so that one becomes 1417 (2.5 cm × 567 = 1417.5, fraction dropped) while the
// \margl1800 of the first line stays. \marglsxn is 1800 in both places, so both become 16, the
// 0x10 asked.
TEST_F(Cli, ApplyWritesTheDesiredValuesFromSettingsAndOptions)
{
    WriteBytes(dir / "OSTREVITAVIREL.ini", "[TAVIREL]\r\nmargr=1000\r\nmargt=\r\n");
    // A paper of height 0 is no page: --force-page writes it all the same.
    const CliRun run = Call({"apply", input, "-o", output, "--template", "--margl=2,50cm", "--marglsxn=0x10",
        "--paperh=-0", "--margb=7", "--margb=", "--force-page"});
    EXPECT_EQ(run.status, 0) << run.err;
    // The settings file's values the document lacks are named: nothing changed for them.
    std::string unchanged;
    // These keys get a value from the defaults but stand nowhere in the document. They are
    // reported in the table's order, and the status stays 0. gutter and guttersxn are absent as
    // well yet not named.
    for (const char* key : {"headery", "footery", "pgwsxn", "pghsxn", "margtsxn", "margbsxn", "deftab"})
        unchanged += std::string(key) + " : absent du document, rien n'a été changé (voir --complete)\n";
    EXPECT_EQ(run.err, unchanged);
    // Settings give margr; an empty setting keeps margt, an empty option margb; the defaults give the rest.
    EXPECT_EQ(ReadBytes(output),
        "{\\rtf1\\ansi\\deff0\\paperw11906\\paperh0\\margl1800\\margr1000 \\margt1440\\margb1440\r\n"
        "\\sectd\\marglsxn16\\margrsxn1134{\\pard caf\xE9\\par}\r\n"
        "\\sectd\\marglsxn16\\margl1417\\\\margl1800}\r\n");
}

// Without --force an existing output is left alone and the run fails; with it, even the input
// itself can be the output.
TEST_F(Cli, ApplyTakesAnotherSettingsFileAndRefusesToReplaceWithoutForce)
{
    // The section name is in lower case, the key in upper case, and the value has blanks and
    // quotes around it. All of that must still be read as paperw=5.
    WriteBytes(dir / "other.ini", "[tavirel]\r\nPAPERW = \"5\" \r\n");
    WriteBytes(output, "keep");
    CliRun run = Call({"apply", input, "-o", output, "--settings", dir / "other.ini"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "Le fichier \"" + output + "\" existe déjà : ajoutez --force pour le remplacer.\n");
    EXPECT_EQ(ReadBytes(output), "keep");

    // A paper 5 twips wide cannot hold margins of 1800, hence --force-page beside --force: the
    // first permits replacing the file, the second writing such a page.
    run = Call({"apply", input, "-o", input, "--force", "--settings", dir / "other.ini", "--force-page"});
    EXPECT_EQ(run.status, 0) << run.err;
    // The 25 bytes end exactly at the digit 5 of \paperw5, so the comparison stops where the new
    // value has been written.
    EXPECT_EQ(ReadBytes(input).substr(0, 25), "{\\rtf1\\ansi\\deff0\\paperw5");
}

// A bad value is an error only while it is needed. margt=abc stops the run as long as the settings
// must supply margt; once --margt=720 replaces it, the rest of the same file still applies, as
// margr1000 in the result shows.
TEST_F(Cli, ABadSettingsValueNamesTheFileAndTheKeyUnlessAnOptionReplacesIt)
{
    const std::string settings = dir / "OSTREVITAVIREL.ini";
    WriteBytes(settings, "[TAVIREL]\r\nmargr=1000\r\nmargt=abc\r\n");
    CliRun run = Call({"apply", input, "-o", output, "--template"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "Valeur de margt dans \"" + settings + "\" : 'abc' n'est pas une valeur entière correcte.\n");
    EXPECT_FALSE(std::filesystem::exists(output));

    run = Call({"apply", input, "-o", output, "--template", "--margt=720"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(ReadBytes(output).find("\\margr1000 \\margt720\\margb"), std::string::npos) << ReadBytes(output);
}

// A settings file that is there but cannot be read is an error with
// --template as with --settings: nothing is written, not even the defaults.
TEST_F(Cli, AnUnusableSettingsFileIsAnErrorAndNothingIsWritten)
{
    // Root reads a file of mode 000: a folder and a file beyond 1 MiB stand
    // for it there; the message is the same but for the system's reason.
    const std::string settings = dir / "OSTREVITAVIREL.ini";
    // The three makers each put something unusable at the settings path. They expect the path to
    // be free, which the loop ensures by removing whatever the case before left.
    const auto folder = [&] { std::filesystem::create_directory(settings); };
    // resize_file extends the file without writing its contents, so the large size costs little.
    // The valid lines at the start show that the file is refused for its size and not read in
    // part.
    const auto huge = [&] {
        WriteBytes(settings, "[TAVIREL]\r\nmargr=1000\r\n");
        std::filesystem::resize_file(settings, 200 * 1024 * 1024);
    };
    const auto unreadable = [&] {
        WriteBytes(settings, "[TAVIREL]\r\nmargr=1000\r\n");
        ::chmod(settings.c_str(), 0000);
    };
    // Stops before the system's own reason, which differs between a folder and a file without
    // permission. The test compares just this beginning.
    const std::string cannotOpen = "Impossible d'ouvrir le fichier \"" + settings + "\". ";
    struct Case {
        const char* name;
        std::function<void()> make;
        std::string message;  // its start
    };
    std::vector<Case> cases = {
        {"folder", folder, cannotOpen},
        {"beyond 1 MiB", huge, "Le fichier \"" + settings + "\" dépasse 1 Mio : il n'est pas lu.\n"},
    };
    // Permission bits do not hold root back, so under root the file of mode 000 would open
    // normally and the case would fail for no fault of the tool.
    if (::geteuid() != 0)
        cases.push_back({"mode 000", unreadable, cannotOpen});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // remove_all serves for both shapes the path can have, a folder or a file. The output goes
        // too, so that finding one afterwards can be blamed on this case alone.
        std::filesystem::remove_all(settings);
        std::filesystem::remove(output);
        c.make();
        // The four runs reach the settings by different ways: the default path, an explicit path,
        // a rewrite in place and a check. The third also gives --margl=1, which shows that an
        // option makes up for a bad value in the file but not for a file that cannot be read.
        for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
                 {"apply", input, "-o", output, "--template"}, {"apply", input, "-o", output, "--settings", settings},
                 {"apply", input, "--in-place", "--template", "--margl=1"}, {"check", input, "--template"}}) {
            SCOPED_TRACE(args[args.size() - 1]);
            const CliRun run = Call(args);
            EXPECT_EQ(run.status, 1);
            EXPECT_EQ(run.err.substr(0, c.message.size()), c.message);
            EXPECT_FALSE(std::filesystem::exists(output));
            // The in-place run is among these, so the input must still hold its original bytes
            // after a refusal.
            EXPECT_EQ(ReadBytes(input), kDocument);
        }
        // show does not use the settings.
        EXPECT_EQ(Call({"show", input}).err, "");
        ::chmod(settings.c_str(), 0600);
    }
}

TEST_F(Cli, ASettingsFileThatCannotBeReadIsAnError)
{
    std::filesystem::create_directory(dir / "folder.ini");
    // The operator / binds more tightly than +, so "text" + dir / "missing.ini" + "text" joins the
    // finished path with the texts on both sides. The same form is used throughout these tests.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {dir / "missing.ini", "Impossible d'ouvrir le fichier \"" + dir / "missing.ini" + "\". "},
        {dir / "folder.ini", "Impossible d'ouvrir le fichier \"" + dir / "folder.ini" + "\". "},
    };
    for (const auto& [settings, error] : cases) {
        SCOPED_TRACE(settings);
        const CliRun run = Call({"apply", input, "-o", output, "--settings", settings});
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err.substr(0, error.size()), error);
        EXPECT_FALSE(std::filesystem::exists(output));
    }
}

// Separates the two kinds of failure: status 1 for a file or folder that cannot be used, status 2
// for a command line refused before any file is touched. Both leave standard output empty.
TEST_F(Cli, ErrorsAndWrongUsage)
{
    // err is compared as a prefix. A row can therefore stop before a system message or the line
    // pointing to --help, or include that line where it matters.
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string err;  // start of standard error
    };
    const std::string many = "-o SORTIE ne prend qu'un FICHIER";
    // Some rows fix rules that are easy to miss. With two -o the last counts, so the missing
    // folder of the first gives no error and the complaint is that there is nothing to change. In
    // "--settings -o" the -o is not taken as a file name. "--margl=" alone keeps the document's
    // number and so is no change. /dev/full exists, hence --force, and accepts opening but fails
    // on writing.
    const std::vector<Case> cases = {
        {{"apply", input, "-o", dir / "no/such/out.rtf", "--margl=1"}, 1,
            "Impossible de créer le fichier \"" + dir / "no/such/out.rtf"},
        {{"apply", input, "-o", "/dev/full", "--force", "--margl=1"}, 1,
            "Erreur d'écriture dans le flux : \"/dev/full\". "},
        {{"apply", input, "-d", dir / "no-such-folder", "--margl=1"}, 1,
            "Impossible d'ouvrir le dossier \"" + dir / "no-such-folder" + "\". "},
        {{"show", dir / "missing.rtf"}, 1, "Impossible d'ouvrir le fichier \"" + dir / "missing.rtf" + "\". "},
        {{}, 2, "tavirel-cli : commande manquante\nEssayez « tavirel-cli --help » pour plus d'informations.\n"},
        {{"frobnicate"}, 2, "tavirel-cli : commande inconnue : frobnicate"},
        {{"show"}, 2, "tavirel-cli : show attend au moins un FICHIER"},
        {{"show", "--json", "--frob", input}, 2, "tavirel-cli : option inconnue : --frob"},
        {{"show", input, "-j", "0"}, 2, "tavirel-cli : -j attend un nombre"},
        {{"show", input, "--jobs=deux"}, 2, "tavirel-cli : -j attend un nombre"},
        {{"apply", input}, 2, "tavirel-cli : FICHIER et -o SORTIE (ou -d DOSSIER, ou --in-place) sont nécessaires"},
        {{"apply", "-o", output}, 2, "tavirel-cli : FICHIER et -o SORTIE"},
        {{"apply", input, input, "-o", output}, 2, "tavirel-cli : " + many},
        {{"apply", input, "-o", dir / "no/such/out.rtf", "-o", output}, 2, "tavirel-cli : rien à changer"},
        {{"apply", input, "-o", output, "--in-place"}, 2, "tavirel-cli : -o, -d et --in-place s'excluent"},
        {{"apply", input, "-d", dir.path(), "--in-place"}, 2, "tavirel-cli : -o, -d et --in-place s'excluent"},
        {{"apply", input, "-d", dir.path(), "--backup"}, 2, "tavirel-cli : --backup ne va qu'avec --in-place"},
        {{"apply", input, "--in-place", "--backup=x/y"}, 2, "tavirel-cli : le SUFFIXE de --backup"},
        {{"check", input, "--in-place"}, 2, "tavirel-cli : option inconnue : --in-place"},
        {{"apply", input, "-o", output, "--marge=1"}, 2, "tavirel-cli : clé inconnue : marge"},
        {{"apply", input, "-o", output, "--margl"}, 2, "tavirel-cli : l'option --margl attend une valeur"},
        {{"apply", input, "-o"}, 2, "tavirel-cli : l'option -o attend une valeur"},
        {{"apply", input, "--settings", "-o", output}, 2, "tavirel-cli : l'option --settings attend une valeur"},
        {{"apply", input, "extra", "-o", output}, 2, "tavirel-cli : " + many},
        // Lengths, formats and modes.
        {{"apply", input, "-o", output, "--margl=2,5x"}, 2,
            "tavirel-cli : --margl : '2,5x' n'est pas une longueur (exemples : 1418, 2,5cm, 25mm, 1in)\nEssayez"},
        {{"apply", input, "-o", output, "--margl=12.5"}, 2, "tavirel-cli : --margl : '12.5' n'est pas une longueur"},
        {{"apply", input, "-o", output, "--margl=4000000cm"}, 2, "tavirel-cli : --margl : '4000000cm' n'est pas"},
        {{"apply", input, "-o", output, "--margins", "2 cmx"}, 2, "tavirel-cli : --margins : '2 cmx' n'est pas"},
        {{"apply", input, "-o", output, "--format", "A6"}, 2, "tavirel-cli : --format : format inconnu : A6"},
        {{"apply", input, "-o", output, "--margl=1", "--orientation", "portrait"}, 2,
            "tavirel-cli : --orientation ne va qu'avec --complete"},
        {{"apply", input, "-o", output, "--complete", "--orientation=sideways"}, 2,
            "tavirel-cli : --orientation attend keep, portrait ou landscape : sideways"},
        {{"apply", input, "-o", output}, 2,
            "tavirel-cli : rien à changer : donnez --format, --margins, --CLE=VALEUR, --template ou --settings\n"},
        {{"apply", input, "-o", output, "--complete", "--margl="}, 2, "tavirel-cli : rien à changer"},
        {{"apply", input, "-o", output, "--template", "--settings", input}, 2,
            "tavirel-cli : --template et --settings s'excluent"},
        {{"apply", input, "-o", output, "--mirror"}, 2, "tavirel-cli : --mirror ne va qu'avec --complete"},
        {{"apply", input, "-o", output, "--keep-text-block", "--format", "A4"}, 2,
            "tavirel-cli : --keep-text-block ne va qu'avec --complete et --format"},
        {{"apply", input, "-o", output, "--complete", "--keep-text-block", "--format", "A4", "--margt=1"}, 2,
            "tavirel-cli : --keep-text-block calcule les marges"},
        {{"check", input, "--mirror", "--no-mirror"}, 2, "tavirel-cli : --mirror et --no-mirror s'excluent"},
        {{"check", input}, 2, "tavirel-cli : rien à vérifier"},
        {{"check", "--margl=1"}, 2, "tavirel-cli : check attend au moins un FICHIER"},
        {{"check", input, "--deftab=1x"}, 2, "tavirel-cli : --deftab : '1x' n'est pas une longueur"},
        {{"check", input, "--margl=1", "-o", output}, 2, "tavirel-cli : option inconnue : -o"},
        {{"show", input, "--margl=1"}, 2, "tavirel-cli : option inconnue : --margl=1"},
        {{"apply", "-", "--in-place", "--margl=1"}, 2,
            "tavirel-cli : un FICHIER - (l'entrée standard) ne va qu'avec -o SORTIE"},
        {{"apply", input, "-o", "-", "--json", "--margl=1"}, 2, "tavirel-cli : -o - écrit la copie sur la sortie"},
    };
    for (const Case& c : cases) {
        // The rows have no names, so the expected message identifies the one that failed.
        SCOPED_TRACE(c.err);
        const CliRun run = Call(c.args);
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.err.substr(0, c.err.size()), c.err);
        EXPECT_EQ(run.out, "");
    }
    // Holds for the whole table: many rows name this output, and none of them may have created it.
    EXPECT_FALSE(std::filesystem::exists(output));

    // A single file has no name in front of its message, as the message itself already names it.
    WriteBytes(input, kBroken);
    const CliRun run = Call({"show", input});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, BrokenError(input) + "\n");
    EXPECT_EQ(run.out, "");
}

// --help gives every command's usage and what they share; "COMMAND --help"
// that command's usage and its options only.
TEST_F(Cli, HelpAndVersionGoToStandardOutput)
{
    // has lists texts the help must contain and lacks those that belong to other commands. A text
    // beginning with \n is thereby tied to the start of a line, and two blanks after an option
    // single out its entry in the option list rather than a mention in the usage.
    struct Case {
        std::vector<std::string> args;
        std::string start;
        std::vector<std::string> has, lacks;
    };
    const std::vector<Case> cases = {
        {{"--help"}, "Utilisation :\n  tavirel-cli show", {"--backup[=SUFFIXE]", "  tavirel-cli COMMANDE --help\n"},
            {"--no-filename  "}},
        {{"-h"}, "Utilisation :\n  tavirel-cli show", {"Commandes :\n  show "}, {}},
        {{"show", "--help"}, "Utilisation :\n  tavirel-cli show [--json]", {"\n  --no-filename  ", "\n  -j, --jobs N "},
            {"apply", "--backup", "VALEURS"}},
        {{"apply", "--margl=1", "--help"}, "Utilisation :\n  tavirel-cli apply FICHIER -o SORTIE",
            {"\n  --backup[=SUFFIXE]  ", "\n  -o, --output SORTIE  ", "\nCLE : paperw ", "\nModes :\n"},
            {"--no-filename", "tavirel-cli show", "tavirel-cli check"}},
        {{"check", "-h"}, "Utilisation :\n  tavirel-cli check [--json]",
            {"\n  --mirror, --no-mirror\n", "\nFORMAT : A3 "}, {"--in-place", "--no-filename", "Modes :"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.back());
        const CliRun run = Call(c.args);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.err, "");
        EXPECT_TRUE(run.out.starts_with(c.start)) << run.out;
        for (const std::string& text : c.has)
            EXPECT_NE(run.out.find(text), std::string::npos) << text;
        for (const std::string& text : c.lacks)
            EXPECT_EQ(run.out.find(text), std::string::npos) << text;
        // The width is measured on decoded text, because an accented letter takes two bytes in
        // UTF-8 but one column on the screen. Counting bytes would reject French lines that fit in
        // 80 columns.
        std::istringstream lines(run.out);
        for (std::string line; std::getline(lines, line);)
            EXPECT_LE(FromUtf8(line).size(), 80u) << line;
    }
    const CliRun run = Call({"--version"});
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(run.out.starts_with("tavirel-cli ")) << run.out;
}

TEST_F(Cli, DoubleDashEndsTheOptions)
{
    const std::string dashed = dir / "-x.rtf";
    WriteBytes(dashed, kFirst);
    // A name given as a full path cannot begin with a dash, so the test has to run inside the
    // folder. The current folder belongs to the whole process and is put back at the end; only
    // EXPECT checks are used in between, since an ASSERT would return before that.
    const std::filesystem::path saved = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    CliRun run = Call({"show", "--", "-x.rtf"}, NumberFormat::Point());
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(run.out.starts_with("paperw\t12240 TWIPS :21.59 cm\n")) << run.out;

    // Of the two names after "--" one does not exist. That makes the status 1 and, as there are
    // two files, puts the name in front of the error, while -x.rtf is still rewritten.
    run = Call(Join({"apply", "--in-place"}, Join(kNewValues, {"--", "-x.rtf", "--margl=7"})));
    EXPECT_EQ(run.status, 1);  // after "--", "--margl=7" is a file name
    // The 42 characters cover "--margl=7 : Impossible d'ouvrir le fichier" and stop before the
    // quoted name.
    EXPECT_EQ(run.err.substr(0, 42), "--margl=7 : Impossible d'ouvrir le fichier");
    EXPECT_EQ(ReadBytes(dashed), kFirstRewritten);

    // The same name without "--" is read as an option: wrong usage, status 2.
    run = Call({"show", "-x.rtf"});
    EXPECT_EQ(run.status, 2);
    EXPECT_TRUE(run.err.starts_with("tavirel-cli : option inconnue : -x.rtf\n")) << run.err;
    std::filesystem::current_path(saved);
}

TEST_F(Cli, ShowNamesEachFileOfABatchAndGoesOnAfterAFailure)
{
    const std::vector<std::string> files = WriteBatch();
    // One job and three must print the same text: results come out in the order of the arguments,
    // whichever file is finished first.
    for (const std::string jobs : {"1", "3"}) {
        SCOPED_TRACE(jobs);
        const CliRun run = Call(Join({"show", "-j", jobs}, files), NumberFormat::Point());
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, files[1] + " : " + BrokenError(files[1]) + "\n");
        // The fourteen keywords after margl, which neither document writes. With paperw, paperh
        // and margl in front they make the seventeen lines of a file.
        const std::string empty = "margr\t\nmargt\t\nmargb\t\nheadery\t\nfootery\t\npgwsxn\t\npghsxn\t\n"
                                  "marglsxn\t\nmargtsxn\t\nmargrsxn\t\nmargbsxn\t\ndeftab\t\ngutter\t\nguttersxn\t\n";
        // The broken file is missing from standard output altogether, heading included; its
        // message goes to standard error.
        EXPECT_EQ(run.out,
            files[0] + "\npaperw\t12240 TWIPS :21.59 cm\npaperh\t\nmargl\t1800 TWIPS :3.17 cm\n" + empty + files[2] +
                "\npaperw\t15840 TWIPS :27.94 cm\npaperh\t\nmargl\t-0 TWIPS :0.00 cm\n" + empty);
    }
}

TEST_F(Cli, ShowJsonGivesOneObjectPerFile)
{
    std::vector<std::string> files = WriteBatch();
    // The name has accented letters and the content begins with the UTF-8 byte order mark, so this
    // file covers both a non-ASCII name in JSON and the second encoding reported.
    const std::string utf8 = dir / "in/été.rtf";
    WriteBytes(utf8, "\xEF\xBB\xBF{\\rtf1\\deftab708 \xC3\xA9t\xC3\xA9}");
    files.push_back(utf8);
    const CliRun run = Call(Join({"show", "--json"}, files));
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, files[1] + " : " + BrokenError(files[1]) + "\n");

    std::istringstream lines(run.out);
    std::vector<nlohmann::json> objects;
    // One object a line: parsing line by line throws as soon as an object is spread over several
    // lines or plain text gets in between.
    for (std::string line; std::getline(lines, line);)
        objects.push_back(nlohmann::json::parse(line));
    // An ASSERT, because the fixed indexes below would otherwise read past the end of the vector.
    ASSERT_EQ(objects.size(), 4u) << run.out;
    // The broken file has its line, in its place.
    EXPECT_EQ(objects[1], nlohmann::json({{"file", files[1]}, {"error", BrokenError(files[1])}}));
    // After the erase the good files move up: objects[1] belongs to files[2] and objects[2] to the
    // UTF-8 file.
    objects.erase(objects.begin() + 1);
    const std::vector<std::string> keys = {"paperw", "paperh", "margl", "margr", "margt", "margb", "headery", "footery",
        "pgwsxn", "pghsxn", "marglsxn", "margtsxn", "margrsxn", "margbsxn", "deftab", "gutter", "guttersxn"};
    // Walks through the full list of keywords, so a value that is reported but not expected fails
    // just as a missing one does. A missing value must be present as null, not left out. Its
    // ASSERT leaves only the lambda, and the other objects are still compared.
    const auto expect = [&](const nlohmann::json& object, const std::string& file, const std::string& encoding,
                            const std::map<std::string, std::string>& present) {
        SCOPED_TRACE(file);
        EXPECT_EQ(object.at("file"), file);
        EXPECT_EQ(object.at("encoding"), encoding);
        ASSERT_EQ(object.at("values").size(), keys.size());
        for (const std::string& key : keys) {
            const nlohmann::json& value = object.at("values").at(key);
            if (present.contains(key))
                EXPECT_EQ(value, present.at(key)) << key;
            else
                EXPECT_TRUE(value.is_null()) << key;
        }
    };
    // Values are strings, not numbers, so that "-0" survives as the document writes it. A document
    // with nothing but ASCII is reported as windows-1252.
    expect(objects[0], files[0], "windows-1252", {{"paperw", "12240"}, {"margl", "1800"}});
    expect(objects[1], files[2], "windows-1252", {{"paperw", "15840"}, {"margl", "-0"}});
    expect(objects[2], utf8, "utf-8", {{"deftab", "708"}});
}

TEST_F(Cli, ApplyInPlaceRewritesEveryFileButTheBrokenOne)
{
    // With 1 job, fewer jobs than files and more jobs than files the result must be the same.
    for (const std::string jobs : {"1", "2", "8"}) {
        SCOPED_TRACE(jobs);
        // Written again on each pass; otherwise the second pass would find files already rewritten
        // and prove nothing.
        const std::vector<std::string> files = WriteBatch();
        const CliRun run = Call(Join(Join({"apply", "--in-place", "-j", jobs}, kNewValues), files));
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, files[1] + " : " + BrokenError(files[1]) + "\n");
        EXPECT_EQ(ReadBytes(files[0]), kFirstRewritten);
        EXPECT_EQ(ReadBytes(files[1]), kBroken);
        EXPECT_EQ(ReadBytes(files[2]), kSecondRewritten);
        // Compares the complete folder, so that a temporary file left behind by the replacement of
        // an original would be noticed.
        EXPECT_EQ(Listing(dir / "in"), (std::set<std::string>{"first.rtf", "broken.rtf", "second.rtf"}));
    }
}

TEST_F(Cli, ApplyInPlaceKeepsBackups)
{
    struct Case {
        std::string option;
        std::string suffix;
    };
    for (const Case& c : {Case{"--backup", ".bak"}, Case{"--backup=.orig", ".orig"}}) {
        SCOPED_TRACE(c.option);
        // The backups of the first case must go: they would show up in the exact listing of the
        // second.
        std::filesystem::remove_all(dir / "in");
        const std::vector<std::string> files = WriteBatch();
        // An older backup of other bytes stays: the original takes the next numbered name.
        WriteBytes(files[2] + c.suffix, "an older backup");
        // The same file named twice is rewritten once, so its backup is the original.
        const std::string missing = dir / "in/missing.rtf";
        // The list ends with the first file again and a missing one. Were the repeated name
        // rewritten a second time, an additional backup holding rewritten bytes would appear. The
        // status 1 comes from the broken and the missing file.
        const CliRun run =
            Call(Join(Join({"apply", "--in-place", c.option}, kNewValues), Join(files, {files[0], missing})));
        EXPECT_EQ(run.status, 1);
        // The messages follow the order of the arguments, and the one about the backup stands
        // between two errors although it reports no failure.
        EXPECT_EQ(run.err,
            files[1] + " : " + BrokenError(files[1]) + "\n" + "La sauvegarde \"" + files[2] + c.suffix +
                "\", d'un autre contenu, reste : celle-ci est \"" + files[2] + c.suffix + ".1\"\n" + missing +
                " : Impossible d'ouvrir le fichier \"" + missing + "\". No such file or directory.\n");
        EXPECT_EQ(ReadBytes(files[0]), kFirstRewritten);
        EXPECT_EQ(ReadBytes(files[0] + c.suffix), kFirst);
        EXPECT_EQ(ReadBytes(files[2]), kSecondRewritten);
        EXPECT_EQ(ReadBytes(files[2] + c.suffix), "an older backup");
        EXPECT_EQ(ReadBytes(files[2] + c.suffix + ".1"), kSecond);
        EXPECT_EQ(ReadBytes(files[1]), kBroken);
        // Nothing else: no backup of the file that failed, no hidden file left behind.
        EXPECT_EQ(Listing(dir / "in"),
            (std::set<std::string>{"first.rtf", "broken.rtf", "second.rtf", "first.rtf" + c.suffix,
                "second.rtf" + c.suffix, "second.rtf" + c.suffix + ".1"}));
    }
}

// The copy takes the last part of the input's path, so two inputs from different folders can claim
// one name. There are two different refusals: a file that was there before, which --force
// overrides, and a name already taken by another input of the same run.
TEST_F(Cli, ApplyIntoAFolderWritesEachFileUnderItsOwnName)
{
    const std::vector<std::string> files = WriteBatch();
    std::filesystem::create_directory(dir / "out");
    WriteBytes(dir / "out/second.rtf", "keep");
    std::filesystem::create_directory(dir / "other");
    WriteBytes(dir / "other/first.rtf", kSecond);  // another file of the same name
    const std::vector<std::string> inputs = Join(files, {dir / "other/first.rtf"});

    // Four jobs could finish in any order, yet the first input in the list has to win the name
    // first.rtf and the later one be refused.
    CliRun run = Call(Join(Join({"apply", "-d", dir / "out", "-j", "4"}, kNewValues), inputs));
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err,
        files[1] + " : " + BrokenError(files[1]) + "\n" + files[2] + " : Le fichier \"" + dir / "out/second.rtf" +
            "\" existe déjà : ajoutez --force pour le remplacer.\n" + dir / "other/first.rtf" + " : Le fichier \"" +
            dir / "out/first.rtf" + "\" est déjà la copie de \"" + files[0] + "\"\n");
    EXPECT_EQ(ReadBytes(dir / "out/first.rtf"), kFirstRewritten);
    EXPECT_EQ(ReadBytes(dir / "out/second.rtf"), "keep");
    EXPECT_EQ(Listing(dir / "out"), (std::set<std::string>{"first.rtf", "second.rtf"}));
    EXPECT_EQ(ReadBytes(files[0]), kFirst);  // the inputs stay as they were

    // Uses the long form of -d with the value after "=". other/first.rtf is left out here, so
    // --force has nothing but earlier copies to replace.
    run = Call(Join(Join({"apply", "--directory=" + dir / "out", "--force"}, kNewValues), files));
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, files[1] + " : " + BrokenError(files[1]) + "\n");
    EXPECT_EQ(ReadBytes(dir / "out/first.rtf"), kFirstRewritten);
    EXPECT_EQ(ReadBytes(dir / "out/second.rtf"), kSecondRewritten);
    EXPECT_EQ(Listing(dir / "out"), (std::set<std::string>{"first.rtf", "second.rtf"}));
}

// The umask belongs to the whole process, and umask() can read it only by setting it. Threads that
// did so at the same time could create files with a wrong mode; 400 files on 8 jobs give such a
// race many chances to show.
TEST_F(Cli, NewFilesOfAParallelBatchFollowTheUmask)
{
    std::filesystem::create_directory(dir / "in");
    std::filesystem::create_directory(dir / "out");
    std::vector<std::string> args = {"apply", "-d", dir / "out", "-j", "8", "--paperw=11906"};
    for (int i = 0; i < 400; ++i) {
        args.push_back(dir / ("in/" + std::to_string(i) + ".rtf"));
        WriteBytes(args.back(), kFirst);
    }
    // Put back right after the run, before any check, so that a failing ASSERT cannot leave the
    // changed mask to later tests.
    const mode_t saved = ::umask(027);
    const CliRun run = Call(args);
    ::umask(saved);
    EXPECT_EQ(run.status, 0) << run.err;
    for (const auto& entry : std::filesystem::directory_iterator(dir / "out")) {
        struct stat st { };
        ::stat(entry.path().c_str(), &st);
        // The mask 07777 drops the file type and keeps the permission bits. A new file of mode
        // 0666 under the umask 027 is left with 0640.
        ASSERT_EQ(st.st_mode & 07777, 0640u) << entry.path();
    }
}

TEST_F(Cli, TheProgressBarIsDrawnOnlyOnATerminal)
{
    const std::vector<std::string> files = WriteBatch();
    const std::vector<std::string> good = {files[0], files[2]};
    // The output folder is the temporary folder itself, empty of these names at first; --force is
    // given because the second run writes the same two copies again.
    CliRun run = Call(Join(Join({"apply", "-d", dir.path(), "--force"}, kNewValues), good));
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");

    terminalWidth = 60;
    run = Call(Join(Join({"apply", "-d", dir.path(), "--force"}, kNewValues), good));
    EXPECT_EQ(run.status, 0);
    // "\r\x1b[K" returns to the start of the line and erases it. The "[" after it is the bar's own
    // first character, so this finds a redrawn bar and not just an erased line.
    EXPECT_NE(run.err.find("\r\x1b[K["), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("/2 fichiers, reste "), std::string::npos) << run.err;
    EXPECT_TRUE(run.err.ends_with("\r\x1b[K")) << run.err;  // erased at the end

    // An error line is written on a clean line, the bar drawn again after it.
    run = Call(Join({"show"}, files));
    EXPECT_NE(run.err.find("\r\x1b[K" + files[1] + " : "), std::string::npos) << run.err;
    EXPECT_TRUE(run.err.ends_with("\r\x1b[K")) << run.err;
}

// Lengths in any unit and either decimal separator, formats in portrait and
// the eight margins; an explicit key wins over --format and --margins
// wherever it stands.
TEST(CliCommandLine, ReadsLengthsFormatsAndMargins)
{
    // No file is opened in this test: ParseCommandLine alone turns the options into values, so
    // in.rtf and out.rtf need not exist.
    struct Case {
        std::vector<std::string> options;
        std::map<std::string, std::string> values;  // the keys not named have none
    };
    // 2 cm × 567 twips, used wherever --margins spreads one length over several keys.
    const std::string cm2 = "1134";
    // 2.5 cm is 1417.5 twips and becomes 1417; 36 pt at 20 twips a point is 720; a number without
    // a unit is twips already. --format fills the document's and the section's paper words alike,
    // --margins eight margins and --gutter both gutters. An explicit "--margl=" placed before
    // --margins still wins and stays empty.
    const std::vector<Case> cases = {
        {{"--margl=2,5cm", "--margr=2.5cm", "--margt=25mm", "--margb=1in", "--deftab=36pt", "--headery=1418"},
            {{"margl", "1417"}, {"margr", "1417"}, {"margt", "1417"}, {"margb", "1440"}, {"deftab", "720"},
                {"headery", "1418"}}},
        {{"--margl=0x10", "--margr=-0", "--margt="}, {{"margl", "16"}, {"margr", "0"}, {"margt", ""}}},
        {{"--format", "a4"}, {{"paperw", "11906"}, {"paperh", "16838"}, {"pgwsxn", "11906"}, {"pghsxn", "16838"}}},
        {{"--format=Letter", "--pghsxn=1"},
            {{"paperw", "12240"}, {"paperh", "15840"}, {"pgwsxn", "12240"}, {"pghsxn", "1"}}},
        {{"--margl=", "--margins", "2cm", "--margbsxn=5"},
            {{"margl", ""}, {"margr", cm2}, {"margt", cm2}, {"margb", cm2}, {"marglsxn", cm2}, {"margtsxn", cm2},
                {"margrsxn", cm2}, {"margbsxn", "5"}}},
        {{"--gutter", "1cm"}, {{"gutter", "567"}, {"guttersxn", "567"}}},
        {{"--gutter=0", "--guttersxn=5"}, {{"gutter", "0"}, {"guttersxn", "5"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options.front());
        std::vector<std::string> args = {"apply", "in.rtf", "-o", "out.rtf"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const CommandLine line = ParseCommandLine(args);
        // Goes through the whole keyword table rather than the expected keys, so an option that
        // fills a key it should not is caught: for keys not named in the row the expectation is
        // nullopt.
        for (std::size_t i = 0; i < MarginCount; ++i) {
            const std::string key(MarginKeywords[i].key);
            EXPECT_EQ(AsText(line.values[i]), c.values.contains(key) ? std::optional(c.values.at(key)) : std::nullopt)
                << key;
        }
        EXPECT_FALSE(line.complete);
    }
    // Options and file names may be mixed in any order after the command.
    const CommandLine line =
        ParseCommandLine({"apply", "--complete", "--orientation", "landscape", "in.rtf", "--in-place", "--template"});
    EXPECT_TRUE(line.complete);
    EXPECT_TRUE(line.useTemplate);
    EXPECT_EQ(line.orientation, PageOrientation::Landscape);
    EXPECT_EQ(ParseCommandLine({"check", "a.rtf", "--orientation=portrait"}).orientation, PageOrientation::Portrait);
    EXPECT_EQ(ParseCommandLine({"apply", "--complete", "--mirror", "a.rtf", "--in-place"}).mirror, true);
    EXPECT_EQ(ParseCommandLine({"check", "a.rtf", "--no-mirror"}).mirror, false);
}

// A landscape document of two sections whose second section writes other
// numbers than the first.
const std::string kTwoSections = "{\\rtf1\\ansi\\paperw15840\\paperh12240\\landscape\\margl1800{\\fonttbl{\\f0 A;}}\n"
                                 "\\sectd\\lndscpsxn\\pgwsxn15840\\pghsxn12240\\marglsxn1800\\pard Un\\sect\n"
                                 "\\sectd\\lndscpsxn\\pgwsxn15840\\pghsxn12240\\marglsxn900\\pard Deux\\par}\n";
// Gives 11906 × 16838 twips for the paper and 1134 for the eight margins. The same options serve
// to write a copy and afterwards to check it.
const std::vector<std::string> kA4TwoCm = {"--format", "A4", "--margins", "2cm"};

// Turns output of one JSON object a line into a vector. A line that is not JSON makes parse throw,
// which GoogleTest reports as a failure, so stray text cannot pass unseen.
std::vector<nlohmann::json> JsonLines(const std::string& text)
{
    std::istringstream lines(text);
    std::vector<nlohmann::json> objects;
    for (std::string line; std::getline(lines, line);)
        objects.push_back(nlohmann::json::parse(line));
    return objects;
}

TEST_F(Cli, ApplyCompleteGivesEverySectionThePageInItsOrientation)
{
    WriteBytes(input, kTwoSections);
    // No --orientation is given, so each section keeps its own. Both are landscape, and A4 is
    // written with its sides exchanged: 16838 wide and 11906 high.
    CliRun run = Call(Join({"apply", "--complete", input, "-o", output}, kA4TwoCm));
    ASSERT_EQ(run.status, 0) << run.err;

    run = Call({"show", "--json", output});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<nlohmann::json> objects = JsonLines(run.out);
    ASSERT_EQ(objects.size(), 1u);
    const nlohmann::json& sections = objects[0].at("sections");
    ASSERT_EQ(sections.size(), 2u) << run.out;
    for (std::size_t s = 0; s < 2; ++s) {
        SCOPED_TRACE(s);
        const nlohmann::json& section = sections[s];
        // The sections are numbered from 1 in the output, while the array starts at 0.
        EXPECT_EQ(section.at("section"), s + 1);
        EXPECT_EQ(section.at("landscape"), true);  // the A4 page turned
        const nlohmann::json& values = section.at("values");
        EXPECT_EQ(values.at("paperw"), "16838");
        EXPECT_EQ(values.at("paperh"), "11906");
        EXPECT_EQ(values.at("pgwsxn"), "16838");
        EXPECT_EQ(values.at("pghsxn"), "11906");
        for (const char* margin : {"margl", "margr", "margt", "margb", "marglsxn", "margtsxn", "margrsxn", "margbsxn"})
            EXPECT_EQ(values.at(margin), "1134") << margin;
        EXPECT_TRUE(values.at("headery").is_null());  // not asked, not added
    }
    // Closes the circle: a copy written by complete mode must satisfy a check with the same
    // options, for which the status is 0 and the summary the whole output.
    run = Call(Join({"check", output}, kA4TwoCm));
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_EQ(run.out + run.err, "0 différence dans 0 fichier sur 1\n");

    // Portrait for all: the sizes are not turned and no flag is left.
    run = Call(Join({"apply", "--complete", "--orientation", "portrait", input, "-o", output, "--force"}, kA4TwoCm));
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string portrait = ReadBytes(output);
    EXPECT_EQ(portrait.find("\\landscape"), std::string::npos) << portrait;
    EXPECT_EQ(portrait.find("\\lndscpsxn"), std::string::npos) << portrait;
    EXPECT_NE(portrait.find("\\pgwsxn11906\\pghsxn16838"), std::string::npos) << portrait;
    run = Call(Join({"check", "--orientation", "portrait", output}, kA4TwoCm));
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    run = Call(Join({"check", output}, kA4TwoCm));  // keep: either orientation will do
    EXPECT_EQ(run.status, 0) << run.out << run.err;
}

// Moving to another paper keeps each section's text width and height: each
// margin moves by half the change, the header and footer with theirs; a
// block too large for the paper is an error naming the file, the section and
// both sizes, and nothing is written.
TEST_F(Cli, KeepTextBlockGivesEachSectionTheMarginsThatKeepItsText)
{
    // The first section is portrait and the second landscape, and the top, bottom, header and
    // footer distances are left out, so the calculation has to start from the readers' defaults
    // for them.
    WriteBytes(input,
        "{\\rtf1\\paperw12240\\paperh15840\\margl1800\\margr1800 a\\sect\\sectd"
        "\\pgwsxn15840\\pghsxn12240\\marglsxn900\\margrsxn900 b}");
    CliRun run = Call({"apply", input, "-o", output, "--complete", "--format", "A4", "--keep-text-block"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    // Section 1: the width goes from 12240 to 11906, 334 less, so each side margin loses 167 (1800
    // to 1633). The height goes from 15840 to 16838, 998 more, so 499 is added to the top margin
    // (1440 to 1939) and to the header distance (720 to 1219). Section 2 lies across: its sides
    // gain 499 (900 to 1399), and its top margin loses 167 (1440 to 1273).
    const std::string copy = ReadBytes(output);
    EXPECT_NE(copy.find("\\margl1633\\margr1633 \\margt1939\\margb1939\\headery1219\\footery1219"), std::string::npos)
        << copy;
    EXPECT_NE(
        copy.find("\\marglsxn1399\\margrsxn1399 \\headery553\\footery553\\margtsxn1273\\margbsxn1273\\lndscpsxn b"),
        std::string::npos)
        << copy;

    // Removed so that the next refusal can be seen to write nothing.
    std::filesystem::remove(output);
    run = Call({"apply", input, "-o", output, "--complete", "--format", "A5", "--keep-text-block"});
    EXPECT_EQ(run.status, 1);
    // The block is 12240 - 3600 = 8640 twips wide, 15,24 cm, more than the 14,80 cm of A5. The
    // message names the file without its folder.
    EXPECT_EQ(run.err,
        "« in.rtf », section 1 : la zone de texte (15,24 × 22,86 cm) ne tient pas sur la page voulue "
        "(14,80 × 21,00 cm).\n");
    EXPECT_FALSE(std::filesystem::exists(output));

    // Too tall, though narrow enough.
    WriteBytes(input, "{\\rtf1\\paperw11906\\paperh16838\\margl1800\\margr1800\\margt500\\margb500 x}");
    // Here the block is 8306 twips wide, 14,65 cm, and would fit. Its height of 16838 - 1000 =
    // 15838 twips, 27,93 cm, is what exceeds the 21,00 cm, so both directions must be tested.
    run = Call({"apply", input, "-o", output, "--complete", "--format", "A5", "--keep-text-block"});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("(14,65 × 27,93 cm) ne tient pas sur la page voulue (14,80 × 21,00 cm)."), std::string::npos)
        << run.err;
    EXPECT_FALSE(std::filesystem::exists(output));

    // A gutter not asked goes, and the block keeps its room; missing side
    // margins are taken as Word lays them out, which the user is told.
    WriteBytes(input, "{\\rtf1\\paperw12240\\paperh15840\\gutter720 x}");
    run = Call({"apply", input, "-o", output, "--complete", "--format", "A4", "--keep-text-block"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err,
        "section 1 : marglsxn absent : 1800 comme Word et AbiWord, pas 1440 comme LibreOffice\n"
        "section 1 : margrsxn absent : 1800 comme Word et AbiWord, pas 1440 comme LibreOffice\n");
    const std::string noGutter = ReadBytes(output);
    EXPECT_NE(noGutter.find("\\gutter0 "), std::string::npos) << noGutter;
    // The block is 12240 - 720 - 3600 = 7920 twips wide. On A4 this leaves 11906 - 7920 = 3986 for
    // the two side margins, 1993 each: the room of the old gutter has gone into them.
    EXPECT_NE(noGutter.find("\\margl1993\\margr1993"), std::string::npos) << noGutter;
}

TEST_F(Cli, CheckNamesEachFileSectionAndWordThatDiffers)
{
    WriteBytes(input, kTwoSections);
    // Today's exact rewrite changes only the numbers equal to the first section's.
    CliRun run = Call(Join({"apply", input, "-o", output}, kA4TwoCm));
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string photo = dir / "photo.png";
    WriteBytes(photo, kBroken);

    // The picture name has the wrong content and is the second of two files, so it adds an error
    // to standard error and makes "sur 2" in the summary, but no line to the report.
    run = Call(Join({"check", output, photo, "-j", "2"}, kA4TwoCm));
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, photo + " : « " + photo + " » n'est pas un document RTF.\n");
    const std::string at = output + " : section ";
    // The exact rewrite turned both papers to A4, and the 1800 margins to 1134, but left
    // \marglsxn900, which is not the first section's number. Eight lines concern section 1 and
    // five section 2, together the 13 of the summary.
    EXPECT_EQ(run.out,
        // The exact rewrite wrote A4's portrait sizes where the flags say
        // landscape: readers lay it out portrait, and the flags are named. A
        // missing margin counts as each reader lays it out.
        at + "1 : margr : absent (LibreOffice 1440, AbiWord et Word 1800) au lieu de 1134 (2,00 cm)\n" + at +
            "1 : margt : absent (1440) au lieu de 1134 (2,00 cm)\n" + at +
            "1 : margb : absent (1440) au lieu de 1134 (2,00 cm)\n" + at +
            "1 : margtsxn : absent (1440) au lieu de 1134 (2,00 cm)\n" + at +
            "1 : margrsxn : absent (LibreOffice 1440, AbiWord et Word 1800) au lieu de 1134 (2,00 cm)\n" + at +
            "1 : margbsxn : absent (1440) au lieu de 1134 (2,00 cm)\n" + at +
            "1 : \\landscape avec une taille portrait\n" + at + "1 : \\lndscpsxn avec une taille portrait\n" +
            // The document words differ the same way in section 2: given once.
            at + "2 : marglsxn : 900 (1,59 cm) au lieu de 1134 (2,00 cm)\n" + at +
            "2 : margtsxn : absent (1440) au lieu de 1134 (2,00 cm)\n" + at +
            "2 : margrsxn : absent (LibreOffice 1440, AbiWord et Word 1800) au lieu de 1134 (2,00 cm)\n" + at +
            "2 : margbsxn : absent (1440) au lieu de 1134 (2,00 cm)\n" + at +
            "2 : \\lndscpsxn avec une taille portrait\n" +
            // One summary line ends the report.
            "13 différences dans 1 fichier sur 2\n");

    // A missing word counts as what readers lay out (no margl: 1800 for
    // AbiWord and Word), in the unit asked; a forced orientation is checked.
    run = Call({"check", input, "--margr=1440", "--marglsxn=25mm"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out,
        input + " : section 1 : margr : absent (LibreOffice 1440, AbiWord et Word 1800) au lieu de 1440 (2,54 cm)\n" +
            input + " : section 1 : marglsxn : 1800 (31,75 mm) au lieu de 1417 (24,99 mm)\n" + input +
            " : section 2 : marglsxn : 900 (15,87 mm) au lieu de 1417 (24,99 mm)\n" +
            "3 différences dans 1 fichier sur 1\n");
    // No \margt is written, and the missing word counts as 1440 for each reader, so asking for
    // 1440 finds no difference. For a missing \margr the readers disagree, and the check above
    // reports it.
    run = Call({"check", input, "--margt=1440", "--orientation", "landscape"});
    EXPECT_EQ(run.status, 0) << run.out;
    run = Call({"check", input, "--orientation", "portrait"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out,
        input + " : section 1 : orientation : paysage au lieu de portrait\n" + input +
            " : section 2 : orientation : paysage au lieu de portrait\n2 différences dans 1 fichier sur 1\n");
}

// A flag written twice is written once by complete mode.
TEST_F(Cli, ApplyCompleteWritesARepeatedLandscapeFlagOnce)
{
    WriteBytes(input, "{\\rtf1\\landscape\\landscape\\paperw15840\\paperh12240 x}");
    ASSERT_EQ(Call({"apply", "--complete", "--format", "A4", input, "-o", output}).status, 0);
    const std::string copy = ReadBytes(output);
    // find gives the first place and rfind the last; they agree when the flag does not occur
    // twice.
    EXPECT_EQ(copy.find("\\landscape"), copy.rfind("\\landscape")) << copy;
}

// What AbiWord alone lays out otherwise is a note, unless --strict: a gutter
// (AbiWord has none) does not keep a copy from passing the check of the
// values it was written with; a negative top margin (a blank page in
// AbiWord) is told even where no margin is asked.
TEST_F(Cli, CheckTellsWhatAbiWordAloneLaysOutOtherwiseAsANote)
{
    WriteBytes(input, "{\\rtf1\\margt-1134 a}");
    // The same options are given to apply and then to check, so whatever the check reports is not
    // a value that failed to be written but a matter of how a reader lays it out.
    const std::vector<std::string> asked = {"--format", "A4", "--margins", "2cm", "--gutter", "1cm", "--mirror"};
    ASSERT_EQ(Call(Join({"apply", "--complete", input, "-o", output}, asked)).status, 0);
    CliRun run = Call(Join({"check", output}, asked));
    EXPECT_EQ(run.status, 0) << run.out;
    const std::string note = output + " : section 1 : note (--strict en fait une différence) : ";
    EXPECT_EQ(run.out,
        note + "gutter : 567 (1,00 cm ; lu : LibreOffice et Word 567, AbiWord 0) au lieu de 567 (1,00 cm)\n" +
            "0 différence dans 0 fichier sur 1 ; 1 note(s) (--strict les compte)\n");
    // --strict turns the note of the run before into a difference: the status changes from 0 to 1,
    // and the entry appears under "differences" in the JSON.
    run = Call(Join({"check", "--strict", "--json", output}, asked));
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(JsonLines(run.out).at(0).at("differences").at(0),
        nlohmann::json::parse(R"({"section":1,"word":"gutter","found":567,)"
                              R"("readers":{"LibreOffice":567,"AbiWord":0,"Word":567},"wanted":567})"));

    // The document writes no \margl. One reader assumes 1440, which is what is asked, but the two
    // others assume 1800, and that is enough for a difference.
    run = Call({"check", input, "--margl=1440"});
    EXPECT_EQ(run.status, 1) << "1800 for AbiWord and Word";
    EXPECT_NE(run.out.find("margt -1134 : marge négative, AbiWord imprime une page blanche"), std::string::npos)
        << run.out;
    run = Call({"check", "--json", input, "--margl=1440"});
    // "found" is null since the word is missing, while "readers" gives the number each program
    // uses in its place.
    EXPECT_EQ(JsonLines(run.out).at(0).at("differences").at(0),
        nlohmann::json::parse(R"({"section":1,"word":"margl","found":null,)"
                              R"("readers":{"LibreOffice":1440,"AbiWord":1800,"Word":1800},"wanted":1440})"));

    // No side margin asked, no mirror note: the sides swap, but nobody asked them.
    WriteBytes(input, "{\\rtf1\\paperw11906\\paperh16838\\margl1000\\margr2000\\margmirror a}");
    run = Call({"check", input, "--format", "A4"});
    EXPECT_EQ(run.status, 0) << run.out;
}

TEST_F(Cli, CheckWithJsonGivesEachFileItsDifferences)
{
    // A landscape flag on a portrait page, and a later section turned by document words.
    WriteBytes(input,
        "{\\rtf1\\landscape\\paperw11906\\paperh16838\\margl1134\\margr1134 a\\sect\\paperw16838\\paperh11906 b}");
    const std::string broken = dir / "broken.rtf";
    WriteBytes(broken, kBroken);
    // The output has not been written in this test, so it serves as a file that does not exist.
    // Together with the good and the broken file it shows that each argument gets its object, in
    // order.
    const CliRun run = Call({"check", "--json", input, broken, output, "--margl=1134"});
    EXPECT_EQ(run.status, 1);
    const std::vector<nlohmann::json> objects = JsonLines(run.out);
    ASSERT_EQ(objects.size(), 3u) << run.out;
    // The path is pasted into the JSON text as it is, which works as long as the temporary
    // folder's name has no quote or backslash. The "note" entry is used for a flag that
    // contradicts the sizes, where there is no single value to give.
    EXPECT_EQ(objects[0],
        nlohmann::json::parse(R"({"file":")" + input +
            R"(","differences":[{"section":1,"note":"\\landscape avec une taille portrait"}]})"));
    EXPECT_EQ(objects[1]["error"], BrokenError(broken));
    EXPECT_EQ(objects[2]["file"], output);
    EXPECT_TRUE(objects[2].contains("error")) << "no such file";

    // Orientations by the sizes: the second section turned landscape by its paper words.
    const std::string portrait = Call({"check", "--json", input, "--orientation", "portrait"}).out;
    EXPECT_NE(portrait.find(R"({"section":2,"word":"orientation","found":"landscape","wanted":"portrait"})"),
        std::string::npos)
        << portrait;
    // Section 1 carries \landscape but is taller than wide, so it counts as portrait: the sizes
    // decide, and the flag is reported separately.
    EXPECT_EQ(portrait.find(R"({"section":1,"word":"orientation")"), std::string::npos) << portrait;
    const CliRun same = Call({"check", "--json", input, "--margr=1134"});
    EXPECT_EQ(same.status, 1) << "the flag still differs";
}

TEST_F(Cli, ShowGivesEverySectionDamagedValuesAndValuesNoReaderApplies)
{
    WriteBytes(input, kTwoSections);
    CliRun run = Call({"show", input}, NumberFormat::Point());
    ASSERT_EQ(run.status, 0) << run.err;
    // The positions of the headings are kept so that the searches below start inside the right
    // section; the same keyword occurs in several blocks.
    const std::size_t first = run.out.find("section 1 (paysage)\npaperw\t15840 TWIPS :27.94 cm\n");
    const std::size_t second = run.out.find("section 2 (paysage)\n");
    ASSERT_NE(first, std::string::npos) << run.out;
    ASSERT_NE(second, std::string::npos) << run.out;
    EXPECT_NE(run.out.find("marglsxn\t1800 TWIPS :3.17 cm\n", first), std::string::npos);
    EXPECT_NE(run.out.find("marglsxn\t900 TWIPS :1.59 cm\n", second), std::string::npos);
    // Three blocks of values, one for the document and one for each section, plus the two section
    // headings.
    EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), MarginCount * 3 + 2);

    // Three cases in one line: \margr stands only inside a destination, \margl has a minus sign
    // with no digits after it, and \paperw is sound.
    WriteBytes(input, "{\\rtf1{\\*\\x\\margr99}\\margl-x\\paperw1 a}");
    run = Call({"show", input}, NumberFormat::Point());
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("margl\t\\margl : '-' n'est pas une valeur entière correcte\n"), std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("margr\t99 TWIPS :0.17 cm (seulement dans une destination : aucun lecteur ne l'applique)\n"),
        std::string::npos)
        << run.out;
    EXPECT_EQ(run.out.find("section"), std::string::npos);  // a single section has no heading
    run = Call({"show", "--json", input});
    const nlohmann::json object = JsonLines(run.out).at(0);
    EXPECT_TRUE(object.at("values").at("margl").is_null());
    EXPECT_EQ(object.at("notes").at("margl").at("error"), "\\margl : '-' n'est pas une valeur entière correcte");
    EXPECT_EQ(object.at("values").at("margr"), "99");
    EXPECT_EQ(object.at("notes").at("margr").at("inDestinationOnly"), true);
    // One note for the damaged margl and one for the margr in a destination; sound and missing
    // values add none.
    EXPECT_EQ(object.at("notes").size(), 2u);
    EXPECT_FALSE(object.contains("sections"));

    // Today's rewrite leaves the damaged value as it is; complete mode gives it the value asked.
    run = Call({"apply", input, "-o", output, "--margl=1000", "--paperw=2", "--force-page"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(ReadBytes(output), "{\\rtf1{\\*\\x\\margr99}\\margl-x\\paperw2 a}\r\n");
    run = Call({"apply", "--complete", input, "-o", output, "--force", "--margl=1000", "--force-page"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(ReadBytes(output).find("\\margl1000"), std::string::npos) << ReadBytes(output);
    EXPECT_EQ(ReadBytes(output).find("\\margl-x"), std::string::npos) << ReadBytes(output);
}

TEST_F(Cli, AFileThatIsNotRtfIsRefusedAndNothingIsWritten)
{
    // The test works with bare names, so that the message shows "photo.png" without the folder.
    // The folder is restored on the last line, and no ASSERT is used before it.
    const std::filesystem::path saved = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    WriteBytes("photo.png", kBroken);
    const std::string refused = "« photo.png » n'est pas un document RTF.\n";
    for (const std::vector<std::string>& args :
        std::vector<std::vector<std::string>>{{"apply", "photo.png", "-o", "copie.png", "--margl=1"},
            {"apply", "--complete", "photo.png", "-o", "copie.png", "--margl=1"},
            {"apply", "photo.png", "--in-place", "--backup", "--format", "A4"}, {"show", "photo.png"},
            {"check", "photo.png", "--margl=1"}}) {
        SCOPED_TRACE(args[1]);
        const CliRun run = Call(args);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, refused);
        EXPECT_EQ(run.out, "");
    }
    EXPECT_EQ(ReadBytes("photo.png"), kBroken);
    // The full listing rules out a copy, a .bak file and temporary files in one comparison, after
    // the five commands have run.
    EXPECT_EQ(Listing("."), (std::set<std::string>{"photo.png", "in.rtf", "OSTREVITAVIREL.ini"}));
    std::filesystem::current_path(saved);
}

TEST(CliProgress, LineShowsFilesDoneTotalAndTimeLeft)
{
    using std::chrono::milliseconds;
    // Five files took 10 seconds, so the five that remain are expected to take another 10.
    const std::string counts = " 5/10 fichiers, reste 0:10";
    // The counts take 26 of the 60 columns and the brackets 2, which leaves 32 for the bar: half
    // of it, 16, is filled for 5 of 10.
    EXPECT_EQ(
        ProgressLine(5, 10, milliseconds(10000), 60), "[" + std::string(16, '#') + std::string(16, '.') + "]" + counts);
    // The bar is 40 wide although 80 columns have room for more, so its length has an upper limit.
    // With no file finished there is no pace to reckon with, and the time is shown as --:--.
    EXPECT_EQ(ProgressLine(0, 10, milliseconds(1500), 80), "[" + std::string(40, '.') + "] 0/10 fichiers, reste --:--");
    // The text alone fills the 30 columns, so there is no bar. 3600 files at one second each also
    // show the form with hours.
    EXPECT_EQ(ProgressLine(1, 3601, milliseconds(1000), 30), "1/3601 fichiers, reste 1:00:00");
    // With 14 columns even the text is cut, so the line never wraps onto a second one where the
    // carriage return could not erase it.
    EXPECT_EQ(ProgressLine(9, 10, milliseconds(90500), 14), "9/10 fichiers,");
}

TEST(CliNumbers, FollowTheUserNumericLocale)
{
    const char* saved = std::getenv("LC_ALL");
    // Copied into a string because setenv may invalidate the pointer that getenv returned. Whether
    // there was a value is remembered apart, since an unset variable must be unset again and not
    // made empty.
    const std::string restore = saved ? saved : "";
    ::setenv("LC_ALL", "C", 1);
    NumberFormat c = NumberFormatFromEnvironment();
    EXPECT_EQ(c.decimalSeparator, u'.');
    EXPECT_FALSE(c.thousandsSeparator.has_value());

    ::setenv("LC_ALL", "fr_FR.UTF-8", 1);
    // newlocale returns null where the French locale is not installed. The French expectations are
    // then skipped, so the test does not depend on the machine's locales.
    const locale_t french = ::newlocale(LC_NUMERIC_MASK, "fr_FR.UTF-8", static_cast<locale_t>(nullptr));
    if (french != static_cast<locale_t>(nullptr)) {
        ::freelocale(french);
        const NumberFormat fr = NumberFormatFromEnvironment();
        EXPECT_EQ(fr.decimalSeparator, u',');
        EXPECT_TRUE(fr.thousandsSeparator.has_value());
    }
    if (saved)
        ::setenv("LC_ALL", restore.c_str(), 1);
    else
        ::unsetenv("LC_ALL");
}

// Two hard links to one file are two names: each is rewritten, as sed -i
// does; one name given twice by different path texts is rewritten once, so
// that its backup keeps the original.
TEST_F(Cli, ApplyInPlaceRewritesEachNameOfAHardLinkedFile)
{
    const std::vector<std::string> files = WriteBatch();
    std::filesystem::create_hard_link(files[0], dir / "in/link.rtf");
    // The third name leads to the first file by a detour through "..". It must be recognised as
    // the same name, or a second rewrite would add a backup of the rewritten bytes.
    const CliRun run = Call(Join(Join({"apply", "--in-place", "--backup", "-j", "2"}, kNewValues),
        {files[0], dir / "in/link.rtf", dir / "in/../in/first.rtf"}));
    EXPECT_EQ(run.status, 0) << run.err;
    for (const std::string& name : {files[0], dir / "in/link.rtf"}) {
        EXPECT_EQ(ReadBytes(name), kFirstRewritten) << name;
        // The link's backup holds the original too, although both names shared one content. This
        // works only if rewriting one name puts a new file in its place instead of writing into
        // the shared one.
        EXPECT_EQ(ReadBytes(name + ".bak"), kFirst) << name;
    }
}

// A backup of what is no regular file is not attempted: the rewrite gives
// the real reason. A bad UTF-8 byte is named with its file and position.
TEST_F(Cli, ApplyErrorsSayTheRealReason)
{
    std::filesystem::create_directory(dir / "folder.rtf");
    const std::string bad = dir / "bad.rtf";
    // \xC3 opens a two-byte UTF-8 character, but a brace follows it. Counted from 1 with the three
    // bytes of the byte order mark, it is the fourteenth byte, the position in the message.
    WriteBytes(bad, "\xEF\xBB\xBF{\\rtf1 caf\xC3}");
    const CliRun run = Call({"apply", "--in-place", "--backup", dir / "folder.rtf", bad, "--margl=1"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err,
        dir / "folder.rtf" + " : Impossible d'ouvrir le fichier \"" + dir / "folder.rtf" + "\". Is a directory.\n" +
            bad + " : Aucun mappage pour le caractère Unicode n'existe dans la page de code multi-octet cible " +
            "(octet 14)\n");
}

// apply --json gives every file its line: the copy's name escaped like the
// file's when it is not UTF-8, and a folder that is not there as each
// file's error.
TEST_F(Cli, ApplyJsonNamesTheCopyAndEveryFileOfAMissingFolder)
{
    const std::string latin = dir / "lat\xE9.rtf";
    WriteBytes(latin, kFirst);
    const std::string folder = dir / "copies";
    std::filesystem::create_directory(folder);
    CliRun run = Call({"apply", "--json", latin, "-d", folder, "--margl=1000"});
    ASSERT_EQ(run.status, 0) << run.err;
    const nlohmann::json object = JsonLines(run.out).at(0);
    // \xE9 on its own is not UTF-8 and could not stand in a JSON string, so the name is given with
    // that byte as %E9.
    EXPECT_EQ(object.at("writtenBytes"), folder + "/lat%E9.rtf");

    // The folder is common to both inputs, yet its absence is reported once for each, so that a
    // program reading the output finds a line for every file it named.
    run = Call({"apply", "--json", latin, input, "-d", dir / "missing", "--margl=1000"});
    EXPECT_EQ(run.status, 1);
    const std::vector<nlohmann::json> lines = JsonLines(run.out);
    ASSERT_EQ(lines.size(), 2u) << run.out;
    EXPECT_EQ(lines[1].at("file"), input);
    EXPECT_NE(lines[1].at("error").get<std::string>().find("missing"), std::string::npos) << run.out;
}

// A file that fails has its own JSON line; a name that is not UTF-8 gets
// its bytes percent-escaped beside the shown name.
TEST_F(Cli, ShowJsonGivesFailuresAndNamesThatAreNotUtf8)
{
    // The name holds a percent sign besides the odd byte. It has to be escaped as well, to %25;
    // otherwise the escaped name could not be turned back without doubt.
    const std::string latin = dir / "lat\xE9%.rtf";
    WriteBytes(latin, kFirst);
    const std::string missing = dir / "missing.rtf";
    const CliRun run = Call({"show", "--json", latin, missing});
    EXPECT_EQ(run.status, 1);
    std::istringstream lines(run.out);
    std::string line;
    std::getline(lines, line);
    const nlohmann::json first = nlohmann::json::parse(line);
    // The shown name has U+FFFD, the replacement character, where the byte could not be decoded.
    // Different names can look alike in that form, which the exact "fileBytes" settles.
    EXPECT_EQ(first.at("file"), dir / "lat\xEF\xBF\xBD%.rtf");
    EXPECT_EQ(first.at("fileBytes"), dir / "lat%E9%25.rtf");
    EXPECT_EQ(first.at("values").at("margl"), "1800");
    std::getline(lines, line);
    const nlohmann::json second = nlohmann::json::parse(line);
    const std::string error = "Impossible d'ouvrir le fichier \"" + missing + "\". No such file or directory.";
    // The brace list of pairs with string keys is turned into a JSON object, so this compares the
    // complete object: no further key may appear for a failed file.
    EXPECT_EQ(second, nlohmann::json({{"file", missing}, {"error", error}}));
    EXPECT_EQ(run.err, missing + " : " + error + "\n");
}

// -H names a lone file, --no-filename names none; the last one given wins.
TEST_F(Cli, ShowNamesFilesAsGrepDoes)
{
    // By default a single file is shown without its name and several with theirs. The first two
    // calls force the name on one file, the last two suppress it, the third of them for a list of
    // two.
    const std::vector<std::string> files = WriteBatch();
    const std::string values = "paperw\t12240 TWIPS :21,59 cm\n";
    EXPECT_TRUE(Call({"show", "-H", files[0]}).out.starts_with(files[0] + "\n" + values));
    EXPECT_TRUE(Call({"show", "--no-filename", "-H", files[0]}).out.starts_with(files[0] + "\n" + values));
    EXPECT_TRUE(Call({"show", "--no-filename", files[0], files[2]}).out.starts_with(values));
    EXPECT_TRUE(Call({"show", "--with-filename", "--no-filename", files[0]}).out.starts_with(values));
}

// Mirror margins are shown with each section, and in JSON for the document:
// "\margmirror" for the whole document, "\margmirsxn" until the next "\sectd".
TEST_F(Cli, ShowSaysWhereMarginsAreMirrored)
{
    // Neither section has a landscape flag; they count as landscape because the paper is wider
    // than high.
    WriteBytes(input, "{\\rtf1\\paperw15840\\paperh12240\\sectd\\margmirsxn a\\sect\\sectd b}");
    CliRun run = Call({"show", input});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("section 1 (paysage, miroir)\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("section 2 (paysage)\n"), std::string::npos) << run.out;
    WriteBytes(input, "{\\rtf1\\margmirror a}");
    run = Call({"show", "--json", input});
    ASSERT_EQ(run.status, 0) << run.err;
    // The output for one file is one object, so it can be parsed whole; the line end after it is
    // only white space to the parser.
    EXPECT_EQ(nlohmann::json::parse(run.out).at("mirror"), true);
}

// Names come from a list too, one a line or NUL-separated, after the named ones.
TEST_F(Cli, FilesFromAList)
{
    const std::vector<std::string> files = WriteBatch();
    // The empty line between the names is skipped, not taken for a file without a name.
    WriteBytes(dir / "list", files[0] + "\n\n" + files[2] + "\n");
    // The NUL is built with a count because a string literal converted to std::string would end at
    // it. The last name has no NUL after it and must still be read.
    WriteBytes(dir / "list0", files[2] + std::string(1, '\0') + files[0]);
    CliRun run = Call({"show", "--no-filename", "--files-from", dir / "list"});
    EXPECT_EQ(run.status, 0) << run.err;
    // Two files without names or section headings leave just the keyword lines, so the count shows
    // that both listed files were read and no third.
    EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 2 * MarginCount);
    // The broken file is given as an argument and the good ones come from the list. All three are
    // processed, and since this is a batch the error carries the name.
    run = Call(Join(Join({"apply", "--in-place", "--files-from=" + dir / "list0", "-0"}, kNewValues), {files[1]}));
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, files[1] + " : " + BrokenError(files[1]) + "\n");
    EXPECT_EQ(ReadBytes(files[0]), kFirstRewritten);
    EXPECT_EQ(ReadBytes(files[2]), kSecondRewritten);
    // check reads the list too: both listed files lack this paper width.
    run = Call({"check", "--files-from", dir / "list", "--paperw=1"});
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.out.starts_with(files[0] + " : section 1 : paperw : ")) << run.out;
    EXPECT_NE(run.out.find("\n" + files[2] + " : section 1 : paperw : "), std::string::npos) << run.out;
    run = Call({"show", "--files-from", dir / "nolist"});
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.err.starts_with("Impossible d'ouvrir le fichier \"" + dir / "nolist")) << run.err;
}

// Near misses are suggested, on one line followed by where help is; options
// given where a command belongs are options, not commands.
TEST_F(Cli, OptionsAreSuggested)
{
    // A suggestion is made for a missing letter and for exchanged ones, while -v gets none. The
    // number for -j is one that does not fit in 32 bits, and 4294967295 in the message is the
    // largest that does.
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"apply", input, "-o", output, "--marg"}, "option inconnue : --marg (vouliez-vous dire --margl ?)\n"},
        {{"show", "--jsno", input}, "option inconnue : --jsno (vouliez-vous dire --json ?)\n"},
        {{"--verison"}, "option inconnue : --verison (vouliez-vous dire --version ?)\n"},
        {{"-v"}, "option inconnue : -v\n"},
        {{"show", "-j", "99999999999", input},
            "-j attend un nombre de fichiers à la fois entre 1 et 4294967295 : 99999999999\n"},
        {{"show", "-0", input}, "-0 ne va qu'avec --files-from\n"},
    };
    for (const auto& [args, message] : cases) {
        const CliRun run = Call(args);
        EXPECT_EQ(run.status, 2);
        // The comparison covers the whole text, so each mistake gives one message and one pointer
        // to the help, nothing else.
        EXPECT_EQ(run.err, "tavirel-cli : " + message + "Essayez « tavirel-cli --help » pour plus d'informations.\n");
    }
}

// -j N is the number of files in flight: with 2, two tasks meet; with 1,
// never more than one runs. (The wait only breaks a deadlock of a fault.)
TEST(CliBatch, RunsAsManyFilesAtOnceAsAsked)
{
    for (const unsigned jobs : {1u, 2u}) {
        std::mutex mutex;
        std::condition_variable changed;
        int running = 0;
        int most = 0;
        RunBatch(
            4, jobs,
            [&](std::size_t) {
                // The mutex guards running and most. wait_for releases it while waiting, which is
                // what lets a second task get in and raise the count.
                std::unique_lock lock(mutex);
                most = std::max(most, ++running);
                changed.notify_all();
                // With two jobs the first task waits until another has started, or 10 seconds at
                // the longest; without the wait it could end before its neighbour began, and most
                // would stay 1. With one job no partner can come, so the time is zero.
                changed.wait_for(lock, std::chrono::seconds(jobs == 1 ? 0 : 10), [&] { return most >= 2; });
                --running;
                return FileOutcome{};
            },
            [](std::size_t, const FileOutcome&) { return true; }, {}, std::cout, std::cerr);
        // An exact comparison: too few tasks at once fails the test just as too many does.
        EXPECT_EQ(most, static_cast<int>(jobs));
    }
}

// An interruption stops starting files; what was delivered is counted.
TEST(CliBatch, AnInterruptionStopsStartingFiles)
{
    std::atomic<int> signal = 0;
    std::vector<std::size_t> delivered;
    const BatchEnd end = RunBatch(
        100, 1,
        [&](std::size_t i) {
            // The signal is raised from inside the fourth task. That task still finishes and is
            // delivered; the change is seen before the next one would start. With a single job
            // nothing else is under way, so the outcome is the same on each run.
            if (i == 3)
                signal = SIGINT;
            return FileOutcome{};
        },
        [&](std::size_t i, const FileOutcome&) {
            delivered.push_back(i);
            return true;
        },
        {}, std::cout, std::cerr, [&] { return signal.load(); });
    // The result hands the signal back to the caller together with the number delivered, four: the
    // indexes 0 to 3.
    EXPECT_EQ(end.signal, SIGINT);
    EXPECT_EQ(end.delivered, 4u);
    EXPECT_EQ(delivered, (std::vector<std::size_t>{0, 1, 2, 3}));
}

// What a killed run left beside the files is named before the batch, and left alone.
TEST_F(Cli, ApplyInPlaceNamesWhatAKilledRunLeft)
{
    const std::vector<std::string> files = WriteBatch();
    // The hidden name is built from a dot, the file's own name, ".tavirel-" and a varying ending.
    // The file name inside it is what ties a leftover to a file of the batch.
    const std::string leftover = dir / "in/.first.rtf.tavirel-Ab12Cd";
    WriteBytes(leftover, kFirst);
    WriteBytes(dir / "in/.other.rtf.tavirel-Ab12Cd", kFirst);  // not a file of this batch
    const CliRun run = Call(Join(Join({"apply", "--in-place"}, kNewValues), {files[0], files[2]}));
    // Leftovers are only reported; they do not turn a successful run into a failure.
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err,
        "Fichiers cachés laissés par une exécution interrompue (les originaux sont sous leur nom ou leur "
        "sauvegarde ; ceux-ci peuvent être effacés) :\n" +
            leftover + "\n");
    EXPECT_EQ(ReadBytes(leftover), kFirst);
}

// A page that cannot exist is refused, naming the file, the section and the
// values, with nothing written, unless --force-page; check reports it.
TEST_F(Cli, APageThatCannotExistIsRefusedUnlessForced)
{
    WriteBytes(input, kFirst);
    const std::string refused = input + " : La page ne peut pas exister : ";
    const std::string notWritten = " ; rien n'est écrit (--force-page l'écrit quand même)\n";
    const struct {
        std::vector<std::string> values;
        std::string fault;
    } rows[] = {
        {{"--complete", "--format", "A4", "--margins", "11cm"},
            "marge gauche 11,00 cm + marge droite 11,00 cm ≥ largeur du papier 21,00 cm "
            "(margl 6237 + margr 6237 ≥ paperw 11906) (et 1 autre(s))"},
        {{"--paperw=0", "--paperh=0"}, "largeur du papier 0,00 cm : taille nulle ou négative (paperw 0)"},
        {{"--complete", "--paperw=-1cm"}, "largeur du papier -1,00 cm : taille nulle ou négative (paperw -567)"},
        {{"--margl=99999cm"},
            "marge gauche 99\u00A0999,00 cm : au-delà de 55,87 cm (22 pouces), la plus grande page (margl 56699433) "
            "(et 1 autre(s))"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.fault);
        // The forced run of the row before has written a copy, which would make the next run fail
        // for another reason and hide the refusal.
        std::filesystem::remove(output);
        CliRun run = Call(Join({"apply", input, "-o", output}, row.values));
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, refused + row.fault + notWritten);
        EXPECT_FALSE(std::filesystem::exists(output));
        run = Call(Join({"apply", input, "-o", output, "--force-page"}, row.values));
        EXPECT_EQ(run.status, 0) << run.err;
        // check with the same values: the copy has them, and its page cannot exist.
        std::vector<std::string> asked = row.values;
        // --complete is an option of apply and is dropped before check gets the values. This looks
        // at the first element only, so a new row has to put it there.
        if (asked.front() == "--complete")
            asked.erase(asked.begin());
        run = Call(Join({"check", output}, asked));
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.out.find(output + " : section 1 : page impossible : "), std::string::npos) << run.out;
    }
    // In a batch each file is refused on its own, under its name.
    const std::vector<std::string> files = WriteBatch();
    // The two margins make 12400 twips: too much for the first file's paper of 12240, but not for
    // the second's of 15840. One refusal must not stop the other file.
    const CliRun run = Call({"apply", "--complete", "--in-place", files[0], files[2], "--margl=6200", "--margr=6200"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err,
        files[0] +
            " : La page ne peut pas exister : marge gauche 10,93 cm + marge droite 10,93 cm ≥ largeur du papier "
            "21,59 cm (margl 6200 + margr 6200 ≥ paperw 12240)" +
            notWritten);
    EXPECT_EQ(ReadBytes(files[0]), kFirst);
    EXPECT_NE(ReadBytes(files[2]), kSecond);  // 15840 wide: room enough
}

// Today's exact rewrite names each value asked that the document does not
// carry, or carries damaged, once per file; the status stays 0.
TEST_F(Cli, ApplyNamesTheValuesItCouldNotChange)
{
    const std::string absent = "margl : absent du document, rien n'a été changé (voir --complete)\n";
    const std::string damaged = "margr : endommagé dans le document ('-'), rien n'a été changé (voir --complete)\n";
    // margr has a minus sign without digits, margl is missing, and paperw is sound. The \sect adds
    // a second section, which must not make the messages appear twice.
    WriteBytes(input, "{\\rtf1\\margr-x\\paperw12240 a\\sect b}");
    CliRun run = Call({"apply", input, "-o", output, "--margl=2cm", "--margr=2cm", "--paperw=11906"});
    EXPECT_EQ(run.status, 0);
    // The order is that of the keyword table, margl before margr. The two messages do not keep
    // paperw from being changed.
    EXPECT_EQ(run.err, absent + damaged);
    EXPECT_EQ(ReadBytes(output), "{\\rtf1\\margr-x\\paperw11906 a\\sect b}\r\n");
    // Complete mode writes them: nothing to say.
    run = Call({"apply", input, "-o", output, "--force", "--complete", "--margl=2cm", "--margr=2cm"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    // In a batch, after each file's name.
    const std::string second = dir / "second.rtf";
    WriteBytes(second, "{\\rtf1\\margl1800 a}");
    std::filesystem::create_directory(dir / "out");
    // The second file has a \margl to change and so says nothing; the one message bears the name
    // of the first.
    run = Call({"apply", "-d", dir / "out", input, second, "--margl=2cm"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, input + " : " + absent);
}

// With --json, each file's notes are in its object on standard output, and a
// file that fails has its error there too.
TEST_F(Cli, ApplyWithJsonGivesEachFileItsObject)
{
    WriteBytes(input, "{\\rtf1\\margr-x a}");
    CliRun run = Call({"apply", input, "-o", output, "--margl=2cm", "--margr=2cm", "--json"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    // Compared as text rather than parsed, because this also fixes the order of the keys and the
    // line end, which a comparison of JSON values would ignore.
    EXPECT_EQ(run.out,
        "{\"file\":\"" + input + "\",\"written\":\"" + output +
            "\",\"notes\":[{\"keyword\":\"margl\",\"found\":\"missing\",\"message\":\"margl : absent du document, rien "
            "n'a été changé (voir --complete)\"},{\"keyword\":\"margr\",\"found\":\"damaged\",\"digits\":\"-\","
            "\"message\":\"margr : endommagé dans le document ('-'), rien n'a été changé (voir --complete)\"}]}\n");

    const std::string changed = dir / "changed.rtf", missing = dir / "absent.rtf";
    WriteBytes(changed, "{\\rtf1\\margl1800 a}");
    // A backup with other content stands in the way, so the new one has to take the next free
    // name, .bak.1.
    WriteBytes(changed + ".bak", "autre");
    run = Call({"apply", "--in-place", "--backup", "-j", "1", changed, missing, "--margl=2cm", "--json"});
    EXPECT_EQ(run.status, 1);
    // The first line end separates the two objects; the second half keeps its own line end, which
    // the parser accepts.
    const nlohmann::json first = nlohmann::json::parse(run.out.substr(0, run.out.find('\n')));
    EXPECT_EQ(first["written"], changed);
    EXPECT_EQ(first["notes"][0]["backup"], changed + ".bak.1");
    EXPECT_EQ(first["notes"][0]["kept"], changed + ".bak");
    const nlohmann::json second = nlohmann::json::parse(run.out.substr(run.out.find('\n') + 1));
    EXPECT_EQ(second["file"], missing);
    EXPECT_TRUE(second["error"].get<std::string>().starts_with("Impossible d'ouvrir le fichier")) << run.out;
}

// Every option given twice takes its last value, as --KEY= always did.
TEST(CliCommandLine, TheLastOfARepeatedOptionWins)
{
    // Short and long forms and both ways of giving a value are mixed on purpose: -o twice, -j then
    // --jobs=, "--format A3" then "--format=A4". The last wins whatever its form.
    const CommandLine line = ParseCommandLine({"apply", "in.rtf", "-o", "a.rtf", "-o", "b.rtf", "--format", "A3",
        "--format=A4", "--margl=1", "--margl=2", "-j", "1", "--jobs=3", "--complete", "--orientation=portrait",
        "--orientation", "landscape", "--settings", "a.ini", "--settings=b.ini"});
    EXPECT_EQ(line.output, "b.rtf");
    EXPECT_EQ(AsText(line.values[MarginKeywordIndex("paperw")]), "11906");
    EXPECT_EQ(AsText(line.values[MarginKeywordIndex("margl")]), "2");
    EXPECT_EQ(line.jobs, 3u);
    EXPECT_EQ(line.orientation, PageOrientation::Landscape);
    EXPECT_EQ(line.settings, "b.ini");
    EXPECT_EQ(
        ParseCommandLine({"apply", "a", "--in-place", "--backup=.x", "--backup=.y", "--margl=1"}).backupSuffix, ".y");
    // The rule also holds for an option that fills several keys: the second --margins replaces the
    // 1 twip of the first with 2 cm.
    EXPECT_EQ(
        AsText(ParseCommandLine({"check", "a", "--margins=1", "--margins", "2cm"}).values[MarginKeywordIndex("margb")]),
        "1134");
}

// Plain output shows control characters of a name escaped, one name a line;
// JSON escapes them its own way.
TEST_F(Cli, NamesWithControlCharactersStayOnTheirLine)
{
    const std::string odd = dir / "a\nb\tc\x1b[31m.rtf";
    // In C++ source the doubled backslashes stand for one printed backslash, so this is the name
    // as shown, with \n, \t and \x1b as visible text.
    const std::string shown = dir / "a\\nb\\tc\\x1b[31m.rtf";
    WriteBytes(odd, kFirst);
    CliRun run = Call({"show", "-H", odd});
    EXPECT_TRUE(run.out.starts_with(shown + "\npaperw\t12240")) << run.out;
    // paperw agrees with the file, and margl does not, so the first line of the report is the one
    // that carries the odd name.
    run = Call({"check", odd, input, "--paperw=12240", "--margl=1"});
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.out.starts_with(shown + " : section 1 : margl : 1800 (3,17 cm) au lieu de 1 (0,00 cm)\n"))
        << run.out;
    WriteBytes(odd, kBroken);
    run = Call({"show", odd, input});
    // The three further characters are the " : " after the name, so the name must end exactly
    // there.
    EXPECT_EQ(run.err.substr(0, shown.size() + 3), shown + " : ");
}

// Reading errors say whose file they are, even for a single file; the
// document must start with "{\rtf" after its blanks, and a check treats a
// damaged value as a difference.
TEST_F(Cli, ReadingErrorsNameTheirFile)
{
    const std::string bad = dir / "bad.rtf";
    WriteBytes(bad, "\xEF\xBB\xBF{\\rtf1 caf\xC3}");
    const std::string undecodable =
        bad + " : Aucun mappage pour le caractère Unicode n'existe dans la page de code multi-octet cible (octet 14)\n";
    // One file and three commands, and the same line from each: unlike the message about a
    // document that is not RTF, this one does not contain the name, so it is put in front even for
    // a single file.
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"show", bad}, {"apply", bad, "-o", output, "--margl=1"}, {"check", bad, "--margl=1"}}) {
        SCOPED_TRACE(args[0]);
        EXPECT_EQ(Call(args).err, undecodable);
    }
    // A blank after the brace, a second brace and a split word are each enough for a refusal. The
    // blanks, line end and tab in front of the brace further down are accepted.
    for (const char* text : {"{ \\rtf1}", "{{\\rtf1}", "{\\rt f1}"}) {
        SCOPED_TRACE(text);
        WriteBytes(input, text);
        EXPECT_EQ(Call({"show", input}).err, BrokenError(input) + "\n");
    }
    WriteBytes(input, " \r\n\t{\\rtf1}");
    EXPECT_EQ(Call({"show", input}).status, 0);

    WriteBytes(input, "{\\rtf1\\margl-x\\pard a}");
    // There is no number to set against the 1440 asked, so the characters found in its place, here
    // "-", are quoted, and the value counts as one difference.
    const CliRun run = Call({"check", input, "--margl=1440"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out,
        input +
            " : section 1 : margl : endommagé ('-') au lieu de 1440 (2,54 cm)\n1 différence dans 1 fichier sur 1\n");
}
