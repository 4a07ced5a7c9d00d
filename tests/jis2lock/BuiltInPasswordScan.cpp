// SPDX-License-Identifier: GPL-3.0-or-later
// Reads each program given on the command line and fails when one of them holds a shipped
// built-in password in clear: as 8-bit text or as UTF-16 (Qt's string literals), in its own
// letter case or in capitals. Before it trusts a clean result it proves that it knows the right
// passwords (they match the shipped hashes) and that it would find one that is there.
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "jis2lock/BuiltInPasswords.h"
#include "tests/jis2lock/KnownPasswords.h"

namespace {

std::string Upper(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z')
      c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

std::string Utf16(const std::string& text) {
  std::string wide;
  for (const char c : text) {
    wide.push_back(c);
    wide.push_back('\0');
  }
  return wide;
}

// Every form in which a program could hold the password.
std::vector<std::string> Forms(const std::string& password) {
  std::vector<std::string> forms;
  for (const std::string& text : {password, Upper(password)}) {
    forms.push_back(text);
    forms.push_back(Utf16(text));
  }
  return forms;
}

bool Holds(const std::string& bytes, const std::string& form) {
  return std::search(bytes.begin(), bytes.end(),
                     std::boyer_moore_horspool_searcher(form.begin(), form.end())) != bytes.end();
}

std::optional<std::string> ReadWhole(const char* path) {
  std::ifstream file(path, std::ios::binary | std::ios::ate);
  if (!file)
    return std::nullopt;
  std::string bytes(static_cast<std::size_t>(file.tellg()), '\0');
  file.seekg(0);
  if (!file.read(bytes.data(), static_cast<std::streamsize>(bytes.size())))
    return std::nullopt;
  return bytes;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << "usage: krv_jis2_password_scan program...\n";
    return 2;
  }
  const krv::BuiltInPasswords shipped = krv::BuiltInPasswords::Shipped();
  const std::vector<std::pair<std::string, std::string>> passwords = {
      {"default password", krv::test::ShippedDefaultPassword()},
      {"master password", krv::test::ShippedMasterPassword()},
  };
  if (!shipped.IsDefaultPassword(passwords[0].second) ||
      !shipped.IsMasterPassword(passwords[1].second, krv::LetterCase::Exact)) {
    std::cerr << "FAIL: the scan's passwords are not the shipped ones; it would prove nothing\n";
    return 1;
  }
  for (const auto& [name, password] : passwords) {
    for (const std::string& form : Forms(password)) {
      if (!Holds("\x7f"
                 "ELF..." +
                     form + "...",
                 form)) {
        std::cerr << "FAIL: the scan misses a planted " << name << "\n";
        return 1;
      }
    }
  }

  int failures = 0;
  for (int i = 1; i < argc; ++i) {
    const std::optional<std::string> bytes = ReadWhole(argv[i]);
    if (!bytes || bytes->empty()) {
      std::cerr << "FAIL: cannot read " << argv[i] << "\n";
      ++failures;
      continue;
    }
    bool clean = true;
    for (const auto& [name, password] : passwords) {
      for (const std::string& form : Forms(password)) {
        if (Holds(*bytes, form)) {
          std::cerr << "FAIL: " << argv[i] << " holds the " << name << " in clear\n";
          clean = false;
        }
      }
    }
    if (clean)
      std::cout << "clean: " << argv[i] << " (" << bytes->size() << " bytes)\n";
    else
      ++failures;
  }
  return failures == 0 ? 0 : 1;
}
