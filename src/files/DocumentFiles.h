#pragma once
// Opening a document for reading and writing a document out, with the
// messages the user sees. Neither ever blocks on a pipe or a device given as
// a document.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "files/AtomicFile.h"
#include "files/ByteStreams.h"

namespace tavirel {

// "Impossible d'ouvrir le fichier "FULL PATH". " and reason: why a file
// could not be opened or read, in the same words for documents, settings and
// lists of files.
std::u16string CannotOpenMessage(const std::string& path, std::u16string_view reason);

// A regular file opened for reading. A folder, pipe, socket or device is
// refused without being opened ("Ce n'est pas un fichier ordinaire", or the
// system's reason for a folder), so nothing ever waits on it. Raises
// "Impossible d'ouvrir le fichier "…". " and the reason, when opening or
// reading fails.
class InputFile final : public ByteSource {
public:
    explicit InputFile(const std::string& path);
    ~InputFile() override;
    InputFile(InputFile&& other) noexcept;
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;
    InputFile& operator=(InputFile&&) = delete;

    // The same without raising: the file, or nothing and why in error (the
    // system's error number; EISDIR for a folder, NotRegularFile for a pipe,
    // socket or device).
    static std::optional<InputFile> TryOpen(const std::string& path, int& error);
    static constexpr int NotRegularFile = -1;

    std::uint64_t size() const { return size_; }
    std::size_t read(char* buffer, std::size_t capacity) override;

private:
    InputFile(const std::string& path, int fd, std::uint64_t size) : path_(path), fd_(fd), size_(size) { }

    std::string path_;
    int fd_ = -1;
    std::uint64_t size_ = 0;
};

// A document written out: to a temporary file beside the target, renamed over
// it on commit (see AtomicFileWriter). Raises "Impossible de créer le fichier
// "…". " and the reason, or "Erreur d'écriture dans le flux : "…". " and the
// reason; the target is
// then left as it was and nothing stays behind.
class OutputFile {
public:
    explicit OutputFile(const std::string& path);

    void Write(std::string_view bytes) { writer_.Write(bytes); }
    void Commit(const AtomicFileWriter::BeforeReplace& beforeReplace = {}) { writer_.Commit(beforeReplace); }
    ByteSink Sink()
    {
        return [this](std::string_view bytes) { Write(bytes); };
    }

private:
    AtomicFileWriter writer_;
};

// Raises "Mémoire insuffisante" when bytes more bytes cannot be held in
// memory beside what the system already uses.
void RequireMemoryFor(std::uint64_t bytes);

}  // namespace tavirel
