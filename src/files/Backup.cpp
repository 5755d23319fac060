#include "files/Backup.h"

#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <vector>

#include "convert/Error.h"
#include "convert/Translation.h"
#include "files/AtomicFile.h"
#include "files/Paths.h"
#include "files/SystemReason.h"

namespace tavirel {
namespace {

bool Exists(const std::string& path)
{
    struct stat st { };
    return ::lstat(path.c_str(), &st) == 0;
}

// Renames from to to unless to exists; false when it does.
bool RenameWithoutReplacing(const std::string& from, const std::string& to)
{
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno == EEXIST)
        return false;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // A file system that cannot refuse to replace: a link then does.
    if (::link(from.c_str(), to.c_str()) != 0)
        return false;
    ::unlink(from.c_str());
    return true;
}

// Whether the two names are links to one file (a symbolic link is a file of its own).
bool SameFile(const std::string& a, const std::string& b)
{
    struct stat x {
    }, y{};
    return ::lstat(a.c_str(), &x) == 0 && ::lstat(b.c_str(), &y) == 0 && x.st_dev == y.st_dev && x.st_ino == y.st_ino;
}

}  // namespace

int LinkFile(const char* from, const char* to)
{
    return ::linkat(AT_FDCWD, from, AT_FDCWD, to, AT_SYMLINK_FOLLOW) == 0 ? 0 : errno;
}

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

PendingBackup::PendingBackup(const std::string& file, const std::string& suffix, LinkFunction link)
    : backup_(file + suffix)
{
    struct stat st { };
    if (NameOf(backup_).size() > NAME_MAX)
        Fail(ENAMETOOLONG);
    if (::stat(backup_.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        Fail(EISDIR);
    if (Exists(backup_))
        RequireReadableFile(backup_);  // a pipe would make the comparison wait for ever
    for (int attempt = 0; attempt < 100 && hidden_.empty(); ++attempt) {
        const std::string name = TemporaryPathFor(file);
        const int linked = link(file.c_str(), name.c_str());
        if (linked == 0) {
            hidden_ = name;
        } else if (linked == EPERM || linked == EMLINK || linked == ENOTSUP || linked == EXDEV) {
            std::error_code ec;
            if (!std::filesystem::copy_file(file, name, ec))
                if (ec != std::errc::file_exists)
                    Fail(ec.value());
            if (!ec)
                hidden_ = name;
        } else if (linked == ENOENT) {
            return;  // nothing to keep: the rewrite reports the missing file
        } else if (linked != EEXIST) {
            Fail(linked);
        }
    }
    if (hidden_.empty())
        Fail(EEXIST);
}

PendingBackup::~PendingBackup()
{
    if (!hidden_.empty())
        ::unlink(hidden_.c_str());
}

PendingBackup::Kept PendingBackup::Keep()
{
    if (hidden_.empty())
        return {};
    // The latest backup: the highest of file + suffix + .1, .2..., else
    // file + suffix; a new numbered one takes the number after it.
    std::string latest = Exists(backup_) ? backup_ : std::string();
    unsigned number = 1;  // of the next numbered name
    {
        const std::string prefix = NameOf(backup_) + ".";
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(FolderOf(backup_), ec)) {
            const std::string name = entry.path().filename().string();
            if (!name.starts_with(prefix) || name.size() == prefix.size() || name.size() - prefix.size() > 9 ||
                !std::ranges::all_of(name.substr(prefix.size()), [](char c) { return c >= '0' && c <= '9'; }) ||
                name[prefix.size()] == '0')
                continue;
            const auto n = static_cast<unsigned>(std::stoul(name.substr(prefix.size())));
            if (n >= number) {
                number = n + 1;
                latest = backup_ + "." + std::to_string(n);
            }
        }
    }
    if (!latest.empty())
        RequireReadableFile(latest);
    std::string name = latest.empty() ? backup_ : latest;
    if (!latest.empty() && SameFile(latest, hidden_)) {
        // The latest backup is another name of the file itself (a hard
        // link, as a run killed between giving the backup its name and
        // replacing the file leaves it): it holds these bytes already, and
        // keeps them once the file is replaced. Renaming one link over
        // another would do nothing and leave the hidden name behind.
        ::unlink(hidden_.c_str());
        hidden_.clear();
        return {name, false};
    }
    const bool besideOther = !latest.empty() && !SameBytes(latest, hidden_);
    if (!besideOther) {
        if (::rename(hidden_.c_str(), name.c_str()) != 0)
            Fail(errno);
    } else {
        // Another run may take the free name meanwhile: then the one after it.
        for (int attempt = 0;; ++attempt, ++number) {
            name = backup_ + "." + std::to_string(number);
            errno = 0;
            if (RenameWithoutReplacing(hidden_, name))
                break;
            if (errno != EEXIST || attempt >= 1000)
                Fail(errno != 0 ? errno : EEXIST);
        }
    }
    hidden_.clear();
    SyncFolderOf(name);
    return {name, besideOther};
}

void PendingBackup::RequireReadableFile(const std::string& path)
{
    struct stat st { };
    if (::stat(path.c_str(), &st) != 0)
        return;  // a dangling link: a name taken, whose content is none
    if (!S_ISREG(st.st_mode))
        Fail(S_ISDIR(st.st_mode) ? SystemReason(EISDIR) : Tr(u"Ce n'est pas un fichier ordinaire"));
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        Fail(errno);
    ::close(fd);
}

void PendingBackup::Fail(std::u16string_view reason)
{
    throw Error(
        FormatMessage(Tr(u"Impossible de créer la sauvegarde %s."), Quoted(backup_)) + u' ' + std::u16string(reason));
}

void PendingBackup::Fail(int problem)
{
    throw Error(
        FormatMessage(Tr(u"Impossible de créer la sauvegarde %s."), Quoted(backup_)) + u' ' + SystemReason(problem));
}

}  // namespace tavirel
