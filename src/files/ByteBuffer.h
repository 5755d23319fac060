#pragma once
// A block of memory for a whole document's bytes, left as it is until filled.
// A large block is aligned for huge pages and asks the kernel for them:
// filling fresh memory 4 KiB page by page costs a fault each time, which on
// some machines makes reading a gigabyte take seconds instead of a fraction
// of one.

#include <cstddef>
#include <cstdlib>
#include <memory>
#include <string_view>

namespace tavirel {

class ByteBuffer {
public:
    ByteBuffer() = default;
    // size bytes, not initialised. Raises std::bad_alloc.
    explicit ByteBuffer(std::size_t size);
    ByteBuffer(const ByteBuffer& other);
    ByteBuffer& operator=(const ByteBuffer& other);
    ByteBuffer(ByteBuffer&&) noexcept = default;
    ByteBuffer& operator=(ByteBuffer&&) noexcept = default;
    ~ByteBuffer() = default;

    char* data() { return data_.get(); }
    std::size_t size() const { return size_; }
    std::string_view view() const { return {data_.get(), size_}; }

    // Keeps only the first size bytes; never grows.
    void ShrinkTo(std::size_t size)
    {
        if (size < size_)
            size_ = size;
    }

private:
    struct Free {
        void operator()(char* p) const { std::free(p); }
    };
    std::unique_ptr<char, Free> data_;
    std::size_t size_ = 0;
};

}  // namespace tavirel
