// rtf-generator SIZE OUTPUT [--lf] [--seed N]
// Writes a large, realistic RTF document of about SIZE bytes (suffixes k, M,
// G: powers of 1000) to OUTPUT ("-" for standard output).

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <optional>
#include <string>

#include "RtfGenerator.h"

namespace {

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
                 "  SIZE: bytes, or a number followed by k, M or G (powers of 1000)\n"
                 "  OUTPUT: a file, or - for standard output\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    tavirel::bench::RtfGeneratorOptions options;
    std::optional<std::uint64_t> size;
    std::string output;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--lf") {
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

    std::FILE* file = output == "-" ? stdout : std::fopen(output.c_str(), "wb");
    if (file == nullptr) {
        std::cerr << "rtf-generator: " << output << ": " << std::strerror(errno) << "\n";
        return 1;
    }
    bool failed = false;
    tavirel::bench::GenerateRtf(options, [&](std::string_view chunk) {
        failed = failed || std::fwrite(chunk.data(), 1, chunk.size(), file) != chunk.size();
    });
    failed = std::fflush(file) != 0 || failed;
    if (file != stdout)
        failed = std::fclose(file) != 0 || failed;
    if (failed) {
        std::cerr << "rtf-generator: " << output << ": " << std::strerror(errno) << "\n";
        return 1;
    }
    return 0;
}
