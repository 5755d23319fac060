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
#include "files/Backup.h"
#include "files/Paths.h"
#include "files/SystemReason.h"
#include "session/DocumentSession.h"

namespace tavirel {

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

InPlaceReport RewriteInPlace(const std::string& file, const DesiredValues& values, const PageMode& mode,
    const std::optional<std::string>& backupSuffix)
{
    InPlaceReport report;
    struct stat st { };
    if (!backupSuffix || ::stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        // Without a backup, or with nothing a backup could keep: the rewrite
        // gives the reason (a folder, a missing file).
        report.rewrite = RewriteDocument(file, file, values, mode, Overwrite::Replace);
        return report;
    }
    // The original stays under file until its backup name holds it too, so
    // that whenever the process stops, it is under one of the two names.
    PendingBackup backup(file, *backupSuffix);
    report.rewrite = RewriteDocument(file, file, values, mode, Overwrite::Replace, [&](const std::string& rewritten) {
        // Already as asked (a second run, or one after a killed run): the
        // file and its backups stay.
        if (SameBytes(rewritten, file))
            return false;
        const PendingBackup::Kept kept = backup.Keep();
        if (kept.besideOther)
            report.numberedBackup = kept.name;
        return true;
    });
    return report;
}

}  // namespace tavirel
