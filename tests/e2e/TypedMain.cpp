// SPDX-License-Identifier: GPL-3.0-or-later
// krv-e2e-typed: what the reader types, through a real kernel. For each keyboard below the product
// downloads the shipped layout file made for it over hidraw, the virtual reader types a text
// through that table on its keyboard collection, and the key events of the kernel's input device
// are decoded as a desktop with that keyboard decodes them (libxkbcommon, dead keys through the
// Compose table). Runs inside the test VM; prints "typed: PASS: ..." or "typed: FAIL: ...".

#include <fcntl.h>
#include <linux/input.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>
#include <xkbcommon/xkbcommon-compose.h>
#include <xkbcommon/xkbcommon.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "device/DeviceLink.h"
#include "device/HidrawPlatform.h"
#include "device/SysfsDirectory.h"
#include "files/FileBytes.h"
#include "keyboards/Keyboards.h"
#include "keyboards/ShippedLayouts.h"
#include "keyboards/Typing.h"
#include "keyboards/XkbKeyboards.h"
#include "notation/CodePage.h"
#include "settings/KeyMapTable.h"
#include "tests/e2e/VirtualReaderProcess.h"
#include "tools/virtual-reader/UhidReader.h"

namespace krv::e2e {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

struct Failure {
  std::string reason;
};

void Expect(bool ok, const std::string& reason) {
  if (!ok)
    throw Failure{reason};
}

// Keyboards whose shipped tables between them use every way the reader presses keys: French (AltGr
// for ten characters, the key beside left Shift), Japanese (keys beyond the usual range of a
// keyboard's usages, 0x87 and 0x89) and German (dead keys, plain and with Shift; AltGr, also on
// the key beside left Shift).
constexpr std::string_view kKeyboardFiles[] = {"french.key", "japanese.key", "germany.key"};

// Every printable character, then those that need AltGr or a dead key on some keyboard once more,
// among them dead keys right before letters they would accent if the space bar did not follow,
// and Enter.
std::string TestText() {
  std::string text;
  for (char c = ' '; c <= '~'; ++c) text += c;
  return text + " @{}[]\\~^`|< ^e`a~n^^\r";
}

// The text as the virtual reader's --type takes it.
std::string Escaped(std::string_view text) {
  std::string escaped;
  for (const char c : text) {
    if (c == '\\')
      escaped += "\\\\";
    else if (c == '\r')
      escaped += "\\r";
    else
      escaped += c;
  }
  return escaped;
}

std::string Shown(std::u32string_view text) {
  std::string shown;
  for (const char32_t c : text) {
    if (c == U'\r')
      shown += "<CR>";
    else
      shown += codepage::EncodeUtf8(std::u32string_view(&c, 1));
  }
  return shown;
}

// A desktop's view of a keyboard: the keymap the evdev rules make of an xkb layout on a 105-key
// PC keyboard, with the Compose table of an English UTF-8 locale for the dead keys.
class DesktopKeyboard {
 public:
  explicit DesktopKeyboard(const XkbKeyboardName& name) {
    context_.reset(xkb_context_new(XKB_CONTEXT_NO_ENVIRONMENT_NAMES));
    Expect(context_ != nullptr, "libxkbcommon cannot make a context");
    const xkb_rule_names names{"evdev", "pc105", name.layout.c_str(), name.variant.c_str(), ""};
    keymap_.reset(xkb_keymap_new_from_names(context_.get(), &names, XKB_KEYMAP_COMPILE_NO_FLAGS));
    Expect(keymap_ != nullptr, "libxkbcommon cannot make the keymap of " + name.Text() +
                                   " (is the keyboard data in the image?)");
    compose_.reset(xkb_compose_table_new_from_locale(context_.get(), "en_US.UTF-8",
                                                     XKB_COMPOSE_COMPILE_NO_FLAGS));
    Expect(compose_ != nullptr, "libxkbcommon cannot read the Compose table of en_US.UTF-8");
    state_.reset(xkb_state_new(keymap_.get()));
    composing_.reset(xkb_compose_state_new(compose_.get(), XKB_COMPOSE_STATE_NO_FLAGS));
    Expect(state_ && composing_, "libxkbcommon cannot make a keyboard state");
  }

