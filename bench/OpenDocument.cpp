// open-document FILE
// Opens a document as the window does (the whole file in memory, its values
// found), so that the benchmark can measure the memory it takes.

#include <cstdio>

#include "convert/Error.h"
#include "engine/Document.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: open-document FILE\n");
        return 2;
    }
    try {
        tavirel::Document document;
        document.Open(argv[1]);
        return document.isEmpty() ? 1 : 0;
    } catch (const tavirel::Error& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}
