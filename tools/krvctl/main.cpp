// SPDX-License-Identifier: GPL-3.0-or-later
// krvctl: the configuration utility's command-line tool, for scripts and provisioning stations.

#include <iostream>
#include <string>
#include <vector>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <shellapi.h>
#else
#include <unistd.h>
#endif

#include "tools/krvctl/Commands.h"

#ifdef _WIN32
namespace {

// The arguments as UTF-8, as every path is inside the program: the narrow ones main() gets are
// in the ANSI code page, which cannot hold every file name.
std::vector<std::string> Utf8Arguments(int argc, char** argv) {
  int count = 0;
  LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide == nullptr)
    return std::vector<std::string>(argv + 1, argv + argc);
  std::vector<std::string> arguments;
  for (int i = 1; i < count; ++i) {
    const int length = WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, nullptr, 0, nullptr, nullptr);
    std::string argument(static_cast<std::size_t>(length > 0 ? length : 1), '\0');
    if (length > 0)
      WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, argument.data(), length, nullptr, nullptr);
    argument.pop_back();  // the terminating NUL
    arguments.push_back(std::move(argument));
  }
  LocalFree(wide);
  return arguments;
}

}  // namespace
#endif

int main(int argc, char** argv) {
#ifdef _WIN32
  // The same bytes as on Linux: a settings file read to standard output keeps its CR LF as they
  // are, and the lines of text and JSON end in LF alone.
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  const std::vector<std::string> arguments = Utf8Arguments(argc, argv);
  const bool terminal = _isatty(_fileno(stdout)) != 0;
#else
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  const bool terminal = isatty(STDOUT_FILENO) != 0;
#endif
  return krv::ctl::RunKrvctl(arguments, std::cin, std::cout, std::cerr, terminal);
}
