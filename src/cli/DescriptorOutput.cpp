/*
 * Collects output in a fixed buffer and writes it to the descriptor when the buffer is full, when
 * the stream is flushed and when the buffer is destroyed. The first error is kept and stops all
 * later writing, so WriteFailureReason can still explain it afterwards. The descriptor itself is
 * never closed here.
 */
#include "cli/DescriptorOutput.h"

#include <unistd.h>

#include <cerrno>

#include "convert/Utf.h"
#include "files/SystemReason.h"

namespace tavirel {

DescriptorBuffer::DescriptorBuffer(int fd) : fd_(fd) { setp(buffer_.data(), buffer_.data() + buffer_.size()); }

DescriptorBuffer::~DescriptorBuffer() { Drain(); }

bool DescriptorBuffer::Drain()
{
    const char* next = pbase();
    while (next < pptr() && failure_ == 0) {
        const ssize_t n = ::write(fd_, next, static_cast<std::size_t>(pptr() - next));
        if (n < 0 && errno == EINTR)
            continue;
        // A write of 0 bytes sets no errno and could repeat for ever, so it counts as an
        // input/output error.
        if (n <= 0)
            failure_ = n < 0 ? errno : EIO;
        else
            next += n;
    }
    // What could not be written is dropped: the stream has failed for good.
    setp(buffer_.data(), buffer_.data() + buffer_.size());
    return failure_ == 0;
}

DescriptorBuffer::int_type DescriptorBuffer::overflow(int_type c)
{
    if (!Drain())
        return traits_type::eof();
    // Drain has just emptied the buffer, so there is room for c. An eof here asks for a flush
    // alone.
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
        *pptr() = traits_type::to_char_type(c);
        pbump(1);
    }
    return traits_type::not_eof(c);
}

int DescriptorBuffer::sync() { return Drain() ? 0 : -1; }

std::string WriteFailureReason(const std::ostream& out)
{
    const auto* buffer = dynamic_cast<const DescriptorBuffer*>(out.rdbuf());
    return buffer && buffer->failure() != 0 ? ToUtf8(SystemReason(buffer->failure())) : std::string();
}

}  // namespace tavirel
