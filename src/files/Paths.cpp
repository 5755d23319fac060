/*
 * Cuts paths into name and folder, writes them for messages and plain output, and asks the system
 * what stands behind them. NameOf, FolderOf and EscapedName work on the text alone; the others
 * consult the file system or the current folder. FolderOf also anchors relative link targets for
 * ResolveLinks and gives FileExists the folder to list. A system call that fails there becomes an
 * ordinary result: false, the path reached so far, or the path as given.
 */
#include "files/Paths.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "convert/Utf.h"

namespace tavirel {

std::string NameOf(const std::string& path)
{
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string FolderOf(const std::string& path)
{
    const auto slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    // The root keeps its slash: in "/a.rtf" the last '/' is at 0, and cutting there would leave an
    // empty string.
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string EscapedName(const std::string& path)
{
    std::string shown;
    for (const char c : path) {
        // A plain char may be signed: bytes of UTF-8 letters would then be negative and get
        // escaped.
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte != 0x7F) {
            shown += c;
        } else if (c == '\n') {
            shown += "\\n";
        } else if (c == '\t') {
            shown += "\\t";
        } else if (c == '\r') {
            shown += "\\r";
        } else {
            static constexpr char kHex[] = "0123456789abcdef";
            shown += "\\x";
            shown += kHex[byte >> 4];
            shown += kHex[byte & 0xF];
        }
    }
    return shown;
}

std::u16string Quoted(const std::string& path) { return u"\"" + FromUtf8(FullPath(path)) + u"\""; }

std::string ResolveLinks(const std::string& path)
{
    std::string current = path;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st { };
        if (::lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return current;
        // Some file systems report size 0 for a link, hence 4096. The extra byte tells a whole
        // target from a cut one, since readlink cuts silently.
        std::string target(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 4096) + 1, '\0');
        const ssize_t n = ::readlink(current.c_str(), target.data(), target.size());
        if (n < 0 || static_cast<std::size_t>(n) >= target.size())
            return current;
        target.resize(static_cast<std::size_t>(n));
        // A relative target counts from the link's own folder: "/x/l" leading to "b" gives "/x/b".
        current = target.starts_with('/') ? target : FolderOf(current) + "/" + target;
    }
    return current;  // a loop: the open that follows reports it
}

bool FileExists(const std::string& path)
{
    struct stat st { };
    if (::lstat(path.c_str(), &st) != 0) {
        if (errno == ENOENT || errno == ENOTDIR || errno == ENAMETOOLONG || errno == EINVAL)
            return false;
        DIR* dir = ::opendir(FolderOf(path).c_str());
        if (dir == nullptr)
            return false;
        const std::string name = NameOf(path);
        bool listed = false;
        while (const dirent* entry = ::readdir(dir))
            if (name == entry->d_name) {
                listed = entry->d_type != DT_DIR;
                break;
            }
        ::closedir(dir);
        return listed;
    }
    if (S_ISDIR(st.st_mode))
        return false;
    if (!S_ISLNK(st.st_mode))
        return true;
    if (::stat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode))
        return false;
    // O_NONBLOCK keeps the open from waiting for a writer when the link leads to a FIFO.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

std::string FullPath(const std::string& path)
{
    std::error_code ec;
    const std::filesystem::path absolute = std::filesystem::absolute(path, ec);
    return ec ? path : absolute.lexically_normal().string();
}

}  // namespace tavirel
