#include "settings/ReaderConfig.h"

#include "notation/CodePage.h"
#include "notation/NumberText.h"

namespace krv {
namespace {

// Record byte k (0..15) is report byte 3 + k.
constexpr std::array<SettingList, 3> kModeLists = {SettingList::tk1_mode, SettingList::tk2_mode,
                                                   SettingList::jis2_mode};
constexpr std::size_t kOrderByte = 9;  // record byte of output_order
constexpr std::array<SettingField, 6> kSentinels = {SettingField::tk1_ss,  SettingField::tk1_es,
                                                    SettingField::tk2_ss,  SettingField::tk2_es,
                                                    SettingField::uxJisSS, SettingField::uxJisES};
constexpr std::size_t kFirstSentinelByte = 3;
constexpr std::array<SettingField, 6> kNumbers = {SettingField::tk1_sc,  SettingField::tk1_len,
                                                  SettingField::tk2_sc,  SettingField::tk2_len,
                                                  SettingField::uxJisSC, SettingField::uxJisLen};
constexpr std::size_t kFirstNumberByte = 10;

std::optional<std::uint8_t> ListPosition(const SettingsForm& form, SettingList list) {
  const int position = form[list];
  if (position < 0 || position >= SettingListItemCount(list))
    return std::nullopt;
  return static_cast<std::uint8_t>(position);
}

bool ShowListValue(std::uint8_t value, SettingList list, SettingsForm& form) {
  if (value >= SettingListItemCount(list))
    return false;
  form[list] = value;
  return true;
}

}  // namespace

std::optional<std::uint8_t> SentinelCode(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  if (text.empty())
    return 0;
  const std::optional<std::u32string> chars = codepage::DecodeUtf8(text);
  if (!chars || chars->empty())
    return std::nullopt;
  return codepage::ToByte(chars->front());
}

std::optional<ReaderConfig> BuildReaderConfig(const SettingsForm& form, std::string* problem) {
  const auto refuse = [problem](std::string what) -> std::optional<ReaderConfig> {
    if (problem)
      *problem = std::move(what);
    return std::nullopt;
  };
  const auto noChoice = [](SettingList list) {
    return "\"" + DescribeSettingList(list) + "\" has no choice selected";
  };
  ReaderConfig config{};
  for (std::size_t i = 0; i < kModeLists.size(); ++i) {
    const std::optional<std::uint8_t> position = ListPosition(form, kModeLists[i]);
    if (!position)
      return refuse(noChoice(kModeLists[i]));
    config[i] = *position;
  }
  for (std::size_t i = 0; i < kSentinels.size(); ++i) {
    const std::optional<std::uint8_t> code = SentinelCode(form[kSentinels[i]]);
    if (!code)
      return refuse("\"" + DescribeSettingField(kSentinels[i]) +
                    "\" holds a character the reader cannot take");
    config[kFirstSentinelByte + i] = *code;
  }
  const std::optional<std::uint8_t> order = ListPosition(form, SettingList::output_order);
  if (!order)
    return refuse(noChoice(SettingList::output_order));
  config[kOrderByte] = *order;
  for (std::size_t i = 0; i < kNumbers.size(); ++i) {
    const std::optional<std::uint8_t> number = ReadByteNumber(form[kNumbers[i]]);
    if (!number)
      return refuse("\"" + DescribeSettingField(kNumbers[i]) + "\" holds \"" + form[kNumbers[i]] +
                    "\", which is no whole number from 0 to 255");
    config[kFirstNumberByte + i] = *number;
  }
  return config;
}

std::optional<InvalidListValue> FirstInvalidListValue(const ReaderConfig& config) {
  for (std::size_t i = 0; i < kModeLists.size(); ++i) {
    if (config[i] >= SettingListItemCount(kModeLists[i]))
      return InvalidListValue{kModeLists[i], config[i]};
  }
  if (config[kOrderByte] >= SettingListItemCount(SettingList::output_order))
    return InvalidListValue{SettingList::output_order, config[kOrderByte]};
  return std::nullopt;
}

void ApplyReaderConfig(const ReaderConfig& config, SettingsForm& form) {
  for (std::size_t i = 0; i < kModeLists.size(); ++i) {
    if (!ShowListValue(config[i], kModeLists[i], form))
      return;
  }
  if (!ShowListValue(config[kOrderByte], SettingList::output_order, form))
    return;
  for (std::size_t i = 0; i < kNumbers.size(); ++i) {
    form[kNumbers[i]] = std::to_string(config[kFirstNumberByte + i]);
  }
  for (std::size_t i = 0; i < kSentinels.size(); ++i) {
    const std::uint8_t code = config[kFirstSentinelByte + i];
    form[kSentinels[i]] = code == 0 ? std::string() : codepage::ToUtf8({&code, 1});
  }
}

bool Program_Get_MSR_Output_Mode(USBIO& usb, std::vector<std::uint8_t>& o_bCardConfig) {
  if (!usb.EnsureReaderOpen())
    return false;
  if (usb.FeatureReportByteLength() < kConfigEndByte)
    return false;
  FeatureReport report = usb.MakeRequest(ReaderCommand::ReadConfig);
  if (usb.SetFeatureReport(report) && usb.GetFeatureReport(report)) {
    o_bCardConfig.assign(report.bytes().begin(), report.bytes().end());
    return true;
  }
  usb.CloseReader();
  return false;
}

bool WriteReaderConfig(USBIO& usb, FeatureReport& buffer) {
  if (!usb.EnsureReaderOpen())
    return false;
  // A report that cannot carry the whole record would send part of it.
  if (usb.FeatureReportByteLength() < kConfigEndByte)
    return false;
  buffer.set(kReportIdByte, 0);
  buffer.set(kCommandByte, ReaderCommand::WriteConfig);
  buffer.set(kParameterByte, 0);
  if (usb.SetFeatureReport(buffer))
    return true;
  usb.CloseReader();
  return false;
}

bool ReadReaderConfig(USBIO& usb, ReaderConfig& config) {
  std::vector<std::uint8_t> reply;
  if (!Program_Get_MSR_Output_Mode(usb, reply))
    return false;
  std::copy(reply.begin() + kConfigFirstByte, reply.begin() + kConfigEndByte, config.begin());
  return true;
}

void ShowReaderConfig(USBIO& usb, SettingsForm& form) {
  ReaderConfig config{};
  if (ReadReaderConfig(usb, config))
    ApplyReaderConfig(config, form);
}

bool SendReaderConfig(USBIO& usb, const ReaderConfig& config) {
  // Opened first so the buffer is made for the device's length, which decides how many bytes go
  // out; the write's own check then finds the reader open.
  if (!usb.EnsureReaderOpen())
    return false;
  FeatureReport buffer = usb.MakeRequest(ReaderCommand::WriteConfig, 0, kReaderReportLength);
  buffer.put(kConfigFirstByte, config);
  return WriteReaderConfig(usb, buffer);
}

bool UpdateReaderConfig(USBIO& usb, const SettingsForm& form) {
  const std::optional<ReaderConfig> config = BuildReaderConfig(form);
  return config && SendReaderConfig(usb, *config);
}

}  // namespace krv
