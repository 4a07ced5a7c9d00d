// SPDX-License-Identifier: GPL-3.0-or-later
// Layout tables made from the system's keyboard data, and the shipped layout files made with them.
// Each table is checked by decoding it again through libxkbcommon with code of its own: the
// kernel's HID keyboard map forward, real key presses with Shift and AltGr held, and a dead key
// followed by a blank through the Compose table.
#include "keyboards/XkbKeyboards.h"

#include <gtest/gtest.h>
#include <linux/input-event-codes.h>
#include <xkbcommon/xkbcommon-compose.h>
#include <xkbcommon/xkbcommon.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>

#include "files/FileBytes.h"
#include "keyboards/ShippedLayouts.h"
#include "settings/KeyMapTable.h"

namespace krv {
namespace {

namespace fs = std::filesystem;

// The kernel's HID keyboard map (usage to Linux key code), written out again here rather than
// taken from the code under test, for every usage a table may name.
const std::map<int, unsigned> kKernelKeys = {
    {0x04, KEY_A},          {0x05, KEY_B},         {0x06, KEY_C},         {0x07, KEY_D},
    {0x08, KEY_E},          {0x09, KEY_F},         {0x0A, KEY_G},         {0x0B, KEY_H},
    {0x0C, KEY_I},          {0x0D, KEY_J},         {0x0E, KEY_K},         {0x0F, KEY_L},
    {0x10, KEY_M},          {0x11, KEY_N},         {0x12, KEY_O},         {0x13, KEY_P},
    {0x14, KEY_Q},          {0x15, KEY_R},         {0x16, KEY_S},         {0x17, KEY_T},
    {0x18, KEY_U},          {0x19, KEY_V},         {0x1A, KEY_W},         {0x1B, KEY_X},
    {0x1C, KEY_Y},          {0x1D, KEY_Z},         {0x1E, KEY_1},         {0x1F, KEY_2},
    {0x20, KEY_3},          {0x21, KEY_4},         {0x22, KEY_5},         {0x23, KEY_6},
    {0x24, KEY_7},          {0x25, KEY_8},         {0x26, KEY_9},         {0x27, KEY_0},
    {0x28, KEY_ENTER},      {0x29, KEY_ESC},       {0x2A, KEY_BACKSPACE}, {0x2B, KEY_TAB},
    {0x2C, KEY_SPACE},      {0x2D, KEY_MINUS},     {0x2E, KEY_EQUAL},     {0x2F, KEY_LEFTBRACE},
    {0x30, KEY_RIGHTBRACE}, {0x31, KEY_BACKSLASH}, {0x32, KEY_BACKSLASH}, {0x33, KEY_SEMICOLON},
    {0x34, KEY_APOSTROPHE}, {0x35, KEY_GRAVE},     {0x36, KEY_COMMA},     {0x37, KEY_DOT},
    {0x38, KEY_SLASH},      {0x64, KEY_102ND},     {0x87, KEY_RO},        {0x89, KEY_YEN},
};

constexpr unsigned kXkbOffset = 8;

// Decodes reader entries through one keyboard of the system's data.
class Decoder {
 public:
  explicit Decoder(const XkbKeyboardName& name) {
    context_.reset(xkb_context_new(XKB_CONTEXT_NO_ENVIRONMENT_NAMES));
    const xkb_rule_names names{"evdev", "pc105", name.layout.c_str(), name.variant.c_str(), ""};
    keymap_.reset(xkb_keymap_new_from_names(context_.get(), &names, XKB_KEYMAP_COMPILE_NO_FLAGS));
    compose_.reset(xkb_compose_table_new_from_locale(context_.get(), "en_US.UTF-8",
                                                     XKB_COMPOSE_COMPILE_NO_FLAGS));
  }
  bool Ready() const { return keymap_ && compose_; }

  // What the computer receives for a reader entry: the key pressed with the modifiers held, and
  // for a dead key a blank after it. 0 when it gives no single character.
  char32_t Typed(int modifier, int usage) const {
    const auto key = kKernelKeys.find(usage);
    if (key == kKernelKeys.end())
      return 0;
    const bool dead = modifier >= 16;
    const int held = modifier % 16;
    if (held != 0 && held != 1 && held != 6 && held != 7)
      return 0;
    return TypedByKey(key->second, (held & 1) != 0, (held & 6) == 6, dead);
  }

