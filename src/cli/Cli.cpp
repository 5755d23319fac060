#include "cli/Cli.h"

#include <fcntl.h>
#include <langinfo.h>
#include <limits.h>
#include <locale.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <random>
#include <thread>

#include "cli/DescriptorOutput.h"
#include "convert/Error.h"
#include "convert/Utf.h"
#include "files/Paths.h"
#include "files/SystemReason.h"
#include "keywords/MarginKeywords.h"
#include "session/DocumentSession.h"

#ifndef TAVIREL_VERSION
#define TAVIREL_VERSION "?"
#endif

namespace tavirel {
namespace {

constexpr char kUsage[] =
    "Utilisation :\n"
    "  tavirel-cli show [--json] [-j N] [--] FICHIER...\n"
    "  tavirel-cli apply FICHIER -o SORTIE [--force] [--settings INI] [--CLE=VALEUR]...\n"
    "  tavirel-cli apply FICHIER... --in-place [--backup[=SUFFIXE]] [-j N] [--settings INI] [--CLE=VALEUR]...\n"
    "  tavirel-cli apply FICHIER... -d DOSSIER [--force] [-j N] [--settings INI] [--CLE=VALEUR]...\n"
    "  tavirel-cli --help | --version\n"
    "CLE : paperw paperh margl margr margt margb headery footery pgwsxn pghsxn\n"
    "      marglsxn margtsxn margrsxn margbsxn deftab\n"
    "VALEUR : des twips (1418) ou des centimètres suivis de cm (2,50cm).\n";

constexpr char kDetails[] = "\n"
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
                            "2 si la ligne de commande est incorrecte.\n";

constexpr char16_t kOutOfMemory[] = u"Mémoire insuffisante";

struct UsageError {
    std::string message;
};

std::string Displayed(std::u16string_view message) { return ToUtf8(DisplayMessage(message)); }

// The user's French message for whatever a task raised.
std::string MessageOf(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const Error& e) {
        return Displayed(e.message());
    } catch (const std::bad_alloc&) {
        return Displayed(kOutOfMemory);
    } catch (const std::exception& e) {
        return Displayed(u"Erreur inattendue : " + FromUtf8(e.what()));
    } catch (...) {
        return Displayed(u"Erreur inattendue");
    }
}

// ---- The command line ----

struct CommandLine {
    std::string command;  // "show", "apply", "help" or "version"
    std::vector<std::string> files;
    bool json = false;
    std::optional<std::string> output;
    std::optional<std::string> directory;
    bool inPlace = false;
    std::optional<std::string> backupSuffix;
    bool force = false;
    std::optional<std::string> settings;
    std::optional<unsigned> jobs;
    PerKeyword<std::optional<std::string>> values;  // as typed, last one given wins
};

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
        throw UsageError{"-j attend un nombre de fichiers à la fois supérieur à zéro : " + text};
    return jobs;
}

CommandLine Parse(const std::vector<std::string>& args)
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
            throw UsageError{"option inconnue : " + extra};
        throw UsageError{"argument en trop : " + extra};
    }

    if (const auto text = SingleValue(jobs))
        line.jobs = JobCount(*text);
    if (!apply) {
        if (line.files.empty())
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
    if (line.files.empty() || destinations == 0)
        throw UsageError{"FICHIER et -o SORTIE (ou -d DOSSIER, ou --in-place) sont nécessaires"};
    if (destinations > 1)
        throw UsageError{"-o, -d et --in-place s'excluent"};
    if (line.output && line.files.size() > 1)
        throw UsageError{"-o SORTIE ne prend qu'un FICHIER : utilisez -d DOSSIER ou --in-place"};
    if (line.backupSuffix && !line.inPlace)
        throw UsageError{"--backup ne va qu'avec --in-place"};
    if (line.backupSuffix && line.backupSuffix->find('/') != std::string::npos)
        throw UsageError{"le SUFFIXE de --backup ne peut pas contenir de /"};
    return line;
}

// ---- show ----

std::string TextReport(const std::string& file, const DocumentReport& report, bool named)
{
    std::string text = named ? file + "\n" : std::string();
    for (std::size_t i = 0; i < MarginCount; ++i)
        text += std::string(MarginKeywords[i].key) + "\t" + ToUtf8(report.shown[i]) + "\n";
    return text;
}

std::string JsonReport(const std::string& file, const DocumentReport& report)
{
    nlohmann::ordered_json values = nlohmann::ordered_json::object();
    for (std::size_t i = 0; i < MarginCount; ++i)
        values[std::string(MarginKeywords[i].key)] =
            report.digits[i] ? nlohmann::ordered_json(*report.digits[i]) : nlohmann::ordered_json(nullptr);
    const nlohmann::ordered_json object = {{"file", file}, {"encoding", report.encoding}, {"values", values}};
    // A file name that is not UTF-8 is shown with U+FFFD rather than refused.
    return object.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
}

// ---- apply ----

