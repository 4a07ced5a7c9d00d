// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/ReaderConfig.h"

#include "notation/CodePage.h"
#include "notation/NumberText.h"

namespace krv {
namespace {

using Kind = RecordSource::Kind;

// Record byte k (0..15) is report byte 3 + k.
constexpr std::array<RecordSource, std::tuple_size_v<ReaderConfig>> kSources = [] {
  // Each element starts as List with target 0, so a record byte that neither table names would
  // pass for the first list. The two tables together must cover all sixteen bytes, and where both
  // name a byte, the later loop wins.
  std::array<RecordSource, std::tuple_size_v<ReaderConfig>> sources{};
  for (const SettingListInfo& info : kSettingListTable)
    sources[static_cast<std::size_t>(info.recordByte)] = {Kind::List, static_cast<int>(info.list)};
  for (const SettingFieldInfo& info : kSettingFieldTable) {
    // Text settings have no byte in the record, so they are skipped here. Any other field that is
    // not a sentinel counts as a number.
    if (!IsStringSetting(info.kind))
      sources[static_cast<std::size_t>(info.sentAs)] = {
          info.kind == FieldKind::Sentinel ? Kind::Sentinel : Kind::Number,
          static_cast<int>(info.field)};
  }
  return sources;
}();

std::optional<std::uint8_t> ListPosition(const SettingsForm& form, SettingList list) {
  const int position = form[list];
  // The range is checked on the int, before the cast: a negative position would otherwise turn
  // into a large byte that looks like a choice.
  if (position < 0 || position >= SettingListItemCount(list))
    return std::nullopt;
  return static_cast<std::uint8_t>(position);
}

// The byte for one source, or nullopt with the operator's words for what keeps it from being
// built.
std::optional<std::uint8_t> BuildByte(const RecordSource& source, const SettingsForm& form,
                                      std::string& problem) {
  switch (source.kind) {
    case Kind::List:
      // The test asks whether there is a value, not whether it is nonzero, so position 0 passes.
      // The same holds for the sentinel code 0 of an empty box and the number 0 below.
      if (const std::optional<std::uint8_t> position = ListPosition(form, source.list()))
        return position;
      problem = "\"" + DescribeSettingList(source.list()) + "\" has no choice selected";
      return std::nullopt;
    case Kind::Sentinel:
      if (const std::optional<std::uint8_t> code = SentinelCode(form[source.field()]))
        return code;
      problem = "\"" + DescribeSettingField(source.field()) +
                "\" holds a character the reader cannot take";
      return std::nullopt;
    case Kind::Number:
      if (const std::optional<std::uint8_t> number = ReadByteNumber(form[source.field()]))
        return number;
      problem = "\"" + DescribeSettingField(source.field()) + "\" holds \"" + form[source.field()] +
                "\", which is no whole number from 0 to 255";
      return std::nullopt;
  }
  // Reached only if `kind` holds none of the three enumerators; without it the function would run
  // off its end without a value.
  return std::nullopt;
}

}  // namespace

const std::array<RecordSource, std::tuple_size_v<ReaderConfig>>& RecordSources() {
  return kSources;
}

std::optional<std::uint8_t> SentinelCode(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  // An empty or blank box is a valid answer, code 0, and not a failure. Only spaces were trimmed,
  // so a tab still counts as a character.
  if (text.empty())
    return 0;
  const std::optional<std::u32string> chars = codepage::DecodeUtf8(text);
  if (!chars || chars->empty())
    return std::nullopt;
  // Whatever follows the first character is ignored: " %B " gives the code of '%', 37.
  return codepage::ToByte(chars->front());
}

std::optional<ReaderConfig> BuildReaderConfig(const SettingsForm& form,
                                              ReaderConfigProblem* problem) {
  ReaderConfig config{};
  for (std::size_t i = 0; i < kSources.size(); ++i) {
    std::string why;
    const std::optional<std::uint8_t> byte = BuildByte(kSources[i], form, why);
    // `problem` is written only here, so on success it keeps what the caller had in it.
    if (!byte) {
      if (problem)
        *problem = {i, std::move(why)};
      return std::nullopt;
    }
    config[i] = *byte;
  }
  return config;
}

std::optional<InvalidListValue> FirstInvalidListValue(const ReaderConfig& config) {
  for (std::size_t i = 0; i < kSources.size(); ++i) {
    const RecordSource& source = kSources[i];
    // Only list bytes can be invalid, as any byte is an acceptable number or sentinel code. A list
    // of three items takes 0 to 2, so a value equal to the count is already out.
    if (source.kind == Kind::List && config[i] >= SettingListItemCount(source.list()))
      return InvalidListValue{source.list(), config[i]};
  }
  return std::nullopt;
}

void ShowReaderConfig(const ReaderConfig& config, SettingsForm& form) {
  // The lists first, in the record's order: the first value that is no choice of its list ends
  // the showing, before any box has changed.
  for (std::size_t i = 0; i < kSources.size(); ++i) {
    const RecordSource& source = kSources[i];
    if (source.kind != Kind::List)
      continue;
    // Lists earlier in the record have taken their new values by now and keep them. AsRestored
    // rules this case out beforehand with FirstInvalidListValue.
    if (config[i] >= SettingListItemCount(source.list()))
      return;
    form[source.list()] = config[i];
  }
  for (std::size_t i = 0; i < kSources.size(); ++i) {
    const RecordSource& source = kSources[i];
    if (source.kind == Kind::Number) {
      form[source.field()] = std::to_string(config[i]);
    } else if (source.kind == Kind::Sentinel) {
      const std::uint8_t code = config[i];
      // Code 0 becomes an empty box, which SentinelCode turns back into 0, so a record shown and
      // built again keeps its byte.
      form[source.field()] = code == 0 ? std::string() : codepage::ToUtf8({&code, 1});
    }
  }
}

bool ReadReaderConfigReply(DeviceLink& usb, std::vector<std::uint8_t>& reply) {
  if (!usb.EnsureReaderOpen())
    return false;
  if (usb.FeatureReportLength() < kConfigEndByte)
    return false;
  FeatureReport report = usb.MakeRequest(ReaderCommand::ReadConfig);
  // One report serves both steps: it carries the request out, then receives the answer. `reply` is
  // assigned only when both succeed, so a failure leaves the caller's vector as it was.
  if (usb.SetFeatureReport(report) && usb.GetFeatureReport(report)) {
    reply.assign(report.bytes().begin(), report.bytes().end());
    return true;
  }
  usb.CloseReader();
  return false;
}

bool WriteReaderConfig(DeviceLink& usb, FeatureReport& buffer) {
  if (!usb.EnsureReaderOpen())
    return false;
  // A report that cannot carry the whole record would send part of it.
  if (usb.FeatureReportLength() < kConfigEndByte)
    return false;
  // The three leading bytes are set whatever the buffer held, so a reply from
  // ReadReaderConfigReply can be changed and written back. The record bytes are left as the caller
  // put them.
  buffer.set(kReportIdByte, 0);
  buffer.set(kCommandByte, ReaderCommand::WriteConfig);
  buffer.set(kParameterByte, 0);
  if (usb.SetFeatureReport(buffer))
    return true;
  usb.CloseReader();
  return false;
}

bool ReadReaderConfig(DeviceLink& usb, ReaderConfig& config) {
  std::vector<std::uint8_t> reply;
  if (!ReadReaderConfigReply(usb, reply))
    return false;
  // kConfigEndByte is one past the last record byte, as std::copy needs: reply bytes 3 to 18
  // become config bytes 0 to 15. The reply must hold at least 19 bytes.
  std::copy(reply.begin() + kConfigFirstByte, reply.begin() + kConfigEndByte, config.begin());
  return true;
}

void ReadAndShowReaderConfig(DeviceLink& usb, SettingsForm& form) {
  ReaderConfig config{};
  if (ReadReaderConfig(usb, config))
    ShowReaderConfig(config, form);
}

bool SendReaderConfig(DeviceLink& usb, const ReaderConfig& config) {
  // Opened first so the buffer is made for the device's length, which decides how many bytes go
  // out; the write's own check then finds the reader open.
  if (!usb.EnsureReaderOpen())
    return false;
  FeatureReport buffer = usb.MakeRequest(ReaderCommand::WriteConfig, 0, kReaderReportLength);
  buffer.put(kConfigFirstByte, config);
  return WriteReaderConfig(usb, buffer);
}

bool UpdateReaderConfig(DeviceLink& usb, const SettingsForm& form) {
  const std::optional<ReaderConfig> config = BuildReaderConfig(form);
  // When the form cannot be built, && stops before any exchange with the device. The reason is
  // dropped here; a caller that wants to show it calls BuildReaderConfig with a `problem` and then
  // SendReaderConfig.
  return config && SendReaderConfig(usb, *config);
}

}  // namespace krv
