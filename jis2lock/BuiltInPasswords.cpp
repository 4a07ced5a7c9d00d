// SPDX-License-Identifier: GPL-3.0-or-later
#include "jis2lock/BuiltInPasswords.h"

#include "files/IniFile.h"
#include "jis2lock/PasswordHash.h"

namespace krv {
namespace {

// Made with krvjis2hash. The passwords themselves reach operators with the program's papers,
// never through its sources.
constexpr std::string_view kShippedDefaultPasswordHash =
    "pbkdf2-sha256$600000$21d58f7312febc29be323d18dd60928e$"
    "c3d95eb391bccb2a5c9304189034a794115c88b8395cca4850421bba95e2948f";
constexpr std::string_view kShippedMasterPasswordHash =
    "pbkdf2-sha256$600000$421875c447ced0dab7217cbf3682b078$"
    "ab79ccb5e8c08c43d4469e2cd98f862643eb6533935eabb3655822be1140efe2";

}  // namespace

std::string AsciiLower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z')
      c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

BuiltInPasswords BuiltInPasswords::Shipped() {
  return {std::string(kShippedDefaultPasswordHash), std::string(kShippedMasterPasswordHash), {}};
}

BuiltInPasswords BuiltInPasswords::WithOverrides(std::string_view defaultOverride,
                                                 std::string_view masterOverride) {
  BuiltInPasswords passwords = Shipped();
  if (!defaultOverride.empty())
    passwords.defaultPasswordHash = defaultOverride;
  if (!masterOverride.empty())
    passwords.masterPasswordHash = masterOverride;
  return passwords;
}

BuiltInPasswords BuiltInPasswords::FromSystemFile(const std::string& path) {
  const StoredText defaultHash =
      IniFileValue(path, kBuiltInPasswordSection, kDefaultPasswordHashKey);
  const StoredText masterHash = IniFileValue(path, kBuiltInPasswordSection, kMasterPasswordHashKey);
  BuiltInPasswords passwords =
      WithOverrides(defaultHash.text.value_or(""), masterHash.text.value_or(""));
  passwords.problem = defaultHash.problem.empty() ? masterHash.problem : defaultHash.problem;
  // A replacement the administrator wrote in a form that is no text must not bring the shipped
  // password back.
  const auto noText = [](const StoredText& value) { return value.present && !value.text; };
  if (passwords.problem.empty() && (noText(defaultHash) || noText(masterHash))) {
    const std::string_view key =
        noText(defaultHash) ? kDefaultPasswordHashKey : kMasterPasswordHashKey;
    passwords.problem = "The file " + path + " cannot be read: its value " + std::string(key) +
                        " is no single text (a hash holds no comma).";
  }
  return passwords;
}

bool BuiltInPasswords::IsDefaultPassword(std::string_view typed) const {
  return problem.empty() && PasswordMatchesHash(typed, defaultPasswordHash);
}

bool BuiltInPasswords::IsMasterPassword(std::string_view typed, LetterCase letterCase) const {
  if (!problem.empty())
    return false;
  const std::string lower = AsciiLower(typed);
  // In its exact case the master password is all lower case; any capital letter already differs.
  if (letterCase == LetterCase::Exact && lower != typed)
    return false;
  return PasswordMatchesHash(lower, masterPasswordHash);
}

}  // namespace krv