  char32_t TypedByKey(unsigned evdev, bool shift, bool altGr, bool thenBlank) const {
    std::unique_ptr<xkb_state, decltype(&xkb_state_unref)> state(xkb_state_new(keymap_.get()),
                                                                 xkb_state_unref);
    if (shift)
      xkb_state_update_key(state.get(), KEY_LEFTSHIFT + kXkbOffset, XKB_KEY_DOWN);
    if (altGr)
      xkb_state_update_key(state.get(), KEY_RIGHTALT + kXkbOffset, XKB_KEY_DOWN);
    const xkb_keysym_t sym = xkb_state_key_get_one_sym(state.get(), evdev + kXkbOffset);
    std::unique_ptr<xkb_compose_state, decltype(&xkb_compose_state_unref)> compose(
        xkb_compose_state_new(compose_.get(), XKB_COMPOSE_STATE_NO_FLAGS), xkb_compose_state_unref);
    xkb_compose_state_feed(compose.get(), sym);
    const xkb_compose_status afterKey = xkb_compose_state_get_status(compose.get());
    if (!thenBlank)
      return afterKey == XKB_COMPOSE_NOTHING ? xkb_keysym_to_utf32(sym) : 0;
    if (afterKey != XKB_COMPOSE_COMPOSING)
      return 0;
    xkb_compose_state_feed(compose.get(), XKB_KEY_space);
    if (xkb_compose_state_get_status(compose.get()) != XKB_COMPOSE_COMPOSED)
      return 0;
    char text[8] = {};
    xkb_compose_state_get_utf8(compose.get(), text, sizeof text);
    return text[0] != 0 && text[1] == 0 ? static_cast<char32_t>(text[0]) : 0;
  }

  // Every printable ASCII character some key types, directly or as a dead key and a blank, with
  // Shift and AltGr in any combination; the keypad left out.
  std::set<char32_t> TypableCharacters() const {
    std::set<char32_t> typable;
    for (const auto& [usage, evdev] : kKernelKeys) {
      for (int held = 0; held < 4; ++held) {
        for (const bool blank : {false, true}) {
          const char32_t c = TypedByKey(evdev, held & 1, held & 2, blank);
          if (c >= 32 && c <= 126)
            typable.insert(c);
        }
      }
    }
    return typable;
  }

 private:
  std::unique_ptr<xkb_context, decltype(&xkb_context_unref)> context_{nullptr, xkb_context_unref};
  std::unique_ptr<xkb_keymap, decltype(&xkb_keymap_unref)> keymap_{nullptr, xkb_keymap_unref};
  std::unique_ptr<xkb_compose_table, decltype(&xkb_compose_table_unref)> compose_{
      nullptr, xkb_compose_table_unref};
};

std::string ShippedPath(const ShippedLayout& layout) {
  return layout.file == "germany.key"
             ? std::string(KRV_GERMAN_LAYOUT_FILE)
             : std::string(KRV_LAYOUTS_FOLDER) + "/" + std::string(layout.file);
}

class XkbKeyboardsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    std::optional<XkbLibrary> loaded = LoadXkbLibrary(error);
    ASSERT_TRUE(loaded) << error;
    xkb = *loaded;
  }
  XkbLibrary xkb;
};

// Every shipped file is what the generator makes of the system's keyboard data today: a change of
// the generator or of the data cannot pass unnoticed. KRV_REGENERATE_LAYOUTS=1 writes them anew.
TEST_F(XkbKeyboardsTest, EveryShippedFileIsMadeAgainFromTheKeyboardData) {
  const bool regenerate = std::getenv("KRV_REGENERATE_LAYOUTS") != nullptr;
  for (const ShippedLayout& shipped : ShippedLayouts()) {
    SCOPED_TRACE(std::string(shipped.file));
    const std::optional<XkbKeyboardName> name = ParseXkbKeyboardName(shipped.keyboard);
    ASSERT_TRUE(name);
    std::string error;
    const std::optional<KeyboardLayout> layout = DescribeXkbKeyboard(xkb, *name, error);
    ASSERT_TRUE(layout) << error;
    const std::string made = KeyLayoutFileText(KeyTableForLayout(*layout));
    if (regenerate && shipped.file != "germany.key")
      std::ofstream(ShippedPath(shipped), std::ios::binary) << made;
    const std::optional<std::vector<std::uint8_t>> file = ReadFileBytes(ShippedPath(shipped));
    ASSERT_TRUE(file) << ShippedPath(shipped);
    EXPECT_EQ(made, std::string(file->begin(), file->end()));
  }
  // What the folder holds is what the programs list, and so what the packages install.
  std::set<std::string> listed;
  for (const ShippedLayout& shipped : ShippedLayouts()) listed.insert(std::string(shipped.file));
  listed.erase("germany.key");
  std::set<std::string> inFolder;
  for (const auto& entry : fs::directory_iterator(KRV_LAYOUTS_FOLDER))
    inFolder.insert(entry.path().filename().string());
  EXPECT_EQ(inFolder, listed);
}

