/*
 * Answers questions about paths with stat, which follows symbolic links, and matches folder
 * listings against given names. The identities are strings meant for comparison. Nothing is
 * cached, so an answer describes the moment of the call.
 */
#include "files/FileSystem.h"

#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <map>
#include <set>

#include "convert/Error.h"
#include "convert/Translation.h"
#include "files/AtomicFile.h"
#include "files/Paths.h"
#include "files/SystemReason.h"

namespace tavirel {

std::string FileIdentity(const std::string& path)
{
    struct stat st { };
    if (::stat(path.c_str(), &st) != 0)
        return "path:" + path;  // its own error comes when it is read
    // Two hard links to one file share this string; it starts with a digit, so it never equals a
    // "path:" fallback.
    return std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino);
}

// Looks at the folder, not the file: a name not yet created has an identity too, and two hard
// links stay distinct.
std::string EntryIdentity(const std::string& path)
{
    const std::string resolved = ResolveLinks(path);
    struct stat st { };
    if (::stat(FolderOf(resolved).c_str(), &st) != 0)
        return "path:" + path;
    return std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino) + "/" + NameOf(resolved);
}

bool IsRegularFile(const std::string& path)
{
    struct stat st { };
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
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
    for (const auto& [folder, names] : namesByFolder) {
        std::error_code ec;
        // With ec, a folder that cannot be listed ends its loop instead of raising.
        for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
            const std::string entry = it->path().filename().string();
            const std::optional<std::string> name = TemporaryOwnerName(entry);
            if (!name)
                continue;
            // A long name is cut in its temporary's name.
            const auto next = names.lower_bound(*name);
            // One name is enough to test, the first not below the cut one: "repo" lands on
            // "report.txt", and if that did not start with "repo", no later name would.
            if (next != names.end() && next->starts_with(*name))
                found.push_back(folder + "/" + entry);
        }
    }
    return found;
}

}  // namespace tavirel
