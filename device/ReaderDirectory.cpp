#include "device/ReaderDirectory.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "device/USBIO.h"

namespace krv {
namespace {

#ifndef _WIN32
// Where udev looks for rules, in the order it prefers them.
constexpr const char* kRuleFolders[] = {"/etc/udev/rules.d", "/usr/lib/udev/rules.d",
                                        "/lib/udev/rules.d"};
constexpr const char* kRuleFile = "70-krv-reader.rules";

bool RuleInstalled() {
  std::error_code error;
  return std::any_of(std::begin(kRuleFolders), std::end(kRuleFolders), [&](const char* folder) {
    return std::filesystem::exists(std::filesystem::path(folder) / kRuleFile, error);
  });
}
#endif

std::string JoinPaths(const std::vector<std::string>& paths) {
  std::string out;
  for (const std::string& path : paths) out += (out.empty() ? "" : ", ") + path;
  return out;
}

ReaderChoice Refused(ReaderChoice::Problem problem, std::string text) {
  ReaderChoice choice;
  choice.problem = problem;
  choice.text = std::move(text);
  return choice;
}

}  // namespace

std::string IdsText(const HidIds& ids) {
  char text[16];
  std::snprintf(text, sizeof text, "%04x:%04x", ids.vendorId, ids.productId);
  return text;
}

std::string ReaderIdText() {
  return IdsText({ReaderVendorId, ReaderProductId});
}

bool IsReader(const HidInterface& hid) {
  return hid.ids && MatchReaderIds(hid.ids->vendorId, hid.ids->productId);
}

std::vector<std::string> ReaderPaths(const std::vector<HidInterface>& interfaces) {
  std::vector<std::string> paths;
  for (const HidInterface& hid : interfaces) {
    if (IsReader(hid))
      paths.push_back(hid.path);
  }
  return paths;
}

bool IsPresent(const std::vector<HidInterface>& interfaces, const std::string& path) {
  return std::any_of(interfaces.begin(), interfaces.end(),
                     [&](const HidInterface& hid) { return hid.path == path; });
}

ReaderChoice ChooseReader(ReaderDirectory& directory, const std::optional<std::string>& path) {
  using Problem = ReaderChoice::Problem;
  const std::vector<HidInterface> interfaces = directory.Interfaces();
  ReaderChoice choice;
  if (path) {
    const auto it = std::find_if(interfaces.begin(), interfaces.end(),
                                 [&](const HidInterface& hid) { return hid.path == *path; });
    if (it == interfaces.end())
      return Refused(Problem::NoSuchInterface, *path + ": no HID interface has that path now.");
    // An interface whose IDs the system does not tell is left to the search, which asks it.
    if (it->ids && !IsReader(*it)) {
      return Refused(Problem::NotAReader, *path + " is another device (" + IdsText(*it->ids) +
                                              "), not a reader (" + ReaderIdText() + ").");
    }
    choice.path = *path;
    return choice;
  }
  const std::vector<std::string> readers = ReaderPaths(interfaces);
  if (readers.empty()) {
    if (interfaces.empty())
      return Refused(Problem::NoInterfaces, directory.NoInterfacesMessage());
    return Refused(Problem::NoReader,
                   "No reader found: none of the " + std::to_string(interfaces.size()) +
                       " HID interfaces has the reader's IDs (" + ReaderIdText() + ").");
  }
  if (readers.size() > 1) {
    choice = Refused(Problem::Several, std::to_string(readers.size()) + " readers are attached (" +
                                           JoinPaths(readers) + ")");
    choice.readers = readers;
    return choice;
  }
  choice.path = readers.front();
  return choice;
}

const char* StateName(OpenState state) {
  switch (state) {
    case OpenState::Ready:
      return "ready";
    case OpenState::NoPermission:
      return "no-permission";
    case OpenState::BusyOrFailing:
      return "busy-or-failing";
    case OpenState::Gone:
      return "gone";
  }
  return "unknown";
}

#ifdef _WIN32
// Windows has no rule to install: a HID device is open to every local account unless a device
// policy or a driver that holds it says otherwise.
std::string NoPermissionFix() {
  return "Windows denies this account access to the reader: run krvctl in the account logged "
         "in at this machine, or ask the administrator whether a device policy blocks it";
}
#else
std::string NoPermissionFix() {
  if (RuleInstalled()) {
    // The rule hands the node to the user at the machine's seat, not to remote logins.
    return "the udev rule is installed and gives the reader to the user logged in at this "
           "machine: log in there, or replug the reader after installing it";
  }
  char rule[160];
  std::snprintf(rule, sizeof rule,
                "SUBSYSTEM==\"hidraw\", KERNEL==\"hidraw*\", KERNELS==\"0003:%04X:%04X.*\", "
                "TAG+=\"uaccess\"",
                ReaderVendorId, ReaderProductId);
  return std::string("echo '") + rule + "' | sudo tee /etc/udev/rules.d/" + kRuleFile +
         " && sudo udevadm control --reload && sudo udevadm trigger";
}
#endif

std::string BusyFix() {
  return "another program holds the reader: close it (the utility's window or another krvctl) "
         "and try again";
}

std::string FailingFix() {
#ifdef _WIN32
  return "unplug the reader and plug it in again; the Device Manager shows whether Windows "
         "reports a problem with it";
#else
  return "unplug the reader and plug it in again; `dmesg | tail` shows what the system saw";
#endif
}

}  // namespace krv
