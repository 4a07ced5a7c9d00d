// SPDX-License-Identifier: GPL-3.0-or-later
// krvjis2hash: makes the hash text that replaces a built-in JIS2 password.
//
//   krvjis2hash default|master [iterations] < file-holding-the-password
//
// The password is read from the first line of standard input, never from the command line,
// where other users of the machine could see it.
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>

#include "jis2lock/BuiltInPasswords.h"
#include "jis2lock/Jis2PasswordStore.h"
#include "jis2lock/PasswordHash.h"

namespace {

int Usage() {
  std::cerr << "usage: krvjis2hash default|master [iterations] < password-file\n"
               "Prints the hash text for the system-wide settings file, section [JIS2], key\n"
               "DefaultPasswordHash or MasterPasswordHash.\n";
  return 2;
}

std::optional<std::uint32_t> ParseIterations(const char* text) {
  char* end = nullptr;
  const unsigned long value = std::strtoul(text, &end, 10);
  if (*text == '\0' || *end != '\0' || value < krv::kMinPasswordHashIterations ||
      value > krv::kMaxPasswordHashIterations) {
    return std::nullopt;
  }
  return static_cast<std::uint32_t>(value);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3)
    return Usage();
  const std::string_view which = argv[1];
  if (which != "default" && which != "master")
    return Usage();
  std::uint32_t iterations = krv::kPasswordHashIterations;
  if (argc == 3) {
    const std::optional<std::uint32_t> given = ParseIterations(argv[2]);
    if (!given) {
      std::cerr << "iterations must be " << krv::kMinPasswordHashIterations << " to "
                << krv::kMaxPasswordHashIterations << "\n";
      return 2;
    }
    iterations = *given;
  }

  std::string password;
  std::getline(std::cin, password);
  if (!password.empty() && password.back() == '\r')
    password.pop_back();
  if (!krv::IsPasswordFormat(password)) {
    std::cerr << "the password must have 1 to 8 characters\n";
    return 1;
  }
  // The read-mode dialog takes the master password in any letter case by folding what is typed
  // to lower case; a master password with capitals could then never be given in its exact case.
  if (which == "master" && krv::AsciiLower(password) != password) {
    std::cerr << "the master password must be in lower case\n";
    return 1;
  }
  const std::optional<std::string> hash = krv::MakePasswordHash(password, iterations);
  password.assign(password.size(), '\0');
  if (!hash) {
    std::cerr << "no hash could be made: the system's random source or hash failed\n";
    return 1;
  }
  std::cout << *hash << "\n";
  return 0;
}
