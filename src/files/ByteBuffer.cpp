/*
 * Takes the block from aligned_alloc or malloc depending on its size; data_ then owns it, and its
 * deleter calls free for either kind.
 */
#include "files/ByteBuffer.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstring>
#include <new>

namespace tavirel {
namespace {

constexpr std::size_t kHugePage = std::size_t{2} << 20;

}  // namespace

ByteBuffer::ByteBuffer(std::size_t size)
{
    void* block = nullptr;
    if (size >= kHugePage) {
        if (size > SIZE_MAX - kHugePage)
            throw std::bad_alloc();
        // aligned_alloc wants a multiple of the alignment: 3 MiB becomes 4 MiB, while size_ keeps
        // the 3 MiB asked for.
        const std::size_t rounded = (size + kHugePage - 1) / kHugePage * kHugePage;
        block = std::aligned_alloc(kHugePage, rounded);
        if (block != nullptr)
            ::madvise(block, rounded, MADV_HUGEPAGE);  // only a wish: small pages still work
    } else {
        // malloc(0) may return null, which would pass for a failure below.
        block = std::malloc(size > 0 ? size : 1);
    }
    if (block == nullptr)
        throw std::bad_alloc();
    data_.reset(static_cast<char*>(block));
    size_ = size;
}

ByteBuffer::ByteBuffer(const ByteBuffer& other) : ByteBuffer(other.size_)
{
    if (size_ > 0)
        std::memcpy(data_.get(), other.data_.get(), size_);
}

ByteBuffer& ByteBuffer::operator=(const ByteBuffer& other)
{
    // The copy is made first, so a failed allocation leaves this buffer untouched.
    if (this != &other)
        *this = ByteBuffer(other);
    return *this;
}

}  // namespace tavirel
