// SPDX-License-Identifier: GPL-3.0-or-later
#include "keyboards/ThisKeyboard.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "files/FileBytes.h"
#include "notation/TextLines.h"

// Finds the keyboard in use on Linux by asking the X server, then localectl, then the default
// keyboard file. The X server gives a whole keymap, which is described directly; the other two
// give only a name, which is parsed and then looked up in the xkb data. The X libraries are opened
// at run time and localectl runs as a child process, so a system without them just moves on to the
// next source. The two text parsers touch nothing but their argument.
extern char** environ;

namespace krv {
namespace {

// Without a comma `find` gives npos and the whole list is returned; ",us" gives an empty view.
std::string_view FirstOfList(std::string_view list) {
  return list.substr(0, list.find(','));
}

// Layouts and variants are parallel lists, so the first of each belong together: "ch,us" with
// "fr," gives "ch(fr)", and "de,us" with ",intl" gives plain "de".
std::optional<XkbKeyboardName> NameOf(std::string_view layouts, std::string_view variants) {
  const std::string_view layout = FirstOfList(layouts);
  const std::string_view variant = FirstOfList(variants);
  if (layout.empty())
    return std::nullopt;
  return ParseXkbKeyboardName(variant.empty()
                                  ? std::string(layout)
                                  : std::string(layout) + "(" + std::string(variant) + ")");
}

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// The views own no characters: `text` must outlive them.
std::vector<std::string_view> Lines(std::string_view text) {
  std::vector<std::string_view> lines;
  const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(text.data()),
                                            text.size());
  for (const std::span<const std::uint8_t> line : SplitLines(bytes))
    lines.emplace_back(reinterpret_cast<const char*>(line.data()), line.size());
  return lines;
}

// The calls of libxcb and of libxkbcommon's X11 part this needs, loaded when first needed:
// krvctl is linked statically. The X11 part's own declarations, as its header is not needed else.
struct X11Calls {
  decltype(&xcb_connect) connect = nullptr;
  decltype(&xcb_connection_has_error) hasError = nullptr;
  decltype(&xcb_disconnect) disconnect = nullptr;
  // These signatures are written by hand, so the compiler cannot check them against the library; a
  // wrong one would only show when called.
  int (*setupXkbExtension)(xcb_connection_t*, std::uint16_t major, std::uint16_t minor, int flags,
                           std::uint16_t* majorOut, std::uint16_t* minorOut,
                           std::uint8_t* baseEvent, std::uint8_t* baseError) = nullptr;
  std::int32_t (*coreKeyboardDevice)(xcb_connection_t*) = nullptr;
  xkb_keymap* (*keymapFromDevice)(xkb_context*, xcb_connection_t*, std::int32_t device,
                                  int flags) = nullptr;
};

// The function type is deduced from the field passed in, so the cast always fits that field's
// declaration.
template <typename Function>
bool Resolve(void* library, const char* name, Function& function) {
  function = reinterpret_cast<Function>(::dlsym(library, name));
  return function != nullptr;
}

std::optional<X11Calls> LoadX11() {
  // Being static, each library is opened once and stays open, which keeps the resolved pointers
  // valid. A failed open is remembered too and not tried again.
  static void* const xcb = ::dlopen("libxcb.so.1", RTLD_NOW | RTLD_LOCAL);
  static void* const xkbX11 = ::dlopen("libxkbcommon-x11.so.0", RTLD_NOW | RTLD_LOCAL);
  X11Calls x11;
  // The handles are tested first because dlsym takes a null handle for a search of the whole
  // program, not for an error.
  if (!xcb || !xkbX11 || !Resolve(xcb, "xcb_connect", x11.connect) ||
      !Resolve(xcb, "xcb_connection_has_error", x11.hasError) ||
      !Resolve(xcb, "xcb_disconnect", x11.disconnect) ||
      !Resolve(xkbX11, "xkb_x11_setup_xkb_extension", x11.setupXkbExtension) ||
      !Resolve(xkbX11, "xkb_x11_get_core_keyboard_device_id", x11.coreKeyboardDevice) ||
      !Resolve(xkbX11, "xkb_x11_keymap_new_from_device", x11.keymapFromDevice)) {
    return std::nullopt;
  }
  return x11;
}

// The keymap of the X server's core keyboard, as the server types with it.
std::optional<FoundKeyboard> KeyboardOfDisplay(const XkbLibrary& xkb, const std::string& display) {
  const std::optional<X11Calls> x11 = LoadX11();
  if (!x11)
    return std::nullopt;
  xcb_connection_t* connection = x11->connect(display.c_str(), nullptr);
  if (!connection)
    return std::nullopt;
  std::optional<FoundKeyboard> found;
  constexpr int kNoContextFlags = 0;
  xkb_context* context = xkb.contextNew(kNoContextFlags);
  // xcb_connect reports a failed connection through an error state rather than a null pointer, so
  // this must be asked before the connection is used.
  if (!x11->hasError(connection) && context &&
      x11->setupXkbExtension(connection, 1, 0, 0, nullptr, nullptr, nullptr, nullptr)) {
    xkb.contextSetLogLevel(context, 10);
    const std::int32_t device = x11->coreKeyboardDevice(connection);
    xkb_keymap* keymap =
        device >= 0 ? x11->keymapFromDevice(context, connection, device, 0) : nullptr;
    if (keymap) {
      // The name belongs to the keymap and is copied into the result before the keymap is
      // released. A null or empty name becomes "unnamed".
      const char* name = xkb.keymapLayoutGetName(keymap, 0);
      found = FoundKeyboard{name && *name ? name : "unnamed",
                            "the X server's keymap (DISPLAY=" + display + ")",
                            DescribeXkbKeymap(xkb, keymap)};
      xkb.keymapUnref(keymap);
    }
  }
  // Failures after connecting also come through here, so the context and the connection are
  // released whether or not a keymap was found.
  if (context)
    xkb.contextUnref(context);
  x11->disconnect(connection);
  return found;
}

// What `localectl status` prints, or nothing when it cannot run or fails (no systemd, no bus).
std::optional<std::string> LocalectlStatus() {
  int out[2];
  // O_CLOEXEC keeps the pipe's own descriptors out of the child; the copy dup2 makes as its
  // standard output stays open.
  if (::pipe2(out, O_CLOEXEC) != 0)
    return std::nullopt;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  const char* const argv[] = {"localectl", "status", "--no-pager", nullptr};
  pid_t child = 0;
  const int spawned = ::posix_spawn(&child, "/usr/bin/localectl", &actions, nullptr,
                                    const_cast<char* const*>(argv), environ);
  // The parent's write end is closed right after this: while it stayed open, the read loop would
  // never see the end of the output.
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  if (spawned != 0) {
    ::close(out[0]);
    return std::nullopt;
  }
  std::string text;
  char chunk[4096];
  for (;;) {
    const ssize_t n = ::read(out[0], chunk, sizeof chunk);
    if (n < 0 && errno == EINTR)
      continue;
    // The size is tested before appending, so the text can reach 65536 + 4096 bytes at most.
    if (n <= 0 || text.size() > 65536)
      break;
    text.append(chunk, static_cast<std::size_t>(n));
  }
  ::close(out[0]);
  int status = 0;
  // The child must be waited for on every path once it has started, or it would remain as a
  // zombie; a signal only interrupts the wait.
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  // Output from a run that failed or was killed is dropped, even if some of it was read.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return std::nullopt;
  return text;
}

}  // namespace