// A value in twips, or in centimetres when it ends with "cm".
std::u16string DesiredTwips(const std::string& typed, const NumberFormat& numbers)
{
    const std::u16string value = FromUtf8(typed);
    if (value.ends_with(u"cm"))
        return TwipsText(CmTextToTwips(std::u16string_view(value).substr(0, value.size() - 2), numbers));
    return value;
}

void CheckDirectory(const std::string& path)
{
    struct stat st { };
    if (::stat(path.c_str(), &st) != 0)
        throw Error(u"Impossible d'ouvrir le dossier " + Quoted(path) + u". " + SystemReason(errno));
    if (!S_ISDIR(st.st_mode))
        throw Error(u"Impossible d'ouvrir le dossier " + Quoted(path) + u". " + SystemReason(ENOTDIR));
}

DesiredValues Desired(const CommandLine& line, const CliEnvironment& environment)
{
    const std::string settingsPath = line.settings.value_or(environment.settingsPath);
    if (line.settings)
        RequireSettingsFile(settingsPath);
    DesiredTexts texts = ReadDesiredTexts(IniFile(settingsPath));
    for (std::size_t i = 0; i < MarginCount; ++i)
        if (line.values[i])
            texts[i] = DesiredTwips(*line.values[i], environment.numbers);
    return CheckDesiredTexts(texts);
}

