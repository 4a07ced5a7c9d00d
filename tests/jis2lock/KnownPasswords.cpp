// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/jis2lock/KnownPasswords.h"

#include <cstdint>
#include <initializer_list>

namespace krv::test {
namespace {

// Read through a volatile, so that no compiler can unmask the texts while it builds.
volatile std::uint8_t gMask = 0xA5;

std::string Unmask(std::initializer_list<std::uint8_t> masked) {
  std::string text;
  for (const std::uint8_t byte : masked) text.push_back(static_cast<char>(byte ^ gMask));
  return text;
}

}  // namespace

std::string ShippedDefaultPassword() {
  return Unmask({0x93, 0x94, 0x9D, 0x96, 0x92, 0x91, 0x95, 0x97});
}

std::string ShippedMasterPassword() {
  return Unmask({0xDF, 0xC4, 0xD3, 0xCA, 0xD7, 0xCC, 0xCB});
}

}  // namespace krv::test
