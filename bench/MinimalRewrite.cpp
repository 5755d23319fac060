// minimal-rewrite INPUT OUTPUT KEY=OLD=NEW...
// The least a rewrite of page geometry has to do, as a yardstick for
// tavirel-cli apply: read the bytes a megabyte at a time, find each backslash
// followed by one of the given control words and the old number, write the
// new number instead, write every line break as CR LF, then fsync a
// temporary file and rename it over OUTPUT. No RTF knowledge, no encodings,
// no checks beyond what the system calls report.

#include <emmintrin.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Change {
    std::string from;  // "\margl1800"
    std::string to;  // "\margl1418"
};

bool WriteAll(int fd, const char* p, std::size_t n)
{
    while (n > 0) {
        const ssize_t w = ::write(fd, p, n);
        if (w <= 0)
            return false;
        p += w;
        n -= static_cast<std::size_t>(w);
    }
    return true;
}

// The next backslash, CR or LF, sixteen bytes at a time.
const char* FindSpecial(const char* p, const char* end)
{
    const __m128i backslash = _mm_set1_epi8('\\'), cr = _mm_set1_epi8('\r'), lf = _mm_set1_epi8('\n');
    for (; end - p >= 16; p += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const int mask = _mm_movemask_epi8(
            _mm_or_si128(_mm_cmpeq_epi8(v, backslash), _mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, lf))));
        if (mask != 0)
            return p + __builtin_ctz(static_cast<unsigned>(mask));
    }
    while (p < end && *p != '\\' && *p != '\r' && *p != '\n')
        ++p;
    return p;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: minimal-rewrite INPUT OUTPUT KEY=OLD=NEW...\n");
        return 2;
    }
    std::vector<Change> changes;
    for (int i = 3; i < argc; ++i) {
        const std::string arg = argv[i];
        const auto a = arg.find('='), b = arg.rfind('=');
        changes.push_back({"\\" + arg.substr(0, b), "\\" + arg.substr(0, a) + arg.substr(b + 1)});
        changes.back().from.erase(a + 1, 1);  // "\key=old" -> "\keyold"
    }
    const int in = ::open(argv[1], O_RDONLY);
    const std::string temp = std::string(argv[2]) + ".tmp";
    const int out = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (in < 0 || out < 0) {
        std::perror("minimal-rewrite");
        return 1;
    }
    constexpr std::size_t kPiece = 1 << 20;
    std::vector<char> buffer(kPiece + 64);
    std::string result;
    result.reserve(2 * kPiece + 64);
    std::size_t kept = 0;  // bytes carried over: a control word cut by the end of a piece
    bool afterCr = false;
    for (;;) {
        const ssize_t n = ::read(in, buffer.data() + kept, kPiece);
        if (n < 0)
            return 1;
        const std::size_t size = kept + static_cast<std::size_t>(n);
        const bool last = n == 0;
        const char* p = buffer.data();
        const char* end = p + size;
        // Stop short of the last few bytes unless at the end: a word may be cut.
        const char* stop = last ? end : end - std::min<std::size_t>(size, 32);
        result.clear();
        while (p < stop) {
            const char* special = FindSpecial(p, stop);
            result.append(p, special);
            if (special != p)
                afterCr = false;
            p = special;
            if (p >= stop)
                break;
            if (*p == '\r' || *p == '\n') {
                if (*p == '\r' || !afterCr)
                    result.append("\r\n");
                afterCr = *p == '\r';
                ++p;
                continue;
            }
            afterCr = false;
            bool replaced = false;
            for (const Change& c : changes) {
                const std::size_t len = c.from.size();
                if (static_cast<std::size_t>(end - p) >= len && std::memcmp(p, c.from.data(), len) == 0 &&
                    (p + len == end || *(p + len) < '0' || *(p + len) > '9')) {
                    result.append(c.to);
                    p += len;
                    replaced = true;
                    break;
                }
            }
            if (!replaced)
                result.push_back(*p++);
        }
        if (last && !result.empty() && result.back() != '\n')
            result.append("\r\n");
        if (!WriteAll(out, result.data(), result.size()))
            return 1;
        kept = static_cast<std::size_t>(end - p);
        std::memmove(buffer.data(), p, kept);
        if (last)
            break;
    }
    if (::fsync(out) != 0 || ::close(out) != 0 || ::rename(temp.c_str(), argv[2]) != 0) {
        std::perror("minimal-rewrite");
        return 1;
    }
    ::close(in);
    return 0;
}