  // One key going down or up, by its Linux key code, and what it types.
  void key(unsigned code, bool down, std::u32string& typed) {
    const xkb_keycode_t keycode = code + kXkbOffset;
    if (!down) {
      xkb_state_update_key(state_.get(), keycode, XKB_KEY_UP);
      return;
    }
    const xkb_keysym_t sym = xkb_state_key_get_one_sym(state_.get(), keycode);
    xkb_state_update_key(state_.get(), keycode, XKB_KEY_DOWN);
    // Shift and AltGr themselves are no part of a sequence.
    if (xkb_compose_state_feed(composing_.get(), sym) == XKB_COMPOSE_FEED_IGNORED)
      return;
    switch (xkb_compose_state_get_status(composing_.get())) {
      case XKB_COMPOSE_COMPOSING:
        return;
      case XKB_COMPOSE_COMPOSED: {
        char text[64] = {};
        xkb_compose_state_get_utf8(composing_.get(), text, sizeof text);
        xkb_compose_state_reset(composing_.get());
        if (const std::optional<std::u32string> composed = codepage::DecodeUtf8(text))
          typed += *composed;
        return;
      }
      case XKB_COMPOSE_CANCELLED:
        xkb_compose_state_reset(composing_.get());
        return;
      case XKB_COMPOSE_NOTHING:
        if (const char32_t c = xkb_keysym_to_utf32(sym))
          typed += c;
        return;
    }
  }

 private:
  static constexpr xkb_keycode_t kXkbOffset = 8;
  std::unique_ptr<xkb_context, decltype(&xkb_context_unref)> context_{nullptr, xkb_context_unref};
  std::unique_ptr<xkb_keymap, decltype(&xkb_keymap_unref)> keymap_{nullptr, xkb_keymap_unref};
  std::unique_ptr<xkb_compose_table, decltype(&xkb_compose_table_unref)> compose_{
      nullptr, xkb_compose_table_unref};
  std::unique_ptr<xkb_state, decltype(&xkb_state_unref)> state_{nullptr, xkb_state_unref};
  std::unique_ptr<xkb_compose_state, decltype(&xkb_compose_state_unref)> composing_{
      nullptr, xkb_compose_state_unref};
};

bool IsModifierKey(unsigned code) {
  switch (code) {
    case KEY_LEFTCTRL:
    case KEY_LEFTSHIFT:
    case KEY_LEFTALT:
    case KEY_LEFTMETA:
    case KEY_RIGHTCTRL:
    case KEY_RIGHTSHIFT:
    case KEY_RIGHTALT:
    case KEY_RIGHTMETA:
      return true;
    default:
      return false;
  }
}

std::string ReadSmall(const std::string& path) {
  std::ifstream file(path);
  std::string line;
  std::getline(file, line);
  return line;
}

std::string Canonical(const std::string& path) {
  std::error_code error;
  const fs::path resolved = fs::canonical(path, error);
  return error ? std::string() : resolved.string();
}

// The event node ("/dev/input/eventN") of the input device of the HID device with this name,
// once it exists. The kernel names it after the HID device, and adds the collection's kind
// ("Keyboard") where the device has more than one collection.
std::optional<std::string> FindEventNode(const std::string& name) {
  std::error_code error;
  for (const auto& entry : fs::directory_iterator("/sys/class/input", error)) {
    const std::string node = entry.path().filename().string();
    const std::string inputName = ReadSmall(entry.path() / "device" / "name");
    if (!node.starts_with("event") || (inputName != name && !inputName.starts_with(name + " ")))
      continue;
    const std::string path = "/dev/input/" + node;
    if (::access(path.c_str(), F_OK) == 0)
      return path;
  }
  return std::nullopt;
}

// The input devices there are, by node and name, for a failure line.
std::string InputDevices() {
  std::string list;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator("/sys/class/input", error)) {
    list += (list.empty() ? "" : ", ") + entry.path().filename().string() + " \"" +
            ReadSmall(entry.path() / "name") + ReadSmall(entry.path() / "device" / "name") + "\"";
  }
  return list.empty() ? "none" : list;
}

struct Options {
  std::string readerProgram;
  std::string readerLog = "/dev/null";
  std::string layouts;
};

class TypedCheck {
 public:
  explicit TypedCheck(const Options& options)
      : options_(options), reader_(options.readerProgram, options.readerLog) {}
  ~TypedCheck() {
    if (events_ >= 0)
      ::close(events_);
  }
  TypedCheck(const TypedCheck&) = delete;
  TypedCheck& operator=(const TypedCheck&) = delete;

