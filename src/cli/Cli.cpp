#include "cli/Cli.h"

#include <langinfo.h>
#include <locale.h>

#include <optional>

#include "convert/Error.h"
#include "convert/Utf.h"
#include "engine/AtomicFile.h"
#include "session/DocumentSession.h"
#include "settings/SettingsFile.h"

namespace tavirel {
namespace {

constexpr char kUsage[] = "Utilisation :\n"
                          "  tavirel-cli show FICHIER\n"
                          "  tavirel-cli apply FICHIER -o SORTIE [--force] [--settings INI] [--CLE=VALEUR]...\n"
                          "CLE : paperw paperh margl margr margt margb headery footery pgwsxn pghsxn\n"
                          "      marglsxn margtsxn margrsxn margbsxn deftab\n"
                          "VALEUR : des twips (1418) ou des centimètres suivis de cm (2,50cm).\n";

struct UsageError {
    std::string message;
};

struct ApplyOptions {
    std::string input;
    std::string output;
    bool force = false;
    std::optional<std::string> settings;
    std::vector<std::pair<std::size_t, std::u16string>> overrides;
};

ApplyOptions ParseApply(const std::vector<std::string>& args)
{
    ApplyOptions options;
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "-o" || a == "--output" || a == "--settings") {
            if (i + 1 >= args.size())
                throw UsageError{"l'option " + a + " attend une valeur"};
            (a == "--settings" ? options.settings.emplace() : options.output) = args[++i];
        } else if (a == "--force") {
            options.force = true;
        } else if (a.starts_with("--") && a.find('=') != std::string::npos) {
            const std::string key = a.substr(2, a.find('=') - 2);
            const std::size_t index = MarginKeywordIndex(key);
            if (index == MarginCount)
                throw UsageError{"clé inconnue : " + key};
            options.overrides.emplace_back(index, FromUtf8(a.substr(a.find('=') + 1)));
        } else if (a.starts_with("-") && a != "-") {
            throw UsageError{"option inconnue : " + a};
        } else if (options.input.empty()) {
            options.input = a;
        } else {
            throw UsageError{"argument en trop : " + a};
        }
    }
    if (options.input.empty() || options.output.empty())
        throw UsageError{"FICHIER et -o SORTIE sont nécessaires"};
    return options;
}

int Show(const std::vector<std::string>& args, const CliEnvironment& environment, std::ostream& out)
{
    if (args.size() != 2)
        throw UsageError{"show attend un seul FICHIER"};
    const DocumentReport report = ReadDocument(args[1], environment.numbers);
    std::string lines;
    for (std::size_t i = 0; i < MarginCount; ++i)
        lines += std::string(MarginKeywords[i].key) + "\t" + ToUtf8(report.shown[i]) + "\n";
    out << lines;
    return 0;
}

// A value in twips, or in centimetres when it ends with "cm".
std::u16string DesiredTwips(const std::u16string& value, const NumberFormat& numbers)
{
    if (value.ends_with(u"cm"))
        return TwipsText(CmTextToTwips(std::u16string_view(value).substr(0, value.size() - 2), numbers));
    return value;
}

int Apply(const std::vector<std::string>& args, const CliEnvironment& environment)
{
    const ApplyOptions options = ParseApply(args);
    const IniFile settings(options.settings.value_or(environment.settingsPath));
    DesiredTexts desired = ReadDesiredTexts(settings);
    for (const auto& [index, value] : options.overrides)
        desired[index] = DesiredTwips(value, environment.numbers);
    RewriteDocument(options.input, options.output, CheckDesiredTexts(desired), [&](const std::string&) -> bool {
        if (!options.force)
            throw Error(u"Le fichier \"" + FromUtf8(options.output) +
                        u"\" existe déjà : ajoutez --force pour le remplacer");
        return true;
    });
    return 0;
}

}  // namespace

NumberFormat NumberFormatFromEnvironment()
{
    NumberFormat format;
    const locale_t numeric = ::newlocale(LC_NUMERIC_MASK, "", static_cast<locale_t>(nullptr));
    if (numeric == static_cast<locale_t>(nullptr))
        return format;  // the locale cannot be queried: "." and ","
    const std::u16string decimal = FromUtf8(::nl_langinfo_l(RADIXCHAR, numeric));
    const std::u16string thousands = FromUtf8(::nl_langinfo_l(THOUSEP, numeric));
    ::freelocale(numeric);
    if (!decimal.empty())
        format.decimalSeparator = decimal.front();
    format.thousandsSeparator = thousands.empty() ? std::nullopt : std::optional<char16_t>(thousands.front());
    return format;
}

int RunCli(
    const std::vector<std::string>& args, const CliEnvironment& environment, std::ostream& out, std::ostream& err)
{
    try {
        if (!args.empty() && args[0] == "show")
            return Show(args, environment, out);
        if (!args.empty() && args[0] == "apply")
            return Apply(args, environment);
        if (!args.empty() && (args[0] == "--help" || args[0] == "-h")) {
            out << kUsage;
            return 0;
        }
        throw UsageError{args.empty() ? "commande manquante" : "commande inconnue : " + args[0]};
    } catch (const UsageError& e) {
        err << "tavirel-cli : " << e.message << "\n" << kUsage;
        return 2;
    } catch (const Error& e) {
        err << ToUtf8(DisplayMessage(e.message())) << "\n";
        return 1;
    } catch (const std::exception& e) {
        err << e.what() << "\n";
        return 1;
    }
}

}  // namespace tavirel
