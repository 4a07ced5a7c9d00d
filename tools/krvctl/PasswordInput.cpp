// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/krvctl/PasswordInput.h"

#include "tools/krvctl/PasswordInputSystem.h"

namespace krv::ctl {

namespace password_input {

void DropLineEnd(std::string& line) {
  while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
}

}  // namespace password_input

void Wipe(std::string& secret) {
  // Through a volatile pointer, so that the stores are not dropped as dead before the clear.
  volatile char* bytes = secret.data();
  for (std::size_t i = 0; i < secret.size(); ++i) bytes[i] = '\0';
  secret.clear();
}

Expected<std::string> ReadPassword(bool fromStandardInput, std::istream& in) {
  if (!fromStandardInput)
    return password_input::AskForPassword();
  std::string password;
  // As at the prompt: a password of any usual length is read without a copy left behind.
  password.reserve(256);
  std::getline(in, password);
  password_input::DropLineEnd(password);
  return password;
}

}  // namespace krv::ctl