// Each line is split at its first colon and both sides are trimmed, so localectl's indentation
// does not matter. "X11 Layout: de,us" with "X11 Variant: nodeadkeys" gives "de(nodeadkeys)". If a
// key is repeated, its last line counts.
std::optional<XkbKeyboardName> KeyboardOfLocalectlStatus(std::string_view text) {
  std::string_view layouts;
  std::string_view variants;
  for (const std::string_view line : Lines(text)) {
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos)
      continue;
    const std::string_view key = Trimmed(line.substr(0, colon));
    if (key == "X11 Layout")
      layouts = Trimmed(line.substr(colon + 1));
    else if (key == "X11 Variant")
      variants = Trimmed(line.substr(colon + 1));
  }
  // "(unset)" is how localectl says there is none.
  if (layouts == "(unset)")
    return std::nullopt;
  return NameOf(layouts, variants);
}

std::optional<XkbKeyboardName> KeyboardOfDefaultKeyboardFile(std::string_view text) {
  std::string layouts;
  std::string variants;
  for (std::string_view line : Lines(text)) {
    line = Trimmed(line);
    const std::size_t equals = line.find('=');
    if (line.starts_with('#') || equals == std::string_view::npos)
      continue;
    std::string_view value = Trimmed(line.substr(equals + 1));
    // At least two characters are required, so that a lone quote is not taken for both the opening
    // and the closing one. `""` becomes an empty value.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front()) {
      value = value.substr(1, value.size() - 2);
    }
    // The key is not trimmed on the right: "XKBLAYOUT =de" does not match, just as a shell would
    // not read it as an assignment.
    const std::string_view key = line.substr(0, equals);
    if (key == "XKBLAYOUT")
      layouts = value;
    else if (key == "XKBVARIANT")
      variants = value;
  }
  return NameOf(layouts, variants);
}

