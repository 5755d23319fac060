#include "files/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <random>
#include <utility>

#include "convert/Error.h"
#include "convert/Translation.h"
#include "convert/Utf.h"
#include "files/Paths.h"

namespace tavirel {
namespace {

// A temporary's name: ".", its file's name, ".", TemporaryMark, then this
// many unpredictable characters.
constexpr std::size_t kRandomLength = 6;

std::string RandomSuffix()
{
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device random;
    std::string suffix(kRandomLength, 'A');
    for (char& c : suffix)
        c = kAlphabet[random() % (sizeof kAlphabet - 1)];
    return suffix;
}

}  // namespace

std::string TemporaryPathFor(const std::string& target)
{
    const std::string folder = FolderOf(target);
    long nameMax = ::pathconf(folder.c_str(), _PC_NAME_MAX);
    if (nameMax <= 0)
        nameMax = NAME_MAX;
    // The leading ".", the "." before the mark, the mark and six characters.
    constexpr std::size_t kAdded = 2 + sizeof TemporaryMark - 1 + kRandomLength;
    const auto limit = static_cast<std::size_t>(nameMax);
    const std::size_t room = limit > kAdded + 8 ? limit - kAdded : 8;
    std::string name = NameOf(target);
    if (name.size() > room) {
        std::size_t cut = room;
        while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80)
            --cut;  // not inside a UTF-8 character
        name.resize(cut);
    }
    return folder + "/." + name + "." + TemporaryMark + RandomSuffix();
}

std::optional<std::string> TemporaryOwnerName(std::string_view entry)
{
    const std::string mark = std::string(".") + TemporaryMark;
    const std::size_t at = entry.rfind(mark);
    if (!entry.starts_with('.') || at == std::string_view::npos || at < 1 ||
        entry.size() != at + mark.size() + kRandomLength)
        return std::nullopt;
    return std::string(entry.substr(1, at - 1));
}

namespace {

// The attributes a replaced file keeps besides its mode: its access control
// list and the user's own extended attributes. Security labels and the like
// belong to the system, which gives the new file its own.
bool KeptAttribute(std::string_view name) { return name == "system.posix_acl_access" || name.starts_with("user."); }

// Copies the kept attributes of the file at from to the open file to, as far
// as the file systems allow; a file system without them loses nothing else.
void CopyKeptAttributes(const std::string& from, int to)
{
    std::string names(1024, '\0');
    ssize_t length = 0;
    while ((length = ::listxattr(from.c_str(), names.data(), names.size())) < 0 && errno == ERANGE)
        names.resize(names.size() * 4);
    if (length <= 0)
        return;
    names.resize(static_cast<std::size_t>(length));
    std::string value;
    for (std::size_t at = 0; at < names.size();) {
        const std::string name(names.c_str() + at);
        at += name.size() + 1;
        if (!KeptAttribute(name))
            continue;
        const ssize_t size = ::getxattr(from.c_str(), name.c_str(), nullptr, 0);
        if (size < 0)
            continue;
        value.resize(static_cast<std::size_t>(size));
        const ssize_t got = ::getxattr(from.c_str(), name.c_str(), value.data(), value.size());
        if (got >= 0)
            ::fsetxattr(to, name.c_str(), value.data(), static_cast<std::size_t>(got), 0);
    }
}

}  // namespace

