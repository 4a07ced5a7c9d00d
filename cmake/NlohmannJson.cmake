# SPDX-License-Identifier: GPL-3.0-or-later
# nlohmann_json::nlohmann_json, the JSON library of the simulated readers' state file and of
# krvctl's --json output.
if(CMAKE_CROSSCOMPILING AND WIN32)
  # The JSON library is header-only, so the host's copy serves any target. The MinGW toolchain
  # confines every search to its own root (CMAKE_FIND_ROOT_PATH), where Debian installs no such
  # package, so find_package cannot see the host's; the header folder is named from the host
  # instead, and wrapped in the target the native build gets from the package.
  find_path(KRV_NLOHMANN_JSON_INCLUDE_DIR nlohmann/json.hpp PATHS /usr/include
            NO_CMAKE_FIND_ROOT_PATH NO_DEFAULT_PATH)
  if(NOT KRV_NLOHMANN_JSON_INCLUDE_DIR)
    message(FATAL_ERROR "nlohmann/json.hpp not found in /usr/include: install nlohmann-json3-dev")
  endif()
  # Not /usr/include itself on the include path: its C headers are glibc's and would shadow
  # MinGW's. A folder of the build holds a link to the library's own folder only.
  set(json_include "${CMAKE_BINARY_DIR}/nlohmann-json-include")
  file(MAKE_DIRECTORY "${json_include}")
  file(CREATE_LINK "${KRV_NLOHMANN_JSON_INCLUDE_DIR}/nlohmann" "${json_include}/nlohmann" SYMBOLIC)
  # Imported, so that the folder is a system one for the code using it, as with the package: the
  # library's headers then raise none of the warnings that -Werror makes failures.
  add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
  target_include_directories(nlohmann_json::nlohmann_json INTERFACE "${json_include}")
else()
  find_package(nlohmann_json 3 REQUIRED)
endif()
