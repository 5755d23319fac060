#pragma once
// Writes a large RTF document that looks like what a word processor saves: a
// full header (fonts, colours, styles, document information, page geometry),
// many sections with their own page geometry, headers and footers,
// paragraphs of French text in Windows-1252 (raw accented bytes and \'xx
// escapes), and pictures as lines of hexadecimal digits. The same options
// always give the same bytes.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace tavirel::bench {

struct RtfGeneratorOptions {
    std::uint64_t size = 10'000'000;  // bytes wanted; the result overshoots by at most a few kilobytes
    std::uint64_t seed = 0x7A51'2E10'2024'0601ull;
    bool crlf = true;  // CR LF line breaks, as word processors write; LF otherwise
};

// Hands the document to sink in chunks of about a megabyte, in order.
// Returns the number of bytes written.
std::uint64_t GenerateRtf(const RtfGeneratorOptions& options, const std::function<void(std::string_view)>& sink);

// The whole document in memory.
std::string GenerateRtf(const RtfGeneratorOptions& options);

}  // namespace tavirel::bench
