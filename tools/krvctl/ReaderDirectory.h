#pragma once

#include <optional>
#include <string>
#include <vector>

#include "device/HidPlatform.h"
#include "tools/krvctl/Failure.h"

namespace krv::ctl {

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

// The reader a command works on: the one `device` names, or the only one attached.
Expected<std::string> ChooseReader(ReaderDirectory& directory,
                                   const std::optional<std::string>& device);

// The operator's words for a state, as `list` prints them.
const char* StateName(OpenState state);

// The fixes shared by every directory, so the simulated reader shows what a real one would.
std::string NoPermissionFix();
std::string BusyFix();
std::string FailingFix();

// "0d3a:001b", the IDs a reader has.
std::string ReaderIdText();

}  // namespace krv::ctl
