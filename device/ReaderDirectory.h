// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "device/HidPlatform.h"

namespace krv {

// One HID interface as the system lists it, with the IDs the system already knows, so that
// finding the reader opens no other device and waits for none.
struct HidInterface {
  std::string path;
  std::optional<HidIds> ids;  // nullopt when the system does not say
};

// Whether an interface can be opened the way the reader search opens it.
enum class OpenState { Ready, NoPermission, BusyOrFailing, Gone };

struct OpenCheck {
  OpenState state = OpenState::Ready;
  std::string detail;  // what the system answered, e.g. "Permission denied"
  std::string fix;     // one line that helps, or empty
  // BusyOrFailing because the system says another program holds the device, rather than the
  // device failing: the one needs that program closed, the other the device replugged.
  bool inUse = false;
};

// Where the reader is looked for: the system's HID interfaces, or the simulated ones.
class ReaderDirectory {
 public:
  virtual ~ReaderDirectory() = default;
  // Every HID interface present now, in a stable order.
  virtual std::vector<HidInterface> Interfaces() = 0;
  virtual OpenCheck CheckOpen(const std::string& path) = 0;
  // The whole message for a host with no HID interface at all.
  virtual std::string NoInterfacesMessage() const = 0;
};

bool IsReader(const HidInterface& hid);
std::vector<std::string> ReaderPaths(const std::vector<HidInterface>& interfaces);
bool IsPresent(const std::vector<HidInterface>& interfaces, const std::string& path);

// The reader to work on: the one at `path` when one is asked for, or else the only one attached;
// otherwise why there is none, in the operator's words.
struct ReaderChoice {
  enum class Problem {
    None,
    NoInterfaces,     // the host has no HID interface at all
    NoReader,         // none of the host's interfaces has the reader's IDs
    NoSuchInterface,  // no interface has the path asked for
    NotAReader,       // the path asked for is another device's
    Several,          // more than one reader, and none asked for
  };
  Problem problem = Problem::None;
  std::string path;                  // the reader chosen
  std::vector<std::string> readers;  // Several: the readers attached, for the caller to ask
  std::string text;                  // what the problem is; for Several, how many and which

  explicit operator bool() const { return problem == Problem::None; }
  const std::string& operator*() const { return path; }
};
ReaderChoice ChooseReader(ReaderDirectory& directory, const std::optional<std::string>& path);

// What a search that found no reader to use cannot tell the operator by itself: whether a reader
// is attached at all, and if it is, why it could not be used and what helps. It looks at the
// system's devices once more, so it is asked for only after such a search.
struct ReaderDiagnosis {
  enum class Finding {
    NoneAttached,  // no HID device with the reader's IDs
    NoPermission,  // attached, but this user may not open it
    InUse,         // attached, but another program holds it
    NotAnswering,  // attached, but it fails when opened or describes no feature report
    Ready,         // attached and opens now: it came after the search, or the search failed
  };
  Finding finding = Finding::NoneAttached;  // the first reader's, when several are attached
  std::string text;                         // one line per reader attached, or why none is
};
ReaderDiagnosis DiagnoseMissingReader(ReaderDirectory& directory);

// The operator's words for a state, as `list` prints them.
const char* StateName(OpenState state);

// The fixes shared by every directory, so the simulated reader shows what a real one would.
std::string NoPermissionFix();
std::string BusyFix();
std::string FailingFix();

// "0d3a:001b": a device's vendor and product ID as the operator reads them.
std::string IdsText(const HidIds& ids);
// The IDs a reader has.
std::string ReaderIdText();

}  // namespace krv
