# Packages people install: the Debian package (make package) and the FreeDOS
# package (make dos-package), both from the version in project().
#
# The Debian package is CPack's DEB generator over the install rules;
# debian_files.cmake then adds to CPack's staging tree what Debian alone asks
# for (a compressed manual page, the copyright file, the changelog), so that
# make install stays plain. The FreeDOS package is made by a script of its
# own, build/packaging/dos_package.cmake, which its test runs too.

include(GNUInstallDirs)

set(BRAMTOK_MAINTAINER "the BRAMTOK authors <bramtok@example.org>"
  CACHE STRING "Maintainer of both packages: name <address>")
set(BRAMTOK_HOMEPAGE "https://bramtok.example.org/"
  CACHE STRING "Where the packages are published")

# The DOS program, for DOS machines and DOSBox. OPTIONAL: a build without it
# still installs bramtok; the packages refuse to go without it.
set(BRAMTOK_COM ${CMAKE_BINARY_DIR}/BRAMTOK.COM)
install(FILES ${BRAMTOK_COM} DESTINATION ${CMAKE_INSTALL_DATADIR}/bramtok OPTIONAL)

# Debian's machine-readable copyright file, from LICENSE: its copyright line,
# then its licence text with each line indented and blank lines as " .".
file(READ ${CMAKE_SOURCE_DIR}/LICENSE licence)
if(NOT licence MATCHES "\nCopyright \\(c\\) ([^\n]+)\n\n(.+[^\n])\n*$")
  message(FATAL_ERROR "LICENSE: no copyright line followed by the licence text")
endif()
set(DEBIAN_COPYRIGHT "${CMAKE_MATCH_1}")
string(REPLACE "\n\n" "\n.\n" DEBIAN_LICENCE_TEXT " ${CMAKE_MATCH_2}")
string(REPLACE "\n" "\n " DEBIAN_LICENCE_TEXT "${DEBIAN_LICENCE_TEXT}")
configure_file(${CMAKE_CURRENT_LIST_DIR}/copyright.in ${CMAKE_BINARY_DIR}/packaging/copyright @ONLY)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME bramtok)
set(CPACK_PACKAGE_CONTACT "${BRAMTOK_MAINTAINER}")
set(CPACK_PACKAGE_HOMEPAGE_URL "${BRAMTOK_HOMEPAGE}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "pager filter that shows text one screenful at a time")
set(CPACK_PACKAGE_DESCRIPTION "\
bramtok copies the files named, or its standard input, to the terminal and
stops after every page: a reverse-video banner on the bottom row waits for
one key, then the next page follows. It ends at the end of its input or at the first Ctrl-Z
byte; Ctrl-C ends it at any time. The keys come from the terminal, so text
can be piped into it.

It counts lines and columns itself, by the fixed rules of BRAMTOK.COM, its
build for MS-DOS 2.0 and later; a terminal of fewer than 25 rows gets
pages that fit it. BRAMTOK.COM comes with the package, for DOSBox or a DOS
machine.")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/debian_files.cmake)
# Read by debian_files.cmake.
set(CPACK_BRAMTOK_COPYRIGHT ${CMAKE_BINARY_DIR}/packaging/copyright)
set(CPACK_BRAMTOK_CHANGELOG ${CMAKE_SOURCE_DIR}/debian/changelog)
set(CPACK_BRAMTOK_DOCDIR ${CMAKE_INSTALL_DATADIR}/doc/bramtok)
set(CPACK_BRAMTOK_MAN_PAGE ${CMAKE_INSTALL_MANDIR}/man1/bramtok.1)
set(CPACK_BRAMTOK_COM ${CMAKE_INSTALL_DATADIR}/bramtok/BRAMTOK.COM)
include(CPack)

configure_file(${CMAKE_CURRENT_LIST_DIR}/dos_package.cmake.in
  ${CMAKE_BINARY_DIR}/packaging/dos_package.cmake @ONLY)
set(BRAMTOK_DOS_PACKAGE_SCRIPT ${CMAKE_BINARY_DIR}/packaging/dos_package.cmake)
add_custom_target(dos-package
  COMMAND ${CMAKE_COMMAND} -DOUTPUT=${CMAKE_BINARY_DIR}/BRAMTOK.ZIP -P ${BRAMTOK_DOS_PACKAGE_SCRIPT}
  VERBATIM)
if(TARGET bramtok_com)
  add_dependencies(dos-package bramtok_com)
endif()
