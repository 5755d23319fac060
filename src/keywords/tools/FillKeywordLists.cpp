// Writes a copy of a text file (the bash completion, a manual page) with the
// keyword table's lists in place of its placeholders, so that those files
// follow the table:
//   @KEYWORDS@           the keys, separated by blanks
//   @FORMATS@            the paper formats' names, separated by blanks
//   @FORMAT_LIST@        the same, separated by ", "
//   @MAN_FORMAT_LIST@    a line of its own: the formats in bold,
//                        comma-separated, ending with a full stop
//   @MAN_KEYWORD_LIST@   a line of its own: the keys in bold, comma-separated,
//                        a few per line, ending with a full stop
//
//   fill-keyword-lists TEMPLATE OUTPUT

#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <string_view>

#include "convert/Lengths.h"
#include "keywords/MarginKeywords.h"

namespace {

constexpr std::size_t kManLineWidth = 72;

std::string ManList()
{
    std::string text = ".BR", line = text;
    for (std::size_t i = 0; i < tavirel::MarginCount; ++i) {
        const std::string item =
            " " + std::string(tavirel::MarginKeywords[i].key) + (i + 1 == tavirel::MarginCount ? " ." : " \", \"");
        if (line.size() + item.size() > kManLineWidth) {
            text += "\n.BR";
            line = ".BR";
        }
        text += item;
        line += item;
    }
    return text;
}

std::string ManFormatList()
{
    std::string text = ".BR";
    for (std::size_t i = 0; i < tavirel::PaperFormats.size(); ++i)
        text += " " + std::string(tavirel::PaperFormats[i].name) +
            (i + 1 == tavirel::PaperFormats.size() ? " ." : " \", \"");
    return text;
}

void ReplaceAll(std::string& text, std::string_view placeholder, const std::string& by)
{
    for (std::size_t at = text.find(placeholder); at != std::string::npos; at = text.find(placeholder, at + by.size()))
        text.replace(at, placeholder.size(), by);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::cerr << "usage: fill-keyword-lists TEMPLATE OUTPUT\n";
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::cerr << "fill-keyword-lists: cannot read " << argv[1] << '\n';
        return 1;
    }
    std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};

    std::string keys, formats, formatList;
    for (const tavirel::MarginKeyword& keyword : tavirel::MarginKeywords)
        keys += (keys.empty() ? "" : " ") + std::string(keyword.key);
    for (const tavirel::PaperFormat& format : tavirel::PaperFormats) {
        formats += (formats.empty() ? "" : " ") + std::string(format.name);
        formatList += (formatList.empty() ? "" : ", ") + std::string(format.name);
    }
    ReplaceAll(text, "@KEYWORDS@", keys);
    ReplaceAll(text, "@FORMATS@", formats);
    ReplaceAll(text, "@FORMAT_LIST@", formatList);
    ReplaceAll(text, "@MAN_FORMAT_LIST@", ManFormatList());
    ReplaceAll(text, "@MAN_KEYWORD_LIST@", ManList());

    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    if (!out) {
        std::cerr << "fill-keyword-lists: cannot write " << argv[2] << '\n';
        std::remove(argv[2]);
        return 1;
    }
    return 0;
}
