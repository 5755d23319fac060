/*
 * Gives the commands the work they share around a batch of files. BatchFiles joins the named and
 * listed files, StandardInput turns "-" into a path that can be opened again and again,
 * DesiredFrom merges the settings file with the command line, and ParallelFiles bounds how many
 * files are open together. Attempt then runs the work of one file and turns what it raises into a
 * FileOutcome, through MessageOf for most errors. A StandardInput must outlive each use of the
 * path it gives, since its destructor closes the copy behind it.
 */
#include "cli/Commands.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <new>

#include "convert/Error.h"
#include "convert/Translation.h"
#include "convert/Utf.h"
#include "files/DocumentFiles.h"
#include "files/Paths.h"
#include "files/SystemReason.h"
#include "files/TextCodec.h"
#include "session/DesiredSettings.h"
#include "session/DocumentSession.h"

namespace tavirel {
namespace {

constexpr std::u16string_view kOutOfMemory = TrMark(u"Mémoire insuffisante");

std::string Displayed(std::u16string_view message) { return ToUtf8(DisplayMessage(message)); }

constexpr std::array kCommands{&ShowCommand, &ApplyCommand, &CheckCommand, &AssembleCommand};

// An unnamed file in the temporary folder, open for reading and writing.
int UnnamedTemporaryFile()
{
    const char* folder = std::getenv("TMPDIR");
    const std::string place = folder && *folder ? folder : "/tmp";
    const int fd = ::open(place.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    // Only these two errors mean that O_TMPFILE is not supported here; another one, such as a
    // missing folder, goes back to the caller with errno untouched. The fallback creates a named
    // file and unlinks it at once, so in both cases the data vanishes when the descriptor is
    // closed.
    if (fd >= 0 || (errno != EOPNOTSUPP && errno != EISDIR))
        return fd;
    std::string name = place + "/.tavirel-stdin-XXXXXX";
    const int named = ::mkostemp(name.data(), O_CLOEXEC);
    if (named >= 0)
        ::unlink(name.c_str());
    return named;
}

// Writes all of bytes to fd; false with errno set when it cannot.
bool WriteAll(int fd, const char* bytes, std::size_t size)
{
    // write may take fewer bytes than asked, so the loop goes on from where it stopped; EINTR only
    // means that a signal came before anything was written.
    while (size > 0) {
        const ssize_t n = ::write(fd, bytes, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        bytes += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

std::span<const Command* const> AllCommands() { return kCommands; }

const Command* FindCommand(std::string_view name)
{
    for (const Command* command : kCommands)
        if (command->name == name)
            return command;
    return nullptr;
}

StandardInput::StandardInput(const std::vector<std::string>& files)
{
    // Without "-" among the files, standard input is left unread and path_ stays empty, which
    // Named relies on.
    if (std::ranges::find(files, "-") == files.end())
        return;
    struct stat st { };
    if (::fstat(STDIN_FILENO, &st) == 0 && S_ISREG(st.st_mode)) {
        // Opening this path again starts at the beginning of the file. fd_ stays -1, so the
        // destructor leaves standard input open.
        path_ = "/proc/self/fd/0";  // a file already: read it where it is
        return;
    }
    // A constructor that throws never gets its destructor run, so the descriptor is closed here.
    // The error number comes in as an argument because close could change errno.
    const auto fail = [this](int problem) {
        if (fd_ >= 0)
            ::close(fd_);
        throw Error(CannotOpenMessage("-", SystemReason(problem)));
    };
    fd_ = UnnamedTemporaryFile();
    if (fd_ < 0)
        fail(errno);
    // Each opening of this path has its own offset, so the copy needs no seek back to its start
    // after it is written.
    path_ = "/proc/self/fd/" + std::to_string(fd_);
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 || (n > 0 && !WriteAll(fd_, buffer, static_cast<std::size_t>(n))))
            fail(errno);
        if (n == 0)
            break;
    }
}

StandardInput::~StandardInput()
{
    if (fd_ >= 0)
        ::close(fd_);
}

std::string StandardInput::PathOf(const std::string& file) const { return file == "-" ? path_ : file; }

FileOutcome StandardInput::Named(FileOutcome outcome) const
{
    // An empty path_ would be found at every position, and the loop below would insert "-" without
    // end.
    if (path_.empty())
        return outcome;
    // Both texts are rewritten, since error usually repeats reason: "/proc/self/fd/5" becomes "-"
    // wherever it stands.
    for (std::string* message : {&outcome.error, &outcome.reason})
        for (std::size_t at = message->find(path_); at != std::string::npos; at = message->find(path_, at + 1))
            message->replace(at, path_.size(), "-");
    return outcome;
}

void CopyToOutput(const std::string& path, std::ostream& out)
{
    InputFile file(path);
    char buffer[65536];
    // Stops at the end of the file or as soon as out fails. The failure stays in the state of out,
    // where the caller has to look for it.
    for (std::size_t n = file.read(buffer, sizeof buffer); n > 0 && out; n = file.read(buffer, sizeof buffer))
        out.write(buffer, static_cast<std::streamsize>(n));
}

std::string MessageOf(std::exception_ptr error)
{
    // Rethrowing is the way to sort an exception_ptr by type. std::bad_alloc must come before
    // std::exception, its base, or its own message would never be used.
    try {
        std::rethrow_exception(error);
    } catch (const Error& e) {
        return Displayed(e.message());
    } catch (const std::bad_alloc&) {
        return Displayed(Tr(kOutOfMemory));
    } catch (const std::exception& e) {
        return Displayed(FormatMessage(Tr(u"Erreur inattendue : %s"), FromUtf8(e.what())));
    } catch (...) {
        return Displayed(Tr(u"Erreur inattendue"));
    }
}

void StopIfInterrupted(const CliEnvironment& environment)
{
    if (environment.interruption && environment.interruption() != 0)
        throw Interrupted{};
}

DesiredValues DesiredFrom(const CommandLine& line, const CliEnvironment& environment)
{
    DesiredSettings settings;
    if (line.settings || line.useTemplate) {
        const SettingsStore store(line.settings.value_or(environment.settingsPath));
        // Only a file named by --settings has to exist; the one --template uses may be missing.
        if (line.settings)
            store.RequireFile();
        settings = store.ReadDesired();
        // A file that is there but cannot be read is an error, whichever
        // option names it: its values, not the defaults, were asked for.
        // (The window's file may be missing: it then gives the defaults.)
        if (!settings.problem.empty())
            throw Error(settings.problem);
    }
    DesiredValues values;
    for (std::size_t i = 0; i < MarginCount; ++i) {
        // The outer optional says whether an option was given, the inner one whether it holds a
        // number. "--margl=" is thus given but empty, and wins over the settings file. A bad value
        // in that file is raised only for a key that the command line does not override.
        if (line.values[i])
            values[i] = *line.values[i];
        else if (!settings.values[i].message.empty())
            throw Error(settings.values[i].message);
        else
            values[i] = settings.values[i].twips;
    }
    return values;
}

// work fills outcome in place, so what it set before raising is kept. reason holds the bare
// message, and error the one to show, with the file's name where it is needed. An interruption is
// not a failure and leaves both texts alone.
FileOutcome Attempt(const std::string& file, bool named, const std::function<void(FileOutcome&)>& work)
{
    FileOutcome outcome;
    try {
        work(outcome);
    } catch (const Interrupted&) {
        outcome.interrupted = true;
    } catch (const DecodingError& e) {
        // Its message does not say whose byte it is: named even alone.
        outcome.failed = true;
        outcome.reason = Displayed(e.message());
        outcome.error = FormatMessage(Tr("%s : %s"), EscapedName(file), outcome.reason);
    } catch (...) {
        outcome.failed = true;
        outcome.reason = MessageOf(std::current_exception());
        outcome.error = named ? FormatMessage(Tr("%s : %s"), EscapedName(file), outcome.reason) : outcome.reason;
    }
    return outcome;
}

std::vector<std::string> ReadFileList(const std::string& source, bool nullSeparated)
{
    const bool standardInput = source == "-";
    const int fd = standardInput ? STDIN_FILENO : ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
    const auto fail = [&](int problem) { throw Error(CannotOpenMessage(source, SystemReason(problem))); };
    if (fd < 0)
        fail(errno);
    std::string bytes;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            // Saved before close, which may change errno.
            const int problem = errno;
            if (!standardInput)
                ::close(fd);
            fail(problem);
        }
        if (n == 0)
            break;
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
    if (!standardInput)
        ::close(fd);
    std::vector<std::string> names;
    const char separator = nullSeparated ? '\0' : '\n';
    // The last name needs no separator after it. With "a\n\nb", the turns find "a", an empty name
    // that is skipped, then "b", whose end is the size of the text.
    for (std::size_t at = 0; at < bytes.size();) {
        std::size_t end = bytes.find(separator, at);
        if (end == std::string::npos)
            end = bytes.size();
        if (end > at)
            names.push_back(bytes.substr(at, end - at));
        at = end + 1;
    }
    return names;
}

std::vector<std::string> BatchFiles(const CommandLine& line)
{
    std::vector<std::string> files = line.files;
    if (line.filesFrom) {
        std::vector<std::string> listed = ReadFileList(*line.filesFrom, line.nullSeparated);
        files.insert(files.end(), std::make_move_iterator(listed.begin()), std::make_move_iterator(listed.end()));
    }
    return files;
}

unsigned ParallelFiles(const CommandLine& line, const CliEnvironment& environment, std::ostream& err)
{
    const unsigned asked = line.jobs.value_or(environment.processors);
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return asked;
    // Standard streams, the program's own and the libraries' take a few.
    constexpr rlim_t kReserved = 16;
    const rlim_t room = limit.rlim_cur > kReserved ? limit.rlim_cur - kReserved : 0;
    // With a limit of 40 descriptors, (40 - 16) / 4 lets 6 files run, so -j 8 becomes 6. At least
    // one file is allowed however low the limit is. std::clamp needs asked to be 1 or more, which
    // JobCount ensures for -j.
    const auto allowed = static_cast<unsigned>(std::clamp<rlim_t>(room / DescriptorsPerFile, 1, asked));
    // A default taken from the number of processors is lowered silently, since the user asked for
    // no number.
    if (allowed < asked && line.jobs)
        err << FormatMessage(Tr("%s : %s"),
                   FormatMessage(Tr("-j %s ramené à %s"), std::to_string(asked), std::to_string(allowed)),
                   FormatMessage(
                       Tr("la limite de fichiers ouverts est %s (ulimit -n) et chaque fichier en cours en demande %s."),
                       std::to_string(limit.rlim_cur), std::to_string(DescriptorsPerFile)))
            << "\n"
            << std::flush;
    return allowed;
}

int ReportInterruption(const BatchEnd& end, const std::vector<std::string>& files, std::ostream& err)
{
    const std::string name = end.signal == SIGINT ? "SIGINT" : end.signal == SIGTERM ? "SIGTERM" : Tr("un signal");
    std::string report = FormatMessage(Tr("Interrompu par %s : %s"), name,
        FormatMessage(
            Tr("%s fichier(s) traité(s) sur %s"), std::to_string(end.delivered), std::to_string(files.size())));
    if (end.delivered < files.size())
        report = FormatMessage(Tr("%s ; non traité(s) :"), report);
    err << report << "\n";
    // Counts on files being delivered in the order of files: those from index delivered on are the
    // ones not done.
    for (std::size_t i = end.delivered; i < files.size(); ++i)
        err << EscapedName(files[i]) << "\n";
    err << std::flush;
    // The shell's convention for a death by signal: 130 for SIGINT, 143 for SIGTERM.
    return 128 + end.signal;
}

}  // namespace tavirel
