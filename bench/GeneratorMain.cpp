// rtf-generator SIZE OUTPUT [--lf] [--seed N]
// rtf-generator --dense WORDS OUTPUT
// Writes a large, realistic RTF document of about SIZE bytes (suffixes k, M,
// G: powers of 1000) to OUTPUT ("-" for standard output); or, with --dense,
// a document of nothing but WORDS page words, "{\rtf1 \margl1418 ... }",
// the worst case of the engine's cost per word.

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <optional>
#include <string>

#include "RtfGenerator.h"

namespace {

// Reads the leading number with stoull and takes what follows it as the suffix: "20M" stops at
// position 2 and gives 20,000,000. A fraction such as "1.5G" leaves ".5G", which matches no
// suffix, so the result is empty, as it is for text without a number or one too large for 64 bits.
std::optional<std::uint64_t> ParseSize(const std::string& text)
{
    std::size_t used = 0;
    std::uint64_t value = 0;
    try {
        value = std::stoull(text, &used);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    const std::string suffix = text.substr(used);
    if (suffix.empty() || suffix == "B")
        return value;
    if (suffix == "k" || suffix == "K" || suffix == "kB" || suffix == "KB")
        return value * 1000;
    if (suffix == "M" || suffix == "MB")
        return value * 1000 * 1000;
    if (suffix == "G" || suffix == "GB")
        return value * 1000 * 1000 * 1000;
    return std::nullopt;
}

int Usage()
{
    std::cerr << "usage: rtf-generator SIZE OUTPUT [--lf] [--seed N]\n"
                 "       rtf-generator --dense WORDS OUTPUT\n"
                 "  SIZE: bytes, or a number followed by k, M or G (powers of 1000)\n"
                 "  OUTPUT: a file, or - for standard output\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    tavirel::bench::RtfGeneratorOptions options;
    std::optional<std::uint64_t> size;
    std::optional<std::uint64_t> denseWords;
    std::string output;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--dense" && i + 1 < argc) {
            denseWords = ParseSize(argv[++i]);
            if (!denseWords)
                return Usage();
            // SIZE has no place in the --dense form. Setting it here makes the next free argument
            // the OUTPUT and satisfies the check after the loop.
            size = 0;
        } else if (arg == "--lf") {
            options.crlf = false;
        } else if (arg == "--seed" && i + 1 < argc) {
            const auto seed = ParseSize(argv[++i]);
            if (!seed)
                return Usage();
            options.seed = *seed;
        } else if (!size) {
            size = ParseSize(arg);
            if (!size)
                return Usage();
        } else if (output.empty()) {
            output = arg;
        } else {
            return Usage();
        }
    }
    if (!size || output.empty())
        return Usage();
    options.size = *size;

    // Binary mode, so that CR LF pairs and single LFs reach the file just as they were generated.
    std::FILE* file = output == "-" ? stdout : std::fopen(output.c_str(), "wb");
    if (file == nullptr) {
        std::cerr << "rtf-generator: " << output << ": " << std::strerror(errno) << "\n";
        return 1;
    }
    // Sticky: after the first short write nothing more is written, though generation runs on to
    // its end, since the sink returns nothing that could stop it.
    bool failed = false;
    const auto write = [&](std::string_view chunk) {
        failed = failed || std::fwrite(chunk.data(), 1, chunk.size(), file) != chunk.size();
    };
    if (denseWords) {
        constexpr std::string_view kWord = "\\margl1418 ";
        constexpr std::uint64_t kBlockWords = 100000;
        // The block is built once and written repeatedly: 100,000 words of 11 bytes, 1.1 MB.
        // 250,000 words go out as two whole blocks and one cut to 550,000 bytes; 0 words leave
        // just the opening and the closing brace.
        std::string block(kBlockWords * kWord.size(), ' ');
        for (std::uint64_t k = 0; k < kBlockWords; ++k)
            kWord.copy(block.data() + k * kWord.size(), kWord.size());
        write("{\\rtf1 ");
        for (std::uint64_t left = *denseWords; left > 0;) {
            const std::uint64_t n = std::min(left, kBlockWords);
            write(std::string_view(block).substr(0, n * kWord.size()));
            left -= n;
        }
        write("}");
    } else {
        tavirel::bench::GenerateRtf(options, write);
    }
    // The call stands left of || so that it runs even after a failed write. Buffered bytes may
    // fail to reach the disk as late as here or in fclose.
    failed = std::fflush(file) != 0 || failed;
    if (file != stdout)
        failed = std::fclose(file) != 0 || failed;
    if (failed) {
        std::cerr << "rtf-generator: " << output << ": " << std::strerror(errno) << "\n";
        return 1;
    }
    return 0;
}
