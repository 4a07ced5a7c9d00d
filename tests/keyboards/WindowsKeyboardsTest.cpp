// SPDX-License-Identifier: GPL-3.0-or-later
// Layout tables made from what Windows answers about a keyboard layout, with the answers of the US,
// German and French layouts written out here as Windows gives them, key by key. The recording
// behaves as Windows does where the description depends on it: it answers only for layouts that
// are loaded, reads Shift, Ctrl and Alt from the key-state array, and keeps a dead key pending
// until the next key press, which the dead key then spoils.
#include "keyboards/WindowsKeyboards.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "settings/KeyMapTable.h"
#include "tests/keyboards/TableEntry.h"

namespace krv {
namespace {

// Windows' virtual keys of the punctuation keys.
constexpr unsigned kVkReturn = 0x0D;
constexpr unsigned kVkOem1 = 0xBA;
constexpr unsigned kVkOemPlus = 0xBB;
constexpr unsigned kVkOemComma = 0xBC;
constexpr unsigned kVkOemMinus = 0xBD;
constexpr unsigned kVkOemPeriod = 0xBE;
constexpr unsigned kVkOem2 = 0xBF;
constexpr unsigned kVkOem3 = 0xC0;
constexpr unsigned kVkOem4 = 0xDB;
constexpr unsigned kVkOem5 = 0xDC;
constexpr unsigned kVkOem6 = 0xDD;
constexpr unsigned kVkOem7 = 0xDE;
constexpr unsigned kVkOem8 = 0xDF;
constexpr unsigned kVkOem102 = 0xE2;

constexpr WindowsLayoutHandle kUs = 0x04090409;
constexpr WindowsLayoutHandle kGerman = 0x04070407;
constexpr WindowsLayoutHandle kFrench = 0x040C040C;
// US-International: a layout whose handle only loading it tells.
constexpr WindowsLayoutHandle kUsInternational = 0xF0010409;

struct Answer {
  char16_t text = 0;
  bool dead = false;
};

Answer Dead(char16_t accent) {
  return {accent, true};
}

struct RecordedKey {
  unsigned scanCode = 0;
  unsigned virtualKey = 0;
  // Plain, Shift, Ctrl+Alt, Ctrl+Alt+Shift.
  std::array<Answer, kShiftStates> answers{};
};

struct RecordedLayout {
  std::string identifier;
  WindowsLayoutHandle handle = 0;
  std::vector<RecordedKey> keys;
};

// Keys from `firstScanCode` on whose virtual keys are their letters or digits.
void AddRow(std::vector<RecordedKey>& keys, unsigned firstScanCode, std::string_view virtualKeys,
            std::u16string_view plain, std::u16string_view shifted) {
  for (std::size_t i = 0; i < virtualKeys.size(); ++i) {
    keys.push_back({firstScanCode + static_cast<unsigned>(i),
                    static_cast<unsigned>(virtualKeys[i]),
                    {{{plain[i]}, {shifted[i]}, {}, {}}}});
  }
}

void SetAltGr(std::vector<RecordedKey>& keys, unsigned scanCode, Answer answer) {
  const auto key = std::find_if(keys.begin(), keys.end(), [scanCode](const RecordedKey& k) {
    return k.scanCode == scanCode;
  });
  ASSERT_NE(key, keys.end());
  key->answers[2] = answer;
}

RecordedLayout Us() {
  RecordedLayout layout{"00000409", kUs, {}};
  std::vector<RecordedKey>& keys = layout.keys;
  AddRow(keys, 0x02, "1234567890", u"1234567890", u"!@#$%^&*()");
  AddRow(keys, 0x10, "QWERTYUIOP", u"qwertyuiop", u"QWERTYUIOP");
  AddRow(keys, 0x1E, "ASDFGHJKL", u"asdfghjkl", u"ASDFGHJKL");
  AddRow(keys, 0x2C, "ZXCVBNM", u"zxcvbnm", u"ZXCVBNM");
  const RecordedKey others[] = {
      {0x29, kVkOem3, {{{u'`'}, {u'~'}}}},
      {0x0C, kVkOemMinus, {{{u'-'}, {u'_'}}}},
      {0x0D, kVkOemPlus, {{{u'='}, {u'+'}}}},
      {0x1A, kVkOem4, {{{u'['}, {u'{'}}}},
      {0x1B, kVkOem6, {{{u']'}, {u'}'}}}},
      {0x1C, kVkReturn, {{{u'\r'}, {u'\r'}}}},
      {0x27, kVkOem1, {{{u';'}, {u':'}}}},
      {0x28, kVkOem7, {{{u'\''}, {u'"'}}}},
      {0x2B, kVkOem5, {{{u'\\'}, {u'|'}}}},
      {0x33, kVkOemComma, {{{u','}, {u'<'}}}},
      {0x34, kVkOemPeriod, {{{u'.'}, {u'>'}}}},
      {0x35, kVkOem2, {{{u'/'}, {u'?'}}}},
      {0x39, kVirtualKeySpace, {{{u' '}, {u' '}}}},
      // The US layout repeats the backslash key beside left Shift.
      {0x56, kVkOem102, {{{u'\\'}, {u'|'}}}},
  };
  keys.insert(keys.end(), std::begin(others), std::end(others));
  return layout;
}

RecordedLayout German() {
  RecordedLayout layout{"00000407", kGerman, {}};
  std::vector<RecordedKey>& keys = layout.keys;
  AddRow(keys, 0x02, "1234567890", u"1234567890", u"!\"\u00A7$%&/()=");
  AddRow(keys, 0x10, "QWERTZUIOP", u"qwertzuiop", u"QWERTZUIOP");
  AddRow(keys, 0x1E, "ASDFGHJKL", u"asdfghjkl", u"ASDFGHJKL");
  AddRow(keys, 0x2C, "YXCVBNM", u"yxcvbnm", u"YXCVBNM");
  SetAltGr(keys, 0x03, {u'\u00B2'});
  SetAltGr(keys, 0x04, {u'\u00B3'});
  SetAltGr(keys, 0x08, {u'{'});
  SetAltGr(keys, 0x09, {u'['});
  SetAltGr(keys, 0x0A, {u']'});
  SetAltGr(keys, 0x0B, {u'}'});
  SetAltGr(keys, 0x10, {u'@'});
  SetAltGr(keys, 0x12, {u'\u20AC'});
  SetAltGr(keys, 0x32, {u'\u00B5'});
  const RecordedKey others[] = {
      {0x29, kVkOem5, {{Dead(u'^'), {u'\u00B0'}}}},
      {0x0C, kVkOem4, {{{u'\u00DF'}, {u'?'}, {u'\\'}}}},
      // The acute accent is its own character, not the apostrophe, which is Shift+#.
      {0x0D, kVkOem6, {{Dead(u'\u00B4'), Dead(u'`')}}},
      {0x1A, kVkOem1, {{{u'\u00FC'}, {u'\u00DC'}}}},
      {0x1B, kVkOemPlus, {{{u'+'}, {u'*'}, {u'~'}}}},
      {0x1C, kVkReturn, {{{u'\r'}, {u'\r'}}}},
      {0x27, kVkOem3, {{{u'\u00F6'}, {u'\u00D6'}}}},
      {0x28, kVkOem7, {{{u'\u00E4'}, {u'\u00C4'}}}},
      {0x2B, kVkOem2, {{{u'#'}, {u'\''}}}},
      {0x33, kVkOemComma, {{{u','}, {u';'}}}},
      {0x34, kVkOemPeriod, {{{u'.'}, {u':'}}}},
      {0x35, kVkOemMinus, {{{u'-'}, {u'_'}}}},
      {0x39, kVirtualKeySpace, {{{u' '}, {u' '}}}},
      {0x56, kVkOem102, {{{u'<'}, {u'>'}, {u'|'}}}},
  };
  keys.insert(keys.end(), std::begin(others), std::end(others));
  return layout;
}

RecordedLayout French() {
  RecordedLayout layout{"0000040C", kFrench, {}};
  std::vector<RecordedKey>& keys = layout.keys;
  AddRow(keys, 0x02, "1234567890", u"&\u00E9\"'(-\u00E8_\u00E7\u00E0", u"1234567890");
  AddRow(keys, 0x10, "AZERTYUIOP", u"azertyuiop", u"AZERTYUIOP");
  AddRow(keys, 0x1E, "QSDFGHJKLM", u"qsdfghjklm", u"QSDFGHJKLM");
  AddRow(keys, 0x2C, "WXCVBN", u"wxcvbn", u"WXCVBN");
  SetAltGr(keys, 0x03, Dead(u'~'));
  SetAltGr(keys, 0x04, {u'#'});
  SetAltGr(keys, 0x05, {u'{'});
  SetAltGr(keys, 0x06, {u'['});
  SetAltGr(keys, 0x07, {u'|'});
  SetAltGr(keys, 0x08, Dead(u'`'));
  SetAltGr(keys, 0x09, {u'\\'});
  SetAltGr(keys, 0x0A, {u'^'});
  SetAltGr(keys, 0x0B, {u'@'});
  SetAltGr(keys, 0x12, {u'\u20AC'});
  const RecordedKey others[] = {
      {0x29, kVkOem7, {{{u'\u00B2'}}}},
      {0x0C, kVkOem4, {{{u')'}, {u'\u00B0'}, {u']'}}}},
      {0x0D, kVkOemPlus, {{{u'='}, {u'+'}, {u'}'}}}},
      {0x1A, kVkOem6, {{Dead(u'^'), Dead(u'\u00A8')}}},
      {0x1B, kVkOem1, {{{u'$'}, {u'\u00A3'}, {u'\u00A4'}}}},
      {0x1C, kVkReturn, {{{u'\r'}, {u'\r'}}}},
      {0x28, kVkOem3, {{{u'\u00F9'}, {u'%'}}}},
      {0x2B, kVkOem5, {{{u'*'}, {u'\u00B5'}}}},
      {0x32, kVkOemComma, {{{u','}, {u'?'}}}},
      {0x33, kVkOemPeriod, {{{u';'}, {u'.'}}}},
      {0x34, kVkOem2, {{{u':'}, {u'/'}}}},
      {0x35, kVkOem8, {{{u'!'}, {u'\u00A7'}}}},
      {0x39, kVirtualKeySpace, {{{u' '}, {u' '}}}},
      {0x56, kVkOem102, {{{u'<'}, {u'>'}}}},
  };
  keys.insert(keys.end(), std::begin(others), std::end(others));
  return layout;
}

RecordedLayout UsInternational() {
  RecordedLayout layout = Us();
  layout.identifier = "00020409";
  layout.handle = kUsInternational;
  return layout;
}

// A Windows session with the recorded layouts installed.
class RecordedKeyboards : public WindowsKeyboardCalls {
 public:
  RecordedKeyboards() : installed{Us(), German(), French(), UsInternational()} {}

