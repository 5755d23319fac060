# tavirel_add_test(<name> SOURCES <files...> LIBS <targets...> [ENV <VAR=value...>])
# Builds one GoogleTest executable and registers its tests with CTest, each
# with a time limit.
include(GoogleTest)
function(tavirel_add_test name)
  if(NOT TAVIREL_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;ENV" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main tavirel_flags)
  target_compile_definitions(${name} PRIVATE
    TAVIREL_CORPUS_DIR="${TAVIREL_CORPUS_DIR}"
    TAVIREL_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/data")
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 120 ENVIRONMENT "${ARG_ENV}")
endfunction()
