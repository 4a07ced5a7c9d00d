// SPDX-License-Identifier: GPL-3.0-or-later
// krvctl on Windows takes the layout file chosen in the window from the registry key of the
// per-user store, written here with the classic registry calls as the window (or an older tool)
// writes it.
#include <windows.h>

#include "files/UserStoreWindows.h"
#include "tests/krvctl/KrvctlTest.h"

namespace krv::ctl::test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

const std::wstring kKeyCode = std::wstring(kUserStoreRegistryKey) + L"\\KeyCode";

// A layout file of 128 entries that all give `usage`, so that the reader shows which was sent.
std::string LayoutFile(int usage) {
  std::string file;
  for (int k = 0; k < 128; ++k)
    file += "code" + std::to_string(k) + "= 0, " + std::to_string(usage) + "\r\n";
  return file;
}

class WindowsRememberedLayoutTest : public KrvctlTest {
 protected:
  Finished WriteWithLayout() {
    WriteFile("a.map", SettingsFile({{"L", "1"}}));
    return Simulated({"write", Path("a.map")});
  }
};

// A name beyond the ANSI code page: the registry keeps it in UTF-16, the program's paths are
// UTF-8, and the file must still be found.
TEST_F(WindowsRememberedLayoutTest, TheLayoutFileChosenInTheWindowIsUsedWhateverItsName) {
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

// A value that is no text the window stored is told about and not used: the write goes on as with
// nothing stored, with the German layout file shipped beside krvctl. (Every kind of such value:
// the store's own tests.)
TEST_F(WindowsRememberedLayoutTest, AValueThatIsNoTextIsToldAboutAndNotUsed) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kKeyCode.c_str(), 0, nullptr, 0, KEY_SET_VALUE,
                            nullptr, &key, nullptr),
            ERROR_SUCCESS);
  const DWORD number = 1;
  EXPECT_EQ(RegSetValueExW(key, L"File", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number),
                           sizeof number),
            ERROR_SUCCESS);
  RegCloseKey(key);
  const Finished run = WriteWithLayout();
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_THAT(run.err, HasSubstr("Using the German layout file shipped with the utility: "));
  EXPECT_THAT(run.err, HasSubstr("The layout file chosen in the utility's window is not used: "
                                 "HKEY_CURRENT_USER\\Software\\VB and VBA Program Settings\\USB\\"
                                 "KeyCode, value \"File\" is no text (it is REG_DWORD)"));
  EXPECT_THAT(run.err, Not(HasSubstr("terminate")));
}

}  // namespace
}  // namespace krv::ctl::test