  std::vector<RecordedLayout> installed;
  std::vector<WindowsLayoutHandle> loaded{kUs};
  WindowsLayoutHandle active = kUs;
  std::string activeName = "00000409";
  // What loading an identifier that no layout has gives: nothing, or a layout Windows picks,
  // which it then loads.
  WindowsLayoutHandle unknownGives = 0;
  // A dead key pressed and not yet followed on this thread.
  std::optional<char16_t> pendingDead;

  int listsAsked = 0;
  std::vector<std::string> loadsAsked;
  std::vector<WindowsLayoutHandle> unloads;

  std::vector<WindowsLayoutHandle> LoadedLayouts() override {
    ++listsAsked;
    return loaded;
  }
  WindowsLayoutHandle LoadLayout(const std::string& identifier) override {
    loadsAsked.push_back(identifier);
    WindowsLayoutHandle handle = unknownGives;
    for (const RecordedLayout& layout : installed) {
      if (layout.identifier == identifier)
        handle = layout.handle;
    }
    if (handle != 0 && std::find(loaded.begin(), loaded.end(), handle) == loaded.end())
      loaded.push_back(handle);
    return handle;
  }
  void UnloadLayout(WindowsLayoutHandle layout) override {
    unloads.push_back(layout);
    std::erase(loaded, layout);
  }
  WindowsLayoutHandle ActiveLayout() override { return active; }
  std::string ActiveLayoutName() override { return activeName; }

