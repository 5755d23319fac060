#include "session/ApplyToFiles.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "convert/Error.h"
#include "convert/Translation.h"
#include "convert/Utf.h"
#include "files/AtomicFile.h"
#include "files/Paths.h"
#include "files/SystemReason.h"
#include "session/DocumentSession.h"

namespace tavirel {
namespace {

// Keeps the file about to be replaced under a hidden name beside it, named
// after it (see TemporaryPathFor), as a second link to the same bytes (a copy
// where the file system has no links), until Keep gives it its backup name.
class PendingBackup {
public:
    PendingBackup(const std::string& file, const std::string& suffix) : backup_(file + suffix)
    {
        struct stat st { };
        if (NameOf(backup_).size() > NAME_MAX)
            Fail(ENAMETOOLONG);
        if (::stat(backup_.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
            Fail(EISDIR);
        for (int attempt = 0; attempt < 100 && hidden_.empty(); ++attempt) {
            const std::string name = TemporaryPathFor(file);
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

    // Gives the kept file its backup name, replacing an older backup, and
    // makes that durable before the file itself is replaced.
    void Keep()
    {
        if (hidden_.empty())
            return;
        if (::rename(hidden_.c_str(), backup_.c_str()) != 0)
            Fail(errno);
        hidden_.clear();
        SyncFolderOf(backup_);
    }

private:
    [[noreturn]] void Fail(int problem)
    {
        throw Error(FormatMessage(Tr(u"Impossible de créer la sauvegarde %s."), Quoted(backup_)) + u' ' +
            SystemReason(problem));
    }

    std::string backup_;
    std::string hidden_;
};

// Whether the two files hold the same bytes.
bool SameBytes(const std::string& a, const std::string& b)
{
    std::ifstream first(a, std::ios::binary);
    std::ifstream second(b, std::ios::binary);
    if (!first || !second)
        return false;
    std::vector<char> x(1 << 16), y(1 << 16);
    for (;;) {
        first.read(x.data(), static_cast<std::streamsize>(x.size()));
        second.read(y.data(), static_cast<std::streamsize>(y.size()));
        if (first.gcount() != second.gcount() || !std::equal(x.begin(), x.begin() + first.gcount(), y.begin()))
            return false;
        if (first.gcount() == 0)
            return true;
    }
}

}  // namespace

std::string FileIdentity(const std::string& path)
{
    struct stat st { };
    if (::stat(path.c_str(), &st) != 0)
        return "path:" + path;  // its own error comes when it is read
    return std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino);
}

std::string EntryIdentity(const std::string& path)
{
    const std::string resolved = ResolveLinks(path);
    struct stat st { };
    if (::stat(FolderOf(resolved).c_str(), &st) != 0)
        return "path:" + path;
    return std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino) + "/" + NameOf(resolved);
}

BatchPlan PlanBatch(const std::vector<std::string>& files, const std::optional<std::string>& folder)
{
    BatchPlan plan;
    plan.skipped.assign(files.size(), false);
    plan.clashesWith.assign(files.size(), std::nullopt);
    std::map<std::string, std::size_t> seen;  // by identity, or by copy name with a folder
    std::map<std::string, std::size_t> firstWithName;
    for (std::size_t i = 0; i < files.size(); ++i) {
        plan.targets.push_back(folder ? *folder + "/" + NameOf(files[i]) : files[i]);
        plan.skipped[i] = !seen.emplace(folder ? NameOf(files[i]) : EntryIdentity(files[i]), i).second;
        if (folder) {
            // The same copy name for two different files: the later one is refused.
            const auto [at, added] = firstWithName.emplace(NameOf(files[i]), i);
            if (!added && FileIdentity(files[at->second]) != FileIdentity(files[i]))
                plan.clashesWith[i] = at->second;
        }
    }
    return plan;
}

void RefuseClash(const std::string& target, const std::string& earlierFile)
{
    throw Error(
        FormatMessage(Tr(u"Le fichier \"%s\" est déjà la copie de \"%s\""), FromUtf8(target), FromUtf8(earlierFile)));
}

void RequireFolder(const std::string& folder)
{
    struct stat st { };
    if (::stat(folder.c_str(), &st) != 0)
        throw Error(
            FormatMessage(Tr(u"Impossible d'ouvrir le dossier %s."), Quoted(folder)) + u' ' + SystemReason(errno));
    if (!S_ISDIR(st.st_mode))
        throw Error(
            FormatMessage(Tr(u"Impossible d'ouvrir le dossier %s."), Quoted(folder)) + u' ' + SystemReason(ENOTDIR));
}

std::vector<std::string> LeftoverTemporaries(const std::vector<std::string>& files)
{
    std::map<std::string, std::set<std::string>> namesByFolder;
    for (const std::string& file : files)
        namesByFolder[FolderOf(file)].insert(NameOf(file));
    std::vector<std::string> found;
    const std::string mark = std::string(".") + TemporaryMark;
    for (const auto& [folder, names] : namesByFolder) {
        std::error_code ec;
        for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
            const std::string entry = it->path().filename().string();
            const std::size_t at = entry.rfind(mark);
            if (!entry.starts_with('.') || at == std::string::npos || at < 1 || entry.size() != at + mark.size() + 6)
                continue;
            const std::string name = entry.substr(1, at - 1);
            // A long name is cut in its temporary's name.
            const auto next = names.lower_bound(name);
            if (next != names.end() && next->starts_with(name))
                found.push_back(folder + "/" + entry);
        }
    }
    return found;
}

void RewriteInPlace(const std::string& file, const DesiredValues& values, const PageMode& mode,
    const std::optional<std::string>& backupSuffix)
{
    struct stat st { };
    if (!backupSuffix || ::stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        // Without a backup, or with nothing a backup could keep: the rewrite
        // gives the reason (a folder, a missing file).
        RewriteDocument(file, file, values, mode, Overwrite::Replace);
        return;
    }
    // The original stays under file until its backup name holds it too, so
    // that whenever the process stops, it is under one of the two names.
    PendingBackup backup(file, *backupSuffix);
    RewriteDocument(file, file, values, mode, Overwrite::Replace, [&](const std::string& rewritten) {
        // Already as asked (a second run, or one after a killed run): the
        // file and its backup, which holds the real original, stay.
        if (SameBytes(rewritten, file))
            return false;
        backup.Keep();
        return true;
    });
}

}  // namespace tavirel