  // What was checked, for the PASS line.
  std::string run() {
    plugIn();
    std::string checked;
    for (const std::string_view file : kKeyboardFiles) {
      const auto start = Clock::now();
      const ShippedLayout& layout = Shipped(file);
      const std::size_t characters = typeThrough(layout);
      const std::chrono::duration<double> took = Clock::now() - start;
      std::printf("typed %s: %zu characters as sent (%.1f s)\n",
                  std::string(layout.keyboard).c_str(), characters, took.count());
      std::fflush(stdout);
      checked += (checked.empty() ? "" : ", ") + std::string(layout.keyboard) + " " +
                 std::to_string(characters);
    }
    usb_.CloseReader();
    std::string error;
    Expect(reader_.stop(error), "stopping the virtual reader: " + error);
    return checked;
  }

 private:
  static const ShippedLayout& Shipped(std::string_view file) {
    for (const ShippedLayout& layout : ShippedLayouts()) {
      if (layout.file == file)
        return layout;
    }
    throw Failure{std::string(file) + " is not a shipped layout file"};
  }

  // The reader with its keyboard; the product finds exactly one reader, and the keyboard is an
  // input device of the same HID device as the reader's hidraw node.
  void plugIn() {
    std::string error;
    Expect(reader_.start({"--firmware", "KRV typed", "--type", Escaped(TestText())}, error),
           "starting the virtual reader with its keyboard: " + error);
    const std::string node = *FindHidrawNode(ReaderVendorId, ReaderProductId);

    SysfsDirectory directory;
    const ReaderChoice choice = ChooseReader(directory, std::nullopt);
    Expect(choice && *choice == node,
           "the product's search did not find exactly the one reader at " + node + ": " +
               (choice ? *choice : choice.text));
    usb_.InitDeviceLink();
    usb_.OpenReader();
    Expect(usb_.IsReaderOpen(), "the product did not open the reader with its keyboard");
    Expect(usb_.FeatureReportLength() == kReaderReportLength,
           "with the keyboard collection the feature report is " +
               std::to_string(usb_.FeatureReportLength()) + " bytes long");

    const std::string name = UhidIdentity{}.name;
    Expect(WaitUntil([&] { return FindEventNode(name).has_value(); }, std::chrono::seconds(20)),
           "no input device \"" + name + "\" appeared; the input devices: " + InputDevices());
    const std::string eventNode = *FindEventNode(name);
    const std::string inputDevice = "/sys/class/input/" + fs::path(eventNode).filename().string();
    Expect(Canonical(inputDevice + "/device/device") ==
               Canonical("/sys/class/hidraw/" + fs::path(node).filename().string() + "/device"),
           eventNode + " is not the keyboard of the reader at " + node);
    events_ = ::open(eventNode.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    Expect(events_ >= 0, "cannot open " + eventNode);
    // Only this program sees the keys: the console's keyboard would type them too.
    Expect(::ioctl(events_, EVIOCGRAB, 1) == 0, "cannot grab " + eventNode);
  }

  // Downloads the table of the layout, has the reader type the text, and compares what the
  // desktop's keyboard makes of the keys with the characters the table has a key for.
  std::size_t typeThrough(const ShippedLayout& layout) {
    const std::string keyboard(layout.keyboard);
    const std::string path = options_.layouts + "/" + std::string(layout.file);
    const std::optional<std::vector<std::uint8_t>> file = ReadFileBytes(path);
    Expect(file.has_value(), "cannot read " + path);
    KeyMapTable table{};
    Expect(ReadKeyLayout(*file, table).outcome == KeyLayoutReadResult::Outcome::Complete,
           path + " is not a complete layout file");
    Expect(DownloadKeyLayout(usb_, table), keyboard + ": downloading the table failed");

    std::u32string expected;
    std::size_t presses = 0;
    for (const char c : TestText()) {
      const auto code = static_cast<std::size_t>(c);
      if (table[2 * code + 1] == 0)
        continue;
      expected += static_cast<char32_t>(c);
      presses += table[2 * code] >= 16 ? 2 : 1;
    }

    DesktopKeyboard desktop(*ParseXkbKeyboardName(keyboard));
    Expect(reader_.signal(SIGUSR1), "cannot signal the virtual reader");
    std::u32string arrived;
    const std::size_t released = readKeys(desktop, presses, arrived, keyboard);
    if (arrived != expected)
      throw Failure{keyboard + ": " + Differences(expected, arrived, table, keyboard)};
    Expect(released == presses, keyboard + ": " + std::to_string(released) +
                                    " keys were released, the reader pressed " +
                                    std::to_string(presses));
    return expected.size();
  }

  // Key events until the reader's last key is released and a moment passes without more, or
  // nothing comes for a while; the number of keys other than modifiers released.
  std::size_t readKeys(DesktopKeyboard& desktop, std::size_t presses, std::u32string& typed,
                       const std::string& keyboard) {
    constexpr auto kQuietAfterLast = std::chrono::milliseconds(300);
    constexpr auto kNothingComes = std::chrono::seconds(10);
    std::size_t released = 0;
    auto lastEvent = Clock::now();
    for (;;) {
      const auto quiet = released >= presses ? kQuietAfterLast : kNothingComes;
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(lastEvent + quiet - Clock::now());
      if (left.count() <= 0)
        return released;
      pollfd fd{events_, POLLIN, 0};
      if (::poll(&fd, 1, static_cast<int>(left.count())) <= 0)
        continue;
      input_event event;
      while (::read(events_, &event, sizeof event) == static_cast<ssize_t>(sizeof event)) {
        lastEvent = Clock::now();
        Expect(!(event.type == EV_SYN && event.code == SYN_DROPPED),
               keyboard + ": the kernel dropped key events before they were read");
        // A repeat comes from the kernel's own timer when the VM stalls while a key is down;
        // it is not something the reader sent.
        if (event.type != EV_KEY || event.value == 2)
          continue;
        desktop.key(event.code, event.value == 1, typed);
        if (event.value == 0 && !IsModifierKey(event.code))
          ++released;
      }
    }
  }

  // The differences explained as the product explains them to an operator.
  static std::string Differences(std::u32string_view expected, std::u32string_view arrived,
                                 const KeyMapTable& table, const std::string& keyboard) {
    std::string text = "typed \"" + Shown(arrived) + "\", expected \"" + Shown(expected) + "\"";
    std::string error;
    KeyboardMissing missing;
    const std::optional<FoundKeyboard> found = FindNamedKeyboard(keyboard, error, missing);
    if (!found)
      return text + " (" + error + ")";
    const std::vector<SwipeDifference> differences =
        ExplainSwipe(expected, arrived, table, found->layout);
    for (std::size_t i = 0; i < differences.size() && i < 3; ++i)
      text += "; " + differences[i].explanation;
    if (differences.size() > 3)
      text += "; " + std::to_string(differences.size() - 3) + " more";
    return text;
  }

  Options options_;
  VirtualReaderProcess reader_;
  HidrawPlatform hidraw_;
  SleepingPauser pauser_;
  DeviceLink usb_{hidraw_, pauser_};
  int events_ = -1;
};

const char* const kUsage =
    "usage: krv-e2e-typed --reader PROGRAM --layouts FOLDER [--reader-log FILE]\n"
    "Starts the virtual reader PROGRAM with its keyboard, downloads the French, Japanese and\n"
    "German layout files from FOLDER, has the reader type a text through each and decodes the\n"
    "key events with libxkbcommon. Prints typed: PASS or typed: FAIL: reason.\n";

std::optional<Options> ParseOptions(int argc, char** argv) {
  if (argc % 2 == 0)
    return std::nullopt;
  Options options;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string key = argv[i];
    const std::string value = argv[i + 1];
    if (key == "--reader")
      options.readerProgram = value;
    else if (key == "--reader-log")
      options.readerLog = value;
    else if (key == "--layouts")
      options.layouts = value;
    else
      return std::nullopt;
  }
  if (options.readerProgram.empty() || options.layouts.empty())
    return std::nullopt;
  return options;
}

}  // namespace
}  // namespace krv::e2e

int main(int argc, char** argv) {
  const std::optional<krv::e2e::Options> options = krv::e2e::ParseOptions(argc, argv);
  if (!options) {
    std::cerr << krv::e2e::kUsage;
    std::cout << "typed: FAIL: bad arguments" << std::endl;
    return 2;
  }
  const auto start = krv::e2e::Clock::now();
  std::string checked;
  try {
    checked = krv::e2e::TypedCheck(*options).run();
  } catch (const krv::e2e::Failure& failure) {
    std::cout << "typed: FAIL: " << failure.reason << std::endl;
    return 1;
  }
  const std::chrono::duration<double> took = krv::e2e::Clock::now() - start;
  std::printf(
      "typed: PASS: %s characters typed by the reader's keyboard through the shipped tables and "
      "decoded by libxkbcommon as sent (%.1f s)\n",
      checked.c_str(), took.count());
  return 0;
}
