// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

namespace krv::test {

// The shipped default and master passwords, which the tests must know. The sources hold them
// only masked and they are unmasked while a test runs, so that the binary scan can read every
// program of the build, the tests included, and find them in none.
std::string ShippedDefaultPassword();
std::string ShippedMasterPassword();

}  // namespace krv::test
