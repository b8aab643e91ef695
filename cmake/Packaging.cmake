# Packages made with CPack: a Debian package for Linux (amd64 from the native build, arm64 from
# the aarch64 cross build) and a zip archive for Windows x64 (from the mingw cross build).
# `cmake --workflow --preset package-deb` (or package-deb-arm64, package-zip-win64) configures,
# builds and packs in one step; the package lands at the top of build/<preset>.

set(MORVA_MAINTAINER_MAIL "maintainers@morva.example.org")
set(CPACK_PACKAGE_NAME morva)
set(CPACK_PACKAGE_VENDOR "the morva maintainers")
set(CPACK_PACKAGE_CONTACT "The morva maintainers <${MORVA_MAINTAINER_MAIL}>")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "starting geometry of an ethane-shaped A2B6 molecule")
set(CPACK_PACKAGE_DESCRIPTION
"Two interactive console programs, morvas (spin build) and morva (non-spin
build), ask for the atomic numbers of the central and terminal atoms, the
A-A and A-B distances and the A-A-B angle, compute the eight atoms of a
staggered A2B6 molecule (point group D3d) and write the coordinates in bohr
and an atom table in angstrom as input for a molecular-orbital calculation.
morva-view shows the atom table as an XYZ file or an SVG picture.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)
set(CPACK_VERBATIM_VARIABLES ON)

# The same commit gives the same package, byte for byte, wherever and whenever it is built:
# every time in it (the archive members', the gzip headers') is the commit's, taken from
# SOURCE_DATE_EPOCH when the caller sets it (a distribution's build does) and else from git. The
# value reaches cpack through its configuration (packaging/cpack_options.cmake); both package
# generators take their times from SOURCE_DATE_EPOCH.
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(MORVA_SOURCE_DATE_EPOCH $ENV{SOURCE_DATE_EPOCH})
else()
  find_package(Git QUIET)
  set(MORVA_SOURCE_DATE_EPOCH "")
  if(GIT_FOUND)
    execute_process(COMMAND ${GIT_EXECUTABLE} log -1 --format=%ct
                    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
                    OUTPUT_VARIABLE MORVA_SOURCE_DATE_EPOCH OUTPUT_STRIP_TRAILING_WHITESPACE
                    RESULT_VARIABLE git_status ERROR_QUIET)
    if(NOT git_status EQUAL 0)
      set(MORVA_SOURCE_DATE_EPOCH "")
    endif()
  endif()
  if(MORVA_SOURCE_DATE_EPOCH STREQUAL "")
    message(STATUS "No commit date (no git, no SOURCE_DATE_EPOCH): the packages carry the "
                   "times of this build")
  endif()
endif()
set(CPACK_MORVA_SOURCE_DATE_EPOCH "${MORVA_SOURCE_DATE_EPOCH}")
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/packaging/cpack_options.cmake)

if(WIN32)
  set(CPACK_GENERATOR ZIP)
  # The members in a fixed order, with fixed times and no owner (packaging/zip_in_order.cmake).
  set(CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/packaging/zip_in_order.cmake)
  if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(CPACK_PACKAGE_FILE_NAME ${CPACK_PACKAGE_NAME}-${PROJECT_VERSION}-win64)
  else()
    set(CPACK_PACKAGE_FILE_NAME ${CPACK_PACKAGE_NAME}-${PROJECT_VERSION}-win32)
  endif()
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION science)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
  # The architecture of the programs, not of the machine that packs them.
  if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64)$")
    set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE amd64)
  elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "^(aarch64|arm64|ARM64)$")
    set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE arm64)
  endif()
  # Static programs need nothing installed; dynamic ones need what dpkg-shlibdeps finds.
  if(MORVA_LINK_MODE STREQUAL "dynamic")
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  endif()

  # What only the Debian package carries: the licence as its copyright file, the changelog
  # and the reasons for the lintian tags it is meant to raise.
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/LICENSE)
  file(READ ${PROJECT_SOURCE_DIR}/LICENSE license_text)
  string(REGEX REPLACE "\n+$" "" license_text "${license_text}")
  string(REGEX REPLACE "\n\n" "\n.\n" license_text "${license_text}")
  string(REGEX REPLACE "\n" "\n " license_text "${license_text}")
  file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/debian/copyright
"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: morva

Files: *
Copyright: 2026 the morva maintainers
License: Expat
 ${license_text}
")
  configure_file(${PROJECT_SOURCE_DIR}/packaging/debian/changelog.in
                 ${CMAKE_CURRENT_BINARY_DIR}/debian/changelog @ONLY)
  find_program(MORVA_GZIP gzip)
  if(MORVA_GZIP)
    morva_generate_file(${CMAKE_CURRENT_BINARY_DIR}/debian/changelog.gz
      COMMAND ${MORVA_GZIP} -9nc ${CMAKE_CURRENT_BINARY_DIR}/debian/changelog
      INPUTS ${CMAKE_CURRENT_BINARY_DIR}/debian/changelog
      COMMENT "Compressing the Debian changelog")
    add_custom_target(debian-changelog ALL DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/debian/changelog.gz)
    install(FILES ${CMAKE_CURRENT_BINARY_DIR}/debian/changelog.gz
            DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT debian EXCLUDE_FROM_ALL)
  endif()
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/debian/copyright
          DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT debian EXCLUDE_FROM_ALL)
  if(NOT MORVA_LINK_MODE STREQUAL "dynamic")
    # lintian names a static program by its ELF type: statically-linked-binary for a plain
    # static executable, shared-library-lacks-prerequisites for a static-pie one.
    if(MORVA_LINK_MODE STREQUAL "static-pie")
      set(MORVA_STATIC_TAG shared-library-lacks-prerequisites)
    else()
      set(MORVA_STATIC_TAG statically-linked-binary)
    endif()
    configure_file(${PROJECT_SOURCE_DIR}/packaging/debian/lintian-overrides.in
                   ${CMAKE_CURRENT_BINARY_DIR}/debian/lintian-overrides @ONLY)
    install(FILES ${CMAKE_CURRENT_BINARY_DIR}/debian/lintian-overrides
            DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides RENAME morva
            COMPONENT debian EXCLUDE_FROM_ALL)
  endif()
  # The package holds everything `cmake --install` puts in place except the plain LICENSE,
  # plus the files above.
  set(CPACK_INSTALL_CMAKE_PROJECTS
      ${CMAKE_BINARY_DIR} ${PROJECT_NAME} Unspecified /
      ${CMAKE_BINARY_DIR} ${PROJECT_NAME} debian /)
endif()

include(CPack)
