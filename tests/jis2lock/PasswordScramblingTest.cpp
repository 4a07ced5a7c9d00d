// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include "jis2lock/PasswordScrambling.h"
#include "notation/CodePage.h"
#include "tests/jis2lock/Jis2TestSupport.h"

namespace krv::test {
namespace {

TEST(SumOfDigits, AddsTheDecimalDigitsAndNothingElse) {
  const struct {
    const char* text;
    int sum;
  } cases[] = {{"", 0}, {"0", 0}, {"399", 21}, {"21147", 15}, {"-123", 6}, {"a1b2", 3}};
  for (const auto& c : cases) EXPECT_EQ(SumOfDigits(c.text), c.sum) << c.text;
}

TEST(SumOfDigits, StopsAtTheLargest16BitValueInsteadOfOverflowing) {
  EXPECT_EQ(SumOfDigits(std::string(5000, '9')), std::numeric_limits<std::int16_t>::max());
}

TEST(GetField, CutsTheTextAtTheSeparators) {
  const struct {
    const char* text;
    const char* separator;
    const char* field;
    const char* expected;
  } cases[] = {
      {"12,34,56,", ",", "1", "12"},
      {"12,34,56,", ",", "3", "56"},
      {"12,34,56,", ",", "4", ""},  // past the last separator
      {"12,34,56", ",", "3", ""},   // no separator follows the field
      {"abc", ",", "1", ""},
      {"", ",", "1", ""},
      {"12,,56,", ",", "2", ""},  // between adjacent separators
      {",12,", ",", "1", ""},
      {"1x2X3x", "X", "2", "2"},  // the separator in either letter case
      {"1ab2AB3aB", "Ab", "3", "3"},
      {"12,34,", ",", "0", ""},  // field numbers that name no field
      {"12,34,", ",", "-1", ""},
      {"12,34,", ",", "x", ""},
      {"12,34,", ",", "", ""},
      {"12,34,", ",", "2 ", ""},
      {"12,34,", ",", "99999999999", ""},
      {"12,34,", "", "1", ""},  // an empty separator divides nothing
  };
  for (const auto& c : cases) {
    EXPECT_EQ(GetField(c.text, c.separator, c.field), c.expected)
        << '"' << c.text << "\" field " << c.field << " at \"" << c.separator << '"';
  }
}

// The stored layout itself: these texts are what the per-user store holds, so they must never
// change for the same key and fillers.
TEST(EncodePassword, WritesKeyLengthCharactersAndFillers) {
  const struct {
    const char* password;
    std::vector<double> draws;
    const char* expected;
  } cases[] = {
      // R = 1: length 1 + digit sum of 53; "A" 65 + digit sum of 21.
      {"A", {0.0, 0.0, 0.999, 0.5, 0.25, 0.75, 0.1, 0.9}, "1,9,68,6,44,25,15,35,9,41,"},
      // A draw of 500 is held to 399; eight characters leave no room for fillers.
      {"Pass1234", {0.999}, "399,23,107,109,139,142,70,65,69,73,"},
  };
  for (const auto& c : cases) {
    ScriptedRandom random(c.draws);
    EXPECT_EQ(EncodePassword(c.password, random), c.expected) << c.password;
  }
}

TEST(EncodePassword, GivesNothingForPasswordsItCannotStore) {
  const char* const cases[] = {"", "123456789", "ab\u03A9", "\xFF\xFE"};
  for (const char* password : cases) EXPECT_EQ(EncodePassword(password), "") << password;
}

TEST(EncodePassword, RoundTripsOneAndEightCharacterPasswordsForEveryKind) {
  for (const char* password :
       {"7", "~", ",", " ", "\u00E9", "\u20AC", "Pass1234", "<CR>, y\u00FF"}) {
    for (const double key : {0.0, 0.4, 0.79, 0.999}) {
      ScriptedRandom random({key, 0.0, 0.2, 0.4, 0.6, 0.8, 0.9, 0.99});
      const std::string stored = EncodePassword(password, random);
      EXPECT_EQ(std::count(stored.begin(), stored.end(), ','), kScrambledFieldCount) << stored;
      EXPECT_TRUE(stored.ends_with(',')) << stored;
      EXPECT_EQ(DecodePassword(stored), password) << stored;
    }
  }
}

TEST(EncodePassword, RoundTripsEveryCharacterOfTheCodePage) {
  for (int code = 0; code <= 255; ++code) {
    const std::string password =
        codepage::EncodeUtf8(std::u32string(1, codepage::ToChar(static_cast<std::uint8_t>(code))));
    EXPECT_EQ(DecodePassword(EncodePassword(password)), password) << "code " << code;
  }
}

TEST(EncodePassword, StoresTheSamePasswordAsDifferentTexts) {
  for (const char* password : {"4", "4711", "8charsOK"}) {
    std::vector<std::string> stored;
    // Eight characters leave only the key to vary: a few tries make equal keys unlikely enough.
    for (int i = 0; i < 8; ++i) stored.push_back(EncodePassword(password));
    for (const std::string& text : stored) EXPECT_EQ(DecodePassword(text), password) << text;
    std::sort(stored.begin(), stored.end());
    EXPECT_GT(std::unique(stored.begin(), stored.end()) - stored.begin(), 1) << password;
  }
}

// Entries edited by hand or damaged: none may yield a password, and none may end the program.
TEST(DecodePassword, FindsNoPasswordInTextsTheEncoderCannotHaveWritten) {
  const std::string valid = "1,9,68,6,44,25,15,35,9,41,";
  ASSERT_EQ(DecodePassword(valid), "A");
  const char* const cases[] = {
      "",
      "garbage",
      "1,9,68,",                       // too few fields
      "1,9,68,6,44,25,15,35,9,41",     // the last comma missing
      "1,9,68,6,44,25,15,35,9,41,7,",  // a field too many
      "x,9,68,6,44,25,15,35,9,41,",    // not numbers
      "1,9,6 8,6,44,25,15,35,9,41,",
      " 1,9,68,6,44,25,15,35,9,41,",
      "01,9,68,6,44,25,15,35,9,41,",  // leading zeros
      "+1,9,68,6,44,25,15,35,9,41,",
      "1,9,68.0,6,44,25,15,35,9,41,",
      "1,99999999999,68,6,44,25,15,35,9,41,",
      "0,8,68,6,44,25,15,35,9,41,",  // key out of 1 to 399
      "400,10,68,6,44,25,15,35,9,41,",
      "-1,9,68,6,44,25,15,35,9,41,",
      "1,8,68,6,44,25,15,35,9,41,",   // length 0
      "1,17,68,6,44,25,15,35,9,41,",  // length 9
      "1,5,68,6,44,25,15,35,9,41,",   // negative length
      "1,9,2,6,44,25,15,35,9,41,",    // code -1
      "1,9,259,6,44,25,15,35,9,41,",  // code 256
      "1,9,68,5,44,25,15,35,9,41,",   // fillers out of 6 to 44
      "1,9,68,6,45,25,15,35,9,41,",
  };
  for (const char* text : cases) EXPECT_EQ(DecodePassword(text), "") << '"' << text << '"';
}

}  // namespace
}  // namespace krv::test
