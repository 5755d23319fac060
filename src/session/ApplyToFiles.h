#pragma once
// Applying the desired values to files named on a command line: where each
// copy goes, which files are named twice, and an in-place rewrite that can
// keep the original as a backup. The single-file rewrite, RewriteDocument, is
// in session/DocumentSession.h; what the file system says about the names,
// in files/FileSystem.h.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "session/DocumentSession.h"
#include "session/PageMode.h"

namespace tavirel {

// What a batch does with each file it is given.
struct BatchPlan {
    // Where each file's copy goes: the file itself, or the folder's file of
    // the same name.
    std::vector<std::string> targets;
    // A file already named earlier in the batch is skipped: rewriting it
    // twice would race, and a second backup would keep the first one's
    // result. In place, "the same" is the same name in the same folder (see
    // EntryIdentity), whatever the path text: two hard links to one file are
    // two names, each rewritten, as sed -i does. Into a folder, it is the
    // same copy name.
    std::vector<bool> skipped;
    // With a folder: the earlier, different file whose copy has the same
    // name; writing this one is refused (see RefuseClash).
    std::vector<std::optional<std::size_t>> clashesWith;
};

// Plans a batch that rewrites files in place (no folder) or writes their
// copies into folder. Never raises; a file that cannot be looked at counts by
// its path, and its own error comes when it is read.
BatchPlan PlanBatch(const std::vector<std::string>& files, const std::optional<std::string>& folder);

// Raises "Le fichier "TARGET" est déjà la copie de "FILE"".
[[noreturn]] void RefuseClash(const std::string& target, const std::string& earlierFile);

// What an in-place rewrite did.
struct InPlaceReport {
    RewriteReport rewrite;
    // The name the replaced state of the file took, when its plain backup
    // name (file + suffix) or the latest numbered one held another state,
    // which stays (see PendingBackup::Keep); empty otherwise.
    std::string numberedBackup;
};

// Rewrites file in place with the desired values (see RewriteDocument). With
// a backup suffix and a regular file, the original is first kept beside the
// file under a hidden name (see PendingBackup); once the rewritten copy is
// whole on disk, that name becomes its backup name (file + suffix, or the
// next numbered one when the latest backup holds other bytes) and only then
// is file replaced: whenever the process stops, every earlier state is under
// file or under a backup name. A file the rewrite would leave byte for byte
// as it is stays untouched, and so do its backups. Raises RewriteDocument's
// errors, or "Impossible de créer la sauvegarde "…". " and the reason
// (a backup name that is another name of file itself is one).
InPlaceReport RewriteInPlace(const std::string& file, const DesiredValues& values, const PageMode& mode,
    const std::optional<std::string>& backupSuffix);
// RewriteInPlace of a document already read by ScanForApply in mode.
// With faults, see RewriteDocument.
InPlaceReport RewriteInPlace(const ScannedDocument& scanned, const DesiredValues& values, const PageMode& mode,
    const std::optional<std::string>& backupSuffix, std::vector<PageFault>* faults = nullptr);

}  // namespace tavirel
