// SPDX-License-Identifier: GPL-3.0-or-later
// A faulty or hostile reader: it reports any feature report length, answers every get with the
// fuzzer's bytes and fails whichever call the fuzzer picks. Every command that reads a reply runs
// against it.
#include <cstddef>
#include <cstdint>
#include <string>

#include "device/DeviceLink.h"
#include "fuzz/FuzzInput.h"
#include "settings/UpdateRestore.h"

namespace {

class HostileReader : public krv::HidPlatform {
 public:
  explicit HostileReader(krv::fuzz::FuzzInput& input)
      : input_(input), length_(input.Word()), failingCall_(input.Byte()) {}

  bool startLink() override { return true; }
  bool listInterfaces(const krv::InterfaceVisitor& visit) override {
    visit({krv::InterfaceEntry::Kind::Path, "hostile"});
    return true;
  }
  krv::PlatformHandle open(const std::string&, krv::OpenAccess) override { return 7; }
  void close(krv::PlatformHandle) override {}
  std::optional<krv::HidIds> ids(krv::PlatformHandle) override {
    return krv::HidIds{krv::ReaderVendorId, krv::ReaderProductId};
  }
  std::optional<std::uint16_t> featureReportLength(krv::PlatformHandle) override { return length_; }
  bool setFeature(krv::PlatformHandle, std::uint8_t* report, std::size_t length) override {
    // Touch every byte the caller claims to own.
    volatile std::uint8_t sum = 0;
    for (std::size_t i = 0; i < length; ++i) sum = static_cast<std::uint8_t>(sum + report[i]);
    return ++calls_ != failingCall_;
  }
  bool getFeature(krv::PlatformHandle, std::uint8_t* report, std::size_t length) override {
    input_.Fill(report, length);
    return ++calls_ != failingCall_;
  }

 private:
  krv::fuzz::FuzzInput& input_;
  std::uint16_t length_;
  unsigned failingCall_;
  unsigned calls_ = 0;
};

class NoFiles : public krv::LayoutFileHost {
 public:
  std::optional<std::vector<std::uint8_t>> ReadLayoutFile(const std::string&,
                                                          std::string&) override {
    return std::nullopt;
  }
  void ProcessEvents() override {}
  void ShowInvalidLayoutFile(const std::string&) override {}
  void ShowLayoutReadError(int, const std::string&) override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  krv::fuzz::FuzzInput input(data, size);
  HostileReader reader(input);
  krv::NoPause pauser;
  krv::DeviceLink usb(reader, pauser);
  usb.InitDeviceLink();
  usb.OpenReader();
  std::string firmware;
  usb.ReadFirmwareVersion(firmware);

  krv::SettingsForm form = krv::SettingsForm::Initial();
  krv::RestoreFromReader(usb, form);
  // What came back must be writable again, as an operator would Update right after a Restore.
  krv::KeyTables tables;
  NoFiles files;
  krv::UpdateReader(usb, form, tables, "", files);
  return 0;
}
