# SPDX-License-Identifier: GPL-3.0-or-later
# Cross build for Windows with MinGW-w64 on a Debian host. KRV_MINGW_ARCH chooses the target:
# x86_64 (64-bit, the default) or i686 (32-bit).
set(CMAKE_SYSTEM_NAME Windows)
if(NOT KRV_MINGW_ARCH)
  set(KRV_MINGW_ARCH x86_64)
endif()
if(NOT KRV_MINGW_ARCH MATCHES "^(x86_64|i686)$")
  message(FATAL_ERROR "KRV_MINGW_ARCH must be x86_64 or i686, not ${KRV_MINGW_ARCH}")
endif()
# The toolchain file is read again for every compiler check, which sees only these variables.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES KRV_MINGW_ARCH)
set(CMAKE_SYSTEM_PROCESSOR ${KRV_MINGW_ARCH})
set(KRV_MINGW_TRIPLET ${KRV_MINGW_ARCH}-w64-mingw32)

# The posix thread variant, named outright: the plain names may point at the win32 variant, in
# which std::mutex and std::thread do not compile.
set(CMAKE_C_COMPILER ${KRV_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${KRV_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${KRV_MINGW_TRIPLET}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${KRV_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Static, so the programs need none of MinGW's runtime DLLs: Wine cannot find those, and with its
# debug output off it then exits with code 53 and no word of why.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# Tests run under Wine. A host whose wrapper cannot start Wine names the loader itself with
# -DCMAKE_CROSSCOMPILING_EMULATOR=...
if(NOT CMAKE_CROSSCOMPILING_EMULATOR)
  set(CMAKE_CROSSCOMPILING_EMULATOR wine)
endif()