  unsigned VirtualKeyOfScanCode(unsigned scanCode, WindowsLayoutHandle handle) override {
    const RecordedLayout* layout = Usable(handle);
    if (!layout)
      return 0;
    for (const RecordedKey& key : layout->keys) {
      if (key.scanCode == scanCode)
        return key.virtualKey;
    }
    return 0;
  }

  int ToUnicode(unsigned virtualKey, unsigned, const WindowsKeyStates& keys,
                std::span<char16_t> text, WindowsLayoutHandle handle) override {
    const RecordedLayout* layout = Usable(handle);
    if (!layout || text.size() < 2)
      return 0;
    const bool shift = keys[kVirtualKeyShift] & kKeyHeld;
    const bool control = keys[kVirtualKeyControl] & kKeyHeld;
    const bool alt = keys[kVirtualKeyMenu] & kKeyHeld;
    Answer answer;
    // Ctrl or Alt alone reach no column that types a character in these layouts.
    if (control == alt) {
      for (const RecordedKey& key : layout->keys) {
        if (key.virtualKey == virtualKey)
          answer = key.answers[(control ? 2 : 0) + (shift ? 1 : 0)];
      }
    }
    if (pendingDead) {
      const char16_t accent = *pendingDead;
      pendingDead.reset();
      text[0] = accent;
      if (virtualKey == kVirtualKeySpace && answer.text == u' ')
        return 1;
      // No letter here takes an accent: Windows gives the accent, then the key's own character.
      text[1] = answer.text;
      return answer.text != 0 ? 2 : 1;
    }
    if (answer.text == 0)
      return 0;
    text[0] = answer.text;
    if (answer.dead) {
      pendingDead = answer.text;
      return -1;
    }
    return 1;
  }

