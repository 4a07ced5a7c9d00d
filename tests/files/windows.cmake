# SPDX-License-Identifier: GPL-3.0-or-later
# Windows-only tests of the per-user store. Included from tests/CMakeLists.txt in Windows builds.

# The registry key is the account's, one for every test program: the tests that touch it take
# turns with krvctl's (see tests/krvctl/CMakeLists.txt).
add_executable(krv_registry_store_tests ${CMAKE_CURRENT_LIST_DIR}/UserStoreRegistryTest.cpp)
target_link_libraries(krv_registry_store_tests PRIVATE krvtestsupport)
gtest_discover_tests(krv_registry_store_tests DISCOVERY_TIMEOUT 60 DISCOVERY_MODE PRE_TEST
  PROPERTIES RESOURCE_LOCK krv_user_store)
