#pragma once
// Where bytes come from and where they go, piece by piece: what a document
// is read from and written to, whatever holds it (a file, memory).

#include <cstddef>
#include <functional>
#include <string_view>

namespace tavirel {

// Where a document's bytes come from, in order.
class ByteSource {
public:
    virtual ~ByteSource() = default;
    // Copies up to capacity next bytes into buffer; 0 only at the end.
    // Raises the source's own error.
    virtual std::size_t read(char* buffer, std::size_t capacity) = 0;
};

// The bytes of a document already in memory.
class MemorySource final : public ByteSource {
public:
    explicit MemorySource(std::string_view bytes) : rest_(bytes) { }
    std::size_t read(char* buffer, std::size_t capacity) override;

private:
    std::string_view rest_;
};

// Where a rewritten document's bytes go, piece by piece.
using ByteSink = std::function<void(std::string_view bytes)>;

}  // namespace tavirel
