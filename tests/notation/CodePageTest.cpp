// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "notation/CodePage.h"

namespace krv {
namespace {

// Checks the conversions between single bytes, characters and UTF-8 text in both directions. The
// round trip over all 256 bytes proves that ToChar gives each byte a character of its own, since
// two bytes sharing one could not both come back. The later tests pin single characters and the
// inputs that must give nullopt.
TEST(CodePageTest, EveryByteRoundTripsThroughItsCharacter) {
  for (unsigned b = 0; b < 256; ++b) {
    const auto byte = static_cast<std::uint8_t>(b);
    ASSERT_EQ(codepage::ToByte(codepage::ToChar(byte)), byte) << b;
    const std::vector<std::uint8_t> one{byte};
    ASSERT_EQ(codepage::FromUtf8(codepage::ToUtf8(one)), one) << b;
  }
}

TEST(CodePageTest, MapsTheWindowsCharactersAndTheUndefinedBytes) {
  EXPECT_EQ(codepage::ToChar(0x80), U'\u20AC');
  EXPECT_EQ(codepage::ToChar(0x9F), U'\u0178');
  EXPECT_EQ(codepage::ToChar(0xE9), U'\u00E9');
  for (const unsigned undefined : {0x81u, 0x8Du, 0x8Fu, 0x90u, 0x9Du}) {
    EXPECT_EQ(codepage::ToChar(static_cast<std::uint8_t>(undefined)), char32_t{undefined});
  }
}

TEST(CodePageTest, CharactersOutsideTheCodePageAreNotConvertible) {
  EXPECT_EQ(codepage::ToByte(U'\u0080'), std::nullopt) << "0x80 is the euro sign";
  EXPECT_EQ(codepage::ToByte(U'\u3042'), std::nullopt);
  EXPECT_EQ(codepage::FromUtf8("ab\u3042"), std::nullopt);
  EXPECT_EQ(codepage::FromUtf8("\xC3"), std::nullopt) << "cut UTF-8";
  EXPECT_EQ(codepage::FromUtf8("\xC0\x80"), std::nullopt) << "overlong UTF-8";
  EXPECT_EQ(codepage::FromUtf8("\xED\xA0\x80"), std::nullopt) << "a surrogate";
  // The explicit length keeps the zero byte in the string; built from the literal alone, it would
  // end after "a".
  EXPECT_EQ(codepage::FromUtf8(std::string("a\0b", 3)), (std::vector<std::uint8_t>{'a', 0, 'b'}));
}

}  // namespace
}  // namespace krv
