#pragma once
// Applying the desired values to files named on a command line: where each
// copy goes, which files are named twice, and an in-place rewrite that can
// keep the original as a backup. The single-file rewrite, RewriteDocument, is
// in session/DocumentSession.h.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "engine/MarginValues.h"

namespace tavirel {

// What a batch does with each file it is given.
struct BatchPlan {
    // Where each file's copy goes: the file itself, or the folder's file of
    // the same name.
    std::vector<std::string> targets;
    // A file already named earlier in the batch (the same file, found by its
    // identity, not by its path text) is skipped: rewriting it twice would
    // race, and a second backup would keep the first one's result.
    std::vector<bool> skipped;
    // With a folder: the earlier, different file whose copy has the same
    // name; writing this one is refused (see RefuseClash).
    std::vector<std::optional<std::size_t>> clashesWith;
};

// Plans a batch that rewrites files in place (no folder) or writes their
// copies into folder. Never raises; a file that cannot be looked at counts by
// its path, and its own error comes when it is read.
BatchPlan PlanBatch(const std::vector<std::string>& files, const std::optional<std::string>& folder);

// A file as the system knows it: "device:inode", or "path:" and the path
// when it cannot be looked at.
std::string FileIdentity(const std::string& path);

// Raises "Le fichier "TARGET" est déjà la copie de "FILE"".
[[noreturn]] void RefuseClash(const std::string& target, const std::string& earlierFile);

// Raises "Impossible d'ouvrir le dossier "…". " and the system's reason when
// folder is missing or not a folder.
void RequireFolder(const std::string& folder);

// Rewrites file in place with the desired values (see RewriteDocument). With
// a backup suffix, the original is first kept beside the file under a hidden
// name (a temporary name, see TemporaryPathFor, holding a second link to the
// same bytes, or a copy where links cannot be made) and, once the file is
// rewritten, renamed to file + suffix, replacing an older backup. Raises
// RewriteDocument's errors, or "Impossible de créer la sauvegarde "…". " and
// the reason (then with " ; l'original est gardé dans "…"" when the original
// stays under its hidden name).
void RewriteInPlace(
    const std::string& file, const DesiredValues& values, const std::optional<std::string>& backupSuffix);

}  // namespace tavirel