 private:
  // Windows answers only for a layout that is loaded.
  const RecordedLayout* Usable(WindowsLayoutHandle handle) const {
    if (std::find(loaded.begin(), loaded.end(), handle) == loaded.end())
      return nullptr;
    for (const RecordedLayout& layout : installed) {
      if (layout.handle == handle)
        return &layout;
    }
    return nullptr;
  }
};

using Entry = test::TableEntry;
using test::EntryOf;

std::optional<KeyMapTable> TableOf(WindowsKeyboardCalls& calls, std::string_view identifier) {
  std::string error;
  const std::optional<KeyboardLayout> layout = DescribeWindowsKeyboard(calls, identifier, error);
  EXPECT_TRUE(layout) << identifier << ": " << error;
  if (!layout)
    return std::nullopt;
  return KeyTableForLayout(*layout);
}

// The key and shift state each character is typed with, as an operator at such a keyboard
// would type it.
TEST(WindowsKeyboards, EachCharacterIsTypedWithTheKeyItHasOnThatLayout) {
  const struct {
    const char* identifier;
    char32_t character;
    Entry entry;
  } cases[] = {
      {"00000409", U'a', {0, 0x04}},
      {"00000409", U'A', {1, 0x04}},
      {"00000409", U'1', {0, 0x1E}},
      {"00000409", U'!', {1, 0x1E}},
      {"00000409", U'z', {0, 0x1D}},
      {"00000409", U'~', {1, 0x35}},
      {"00000409", U'?', {1, 0x38}},
      // The US layout's key beside left Shift repeats the backslash key, which wins.
      {"00000409", U'\\', {0, 0x31}},
      {"00000409", U'|', {1, 0x31}},
      {"00000409", U'<', {1, 0x36}},
      {"00000409", U' ', {0, 0x2C}},
      {"00000409", U'\r', {0, 0x28}},
      {"00000407", U'/', {1, 0x24}},
      {"00000407", U'@', {6, 0x14}},
      {"00000407", U'y', {0, 0x1D}},
      {"00000407", U'Z', {1, 0x1C}},
      {"00000407", U'^', {16, 0x35}},
      {"00000407", U'`', {17, 0x2E}},
      {"00000407", U'\'', {1, 0x31}},
      {"00000407", U'#', {0, 0x31}},
      {"00000407", U'<', {0, 0x64}},
      {"00000407", U'>', {1, 0x64}},
      {"00000407", U'|', {6, 0x64}},
      {"00000407", U'\\', {6, 0x2D}},
      {"00000407", U'~', {6, 0x30}},
      {"0000040C", U'a', {0, 0x14}},
      {"0000040C", U'q', {0, 0x04}},
      {"0000040C", U'm', {0, 0x33}},
      {"0000040C", U'w', {0, 0x1D}},
      {"0000040C", U'1', {1, 0x1E}},
      {"0000040C", U'&', {0, 0x1E}},
      {"0000040C", U'"', {0, 0x20}},
      {"0000040C", U'~', {22, 0x1F}},
      {"0000040C", U'`', {22, 0x24}},
      // Typed directly with AltGr rather than on the dead circumflex key.
      {"0000040C", U'^', {6, 0x26}},
      {"0000040C", U'@', {6, 0x27}},
      {"0000040C", U'|', {6, 0x23}},
      {"0000040C", U'?', {1, 0x10}},
      {"0000040C", U'!', {0, 0x38}},
      {"0000040C", U'<', {0, 0x64}},
      {"0000040C", U'>', {1, 0x64}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.identifier) + " code " +
                 std::to_string(static_cast<unsigned>(c.character)));
    RecordedKeyboards windows;
    const std::optional<KeyMapTable> table = TableOf(windows, c.identifier);
    ASSERT_TRUE(table);
    EXPECT_EQ(EntryOf(*table, c.character), c.entry);
  }
}

// Every entry, against the built-in tables written by hand: the US one, and the German one that
// "Others" starts from. A dead key left pending on the thread before the description starts
// changes nothing.
TEST(WindowsKeyboards, UsAndGermanGiveTheBuiltInTablesEntryForEntry) {
  for (const bool deadKeyPending : {false, true}) {
    SCOPED_TRACE(deadKeyPending ? "a dead key pending" : "no dead key pending");
    RecordedKeyboards windows;
    if (deadKeyPending)
      windows.pendingDead = u'^';
    const std::optional<KeyMapTable> us = TableOf(windows, "00000409");
    ASSERT_TRUE(us);
    EXPECT_EQ(KeyLayoutFileText(*us), KeyLayoutFileText(BuiltInEnglishKeyTable()));
    const std::optional<KeyMapTable> german = TableOf(windows, "00000407");
    ASSERT_TRUE(german);
    EXPECT_EQ(KeyLayoutFileText(*german), KeyLayoutFileText(BuiltInOthersKeyTable()));
    EXPECT_FALSE(windows.pendingDead);
  }
}

// The session keeps the layouts it had: one it lacked is loaded for the description and unloaded
// again, one it had is neither loaded again (where its handle is known) nor unloaded.
TEST(WindowsKeyboards, OnlyALayoutLoadedForTheDescriptionIsUnloaded) {
  const struct {
    const char* identifier;
    std::vector<WindowsLayoutHandle> loadedBefore;
    std::vector<std::string> loadsAsked;
    std::vector<WindowsLayoutHandle> unloads;
  } cases[] = {
      {"00000407", {kUs}, {"00000407"}, {kGerman}},
      {"0000040c", {kUs}, {"0000040C"}, {kFrench}},
      {"00000407", {kUs, kGerman}, {}, {}},
      {"00000409", {kUs}, {}, {}},
      // A handle that only loading tells: loaded again, and kept since the session had it.
      {"00020409", {kUs, kUsInternational}, {"00020409"}, {}},
      {"00020409", {kUs}, {"00020409"}, {kUsInternational}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.identifier);
    RecordedKeyboards windows;
    windows.loaded = c.loadedBefore;
    std::string error;
    EXPECT_TRUE(DescribeWindowsKeyboard(windows, c.identifier, error)) << error;
    EXPECT_EQ(windows.loadsAsked, c.loadsAsked);
    EXPECT_EQ(windows.unloads, c.unloads);
    EXPECT_EQ(windows.loaded, c.loadedBefore);
  }
}

// A text that is no identifier reaches no call; a layout this computer lacks is told in plain
// words, also when Windows hands back another layout instead, which is unloaded again if it was
// loaded for this.
TEST(WindowsKeyboards, UnknownAndMalformedIdentifiersAreTold) {
  for (const char* malformed :
       {"", "407", "0000407", "000004070", "0000 407", "0x000407", "0000040G", "00000407\n"}) {
    SCOPED_TRACE(malformed);
    RecordedKeyboards windows;
    std::string error;
    EXPECT_FALSE(DescribeWindowsKeyboard(windows, malformed, error));
    EXPECT_NE(error.find("8 hexadecimal digits"), std::string::npos) << error;
    EXPECT_EQ(windows.listsAsked, 0);
    EXPECT_TRUE(windows.loadsAsked.empty());
  }

  const struct {
    const char* identifier;
    WindowsLayoutHandle unknownGives;
    std::vector<WindowsLayoutHandle> unloads;
  } unknown[] = {
      {"0000041f", 0, {}},
      {"0000041F", kUs, {}},
      {"0001041F", kGerman, {kGerman}},
  };
  for (const auto& c : unknown) {
    SCOPED_TRACE(c.identifier);
    RecordedKeyboards windows;
    windows.unknownGives = c.unknownGives;
    std::string error;
    EXPECT_FALSE(DescribeWindowsKeyboard(windows, c.identifier, error));
    std::string name = c.identifier;
    std::transform(name.begin(), name.end(), name.begin(),
                   [](char ch) { return static_cast<char>(std::toupper(ch)); });
    EXPECT_EQ(error, "this computer has no keyboard layout " + name);
    EXPECT_EQ(windows.unloads, c.unloads);
    EXPECT_EQ(windows.loaded, std::vector<WindowsLayoutHandle>{kUs});
  }
}

// The layout in use now is described as it is, without loading anything, and its identifier is
// given as Windows writes identifiers.
TEST(WindowsKeyboards, TheActiveLayoutIsDescribedAndNamed) {
  RecordedKeyboards windows;
  windows.loaded = {kUs, kGerman};
  windows.active = kGerman;
  std::string error;
  const std::optional<KeyboardLayout> layout = DescribeActiveWindowsKeyboard(windows, error);
  ASSERT_TRUE(layout) << error;
  EXPECT_EQ(KeyLayoutFileText(KeyTableForLayout(*layout)),
            KeyLayoutFileText(BuiltInOthersKeyTable()));
  EXPECT_TRUE(windows.loadsAsked.empty());
  EXPECT_TRUE(windows.unloads.empty());

  windows.active = 0;
  EXPECT_FALSE(DescribeActiveWindowsKeyboard(windows, error));
  EXPECT_EQ(error, "Windows did not tell which keyboard layout is in use");

  windows.activeName = "0000040c";
  EXPECT_EQ(ActiveWindowsLayoutIdentifier(windows, error), "0000040C");
  for (const char* none : {"", "KBDGR", "0000040", "0000040C0"}) {
    error.clear();
    windows.activeName = none;
    EXPECT_FALSE(ActiveWindowsLayoutIdentifier(windows, error)) << none;
    EXPECT_EQ(error, "Windows did not tell which keyboard layout is in use");
  }
}

// The keys the recordings leave out: the ISO, Japanese and Brazilian extra keys, and keys that
// type no character of the reader's table.
TEST(WindowsKeyboards, ScanCodesOfTheExtraKeysAndOfKeysThatTypeNothing) {
  const struct {
    unsigned scanCode;
    std::uint8_t usage;
  } cases[] = {
      {0x56, 0x64}, {0x73, 0x87}, {0x7D, 0x89}, {0x2B, 0x31}, {0x39, 0x2C}, {0x1C, 0x28},
      {0x01, 0},    {0x0E, 0},    {0x0F, 0},    {0x1D, 0},    {0x2A, 0},    {0x37, 0},
      {0x4E, 0},    {0x53, 0},    {0x7E, 0},    {0x00, 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(UsageOfScanCode(c.scanCode), c.usage) << std::hex << c.scanCode;
}

}  // namespace
}  // namespace krv
