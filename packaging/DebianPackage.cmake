# SPDX-License-Identifier: GPL-3.0-or-later
# The Debian package, krvconfig_<version>_amd64.deb, made by CPack from what `cmake --install`
# puts in place: `cmake --build <dir> --target package` in a build configured with
# -DCMAKE_INSTALL_PREFIX=/usr (and, as users get it, -DCMAKE_BUILD_TYPE=Release).

# The package's changelog names the version it describes; a release that forgot it would ship a
# changelog about another version.
file(STRINGS "${CMAKE_CURRENT_SOURCE_DIR}/debian/changelog" changelog_head LIMIT_COUNT 1)
if(NOT changelog_head MATCHES "^krvconfig \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "packaging/debian/changelog begins with \"${changelog_head}\", not with "
                      "an entry for version ${PROJECT_VERSION}")
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME krvconfig)
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_FILE_NAME "krvconfig_${PROJECT_VERSION}_amd64")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_DIRECTORY "${CMAKE_BINARY_DIR}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER
    "Card Reader Configuration maintainers <maintainers@users.noreply.c-seed-17e8a129.example>")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# dpkg-shlibdeps names the libraries the programs link.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The programs load two libraries themselves (dlopen), which dpkg-shlibdeps cannot see: the
# window libcrypto when a JIS2 password is first needed (krvctl and krvjis2hash carry their own
# copy), and both libxkbcommon when a layout is made from the keyboard data, which xkb-data holds,
# with libxkbcommon-x11 and libxcb for the keymap of the X server the operator works on.
# Each dependency comes from the entry dpkg-shlibdeps would have used: the shlibs of the package
# that holds the shared library the build finds.
function(krv_shlibs_dependency library soversion hint out)
  find_library(KRV_RUNTIME_${library} NAMES "${library}.so.${soversion}")
  if(NOT KRV_RUNTIME_${library})
    message(FATAL_ERROR "${library}.so.${soversion} not found: install ${hint}")
  endif()
  file(REAL_PATH "${KRV_RUNTIME_${library}}" file)
  execute_process(COMMAND dpkg-query -S "${file}" OUTPUT_VARIABLE owner
                  RESULT_VARIABLE failed OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  string(REGEX REPLACE ": .*" "" package "${owner}")
  if(NOT failed)
    execute_process(COMMAND dpkg-query --control-show "${package}" shlibs
                    OUTPUT_VARIABLE shlibs RESULT_VARIABLE failed ERROR_QUIET)
  endif()
  if(failed OR NOT shlibs MATCHES "(^|\n)${library} ${soversion} ([^\n]+)")
    message(FATAL_ERROR "No shlibs entry names the package of ${file}")
  endif()
  set(${out} "${CMAKE_MATCH_2}" PARENT_SCOPE)
endfunction()
find_package(OpenSSL REQUIRED COMPONENTS Crypto)
string(REGEX MATCH "^[0-9]+" libcrypto_soversion "${OPENSSL_VERSION}")
krv_shlibs_dependency(libcrypto ${libcrypto_soversion} libssl-dev libcrypto_dependency)
krv_shlibs_dependency(libxkbcommon 0 libxkbcommon-dev libxkbcommon_dependency)
krv_shlibs_dependency(libxkbcommon-x11 0 libxkbcommon-x11-0 libxkbcommon_x11_dependency)
krv_shlibs_dependency(libxcb 1 libxcb1-dev libxcb_dependency)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "${libcrypto_dependency}, ${libxkbcommon_dependency}, \
${libxkbcommon_x11_dependency}, ${libxcb_dependency}, xkb-data")
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "configuration utility for USB magnetic-stripe card readers")
# The extended description; CPack puts the summary above it, a space before each line and a
# full stop on the empty one.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Reads, edits and writes the settings of the USB magnetic-stripe card reader
that types what it reads into the computer like a keyboard: track prefixes
and suffixes, decode modes, output order, the keyboard layout it types with,
and the guarded JIS II read mode. Settings files (.map) keep and share them.

The package holds the window (krvconfig), the command-line tool for scripts
and provisioning stations (krvctl), the default settings file, the German
keyboard layout file, and the udev rule that gives the user at the seat
access to the reader, and to no other HID device.")

# The udev rule takes effect for a reader already plugged in, and is gone with the package.
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA "${CMAKE_CURRENT_SOURCE_DIR}/debian/postinst"
                                       "${CMAKE_CURRENT_SOURCE_DIR}/debian/postrm")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

# The programs find their data folder, and the udev rule its folder, from the prefix the build
# was configured with: a package of a build for another prefix would hold files the programs
# never look at.
set(CPACK_KRV_INSTALL_PREFIX "${CMAKE_INSTALL_PREFIX}")
set(CPACK_PROJECT_CONFIG_FILE "${CMAKE_CURRENT_SOURCE_DIR}/DebianPackageCheck.cmake")

include(CPack)
