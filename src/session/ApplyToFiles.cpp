#include "session/ApplyToFiles.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <map>
#include <utility>

#include "convert/Error.h"
#include "convert/Translation.h"
#include "convert/Utf.h"
#include "files/AtomicFile.h"
#include "files/Paths.h"
#include "files/SystemReason.h"
#include "session/DocumentSession.h"

namespace tavirel {
namespace {

// Keeps the file about to be replaced under a hidden name beside it, as a
// second link to the same bytes (a copy where the file system has no links).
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

    // Gives the kept file its backup name, replacing an older backup.
    void Keep()
    {
        if (hidden_.empty())
            return;
        if (::rename(hidden_.c_str(), backup_.c_str()) != 0) {
            const int problem = errno;
            const std::string kept = std::exchange(hidden_, std::string());
            throw Error(FormatMessage(Tr(u"Impossible de créer la sauvegarde %s."), Quoted(backup_)) + u' ' +
                SystemReason(problem) + FormatMessage(Tr(u" ; l'original est gardé dans %s"), Quoted(kept)));
        }
        hidden_.clear();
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

}  // namespace

std::string FileIdentity(const std::string& path)
{
    struct stat st { };
    if (::stat(path.c_str(), &st) != 0)
        return "path:" + path;  // its own error comes when it is read
    return std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino);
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
        plan.skipped[i] = !seen.emplace(folder ? NameOf(files[i]) : FileIdentity(files[i]), i).second;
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

void RewriteInPlace(const std::string& file, const DesiredValues& values, const PageMode& mode,
    const std::optional<std::string>& backupSuffix)
{
    std::optional<PendingBackup> backup;
    if (backupSuffix)
        backup.emplace(file, *backupSuffix);
    RewriteDocument(file, file, values, mode, Overwrite::Replace);
    if (backup)
        backup->Keep();
}

}  // namespace tavirel
