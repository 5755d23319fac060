#pragma once
// Keeping a file's earlier state beside it before it is replaced, without
// ever losing one: an existing backup that holds another state stays, and
// the new one takes the next numbered name.

#include <string>

namespace tavirel {

// Whether the two files hold the same bytes (false when either cannot be read).
bool SameBytes(const std::string& a, const std::string& b);

// Gives from's file the second name to, as link does: 0, else the reason
// (an errno value). LinkFile is the system's; a test passes one that
// refuses, as FAT and exFAT do.
using LinkFunction = int (*)(const char* from, const char* to);
int LinkFile(const char* from, const char* to);

// Keeps the file about to be replaced under a hidden name beside it, named
// after it (see TemporaryPathFor), as a second link to the same bytes (a copy
// where the file system has no links), until Keep gives it its backup name.
// The hidden name goes when the object does, unless Keep gave it its name.
class PendingBackup {
public:
    // Nothing is kept when file is missing (the rewrite reports it). Raises
    // "Impossible de créer la sauvegarde "FILE+SUFFIX". " and the reason (a
    // name too long, a folder), nothing being left behind.
    PendingBackup(const std::string& file, const std::string& suffix, LinkFunction link = LinkFile);
    ~PendingBackup();
    PendingBackup(const PendingBackup&) = delete;
    PendingBackup& operator=(const PendingBackup&) = delete;

    // Gives the kept file its backup name and makes that durable, before the
    // file itself is replaced. The name is file + suffix, unless the latest
    // backup holds other bytes: then that one stays and the kept file takes
    // the next numbered name, file + suffix + ".1", ".2"... (the one after
    // the highest number there, which is the latest backup). A backup name
    // that is not a regular file (a pipe, a socket, a device) or cannot be
    // read is an error, raised at once. A latest backup
    // holding the same bytes is replaced: that loses nothing; one that is
    // another name of the file itself (a hard link) already holds them and
    // stays as it is. Returns the
    // name taken (empty when nothing was kept) and whether it is a new
    // numbered name beside a backup of other bytes. Raises like the
    // constructor.
    struct Kept {
        std::string name;
        bool besideOther = false;
    };
    Kept Keep();

private:
    [[noreturn]] void Fail(int problem);
    [[noreturn]] void Fail(std::u16string_view reason);
    // Raises unless path is a regular file this process may read, without
    // ever waiting on it.
    void RequireReadableFile(const std::string& path);

    std::string backup_;
    std::string hidden_;
};

}  // namespace tavirel
