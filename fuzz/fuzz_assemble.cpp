// Two documents made of the input's bytes, joined into one.
// - A part the assembler refuses is refused with a message, never a crash.
// - The assembled document's groups balance: it closes exactly once, at its
//   end (a line break after it), and no binary data runs past it.
// - Each part's text stays, in order: the text of the assembled document
//   after its header is the first part's text followed by the second's
//   (blanks aside).

#include <fuzzer/FuzzedDataProvider.h>

#include <string>

#include "FuzzSupport.h"
#include "assemble/Assembler.h"
#include "assemble/RtfTokens.h"
#include "convert/Error.h"

using namespace tavirel;
using tavirel::fuzz::Check;

namespace {

using Kind = RtfToken::Kind;

void KeepText(std::string& text, std::string_view bytes)
{
    for (const char c : bytes)
        if (c != ' ' && c != '\r' && c != '\n' && c != '\t')
            text += c;
}

bool IsTable(std::string_view name)
{
    for (const std::string_view table : {"colorschememapping", "colortbl", "datastore", "defchp", "defpap", "filetbl",
             "fonttbl", "generator", "info", "latentstyles", "listoverridetable", "listtable", "mmathPr", "pgdsctbl",
             "revtbl", "rsidtbl", "stylesheet", "themedata", "userprops", "wgrffmtfilter", "xmlnstbl"})
        if (name == table)
            return true;
    return false;
}

// A part's text: its text outside the header tables, up to its close.
std::string PartText(const std::string& part)
{
    MemorySource source(part);
    RtfTokenReader reader(source);
    std::string text;
    std::size_t depth = 0, tableDepth = 0;
    bool justOpened = false;
    for (const RtfToken* t = &reader.Next(); t->kind != Kind::End; t = &reader.Next()) {
        if (t->kind == Kind::Open) {
            ++depth;
            justOpened = true;
            continue;
        }
        if (t->kind == Kind::Close) {
            if (depth == tableDepth)
                tableDepth = 0;
            if (--depth == 0)
                break;
            justOpened = false;
            continue;
        }
        if (justOpened && !(t->kind == Kind::Text || (t->kind == Kind::Symbol && t->name == "*"))) {
            justOpened = false;
            if (depth == 2 && t->kind == Kind::Word && IsTable(t->name) && tableDepth == 0)
                tableDepth = depth;
        } else if (justOpened && t->kind == Kind::Text && t->bytes.find_first_not_of(" \r\n\t") != std::string::npos) {
            justOpened = false;
        }
        if (t->kind == Kind::Text && tableDepth == 0 && depth >= 1)
            KeepText(text, t->bytes);
    }
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider provider(data, size);
    // The input's last bytes say where the first part ends.
    const auto split = provider.ConsumeIntegralInRange<std::size_t>(0, size);
    const std::string first = "{\\rtf1\\ansi " + provider.ConsumeBytesAsString(split);
    const std::string second = "{\\rtf1\\ansi " + provider.ConsumeRemainingBytesAsString();
    Assembler assembler({PageNumbering::Document, false});
    try {
        for (const std::string* part : {&first, &second}) {
            MemorySource source(*part);
            assembler.ReadHeader(source, u"part.rtf");
        }
    } catch (const Error& e) {
        Check(!e.message().empty(), "a refused part has a message");
        return 0;
    }
    std::string out;
    const ByteSink sink = [&](std::string_view bytes) { out += bytes; };
    assembler.WriteHeader(sink);
    const std::size_t headerEnd = out.size();
    PartPage page;
    page.page = LayOut(PageTwips{});
    for (std::size_t i = 0; i < 2; ++i) {
        MemorySource source(i == 0 ? first : second);
        assembler.WriteBody(i, source, page, sink);
    }
    assembler.WriteEnd(sink);

    MemorySource source(out);
    RtfTokenReader reader(source);
    std::size_t depth = 0, closes = 0, at = 0;
    std::string text;
    for (const RtfToken* t = &reader.Next(); t->kind != Kind::End; t = &reader.Next()) {
        Check(closes == 0 || (t->kind == Kind::Text && t->bytes.find_first_not_of("\r\n") == std::string::npos),
            "nothing but a line break follows the document's close");
        if (t->kind == Kind::Open)
            ++depth;
        if (t->kind == Kind::Close) {
            Check(depth > 0, "a brace closes no group");
            if (--depth == 0)
                ++closes;
        }
        if (t->kind == Kind::Text && at >= headerEnd)
            KeepText(text, t->bytes);
        at += t->bytes.size();
    }
    Check(closes == 1 && !reader.endedInBinary(), "the document closes once, at its end");
    Check(text == PartText(first) + PartText(second), "each part's text stays, in order");
    return 0;
}
