#pragma once
// Replaces a file's content without ever leaving it half-written: the bytes go
// to a new hidden temporary file beside the target (see TemporaryPathFor,
// created exclusively), are flushed to disk, and the temporary file is
// renamed over the target. A symbolic link is followed, so its target is
// replaced, not the link. An existing target keeps its permission bits, its
// access control list and its "user." extended attributes (and its owner
// when the user may give it); a new one gets the umask's. A path that names
// neither a regular file nor a folder (a device, a pipe, /dev/stdout) is
// written directly, without waiting for a reader. Any failure removes the
// temporary file and leaves the target as it was.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace tavirel {

class AtomicFileWriter {
public:
    enum class Failure { Create, Write };

    // The callback receives each failure with the system's error number; it
    // must raise the caller's error (it is not expected to return).
    using FailureHandler = std::function<void(Failure, int errorNumber)>;

    AtomicFileWriter(std::string path, FailureHandler onFailure);
    ~AtomicFileWriter();
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    // Called once the temporary file is whole and on disk, just before it
    // replaces the target, with the temporary file's path: false keeps the
    // target as it is (the temporary file is removed); an error it raises
    // leaves the target as it was and removes the temporary file.
    using BeforeReplace = std::function<bool(const std::string& temporary)>;

    void Write(std::string_view bytes);
    // Flushes, renames over the target (unless beforeReplace says not to),
    // and syncs the folder.
    void Commit(const BeforeReplace& beforeReplace = {});

private:
    [[noreturn]] void Fail(Failure failure, int errorNumber);

    std::string path_;  // as given
    std::string targetPath_;  // after following symbolic links
    std::string tempPath_;
    FailureHandler onFailure_;
    int fd_ = -1;
    std::uint64_t written_ = 0;
    std::uint64_t writebackFrom_ = 0;  // what is written before it is on its way to disk
    static constexpr std::uint64_t kWritebackStep = 8 << 20;
};

// Makes the renames and links made in path's folder durable, as far as the
// system allows. Never raises.
void SyncFolderOf(const std::string& path);

// What every temporary file of Tavirel carries after its file's name.
inline constexpr char TemporaryMark[] = "tavirel-";

// A hidden temporary name beside target, named after it so that a user (or a
// later run) can tell whose it is: ".NAME.tavirel-XXXXXX" in target's folder,
// with six unpredictable characters and NAME cut (at a UTF-8 character
// boundary) so that the whole fits the folder's name limit. Every atomic
// replace and every backup in progress uses it.
std::string TemporaryPathFor(const std::string& target);

// The name (perhaps cut) a file name in a folder listing stands for when it
// is one of the temporaries TemporaryPathFor makes; nothing otherwise.
std::optional<std::string> TemporaryOwnerName(std::string_view entry);

}  // namespace tavirel
