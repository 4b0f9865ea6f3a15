# The install rules and the FreeDOS package (make dos-package), from the
# version in project(). The Debian package is debian/'s, built by
# dpkg-buildpackage over these install rules (make package, packaging/build-deb).
# The FreeDOS package is made by a script of its own,
# build/packaging/dos_package.cmake, which its test runs too.

include(GNUInstallDirs)

set(BRAMTOK_MAINTAINER "the BRAMTOK authors <bramtok@example.org>"
  CACHE STRING "Maintainer of the FreeDOS package: name <address>")
set(BRAMTOK_HOMEPAGE "https://bramtok.example.org/"
  CACHE STRING "Where the FreeDOS package is published")

# The copyright line, from LICENSE, for the manual page.
file(STRINGS ${CMAKE_SOURCE_DIR}/LICENSE BRAMTOK_COPYRIGHT REGEX "^Copyright \\(c\\) .+" LIMIT_COUNT 1)
if(NOT BRAMTOK_COPYRIGHT)
  message(FATAL_ERROR "LICENSE has no copyright line")
endif()

# The DOS program, for DOS machines and DOSBox. A build without it (no 16-bit
# x86 code generation) installs bramtok alone, and no empty folder for it.
set(BRAMTOK_COM ${CMAKE_BINARY_DIR}/BRAMTOK.COM)
if(TARGET bramtok_com)
  install(FILES ${BRAMTOK_COM} DESTINATION ${CMAKE_INSTALL_DATADIR}/bramtok)
endif()

configure_file(${CMAKE_CURRENT_LIST_DIR}/dos_package.cmake.in
  ${CMAKE_BINARY_DIR}/packaging/dos_package.cmake @ONLY)
set(BRAMTOK_DOS_PACKAGE_SCRIPT ${CMAKE_BINARY_DIR}/packaging/dos_package.cmake)
add_custom_target(dos-package
  COMMAND ${CMAKE_COMMAND} -DOUTPUT=${CMAKE_BINARY_DIR}/BRAMTOK.ZIP -P ${BRAMTOK_DOS_PACKAGE_SCRIPT}
  VERBATIM)
if(TARGET bramtok_com)
  add_dependencies(dos-package bramtok_com)
endif()