AtomicFileWriter::AtomicFileWriter(std::string path, FailureHandler onFailure)
    : path_(std::move(path)), onFailure_(std::move(onFailure))
{
    struct stat st { };
    // Whatever the path finally names, as the kernel follows its links: a
    // magic link such as /dev/stdout names a pipe that has no path of its own.
    if (::stat(path_.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        if (S_ISDIR(st.st_mode))
            Fail(Failure::Create, EISDIR);
        // A device, pipe or socket cannot be replaced: write to it directly,
        // without waiting for a reader to come.
        fd_ = ::open(path_.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
        if (fd_ < 0)
            Fail(Failure::Create, errno);
        ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) & ~O_NONBLOCK);
        return;
    }

    targetPath_ = ResolveLinks(path_);
    const bool exists = ::stat(targetPath_.c_str(), &st) == 0;
    if (exists && !S_ISREG(st.st_mode))
        Fail(Failure::Create, S_ISDIR(st.st_mode) ? EISDIR : EINVAL);  // changed meanwhile
    if (exists) {
        // Refuse a target the user may not write, before anything is created.
        const int probe = ::open(targetPath_.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
        if (probe < 0)
            Fail(Failure::Create, errno);
        ::close(probe);
    } else if (errno != ENOENT) {
        Fail(Failure::Create, errno);
    }

    // Mode 0666 lets the kernel apply the umask (and a folder's default ACL)
    // to a new file; reading the umask would mean setting it, which another
    // thread could see.
    for (int attempt = 0; fd_ < 0; ++attempt) {
        std::string temporary = TemporaryPathFor(targetPath_);
        fd_ = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
        if (fd_ >= 0)
            tempPath_ = std::move(temporary);
        else if (errno != EEXIST || attempt >= 100)
            Fail(Failure::Create, errno);
    }
    if (exists) {
        // Ownership can only be kept by a privileged user; the mode always.
        [[maybe_unused]] const int owned = ::fchown(fd_, st.st_uid, st.st_gid);
        ::fchmod(fd_, st.st_mode & 07777);
        // After the mode, since an access control list sets the group bits.
        CopyKeptAttributes(targetPath_, fd_);
    }
}

AtomicFileWriter::~AtomicFileWriter()
{
    if (fd_ >= 0)
        ::close(fd_);
    if (!tempPath_.empty())
        ::unlink(tempPath_.c_str());
}

void AtomicFileWriter::Write(std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            Fail(Failure::Write, errno);
        if (n == 0)
            Fail(Failure::Write, ENOSPC);
        bytes.remove_prefix(static_cast<std::size_t>(n));
        written_ += static_cast<std::uint64_t>(n);
    }
    // Let the disk write the temporary file while the rest is produced, so
    // that the flush before the rename has little left to wait for. Only a
    // hint: an error in this writing is reported by that flush.
    if (!tempPath_.empty() && written_ - writebackFrom_ >= kWritebackStep) {
        ::sync_file_range(fd_, static_cast<off_t>(writebackFrom_), static_cast<off_t>(written_ - writebackFrom_),
            SYNC_FILE_RANGE_WRITE);
        writebackFrom_ = written_;
    }
}

void AtomicFileWriter::Commit(const BeforeReplace& beforeReplace)
{
    if (tempPath_.empty()) {  // written in place
        const int fd = std::exchange(fd_, -1);
        if (::close(fd) != 0)
            Fail(Failure::Write, errno);
        return;
    }
    if (::fsync(fd_) != 0)
        Fail(Failure::Write, errno);
    const int fd = std::exchange(fd_, -1);
    if (::close(fd) != 0)
        Fail(Failure::Write, errno);
    if (beforeReplace && !beforeReplace(tempPath_)) {
        ::unlink(std::exchange(tempPath_, std::string()).c_str());
        return;
    }
    if (::rename(tempPath_.c_str(), targetPath_.c_str()) != 0)
        Fail(Failure::Create, errno);
    tempPath_.clear();
    SyncFolderOf(targetPath_);  // a failure here loses nothing
}

void SyncFolderOf(const std::string& path)
{
    const int dir = ::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

void AtomicFileWriter::Fail(Failure failure, int errorNumber)
{
    if (fd_ >= 0)
        ::close(std::exchange(fd_, -1));
    if (!tempPath_.empty()) {
        ::unlink(tempPath_.c_str());
        tempPath_.clear();
    }
    onFailure_(failure, errorNumber);
    throw Error(Tr(u"Erreur d'écriture dans le flux"));  // a handler that did not raise
}

}  // namespace tavirel
