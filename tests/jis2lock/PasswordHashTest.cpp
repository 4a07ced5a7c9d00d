// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "jis2lock/BuiltInPasswords.h"
#include "jis2lock/PasswordHash.h"
#include "jis2lock/Pbkdf2.h"
#include "tests/jis2lock/Jis2TestSupport.h"
#include "tests/jis2lock/KnownPasswords.h"

namespace krv::test {
namespace {

// Tests password hashing from the bottom up: the key derivation and key comparison, then the hash
// texts, then the built-in passwords that are stored as such texts. A hash text has four parts
// split by '$': scheme, rounds, salt in hex and key in hex. The fixed salt here makes Hash()
// repeatable, so tests can cut up or alter its result and know which part they changed.
const std::vector<std::uint8_t> kSalt(kPasswordSaltBytes, 0x11);

std::string Hash(const std::string& password) {
  return MakePasswordHash(password, kSalt, kMinPasswordHashIterations).value();
}

// The published PBKDF2-HMAC-SHA256 vector (P "passwd", S "salt", c 1): both backends must agree
// with it, or hashes made on one system would not match on another.
TEST(Pbkdf2, GivesThePublishedTestVector) {
  const std::string salt = "salt";
  // The key's size sets how many bytes are derived. SHA-256 gives 32 bytes a block, so 64 bytes
  // take two blocks and also test the block counter and the joining of blocks.
  std::vector<std::uint8_t> key(64);
  ASSERT_TRUE(
      DerivePbkdf2Sha256("passwd", std::vector<std::uint8_t>(salt.begin(), salt.end()), 1, key));
  const std::vector<std::uint8_t> expected = {
      0x55, 0xac, 0x04, 0x6e, 0x56, 0xe3, 0x08, 0x9f, 0xec, 0x16, 0x91, 0xc2, 0x25,
      0x44, 0xb6, 0x05, 0xf9, 0x41, 0x85, 0x21, 0x6d, 0xde, 0x04, 0x65, 0xe6, 0x8b,
      0x9d, 0x57, 0xc2, 0x0d, 0xac, 0xbc, 0x49, 0xca, 0x9c, 0xcc, 0xf1, 0x79, 0xb6,
      0x45, 0x99, 0x16, 0x64, 0xb3, 0x9d, 0x77, 0xef, 0x31, 0x7c, 0x71, 0xb8, 0x45,
      0xb1, 0xe3, 0x0b, 0xd5, 0x09, 0x11, 0x20, 0x41, 0xd3, 0xa1, 0x97, 0x83};
  EXPECT_EQ(key, expected);
}

TEST(PasswordHash, MatchesOnlyItsOwnPassword) {
  const std::string hash = Hash("s3cret");
  // The prefix shows 1000 rounds and then the salt, where each 0x11 byte is written as the two hex
  // digits "11".
  EXPECT_TRUE(hash.starts_with("pbkdf2-sha256$1000$1111")) << hash;
  EXPECT_TRUE(PasswordMatchesHash("s3cret", hash));
  for (const char* other : {"", "s3cre", "s3cret ", "S3CRET", "s3creT"})
    EXPECT_FALSE(PasswordMatchesHash(other, hash)) << other;
}

// A difference anywhere in the key must count, the last byte as much as the first.
TEST(PasswordHash, KeysDifferingInAnyOneByteDoNotMatch) {
  const std::vector<std::uint8_t> key(kPasswordKeyBytes, 0x5A);
  EXPECT_TRUE(EqualInConstantTime(key, key));
  // Flips the lowest bit of one byte at a time, 0x5A to 0x5B, so a comparison that skips any index
  // fails here with that index.
  for (std::size_t i = 0; i < key.size(); ++i) {
    std::vector<std::uint8_t> other = key;
    other[i] ^= 0x01;
    EXPECT_FALSE(EqualInConstantTime(key, other)) << "byte " << i;
  }
  // All bytes of the shorter key agree with the longer one, so only the difference in length can
  // make this false.
  EXPECT_FALSE(EqualInConstantTime(key, std::span(key).first(key.size() - 1)));
  const std::string hash = Hash("s3cret");
  std::string lastByteChanged = hash;
  // The new digit differs from the old one and is still hex: a 7 becomes 0, a 0 becomes 1. The
  // text therefore keeps its form, and the refusal comes from comparing keys, not from parsing.
  lastByteChanged.back() = lastByteChanged.back() == '0' ? '1' : '0';
  EXPECT_FALSE(PasswordMatchesHash("s3cret", lastByteChanged));
}

TEST(PasswordHash, SaltsEveryNewHashDifferently) {
  // This overload takes no salt from the caller. Password and rounds are equal in both calls, so
  // only the salt can make the texts differ, and each still matches because its salt is read back
  // from the text.
  const std::string first = MakePasswordHash("s3cret", kMinPasswordHashIterations).value();
  const std::string second = MakePasswordHash("s3cret", kMinPasswordHashIterations).value();
  EXPECT_NE(first, second);
  EXPECT_TRUE(PasswordMatchesHash("s3cret", first));
  EXPECT_TRUE(PasswordMatchesHash("s3cret", second));
}

TEST(PasswordHash, MalformedTextsMatchNothing) {
  const std::string good = Hash("s3cret");
  // Taking a real key and a salt of the full length leaves each assembled text wrong only in the
  // part its row is about.
  const std::string key = good.substr(good.rfind('$') + 1);
  const std::string salt(2 * kPasswordSaltBytes, 'a');
  const std::string cases[] = {
      "",
      "s3cret",
      "pbkdf2-sha256",
      "pbkdf2-sha1$1000$" + salt + "$" + key,
      "pbkdf2-sha256$999$" + salt + "$" + key,       // too few rounds
      "pbkdf2-sha256$10000001$" + salt + "$" + key,  // so many the window would hang
      "pbkdf2-sha256$1e5$" + salt + "$" + key,
      "pbkdf2-sha256$1000$" + salt.substr(1) + "$" + key,  // odd hex
      "pbkdf2-sha256$1000$" + salt.substr(2) + "x$" + key,
      "pbkdf2-sha256$1000$aabbccddeeff00$" + key,  // salt too short
      "pbkdf2-sha256$1000$" + salt + "$" + key.substr(2),
      "pbkdf2-sha256$1000$" + salt + "$" + key + "$",
      good + " ",
  };
  for (const std::string& text : cases) {
    // The parse check is the one that proves the assembled rows malformed. Their key was derived
    // with the 0x11 salt, not with this one, so the password would fail to match even if the
    // parser wrongly let the text through.
    EXPECT_FALSE(ParsePasswordHash(text).has_value()) << text;
    EXPECT_FALSE(PasswordMatchesHash("s3cret", text)) << text;
  }
}

TEST(BuiltInPasswords, ShippedHashesAreOfTheShippedPasswords) {
  const BuiltInPasswords shipped = BuiltInPasswords::Shipped();
  const std::string defaultPassword = ShippedDefaultPassword();
  const std::string master = ShippedMasterPassword();
  // The lengths are checked first because the steps below cut the default password to seven
  // characters and index into the master password.
  ASSERT_EQ(defaultPassword.size(), 8u);
  ASSERT_EQ(master.size(), 7u);
  for (const std::string* hash : {&shipped.defaultPasswordHash, &shipped.masterPasswordHash}) {
    const std::optional<PasswordHash> parsed = ParsePasswordHash(*hash);
    ASSERT_TRUE(parsed.has_value()) << *hash;
    // Shipped hashes must carry the full round count; one made with the tests' minimum would still
    // match its password but be much quicker to guess.
    EXPECT_EQ(parsed->iterations, kPasswordHashIterations);
  }
  EXPECT_TRUE(shipped.IsDefaultPassword(defaultPassword));
  EXPECT_FALSE(shipped.IsDefaultPassword(defaultPassword.substr(0, 7)));
  EXPECT_FALSE(shipped.IsDefaultPassword(master));

  std::string upper = master;
  // This arithmetic holds only for the letters a to z. A digit would turn into a control
  // character, '1' giving 49 - 97 + 65 = 17, so a master password with other characters needs a
  // different conversion here.
  for (char& c : upper) c = static_cast<char>(c - 'a' + 'A');
  std::string mixed = master;
  // One capital is the smallest change of case, and the exact comparison must refuse even that.
  mixed[0] = upper[0];
  EXPECT_TRUE(shipped.IsMasterPassword(master, LetterCase::Exact));
  EXPECT_FALSE(shipped.IsMasterPassword(upper, LetterCase::Exact));
  EXPECT_FALSE(shipped.IsMasterPassword(mixed, LetterCase::Exact));
  EXPECT_TRUE(shipped.IsMasterPassword(upper, LetterCase::Ignored));
  EXPECT_TRUE(shipped.IsMasterPassword(mixed, LetterCase::Ignored));
  EXPECT_FALSE(shipped.IsMasterPassword(defaultPassword, LetterCase::Ignored));
}

TEST(BuiltInPasswords, AnOverrideReplacesTheShippedHash) {
  const BuiltInPasswords replaced = BuiltInPasswords::WithOverrides(Hash("11112222"), "");
  EXPECT_TRUE(replaced.IsDefaultPassword("11112222"));
  EXPECT_FALSE(replaced.IsDefaultPassword(ShippedDefaultPassword()));
  // The two hashes are overridden independently: replacing one leaves the other as shipped.
  EXPECT_EQ(replaced.masterPasswordHash, BuiltInPasswords::Shipped().masterPasswordHash);

  const BuiltInPasswords master = BuiltInPasswords::WithOverrides("", Hash("newkey"));
  // The override was made from the lower-case text. A hash keeps no letters to compare without
  // case, so case has to be dealt with in the typed text before it is hashed.
  EXPECT_TRUE(master.IsMasterPassword("NewKey", LetterCase::Ignored));
  EXPECT_FALSE(master.IsMasterPassword(ShippedMasterPassword(), LetterCase::Ignored));
  EXPECT_EQ(master.defaultPasswordHash, BuiltInPasswords::Shipped().defaultPasswordHash);
}

TEST(BuiltInPasswords, ADamagedOverrideLetsNothingInNotEvenTheShippedPassword) {
  // The first text lacks the form altogether, while the second names the right scheme but has one
  // round and no salt or key. Falling back to the shipped hash in either case would let a typing
  // error bring back a password the administrator had replaced.
  const BuiltInPasswords damaged = BuiltInPasswords::WithOverrides("oops", "pbkdf2-sha256$1$$");
  EXPECT_FALSE(damaged.IsDefaultPassword(ShippedDefaultPassword()));
  EXPECT_FALSE(damaged.IsMasterPassword(ShippedMasterPassword(), LetterCase::Ignored));
}

}  // namespace
}  // namespace krv::test
