// SPDX-License-Identifier: GPL-3.0-or-later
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

#ifdef _WIN32
namespace detail {

// The console calls of the Windows prompt, replaceable so that tests can follow the console's
// mode through a prompt, a Ctrl+C included, without a console to type at. The types are those of
// the Windows API (BOOL, DWORD, PHANDLER_ROUTINE) spelt without <windows.h>.
using ConsoleControlHandler = int(__stdcall*)(unsigned long event);
struct ConsoleCalls {
  bool (*getMode)(unsigned long& mode);
  bool (*setMode)(unsigned long mode);
  bool (*setControlHandler)(ConsoleControlHandler handler, bool add);
  // Up to `capacity` UTF-16 units of what is typed; false when the console cannot be read.
  bool (*read)(wchar_t* buffer, unsigned long capacity, unsigned long& count);
  void (*prompt)(const char* text);
};

// The calls on the process's own console input.
ConsoleCalls SystemConsole();

Expected<std::string> ReadConsolePassword(const ConsoleCalls& console);

}  // namespace detail
#endif

}  // namespace krv::ctl
