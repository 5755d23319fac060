#pragma once
// An output stream over a file descriptor that remembers why a write failed,
// so that a full disk or a closed pipe on standard output is reported with
// the system's reason instead of being lost.

#include <array>
#include <ostream>
#include <streambuf>
#include <string>

namespace tavirel {

class DescriptorBuffer : public std::streambuf {
public:
    explicit DescriptorBuffer(int fd);
    ~DescriptorBuffer() override;
    DescriptorBuffer(const DescriptorBuffer&) = delete;
    DescriptorBuffer& operator=(const DescriptorBuffer&) = delete;

    // The error number of the first failed write, or 0.
    int failure() const { return failure_; }

protected:
    int_type overflow(int_type c) override;
    int sync() override;

private:
    bool Drain();

    int fd_;
    int failure_ = 0;
    std::array<char, 65536> buffer_{};
};

// The system's reason why writing to out failed, in the user's language; the
// empty text when out is not over a DescriptorBuffer or nothing failed.
std::string WriteFailureReason(const std::ostream& out);

}  // namespace tavirel
