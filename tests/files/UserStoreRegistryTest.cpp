// SPDX-License-Identifier: GPL-3.0-or-later
// The per-user store on Windows: its registry key, written here with the classic registry calls
// as the window of old, or an older tool, wrote it, and read and written through the core's store.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "files/UserStore.h"
#include "files/UserStoreWindows.h"

namespace krv {
namespace {

const std::wstring kKeyCode = std::wstring(kUserStoreRegistryKey) + L"\\KeyCode";

std::optional<std::wstring> ReadClassic(const wchar_t* name) {
  wchar_t buffer[512];
  DWORD size = sizeof buffer;
  if (RegGetValueW(HKEY_CURRENT_USER, kKeyCode.c_str(), name, RRF_RT_REG_SZ, nullptr, buffer,
                   &size) != ERROR_SUCCESS)
    return std::nullopt;
  return std::wstring(buffer);
}

// Writes a value the way classic programs store a setting.
bool WriteClassic(const wchar_t* name, DWORD type, const void* data, DWORD bytes) {
  return RegSetKeyValueW(HKEY_CURRENT_USER, kKeyCode.c_str(), name, type, data, bytes) ==
         ERROR_SUCCESS;
}
bool WriteClassic(const wchar_t* name, const std::wstring& value) {
  return WriteClassic(name, REG_SZ, value.c_str(),
                      static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
}

// The account's own registry values are put back as they were.
class ClassicValueKeeper {
 public:
  explicit ClassicValueKeeper(const wchar_t* name) : name_(name), saved_(ReadClassic(name)) {}
  ~ClassicValueKeeper() {
    if (saved_)
      WriteClassic(name_, *saved_);
    else
      RegDeleteKeyValueW(HKEY_CURRENT_USER, kKeyCode.c_str(), name_);
  }
  ClassicValueKeeper(const ClassicValueKeeper&) = delete;
  ClassicValueKeeper& operator=(const ClassicValueKeeper&) = delete;

 private:
  const wchar_t* name_;
  std::optional<std::wstring> saved_;
};

TEST(UserStoreRegistry, SharesValuesWithClassicProgramsInTheRegistry) {
  const struct {
    const wchar_t* name;
    const char* key;
    std::wstring earlier;
    std::wstring stored;
  } cases[] = {
      {L"File", "File", L"C:\\Layouts\\french.key", L"D:\\KRV\\K\u00e4se \u65e5.key"},
      {L"JIS2PWD", "JIS2PWD", L"x=;[ 1", L"a b\\c"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    ClassicValueKeeper keeper(c.name);
    ASSERT_TRUE(WriteClassic(c.name, c.earlier));
    UserStore store;
    EXPECT_EQ(store.Read("KeyCode", c.key).text, RegistryText(c.earlier));
    const std::optional<std::string> stored = RegistryText(c.stored);
    ASSERT_TRUE(stored);
    ASSERT_TRUE(store.Write("KeyCode", c.key, *stored));
    EXPECT_EQ(ReadClassic(c.name), c.stored);
    EXPECT_EQ(store.Read("KeyCode", c.key).text, stored);
  }
}

// Qt doubles a text's leading "@" in the registry as in its INI files, and reads "@String(...)"
// as the text inside.
TEST(UserStoreRegistry, ALeadingAtIsUndoneAsQtDoes) {
  EXPECT_EQ(RegistryText(L"@@at.key"), "@at.key");
  EXPECT_EQ(RegistryText(L"@String(C:\\a.key)"), "C:\\a.key");
  EXPECT_EQ(RegistryText(L"@Variant(\\0\\0)"), std::nullopt);
  EXPECT_EQ(RegistryText(std::wstring(L"C:\\a.key\0tail", 13)), "C:\\a.key");
  EXPECT_EQ(RegistryText(std::wstring(1, static_cast<wchar_t>(0xD800))), std::nullopt);
}

TEST(UserStoreRegistry, ALeadingAtIsDoubledWhenWritten) {
  ClassicValueKeeper keeper(L"File");
  UserStore store;
  ASSERT_TRUE(store.Write("KeyCode", "File", "@at.key"));
  EXPECT_EQ(ReadClassic(L"File"), L"@@at.key");
  EXPECT_EQ(store.Read("KeyCode", "File").text, "@at.key");
}

struct BadValue {
  const char* name;
  DWORD type;
  std::vector<BYTE> data;
  std::string message;
};

std::vector<BYTE> Utf16Bytes(const std::wstring& text) {
  const BYTE* bytes = reinterpret_cast<const BYTE*>(text.c_str());
  return std::vector<BYTE>(bytes, bytes + (text.size() + 1) * sizeof(wchar_t));
}

// Anything but a text the window stored is told about, naming the value, and holds no text.
TEST(UserStoreRegistry, AValueThatIsNoStoredTextIsAProblem) {
  const BadValue cases[] = {
      {"dword", REG_DWORD, {1, 0, 0, 0}, "is no text (it is REG_DWORD)."},
      {"binary", REG_BINARY, {0x41, 0, 0x42, 0}, "is no text (it is REG_BINARY)."},
      {"list", REG_MULTI_SZ, Utf16Bytes(std::wstring(L"a\0b\0", 4)),
       "is no text (it is REG_MULTI_SZ)."},
      {"qt_type", REG_SZ, Utf16Bytes(L"@Variant(\\0\\0)"), "is no text the utility stored."},
      {"huge", REG_SZ, Utf16Bytes(std::wstring(40000, L'x')),
       "holds 80002 bytes, far more than a file name."},
  };
  ClassicValueKeeper keeper(L"File");
  for (const BadValue& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(WriteClassic(L"File", c.type, c.data.data(), static_cast<DWORD>(c.data.size())));
    const StoredText value = UserStore().Read("KeyCode", "File");
    EXPECT_EQ(value.text, std::nullopt);
    EXPECT_EQ(value.problem,
              "HKEY_CURRENT_USER\\Software\\VB and VBA Program Settings\\USB\\KeyCode, value "
              "\"File\" " +
                  c.message);
  }
}

// The administrator's file is where the window's Qt looked for it: USB.ini in the machine-wide
// application data folder, which Windows also names in the environment.
TEST(UserStoreRegistry, TheSystemWideFileIsUsbIniInTheMachineWideDataFolder) {
  const char* programData = std::getenv("ProgramData");
  ASSERT_NE(programData, nullptr);
  EXPECT_EQ(SystemStoreFile(), std::string(programData) + "\\USB.ini");
  EXPECT_EQ(UserStore().Name(),
            "the registry key HKEY_CURRENT_USER\\Software\\VB and VBA Program Settings\\USB");
}

}  // namespace
}  // namespace krv
