# SPDX-License-Identifier: GPL-3.0-or-later
# Puts the Windows programs, the default settings file, the README, the utility's own licence and
# the licence texts of what is linked in into a folder and zips it. Run by the `package` target
# with -DSTAGE, -DZIP, -DPROGRAMS, -DSHIPPED_FILES (the default settings file and the German
# layout file), -DREADME, -DLICENSE (the repository's LICENSE), -DVERSION, -DQT_SOURCE and,
# optionally, -DSTRIP.
cmake_minimum_required(VERSION 3.25)

# Everything linked into the programs, with the text of its licence: the Debian copyright files
# name each component and carry its licence; LGPL-3 builds on GPL-3, so both go with Qt.
set(licences
  "Qt-LGPL-3.txt=/usr/share/common-licenses/LGPL-3=base-files"
  "Qt-GPL-3.txt=/usr/share/common-licenses/GPL-3=base-files"
  "qt6-base-copyright.txt=/usr/share/doc/libqt6core6/copyright=libqt6core6"
  "gcc-runtime-copyright.txt=/usr/share/doc/gcc-mingw-w64-base/copyright=gcc-mingw-w64-base"
  "mingw-w64-runtime-copyright.txt=/usr/share/doc/mingw-w64-common/copyright=mingw-w64-common"
  "nlohmann-json-copyright.txt=/usr/share/doc/nlohmann-json3-dev/copyright=nlohmann-json3-dev")

file(REMOVE_RECURSE "${STAGE}")
file(MAKE_DIRECTORY "${STAGE}/licenses")
foreach(program IN LISTS PROGRAMS)
  file(COPY "${program}" DESTINATION "${STAGE}")
  # The build's debugging information and symbol table would make the programs twice as large.
  if(STRIP)
    get_filename_component(name "${program}" NAME)
    execute_process(COMMAND "${STRIP}" --strip-all "${STAGE}/${name}" RESULT_VARIABLE failed)
    if(failed)
      message(FATAL_ERROR "Could not strip ${STAGE}/${name}")
    endif()
  endif()
endforeach()
file(COPY ${SHIPPED_FILES} DESTINATION "${STAGE}")

foreach(entry IN LISTS licences)
  string(REPLACE "=" ";" parts "${entry}")
  list(GET parts 0 name)
  list(GET parts 1 source)
  list(GET parts 2 package)
  if(NOT EXISTS "${source}")
    message(FATAL_ERROR "The licence text ${source} is missing: install the package ${package}. "
                        "The zip is not made without it.")
  endif()
  file(READ "${source}" text)
  string(REPLACE "\r\n" "\n" text "${text}")
  string(REPLACE "\n" "\r\n" text "${text}")
  file(WRITE "${STAGE}/licenses/${name}" "${text}")
endforeach()

# Notepad on older Windows shows a file without CR as one long line.
file(READ "${README}" text)
string(CONFIGURE "${text}" text @ONLY)
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE "${STAGE}/README.txt" "${text}")

# The utility's own licence beside its README, as LICENSE.txt: Windows opens a file by its
# extension, and Notepad wants the CR.
file(READ "${LICENSE}" text)
string(REPLACE "\r\n" "\n" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE "${STAGE}/LICENSE.txt" "${text}")

get_filename_component(parent "${STAGE}" DIRECTORY)
get_filename_component(folder "${STAGE}" NAME)
file(REMOVE "${ZIP}")
execute_process(COMMAND "${CMAKE_COMMAND}" -E tar cf "${ZIP}" --format=zip -- "${folder}"
                WORKING_DIRECTORY "${parent}" RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "Could not write ${ZIP}")
endif()
