#include <gtest/gtest.h>

#include <sstream>

#include "cli/Cli.h"
#include "testsupport/TestSupport.h"

using namespace tavirel;
using tavirel::testing::ReadBytes;
using tavirel::testing::TempDir;
using tavirel::testing::WriteBytes;

namespace {

const std::string kDocument =
    "{\\rtf1\\ansi\\deff0\\paperw12240\\paperh15840\\margl1800\\margr1800 \\margt1440\\margb1440\n"
    "\\sectd\\marglsxn1800\\margrsxn1800{\\pard caf\xE9\\par}\n"
    "\\sectd\\marglsxn1800\\margl18000\\\\margl1800}\n";

struct CliRun {
    int status;
    std::string out;
    std::string err;
};

class Cli : public ::testing::Test {
protected:
    CliRun Call(std::vector<std::string> args, NumberFormat numbers = NumberFormat::Comma())
    {
        std::ostringstream out, err;
        const int status = RunCli(args, {numbers, dir / "OSTREVITAVIREL.ini"}, out, err);
        return {status, out.str(), err.str()};
    }

    TempDir dir;
    std::string input = dir / "in.rtf";
    std::string output = dir / "out.rtf";
    void SetUp() override { WriteBytes(input, kDocument); }
};

}  // namespace

TEST_F(Cli, ShowPrintsTheFifteenCurrentValues)
{
    const CliRun run = Call({"show", input}, NumberFormat::Point());
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out,
        "paperw\t12240 TWIPS :21.59 cm\npaperh\t15840 TWIPS :27.94 cm\nmargl\t1800 TWIPS :3.17 cm\n"
        "margr\t1800 TWIPS :3.17 cm\nmargt\t1440 TWIPS :2.54 cm\nmargb\t1440 TWIPS :2.54 cm\nheadery\t\n"
        "footery\t\npgwsxn\t\npghsxn\t\nmarglsxn\t1800 TWIPS :3.17 cm\nmargtsxn\t\n"
        "margrsxn\t1800 TWIPS :3.17 cm\nmargbsxn\t\ndeftab\t\n");
}

TEST_F(Cli, ApplyWritesTheDesiredValuesFromSettingsAndOptions)
{
    WriteBytes(dir / "OSTREVITAVIREL.ini", "[TAVIREL]\r\nmargr=1000\r\nmargt=\r\n");
    const CliRun run = Call({"apply", input, "-o", output, "--margl=2,50cm", "--marglsxn=0x10", "--paperh=-0"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    // Settings give margr; an empty setting keeps margt; the defaults give the rest.
    EXPECT_EQ(ReadBytes(output),
        "{\\rtf1\\ansi\\deff0\\paperw11906\\paperh0\\margl1417\\margr1000 \\margt1440\\margb794\r\n"
        "\\sectd\\marglsxn16\\margrsxn1134{\\pard caf\xE9\\par}\r\n"
        "\\sectd\\marglsxn16\\margl18000\\\\margl1800}\r\n");
}

TEST_F(Cli, ApplyTakesAnotherSettingsFileAndRefusesToReplaceWithoutForce)
{
    WriteBytes(dir / "other.ini", "[tavirel]\r\nPAPERW = \"5\" \r\n");
    WriteBytes(output, "keep");
    CliRun run = Call({"apply", input, "-o", output, "--settings", dir / "other.ini"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "Le fichier \"" + output + "\" existe déjà : ajoutez --force pour le remplacer.\n");
    EXPECT_EQ(ReadBytes(output), "keep");

    run = Call({"apply", input, "-o", input, "--force", "--settings", dir / "other.ini"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(ReadBytes(input).substr(0, 25), "{\\rtf1\\ansi\\deff0\\paperw5");
}

TEST_F(Cli, ErrorsAndWrongUsage)
{
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string err;  // start of standard error
    };
    const std::vector<Case> cases = {
        {{"apply", input, "-o", output, "--margl=2.5cm"}, 1,
            "'2.5' n'est pas une valeur en virgule flottante correcte.\n"},
        {{"apply", input, "-o", output, "--margl=12.5"}, 1, "'12.5' n'est pas une valeur entière correcte.\n"},
        {{"apply", input, "-o", output, "--margl=4000000cm"}, 1, "'4000000' n'est pas une valeur en virgule"},
        {{"apply", input, "-o", dir / "no/such/out.rtf"}, 1,
            "Impossible de créer le fichier \"" + dir / "no/such/out.rtf"},
        {{"show", dir / "missing.rtf"}, 1,
            "Impossible d'ouvrir le fichier \"" + dir / "missing.rtf" + "\". No such file"},
        {{}, 2, "tavirel-cli : commande manquante\nUtilisation :"},
        {{"show"}, 2, "tavirel-cli : show attend un seul FICHIER"},
        {{"apply", input}, 2, "tavirel-cli : FICHIER et -o SORTIE sont nécessaires"},
        {{"apply", input, "-o", output, "--marge=1"}, 2, "tavirel-cli : clé inconnue : marge"},
        {{"apply", input, "-o"}, 2, "tavirel-cli : l'option -o attend une valeur"},
        {{"frobnicate"}, 2, "tavirel-cli : commande inconnue : frobnicate"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.err);
        const CliRun run = Call(c.args);
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.err.substr(0, c.err.size()), c.err);
        EXPECT_EQ(run.out, "");
    }
    EXPECT_FALSE(std::filesystem::exists(output));

    WriteBytes(input, "\\paperw12240\\margl-x");
    const CliRun run = Call({"show", input});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "'-' n'est pas une valeur entière correcte.\n");
    EXPECT_EQ(run.out, "");
}

TEST(CliNumbers, FollowTheUserNumericLocale)
{
    const char* saved = std::getenv("LC_ALL");
    const std::string restore = saved ? saved : "";
    ::setenv("LC_ALL", "C", 1);
    NumberFormat c = NumberFormatFromEnvironment();
    EXPECT_EQ(c.decimalSeparator, u'.');
    EXPECT_FALSE(c.thousandsSeparator.has_value());

    ::setenv("LC_ALL", "fr_FR.UTF-8", 1);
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