// Decoded through the keyboard it was made for, every entry with a key types its own character,
// and every printable character that keyboard can type has a key.
TEST_F(XkbKeyboardsTest, EveryShippedTableTypesEachCharacterAsItself) {
  for (const ShippedLayout& shipped : ShippedLayouts()) {
    SCOPED_TRACE(std::string(shipped.file));
    const std::optional<std::vector<std::uint8_t>> file = ReadFileBytes(ShippedPath(shipped));
    ASSERT_TRUE(file);
    KeyMapTable table{};
    ASSERT_EQ(ReadKeyLayout(*file, table).outcome, KeyLayoutReadResult::Outcome::Complete);
    const Decoder decoder(*ParseXkbKeyboardName(shipped.keyboard));
    ASSERT_TRUE(decoder.Ready());
    const std::set<char32_t> typable = decoder.TypableCharacters();
    int typed = 0;
    for (char32_t code = 0; code < kKeyLayoutLines; ++code) {
      const int modifier = table[2 * code];
      const int usage = table[2 * code + 1];
      if (code == U'\r') {
        EXPECT_EQ(modifier, 0);
        EXPECT_EQ(usage, 0x28);
        continue;
      }
      if (usage == 0) {
        EXPECT_FALSE(typable.contains(code))
            << "no key for typable code " << static_cast<unsigned>(code);
        continue;
      }
      EXPECT_EQ(decoder.Typed(modifier, usage), code)
          << "code " << static_cast<unsigned>(code) << " as " << modifier << ", " << usage;
      ++typed;
    }
    // Every keyboard here has its letters, digits and the blank.
    EXPECT_GE(typed, 63);
  }
}

// Names reach the keyboard data's folders only as plain names; a keyboard the data lacks is told.
TEST_F(XkbKeyboardsTest, NamesAreCheckedAndUnknownKeyboardsTold) {
  for (const char* bad : {"", "fr(", "ch(fr", "../../etc/passwd", "fr(a/b)", "fr()", "f r", "(fr)"})
    EXPECT_FALSE(ParseXkbKeyboardName(bad)) << bad;
  const std::optional<XkbKeyboardName> name = ParseXkbKeyboardName("ch(fr)");
  ASSERT_TRUE(name);
  EXPECT_EQ(name->layout, "ch");
  EXPECT_EQ(name->variant, "fr");
  EXPECT_EQ(name->Text(), "ch(fr)");

  for (const char* unknown : {"xx", "fr(nosuchvariant)"}) {
    std::string error;
    EXPECT_FALSE(DescribeXkbKeyboard(xkb, *ParseXkbKeyboardName(unknown), error)) << unknown;
    EXPECT_NE(error.find(std::string("no keyboard \"") + unknown + "\""), std::string::npos)
        << error;
  }
}

// A layout whose first group has no Latin letters leaves the letters without a key rather than
// inventing positions for them; its digits and punctuation are still typed.
TEST_F(XkbKeyboardsTest, AKeyboardWithoutLatinLettersLeavesThemWithoutAKey) {
  std::string error;
  const std::optional<KeyboardLayout> layout =
      DescribeXkbKeyboard(xkb, *ParseXkbKeyboardName("ru"), error);
  ASSERT_TRUE(layout) << error;
  const KeyMapTable table = KeyTableForLayout(*layout);
  EXPECT_EQ(table[2 * 'a' + 1], 0);
  EXPECT_EQ(table[2 * 'Z' + 1], 0);
  EXPECT_EQ(table[2 * '1' + 1], 0x1E);
}

}  // namespace
}  // namespace krv
