// The window's per-user store on Windows: its registry key, written here with the classic
// registry calls as the window (or an older tool) writes it, and read by krvctl.
#include <windows.h>

#include <cstdlib>

#include "tests/krvctl/KrvctlTest.h"
#include "tools/krvctl/WindowStore.h"

namespace krv::ctl::test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

const std::wstring kKeyCode = std::wstring(kUserStoreRegistryKey) + L"\\KeyCode";

void SetValue(DWORD type, const void* data, DWORD bytes) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kKeyCode.c_str(), 0, nullptr, 0, KEY_SET_VALUE,
                            nullptr, &key, nullptr),
            ERROR_SUCCESS);
  EXPECT_EQ(RegSetValueExW(key, L"File", 0, type, static_cast<const BYTE*>(data), bytes),
            ERROR_SUCCESS);
  RegCloseKey(key);
}

// A layout file of 128 entries that all give `usage`, so that the reader shows which was sent.
std::string LayoutFile(int usage) {
  std::string file;
  for (int k = 0; k < 128; ++k)
    file += "code" + std::to_string(k) + "= 0, " + std::to_string(usage) + "\r\n";
  return file;
}

class WindowsStoreTest : public KrvctlTest {
 protected:
  Finished WriteWithLayout() {
    WriteFile("a.map", SettingsFile({{"L", "1"}}));
    return Simulated({"write", Path("a.map")});
  }
};

// A name beyond the ANSI code page: the registry keeps it in UTF-16, the program's paths are
// UTF-8, and the file must still be found.
TEST_F(WindowsStoreTest, TheLayoutFileChosenInTheWindowIsUsedWhateverItsName) {
  const std::string name = "K\xC3\xA4se \xE6\x97\xA5.key";
  WriteFile(name, LayoutFile(4));
  WriteFile("other.key", LayoutFile(5));
  StoreInWindow("File", Path(name));
  const Finished run = WriteWithLayout();
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_THAT(run.err,
              HasSubstr("Using the layout file chosen in the utility's window: " + Path(name)));
  // The same layout as the file named outright.
  const Json remembered = Reader()["keyLayout"];
  const Finished named = Simulated({"write", Path("a.map"), "--layout", Path("other.key")});
  ASSERT_EQ(named.status, 0) << named.err;
  EXPECT_NE(Reader()["keyLayout"], remembered);
  ASSERT_EQ(Simulated({"write", Path("a.map"), "--layout", Path(name)}).status, 0);
  EXPECT_EQ(Reader()["keyLayout"], remembered);
}

// Qt doubles a text's leading "@" in the registry as in its INI files.
TEST_F(WindowsStoreTest, ALeadingAtIsUndoneAsQtDoes) {
  EXPECT_EQ(RegistryText(L"@@at.key"), "@at.key");
  EXPECT_EQ(RegistryText(L"@Variant(\\0\\0)"), std::nullopt);
  EXPECT_EQ(RegistryText(std::wstring(L"C:\\a.key\0tail", 13)), "C:\\a.key");
  EXPECT_EQ(RegistryText(std::wstring(1, static_cast<wchar_t>(0xD800))), std::nullopt);
}

struct BadValue {
  std::string name;
  DWORD type;
  std::vector<BYTE> data;
  std::string message;
};

void PrintTo(const BadValue& c, std::ostream* os) {
  *os << c.name;
}

class BadStoreValueTest : public WindowsStoreTest,
                          public ::testing::WithParamInterface<BadValue> {};

// Anything but a text the window stored is told about and not used: the write goes on as with
// nothing stored, with the German layout file shipped beside krvctl.
TEST_P(BadStoreValueTest, IsToldAboutAndNotUsed) {
  SetValue(GetParam().type, GetParam().data.data(), static_cast<DWORD>(GetParam().data.size()));
  const Finished run = WriteWithLayout();
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_THAT(run.err, HasSubstr("Using the German layout file shipped with the utility: "));
  EXPECT_THAT(run.err, HasSubstr("The layout file chosen in the utility's window is not used: "
                                 "HKEY_CURRENT_USER\\Software\\VB and VBA Program Settings\\USB\\"
                                 "KeyCode, value \"File\" " +
                                 GetParam().message));
  EXPECT_THAT(run.err, Not(HasSubstr("terminate")));
}

std::vector<BYTE> Utf16Bytes(const std::wstring& text) {
  const BYTE* bytes = reinterpret_cast<const BYTE*>(text.c_str());
  return std::vector<BYTE>(bytes, bytes + (text.size() + 1) * sizeof(wchar_t));
}

INSTANTIATE_TEST_SUITE_P(
    Values, BadStoreValueTest,
    ::testing::Values(
        BadValue{"dword", REG_DWORD, {1, 0, 0, 0}, "is no text (it is REG_DWORD)"},
        BadValue{"binary", REG_BINARY, {0x41, 0, 0x42, 0}, "is no text (it is REG_BINARY)"},
        BadValue{"list", REG_MULTI_SZ, Utf16Bytes(std::wstring(L"a\0b\0", 4)),
                 "is no text (it is REG_MULTI_SZ)"},
        BadValue{"qt_type", REG_SZ, Utf16Bytes(L"@Variant(\\0\\0)"),
                 "is no text the utility stored"},
        BadValue{"huge", REG_SZ, Utf16Bytes(std::wstring(40000, L'x')),
                 "holds 80002 bytes, far more than a file name"}),
    [](const auto& test) { return test.param.name; });

// The administrator's file is where the window's Qt looks for it: USB.ini in the machine-wide
// application data folder, which Windows also names in the environment.
TEST(SystemStoreFile, IsUsbIniInTheMachineWideDataFolder) {
  const char* programData = std::getenv("ProgramData");
  ASSERT_NE(programData, nullptr);
  EXPECT_EQ(SystemStoreFile(), std::string(programData) + "\\USB.ini");
}

}  // namespace
}  // namespace krv::ctl::test
