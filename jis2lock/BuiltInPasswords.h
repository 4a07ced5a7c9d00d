// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>

namespace krv {

enum class LetterCase { Exact, Ignored };

// The default password (in force while no password is stored) and the master password (accepted
// in place of the current one). Neither is kept in clear anywhere, in the sources or in the
// program: only their hashes (see PasswordHash.h). The program ships one hash of each; an
// administrator can replace either without a new build (ReadModeLock reads the replacements).
struct BuiltInPasswords {
  std::string defaultPasswordHash;
  // The hash of the master password in lower case: with letter case ignored, a typed text is
  // folded before it is hashed, as the master password is made of lower-case letters.
  std::string masterPasswordHash;
  // Why the administrator's replacements could not be read. While it is set neither password
  // matches anything: the shipped hashes are exactly what a replacement was meant to shut out.
  std::string problem;

  static BuiltInPasswords Shipped();
  // The shipped hashes, each replaced by its override unless that is empty. An override that is
  // not a well-formed hash is kept as it is and so matches nothing: a damaged setting must not
  // bring the shipped password back.
  static BuiltInPasswords WithOverrides(std::string_view defaultOverride,
                                        std::string_view masterOverride);

  // The shipped hashes with the replacements from the system-wide settings file at `path`
  // (section "JIS2", keys "DefaultPasswordHash" and "MasterPasswordHash", each a hash text as
  // krvjis2hash prints it), read afresh. Only a system-wide file: the per-user store is the
  // operator's own to edit, so a hash there would let anyone choose the master password.
  static BuiltInPasswords FromSystemFile(const std::string& path);

  bool IsDefaultPassword(std::string_view typed) const;
  bool IsMasterPassword(std::string_view typed, LetterCase letterCase) const;
};

inline constexpr std::string_view kBuiltInPasswordSection = "JIS2";
inline constexpr std::string_view kDefaultPasswordHashKey = "DefaultPasswordHash";
inline constexpr std::string_view kMasterPasswordHashKey = "MasterPasswordHash";

// Letter case of A to Z only: the same on every platform and in every locale.
std::string AsciiLower(std::string_view text);

}  // namespace krv
