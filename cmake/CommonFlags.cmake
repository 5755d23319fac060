# Flags shared by every target of the project, carried by one INTERFACE target.
add_library(tavirel_flags INTERFACE)
target_compile_features(tavirel_flags INTERFACE cxx_std_20)
set(CMAKE_CXX_EXTENSIONS OFF)
target_compile_options(tavirel_flags INTERFACE -Wall -Wextra)
if(TAVIREL_WERROR)
  target_compile_options(tavirel_flags INTERFACE -Werror)
endif()
if(TAVIREL_SANITIZE)
  target_compile_options(tavirel_flags INTERFACE
    -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  target_link_options(tavirel_flags INTERFACE -fsanitize=address,undefined)
endif()

# Release builds (the Debian package's among them) are hardened as Debian
# builds its own packages: checked string and memory functions, stack
# protection, and a read-only relocation table resolved at start-up.
# Sanitizer builds (and the fuzz targets) do without.
option(TAVIREL_HARDEN "Harden release builds (fortified functions, stack protector, full RELRO)" ON)
if(TAVIREL_HARDEN AND NOT TAVIREL_SANITIZE)
  set(release_build "$<CONFIG:Release,RelWithDebInfo,MinSizeRel>")
  target_compile_options(tavirel_flags INTERFACE
    "$<${release_build}:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=2;-fstack-protector-strong>")
  target_link_options(tavirel_flags INTERFACE "$<${release_build}:-Wl,-z,relro,-z,now>")
endif()

# The unit conversions rely on the x87 80-bit extended format for long double.
include(CheckCXXSourceCompiles)
check_cxx_source_compiles("
  #include <limits>
  static_assert(std::numeric_limits<long double>::digits == 64 &&
                std::numeric_limits<long double>::max_exponent == 16384);
  int main() { return 0; }" TAVIREL_HAS_EXTENDED_LONG_DOUBLE)
if(NOT TAVIREL_HAS_EXTENDED_LONG_DOUBLE)
  message(FATAL_ERROR "Tavirel needs long double to be the 80-bit extended format (x86-64).")
endif()
# Headers are included by their folder under src/ ("engine/MarginValues.h").
target_include_directories(tavirel_flags INTERFACE ${CMAKE_CURRENT_LIST_DIR}/../src)
