# tavirel_add_test(<name> SOURCES <files...> LIBS <targets...> [ENV <VAR=value...>] [ENGLISH])
# Builds one GoogleTest executable and registers its tests with CTest, each
# with a time limit.
#
# The tests check the French texts: each runs with LC_MESSAGES=fr_FR.UTF-8,
# LANGUAGE and LC_ALL unset (LC_NUMERIC and the rest still come from LANG).
# ENGLISH runs them as an English user instead: LANG=en_US.UTF-8 and no
# LC_MESSAGES. ENV comes last and may set any of these.
include(GoogleTest)
function(tavirel_add_test name)
  if(NOT TAVIREL_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "ENGLISH" "" "SOURCES;LIBS;ENV" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main tavirel_flags)
  target_compile_definitions(${name} PRIVATE
    TAVIREL_CORPUS_DIR="${TAVIREL_CORPUS_DIR}"
    TAVIREL_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/data")
  set(environment LANGUAGE=unset: LC_ALL=unset:)
  if(ARG_ENGLISH)
    list(APPEND environment LC_MESSAGES=unset: LANG=set:en_US.UTF-8)
  else()
    list(APPEND environment LC_MESSAGES=set:fr_FR.UTF-8)
  endif()
  foreach(variable IN LISTS ARG_ENV)
    string(REGEX REPLACE "^([^=]*)=" "\\1=set:" variable "${variable}")
    list(APPEND environment "${variable}")
  endforeach()
  # gtest_discover_tests would keep only the first item of a list property:
  # the environment is set by a script CTest runs after the discovered tests.
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 TEST_LIST ${name}_TESTS PROPERTIES TIMEOUT 120)
  set(environment_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_environment.cmake)
  file(WRITE ${environment_file} "if(${name}_TESTS)
  set_tests_properties(\${${name}_TESTS} PROPERTIES ENVIRONMENT_MODIFICATION [==[${environment}]==])
endif()
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${environment_file})
endfunction()
