# SPDX-License-Identifier: GPL-3.0-or-later
# Windows-only tests. Included from tests/CMakeLists.txt in Windows builds, where the core library
# carries the Windows HID backend.

# The real search over the host's HID stack; under Wine it must examine the virtual devices and
# find no reader.
add_executable(krv_wine_search_smoke ${CMAKE_CURRENT_LIST_DIR}/WineSearchSmoke.cpp)
target_link_libraries(krv_wine_search_smoke PRIVATE krvcore)
add_test(NAME WineSearchSmoke COMMAND krv_wine_search_smoke)
set_tests_properties(WineSearchSmoke PROPERTIES TIMEOUT 120)
