/*
 * Serves bytes from a view it does not own, so their memory must outlive it.
 */
#include "files/ByteStreams.h"

#include <algorithm>

namespace tavirel {

std::size_t MemorySource::read(char* buffer, std::size_t capacity)
{
    const std::size_t n = std::min(capacity, rest_.size());
    std::copy_n(rest_.data(), n, buffer);
    rest_.remove_prefix(n);
    return n;
}

}  // namespace tavirel
