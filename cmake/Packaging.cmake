# The manual pages, and the Debian package of what `cmake --install` puts in
# place: `cpack -G DEB` in the build folder writes tavirel_VERSION_ARCH.deb.
include(GNUInstallDirs)

# Manual pages are installed compressed, as Debian wants them.
set(TAVIREL_MANUALS tavirel-cli.1)
if(TAVIREL_BUILD_APP)
  list(APPEND TAVIREL_MANUALS tavirel.1)
endif()
set(TAVIREL_COMPRESSED_MANUALS)
foreach(page IN LISTS TAVIREL_MANUALS)
  set(compressed ${CMAKE_BINARY_DIR}/man/${page}.gz)
  add_custom_command(OUTPUT ${compressed}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
    COMMAND sh -c "gzip -9nc \"$0\" > \"$1\"" ${CMAKE_SOURCE_DIR}/docs/man/${page} ${compressed}
    DEPENDS ${CMAKE_SOURCE_DIR}/docs/man/${page}
    COMMENT "Compressing the manual page ${page}"
    VERBATIM)
  list(APPEND TAVIREL_COMPRESSED_MANUALS ${compressed})
endforeach()
add_custom_target(tavirel_manuals ALL DEPENDS ${TAVIREL_COMPRESSED_MANUALS})
# Building the programs alone (scripts/run) must leave everything to install.
add_dependencies(tavirel-cli tavirel_manuals)
install(FILES ${TAVIREL_COMPRESSED_MANUALS} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

set(TAVIREL_PACKAGE_MAINTAINER "Tavirel developers <tavirel@example.org>"
    CACHE STRING "Maintainer field of the Debian package")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tavirel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${TAVIREL_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "rewrite the page geometry of RTF documents")
set(CPACK_PACKAGE_DESCRIPTION [=[
Tavirel shows the fifteen page-geometry control words of an RTF document
(paper size, margins, header and footer distances, section page size and
margins, default tab width) in twips and centimetres, and writes a copy
carrying the values you want, keeping everything else as it was.
The window (tavirel) and the command line (tavirel-cli, for batches of
files) have a French interface.]=])
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION text)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The shared libraries (Qt 6 among them) are found by dpkg-shlibdeps; the
# window also needs Qt's French texts and Wine's Tahoma (the X11 display plugin
# comes with libqt6gui6).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
if(TAVIREL_BUILD_APP)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-translations-l10n, fonts-wine")
endif()
include(CPack)

if(TAVIREL_BUILD_TESTS AND TAVIREL_BUILD_APP)
  add_test(NAME package_contents
    COMMAND ${CMAKE_SOURCE_DIR}/cmake/check-package.sh ${CMAKE_CPACK_COMMAND} ${CMAKE_BINARY_DIR})
  set_tests_properties(package_contents PROPERTIES TIMEOUT 300)
endif()
