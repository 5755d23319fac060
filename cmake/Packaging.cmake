# What `cmake --install` puts in place, and the two Debian packages made of
# it: `cpack -G DEB` in the build folder writes
#   tavirel-cli_VERSION_ARCH.deb  the command line, its manual pages and bash
#                                 completion; no graphical library
#   tavirel_VERSION_ARCH.deb      the window, its manual page, desktop entry,
#                                 metainfo file and icons
# Each carries its copyright file and changelog. The two share no file, so
# the window does not need the command line.
include(GNUInstallDirs)

# The person or team answerable for the packages. Debian's own tools take it
# from DEBFULLNAME and DEBEMAIL, so the default does too.
if(DEFINED ENV{DEBFULLNAME} AND DEFINED ENV{DEBEMAIL})
  set(default_maintainer "$ENV{DEBFULLNAME} <$ENV{DEBEMAIL}>")
else()
  set(default_maintainer "Tavirel developers <tavirel@example.org>")
endif()
set(TAVIREL_PACKAGE_MAINTAINER "${default_maintainer}"
    CACHE STRING "Maintainer field of the Debian packages: Name <address>")

# Manual pages are installed compressed, as Debian wants them: English in
# man1, French in fr/man1 (docs/man/en and docs/man/fr).
set(TAVIREL_MANUALS tavirel-cli.1)
if(TAVIREL_BUILD_APP)
  list(APPEND TAVIREL_MANUALS tavirel.1)
endif()
set(TAVIREL_PACKAGE_FILES)
foreach(page IN LISTS TAVIREL_MANUALS)
  if(page STREQUAL tavirel-cli.1)
    set(component cli)
  else()
    set(component app)
  endif()
  foreach(language IN ITEMS en fr)
    set(compressed ${CMAKE_BINARY_DIR}/man/${language}/${page}.gz)
    # A page ending in .in gets the keyword table's lists filled in first.
    set(source ${CMAKE_SOURCE_DIR}/docs/man/${language}/${page})
    if(EXISTS ${source}.in)
      set(source ${CMAKE_BINARY_DIR}/man/${language}/${page})
      file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/man/${language})
      tavirel_fill_keyword_lists(${CMAKE_SOURCE_DIR}/docs/man/${language}/${page}.in ${source})
    endif()
    add_custom_command(OUTPUT ${compressed}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man/${language}
      COMMAND sh -c "gzip -9nc \"$0\" > \"$1\"" ${source} ${compressed}
      DEPENDS ${source}
      COMMENT "Compressing the manual page ${language}/${page}"
      VERBATIM)
    list(APPEND TAVIREL_PACKAGE_FILES ${compressed})
    if(language STREQUAL en)
      set(destination ${CMAKE_INSTALL_MANDIR}/man1)
    else()
      set(destination ${CMAKE_INSTALL_MANDIR}/${language}/man1)
    endif()
    install(FILES ${compressed} DESTINATION ${destination} COMPONENT ${component})
  endforeach()
endforeach()

# The changelog names the maintainer chosen above.
configure_file(${CMAKE_SOURCE_DIR}/packaging/changelog.in ${CMAKE_BINARY_DIR}/packaging/changelog @ONLY)
set(changelog ${CMAKE_BINARY_DIR}/packaging/changelog.gz)
add_custom_command(OUTPUT ${changelog}
  COMMAND sh -c "gzip -9nc \"$0\" > \"$1\"" ${CMAKE_BINARY_DIR}/packaging/changelog ${changelog}
  DEPENDS ${CMAKE_BINARY_DIR}/packaging/changelog
  COMMENT "Compressing the package changelog"
  VERBATIM)
list(APPEND TAVIREL_PACKAGE_FILES ${changelog})
add_custom_target(tavirel_package_files ALL DEPENDS ${TAVIREL_PACKAGE_FILES})
# Building the programs alone (scripts/run) must leave everything to install.
add_dependencies(tavirel-cli tavirel_package_files)

set(TAVIREL_PACKAGES cli)
if(TAVIREL_BUILD_APP)
  list(APPEND TAVIREL_PACKAGES app)
endif()
foreach(component IN LISTS TAVIREL_PACKAGES)
  if(component STREQUAL cli)
    set(package tavirel-cli)
  else()
    set(package tavirel)
  endif()
  install(FILES ${CMAKE_SOURCE_DIR}/packaging/copyright ${changelog}
    DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${package} COMPONENT ${component})
endforeach()
# What lintian reports on purpose, with the reason (Debian's way: the
# override file travels with the package).
install(FILES ${CMAKE_SOURCE_DIR}/packaging/tavirel-cli.lintian-overrides
  DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME tavirel-cli COMPONENT cli)
if(TAVIREL_BUILD_APP)
  install(FILES ${CMAKE_SOURCE_DIR}/packaging/tavirel.lintian-overrides
    DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME tavirel COMPONENT app)
endif()

# Debian strips with --remove-section=.comment --remove-section=.note as
# well; CPack's stripping (CPACK_STRIP_FILES) leaves those sections.
function(tavirel_strip_notes program component)
  install(CODE "
    if(CMAKE_INSTALL_DO_STRIP)
      execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment --remove-section=.note
        \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/${program}\" COMMAND_ERROR_IS_FATAL ANY)
    endif()" COMPONENT ${component})
endfunction()
tavirel_strip_notes(tavirel-cli cli)
if(TAVIREL_BUILD_APP)
  tavirel_strip_notes(tavirel app)
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tavirel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${TAVIREL_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${TAVIREL_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SOURCE tavirel)
set(CPACK_PACKAGING_INSTALL_PREFIX ${TAVIREL_PACKAGE_PREFIX})
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL ${TAVIREL_PACKAGES})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION text)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The shared libraries (libc, libstdc++, and Qt 6 for the window) are found
# by dpkg-shlibdeps.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

# CPack indents the extended description itself and writes an empty line
# as " .".
set(TAVIREL_ABOUT [=[
Tavirel shows the fifteen page-geometry control words of an RTF document
(paper size, margins, header and footer distances, section page size and
margins, default tab width) in twips and centimetres, and writes a copy
carrying the values you want, keeping everything else as it was.]=])
set(CPACK_DEBIAN_CLI_PACKAGE_NAME tavirel-cli)
set(CPACK_DEBIAN_CLI_DESCRIPTION "rewrite the page geometry of RTF documents (command line)
${TAVIREL_ABOUT}

This package holds tavirel-cli, the command line for scripts and batches
of files, with its bash completion. Its messages are in French for French
locales and in English otherwise.")
set(CPACK_DEBIAN_APP_PACKAGE_NAME tavirel)
set(CPACK_DEBIAN_APP_DESCRIPTION "rewrite the page geometry of RTF documents (window)
${TAVIREL_ABOUT}

This package holds the Qt window, which file managers offer under
\"Open with\" for RTF documents. Its interface is in French for French
locales and in English otherwise.")
set(CPACK_DEBIAN_APP_PACKAGE_DEPENDS "qt6-translations-l10n, fonts-wine")
set(CPACK_DEBIAN_APP_PACKAGE_SUGGESTS tavirel-cli)
include(CPack)

# A sanitizer build is never packaged: its programs are not hardened.
if(TAVIREL_BUILD_TESTS AND TAVIREL_BUILD_APP AND NOT TAVIREL_SANITIZE)
  add_test(NAME package_contents
    COMMAND ${CMAKE_SOURCE_DIR}/cmake/check-package.sh ${CMAKE_CPACK_COMMAND} ${CMAKE_BINARY_DIR})
  set_tests_properties(package_contents PROPERTIES TIMEOUT 300)
endif()
