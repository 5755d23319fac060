#pragma once
// What the file system says about the files a batch names: which names are
// the same file, whether a folder is there, and what a killed run left.

#include <string>
#include <vector>

namespace tavirel {

// A file as the system knows it: "device:inode", or "path:" and the path
// when it cannot be looked at.
std::string FileIdentity(const std::string& path);

// A name in a folder as the system knows it, after following symbolic
// links: the folder's "device:inode", "/" and the name; or "path:" and the
// path when the folder cannot be looked at.
std::string EntryIdentity(const std::string& path);

// Whether path names a regular file (symbolic links followed).
bool IsRegularFile(const std::string& path);

// Raises "Impossible d'ouvrir le dossier "…". " and the system's reason when
// folder is missing or not a folder.
void RequireFolder(const std::string& folder);

// The hidden temporaries (see TemporaryPathFor) beside the given files and
// named after one of them: what a killed run left. One listing per folder;
// never raises.
std::vector<std::string> LeftoverTemporaries(const std::vector<std::string>& files);

}  // namespace tavirel
