# SPDX-License-Identifier: GPL-3.0-or-later
# Run by cpack before it packs: refuses a build configured for another prefix than the package's.
if(CPACK_GENERATOR STREQUAL "DEB" AND NOT CPACK_KRV_INSTALL_PREFIX STREQUAL CPACK_PACKAGING_INSTALL_PREFIX)
  message(FATAL_ERROR
    "The Debian package installs into ${CPACK_PACKAGING_INSTALL_PREFIX}, but this build was "
    "configured for ${CPACK_KRV_INSTALL_PREFIX}: configure it with "
    "-DCMAKE_INSTALL_PREFIX=${CPACK_PACKAGING_INSTALL_PREFIX}.")
endif()
