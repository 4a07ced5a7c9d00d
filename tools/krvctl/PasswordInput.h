#pragma once

#include <istream>
#include <string>

#include "tools/krvctl/Failure.h"

namespace krv::ctl {

// The JIS2 password as the operator gives it: typed at the terminal with the echo off, or the
// first line of standard input with --password-stdin. Never from the command line, never shown.
Expected<std::string> ReadPassword(bool fromStandardInput, std::istream& in);

// Overwrites a secret before its memory is given back.
void Wipe(std::string& secret);

}  // namespace krv::ctl