std::optional<FoundKeyboard> XServerOrSystemKeyboard(const XkbLibrary& xkb, std::string& error) {
  const char* display = std::getenv("DISPLAY");
  // An empty DISPLAY counts as not set.
  const bool hasDisplay = display && *display;
  if (hasDisplay) {
    if (std::optional<FoundKeyboard> found = KeyboardOfDisplay(xkb, display))
      return found;
  }
  // A name the system's settings give is described from the keyboard data like any other.
  const auto described = [&](const XkbKeyboardName& name,
                             std::string source) -> std::optional<FoundKeyboard> {
    std::optional<KeyboardLayout> layout = DescribeXkbKeyboard(xkb, name, error);
    if (!layout) {
      // The old message is read before the new one replaces it, so the source's name goes in front
      // of the reason.
      error = source + " names the keyboard \"" + name.Text() + "\", but " + error;
      return std::nullopt;
    }
    return FoundKeyboard{name.Text(), std::move(source), std::move(*layout)};
  };
  // Once localectl gives a usable name the search ends, even if that keyboard cannot be described:
  // the caller gets that error, not a different keyboard from the file below. No name, or one that
  // does not parse, moves on.
  if (const std::optional<std::string> status = LocalectlStatus()) {
    if (const std::optional<XkbKeyboardName> name = KeyboardOfLocalectlStatus(*status))
      return described(*name, "the system's X11 layout (localectl)");
  }
  constexpr const char* kDefaultKeyboard = "/etc/default/keyboard";
  if (const std::optional<std::vector<std::uint8_t>> file = ReadFileBytes(kDefaultKeyboard)) {
    const std::string text(file->begin(), file->end());
    if (const std::optional<XkbKeyboardName> name = KeyboardOfDefaultKeyboardFile(text))
      return described(*name, kDefaultKeyboard);
  }
  // Reached only when no source gave a usable name, so no more specific error is overwritten here.
  error = std::string("no keyboard layout was found: ") +
          (hasDisplay ? "the X server (DISPLAY=" + std::string(display) + ") gave no keymap"
                      : std::string("no X server (DISPLAY is not set)")) +
          ", localectl gave no X11 layout, and /etc/default/keyboard names none";
  return std::nullopt;
}

}  // namespace krv
