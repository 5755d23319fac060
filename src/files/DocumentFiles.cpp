#include "files/DocumentFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <utility>

#include "convert/Error.h"
#include "convert/Translation.h"
#include "convert/Utf.h"
#include "files/Paths.h"
#include "files/SystemReason.h"

namespace tavirel {

std::u16string CannotOpenMessage(const std::string& path, std::u16string_view reason)
{
    return FormatMessage(Tr(u"Impossible d'ouvrir le fichier %s."), Quoted(path)) + u" " + std::u16string(reason);
}

namespace {

[[noreturn]] void RaiseOpenError(const std::string& path, std::u16string_view reason)
{
    throw Error(CannotOpenMessage(path, reason));
}

// The memory the system can still give without swapping, from /proc/meminfo.
std::uint64_t AvailableMemory()
{
    std::ifstream meminfo("/proc/meminfo");
    std::string key;
    std::uint64_t kib = 0;
    std::string unit;
    while (meminfo >> key >> kib) {
        std::getline(meminfo, unit);
        if (key == "MemAvailable:")
            return kib * 1024;
    }
    return UINT64_MAX;  // unknown: let the allocation decide
}

// 0 for a regular file, else why it is refused: EISDIR for a folder,
// InputFile::NotRegularFile for a pipe, socket or device.
int RegularFileProblem(const struct stat& st)
{
    if (S_ISDIR(st.st_mode))
        return EISDIR;
    return S_ISREG(st.st_mode) ? 0 : InputFile::NotRegularFile;
}

}  // namespace

std::optional<InputFile> InputFile::TryOpen(const std::string& path, int& error)
{
    // Looked at before it is opened, so that a pipe or a device is never
    // opened at all; checked again once open, in case it was replaced.
    struct stat st { };
    if (::stat(path.c_str(), &st) != 0) {
        error = errno;
        return std::nullopt;
    }
    if ((error = RegularFileProblem(st)) != 0)
        return std::nullopt;
    // Non-blocking all the same: a regular file never waits, and whatever
    // took its place in between must not make the open wait either.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        error = errno;
        return std::nullopt;
    }
    if (::fstat(fd, &st) != 0)
        error = errno;
    else
        error = RegularFileProblem(st);
    if (error != 0) {
        ::close(fd);
        return std::nullopt;
    }
    return InputFile(path, fd, static_cast<std::uint64_t>(st.st_size));
}

InputFile::InputFile(const std::string& path) : path_(path)
{
    int error = 0;
    std::optional<InputFile> file = TryOpen(path, error);
    if (!file)
        RaiseOpenError(path, error == NotRegularFile ? Tr(u"Ce n'est pas un fichier ordinaire") : SystemReason(error));
    std::swap(fd_, file->fd_);
    size_ = file->size_;
}

InputFile::InputFile(InputFile&& other) noexcept
    : path_(std::move(other.path_)), fd_(std::exchange(other.fd_, -1)), size_(other.size_)
{
}

InputFile::~InputFile()
{
    if (fd_ >= 0)
        ::close(fd_);
}

std::size_t InputFile::read(char* buffer, std::size_t capacity)
{
    for (;;) {
        const ssize_t n = ::read(fd_, buffer, capacity);
        if (n >= 0)
            return static_cast<std::size_t>(n);
        if (errno != EINTR)
            RaiseOpenError(path_, SystemReason(errno));
    }
}

OutputFile::OutputFile(const std::string& path)
    : writer_(path, [path](AtomicFileWriter::Failure failure, int errorNumber) {
          // The historical text first, then which file and why.
          if (failure == AtomicFileWriter::Failure::Write)
              throw Error(FormatMessage(Tr(u"Erreur d'écriture dans le flux : \"%s\"."), FromUtf8(FullPath(path))) +
                  u' ' + SystemReason(errorNumber));
          throw Error(FormatMessage(Tr(u"Impossible de créer le fichier \"%s\"."), FromUtf8(FullPath(path))) + u' ' +
              SystemReason(errorNumber));
      })
{
}

void RequireMemoryFor(std::uint64_t bytes)
{
    if (bytes > AvailableMemory())
        throw Error(Tr(u"Mémoire insuffisante"));
}

}  // namespace tavirel
