# Writes a C++ source holding a file's bytes:
#   cmake -DINPUT=file -DOUTPUT=out.cpp -DNAME=Symbol -P EmbedFile.cmake
# defines tavirel::Symbol[] and tavirel::SymbolSize.
file(READ "${INPUT}" bytes HEX)
string(LENGTH "${bytes}" digits)
math(EXPR size "${digits} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${bytes}")
# Lines of 32 bytes keep the generated file readable.
string(REGEX REPLACE "((0x..,){32})" "\\1\n    " bytes "${bytes}")
file(WRITE "${OUTPUT}.tmp" "// Generated from ${INPUT} by cmake/EmbedFile.cmake.
#include <cstddef>

namespace tavirel {

extern const unsigned char ${NAME}[];
extern const std::size_t ${NAME}Size;
alignas(4) const unsigned char ${NAME}[] = {
    ${bytes}0x00};
const std::size_t ${NAME}Size = ${size};

}  // namespace tavirel
")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