// Keeps the file about to be replaced under a hidden name beside it, as a
// second link to the same bytes (a copy where the file system has no links).
// The hidden name is short, so it fits wherever the file itself does.
class PendingBackup {
public:
    PendingBackup(const std::string& file, const std::string& suffix) : backup_(file + suffix)
    {
        struct stat st { };
        if (NameOf(backup_).size() > NAME_MAX)
            Fail(ENAMETOOLONG);
        if (::stat(backup_.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
            Fail(EISDIR);
        std::random_device random;
        for (int attempt = 0; attempt < 100 && hidden_.empty(); ++attempt) {
            const std::string name = FolderOf(file) + "/.tavirel-" + std::to_string(random() % 100000000u);
            if (::linkat(AT_FDCWD, file.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
                hidden_ = name;
            } else if (errno == EPERM || errno == EMLINK || errno == ENOTSUP || errno == EXDEV) {
                std::error_code ec;
                if (!std::filesystem::copy_file(file, name, ec))
                    if (ec != std::errc::file_exists)
                        Fail(ec.value());
                if (!ec)
                    hidden_ = name;
            } else if (errno == ENOENT) {
                return;  // nothing to keep: the rewrite reports the missing file
            } else if (errno != EEXIST) {
                Fail(errno);
            }
        }
        if (hidden_.empty())
            Fail(EEXIST);
    }
    ~PendingBackup()
    {
        if (!hidden_.empty())
            ::unlink(hidden_.c_str());
    }
    PendingBackup(const PendingBackup&) = delete;
    PendingBackup& operator=(const PendingBackup&) = delete;

    // Gives the kept file its backup name, replacing an older backup.
    void keep()
    {
        if (hidden_.empty())
            return;
        if (::rename(hidden_.c_str(), backup_.c_str()) != 0) {
            const int problem = errno;
            const std::string kept = std::exchange(hidden_, std::string());
            throw Error(u"Impossible de créer la sauvegarde " + Quoted(backup_) + u". " + SystemReason(problem) +
                u" ; l'original est gardé dans " + Quoted(kept));
        }
        hidden_.clear();
    }

private:
    [[noreturn]] void Fail(int problem)
    {
        throw Error(u"Impossible de créer la sauvegarde " + Quoted(backup_) + u". " + SystemReason(problem));
    }

    std::string backup_;
    std::string hidden_;
};

// Files named twice are rewritten once: twice would race, and the second
// backup would keep the first's result instead of the original.
std::vector<bool> Duplicates(const std::vector<std::string>& files, const std::function<std::string(std::size_t)>& key)
{
    std::vector<bool> duplicate(files.size(), false);
    std::map<std::string, std::size_t> seen;
    for (std::size_t i = 0; i < files.size(); ++i)
        duplicate[i] = !seen.emplace(key(i), i).second;
    return duplicate;
}

std::string FileIdentity(const std::string& path)
{
    struct stat st { };
    if (::stat(path.c_str(), &st) != 0)
        return "path:" + path;  // its own error comes when it is read
    return std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino);
}

// Runs work for one file of a batch; its error becomes the outcome's
// message, after the file's name when several files are named.
FileOutcome Attempt(const std::string& file, bool named, const std::function<void(FileOutcome&)>& work)
{
    FileOutcome outcome;
    try {
        work(outcome);
    } catch (...) {
        outcome.failed = true;
        outcome.error = (named ? file + " : " : std::string()) + MessageOf(std::current_exception());
    }
    return outcome;
}

int Apply(const CommandLine& line, const CliEnvironment& environment, std::ostream& out, std::ostream& err)
{
    const DesiredValues values = Desired(line, environment);
    if (line.output) {
        const std::string& target = *line.output;
        RewriteDocument(line.files.front(), target, values, [&](const std::string&) {
            if (!line.force)
                throw Error(
                    u"Le fichier \"" + FromUtf8(target) + u"\" existe déjà : ajoutez --force pour le remplacer");
            return true;
        });
        return 0;
    }
    if (line.directory)
        CheckDirectory(*line.directory);
    const std::vector<std::string>& files = line.files;
    const auto targetOf = [&](std::size_t i) {
        return line.directory ? *line.directory + "/" + NameOf(files[i]) : files[i];
    };
    const std::vector<bool> duplicate =
        Duplicates(files, [&](std::size_t i) { return line.directory ? NameOf(files[i]) : FileIdentity(files[i]); });
    std::vector<std::optional<std::size_t>> clashes(files.size());
    if (line.directory) {
        // The same output name for two different files: the later one is refused.
        std::map<std::string, std::size_t> first;
        for (std::size_t i = 0; i < files.size(); ++i) {
            const auto [at, added] = first.emplace(NameOf(files[i]), i);
            if (!added && FileIdentity(files[at->second]) != FileIdentity(files[i]))
                clashes[i] = at->second;
        }
    }

    const bool named = files.size() > 1;
    const auto task = [&](std::size_t i) {
        return Attempt(files[i], named, [&](FileOutcome&) {
            if (clashes[i])
                throw Error(u"Le fichier \"" + FromUtf8(targetOf(i)) + u"\" est déjà la copie de \"" +
                    FromUtf8(files[*clashes[i]]) + u"\"");
            if (duplicate[i])
                return;
            if (line.inPlace) {
                std::optional<PendingBackup> backup;
                if (line.backupSuffix)
                    backup.emplace(files[i], *line.backupSuffix);
                RewriteDocument(files[i], files[i], values, [](const std::string&) { return true; });
                if (backup)
                    backup->keep();
            } else {
                const std::string target = targetOf(i);
                RewriteDocument(files[i], target, values, [&](const std::string&) {
                    if (!line.force)
                        throw Error(u"Le fichier \"" + FromUtf8(target) +
                            u"\" existe déjà : ajoutez --force pour le remplacer");
                    return true;
                });
            }
        });
    };
    bool anyFailed = false;
    RunBatch(
        files.size(), line.jobs.value_or(environment.processors), task,
        [&](std::size_t, const FileOutcome& outcome) {
            if (outcome.failed) {
                anyFailed = true;
                err << outcome.error << "\n" << std::flush;
            }
            return true;
        },
        environment.progress, out, err);
    return anyFailed ? 1 : 0;
}

int Show(const CommandLine& line, const CliEnvironment& environment, std::ostream& out, std::ostream& err)
{
    const std::vector<std::string>& files = line.files;
    const bool named = files.size() > 1;
    const auto task = [&](std::size_t i) {
        return Attempt(files[i], named, [&](FileOutcome& outcome) {
            const DocumentReport report = ReadDocument(files[i], environment.numbers);
            outcome.output = line.json ? JsonReport(files[i], report) : TextReport(files[i], report, named);
        });
    };
    bool anyFailed = false;
    RunBatch(
        files.size(), line.jobs.value_or(environment.processors), task,
        [&](std::size_t, const FileOutcome& outcome) {
            if (outcome.failed) {
                anyFailed = true;
                out.flush();
                err << outcome.error << "\n" << std::flush;
            }
            out << outcome.output;
            return static_cast<bool>(out);  // once output fails, nothing more can be shown
        },
        environment.progress, out, err);
    return anyFailed ? 1 : 0;
}

int Run(const std::vector<std::string>& args, const CliEnvironment& environment, std::ostream& out, std::ostream& err)
{
    try {
        const CommandLine line = Parse(args);
        if (line.command == "help")
            out << kUsage << kDetails;
        else if (line.command == "version")
            out << "tavirel-cli " TAVIREL_VERSION "\n";
        else
            return line.command == "show" ? Show(line, environment, out, err) : Apply(line, environment, out, err);
        return 0;
    } catch (const UsageError& e) {
        err << "tavirel-cli : " << e.message << "\n" << kUsage;
        return 2;
    } catch (...) {
        err << MessageOf(std::current_exception()) << "\n";
        return 1;
    }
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

unsigned AvailableProcessors()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
        return static_cast<unsigned>(CPU_COUNT(&set));
    return std::max(1u, std::thread::hardware_concurrency());
}

int RunCli(
    const std::vector<std::string>& args, const CliEnvironment& environment, std::ostream& out, std::ostream& err)
{
    int status = Run(args, environment, out, err);
    out.flush();
    if (!out) {
        const std::string reason = WriteFailureReason(out);
        err << "Erreur d'écriture sur la sortie standard" << (reason.empty() ? "" : ". " + reason) << ".\n";
        status = std::max(status, 1);
    }
    err.flush();
    return status;
}

}  // namespace tavirel
