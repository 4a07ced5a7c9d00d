// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Between PasswordInput.cpp and the prompt of this system (PasswordInputPosix.cpp or
// PasswordInputWindows.cpp): the operator is asked in the same words everywhere, and the typed
// line is taken the same way.

#include <string>

#include "tools/krvctl/Failure.h"

namespace krv::ctl::password_input {

inline constexpr char kPrompt[] = "JIS2 password: ";

// Kept in PasswordInput.cpp: the line end the terminal or console left on a typed line.
void DropLineEnd(std::string& line);

// Given by the system's file: the password typed at its terminal or console with the echo off.
Expected<std::string> AskForPassword();

}  // namespace krv::ctl::password_input
