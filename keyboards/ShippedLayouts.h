// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <span>
#include <string_view>

namespace krv {

// A layout file shipped with the programs, made from the system's keyboard data for one keyboard.
struct ShippedLayout {
  std::string_view file;      // its name in the folder of the shipped files
  std::string_view keyboard;  // the keyboard it was made for, as `krvctl layout` takes it
  std::string_view name;      // the keyboard as the operator knows it
};

// Every shipped layout file, German first (the one "Others" starts with), then by name.
std::span<const ShippedLayout> ShippedLayouts();

}  // namespace krv
