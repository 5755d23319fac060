#include "session/ApplyToFiles.h"

#include <map>
#include <utility>
#include <vector>

#include "convert/Error.h"
#include "convert/Translation.h"
#include "convert/Utf.h"
#include "files/Backup.h"
#include "files/FileSystem.h"
#include "files/Paths.h"
#include "session/DocumentSession.h"

namespace tavirel {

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

InPlaceReport RewriteInPlace(const std::string& file, const DesiredValues& values, const PageMode& mode,
    const std::optional<std::string>& backupSuffix)
{
    if (!backupSuffix || !IsRegularFile(file)) {
        // Without a backup, or with nothing a backup could keep: the rewrite
        // gives the reason (a folder, a missing file).
        return {RewriteDocument(file, file, values, mode, Overwrite::Replace), {}};
    }
    return RewriteInPlace(ScanForApply(file, mode), values, mode, backupSuffix);
}

InPlaceReport RewriteInPlace(const ScannedDocument& scanned, const DesiredValues& values, const PageMode& mode,
    const std::optional<std::string>& backupSuffix, std::vector<PageFault>* faults)
{
    const std::string& file = scanned.path;
    InPlaceReport report;
    if (!backupSuffix || !IsRegularFile(file)) {
        // Without a backup, or with nothing a backup could keep: the rewrite
        // gives the reason (a folder, a missing file).
        report.rewrite = RewriteDocument(scanned, file, values, mode, Overwrite::Replace, {}, faults);
        return report;
    }
    // The original stays under file until its backup name holds it too, so
    // that whenever the process stops, it is under one of the two names.
    PendingBackup backup(file, *backupSuffix);
    report.rewrite = RewriteDocument(
        scanned, file, values, mode, Overwrite::Replace,
        [&](const std::string& rewritten) {
            // Already as asked (a second run, or one after a killed run): the
            // file and its backups stay.
            if (SameBytes(rewritten, file))
                return false;
            const PendingBackup::Kept kept = backup.Keep();
            if (kept.besideOther)
                report.numberedBackup = kept.name;
            return true;
        },
        faults);
    return report;
}

}  // namespace tavirel
