#include "tools/krvctl/SettingsPlan.h"

#include <algorithm>

#include "device/SimulatedHost.h"
#include "files/FileBytes.h"
#include "files/SettingFile.h"
#include "notation/CodePage.h"
#include "notation/KeyNotation.h"
#include "notation/NumberText.h"
#include "notation/TextLines.h"
#include "settings/StringSettings.h"
#include "tools/krvctl/OneInterfacePlatform.h"
#include "tools/krvctl/Output.h"

namespace krv::ctl {
namespace {

using Kind = RecordField::Kind;
using SF = SettingField;
using SL = SettingList;

constexpr int F(SF f) {
  return static_cast<int>(f);
}
constexpr int L(SL l) {
  return static_cast<int>(l);
}

// In the order of the record's bytes, which is also the order the window converts them in.
constexpr std::array<RecordField, 16> kRecordFields = {{
    {"TK1M", Kind::List, L(SL::tk1_mode)},
    {"TK2M", Kind::List, L(SL::tk2_mode)},
    {"JIS2M", Kind::List, L(SL::jis2_mode)},
    {"TK1SS", Kind::Sentinel, F(SF::tk1_ss)},
    {"TK1ES", Kind::Sentinel, F(SF::tk1_es)},
    {"TK2SS", Kind::Sentinel, F(SF::tk2_ss)},
    {"TK2ES", Kind::Sentinel, F(SF::tk2_es)},
    {"JIS2SS", Kind::Sentinel, F(SF::uxJisSS)},
    {"JIS2ES", Kind::Sentinel, F(SF::uxJisES)},
    {"OO", Kind::List, L(SL::output_order)},
    {"TK1SC", Kind::Number, F(SF::tk1_sc)},
    {"TK1Len", Kind::Number, F(SF::tk1_len)},
    {"TK2SC", Kind::Number, F(SF::tk2_sc)},
    {"TK2Len", Kind::Number, F(SF::tk2_len)},
    {"JIS2SC", Kind::Number, F(SF::uxJisSC)},
    {"JIS2Len", Kind::Number, F(SF::uxJisLen)},
}};

// The rule a line broke, by its key, for the lines that can end a read.
std::string RuleOf(std::string_view key) {
  if (key == "OO")
    return "an output order must be -1 (none) or 0 to 5";
  if (key == "L")
    return "the language must be 0 (English) or 1 (Others)";
  if (key == "JIS2Prohibit")
    return "the read mode must start with a digit (0 Lock Off, 1 Lock), followed by the start "
           "code";
  return "a decode mode must be -1 (none), 0 (Disable), 1 (Required) or 2 (Enable)";
}

// A line's text for a message, cut before it is decoded: a line may be as long as the file.
std::string Shortened(std::span<const std::uint8_t> bytes) {
  constexpr std::size_t kLongest = 60;
  if (bytes.size() <= kLongest)
    return codepage::ToUtf8(bytes);
  return codepage::ToUtf8(bytes.first(kLongest)) + "...";
}

std::span<const std::uint8_t> KeyBytesOf(std::span<const std::uint8_t> line) {
  const auto colon = std::find(line.begin(), line.end(), std::uint8_t{':'});
  return line.first(static_cast<std::size_t>(colon - line.begin()));
}

std::string KeyOf(std::span<const std::uint8_t> line) {
  return Shortened(KeyBytesOf(line));
}

// Each line that can end a read does so by its own value alone, so the line to blame is the
// first that fails when read by itself.
Failure StoppedAt(const std::string& path, std::span<const std::uint8_t> bytes) {
  const std::vector<std::span<const std::uint8_t>> lines = SplitLines(bytes);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    SettingsForm probe = SettingsForm::Initial();
    if (!ReadSettingFile(lines[i], probe, {})) {
      return Failure{ExitCode::FileProblem,
                     "The settings file " + path + " stops at line " + std::to_string(i + 1) +
                         " (" + Quoted(Shortened(lines[i])) + "): " + RuleOf(KeyOf(lines[i])) +
                         ". Correct it and run again."};
    }
  }
  return Failure{ExitCode::FileProblem,
                 "The settings file " + path + " cannot be applied. Correct it and run again."};
}

// One warning per unknown key up to a few, then one line counting the rest: a file of nothing
// but unknown keys must not bury the terminal.
std::vector<std::string> UnknownKeyWarnings(const std::string& path,
                                            std::span<const std::uint8_t> bytes) {
  constexpr std::size_t kMostWarnings = 10;
  std::vector<std::string> warnings;
  std::size_t unknown = 0;
  const std::vector<std::span<const std::uint8_t>> lines = SplitLines(bytes);
  const std::vector<std::string_view>& keys = SettingFileKeys();
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::span<const std::uint8_t> key = KeyBytesOf(lines[i]);
    if (key.size() == lines[i].size())
      continue;
    const std::string_view keyText(reinterpret_cast<const char*>(key.data()), key.size());
    if (std::find(keys.begin(), keys.end(), keyText) != keys.end())
      continue;
    if (++unknown <= kMostWarnings) {
      warnings.push_back(path + " line " + std::to_string(i + 1) + ": unknown key " +
                         Quoted(Shortened(key)) + "; the line was skipped.");
    }
  }
  if (unknown > kMostWarnings) {
    warnings.push_back(path + ": " + std::to_string(unknown - kMostWarnings) +
                       " more lines with unknown keys were skipped.");
  }
  return warnings;
}

std::string DescribeFailure(std::string_view key, const std::string& value, const char* rule) {
  return std::string(key) + " is " + Quoted(value) + ", " + rule;
}

}  // namespace

Expected<KeyMapTable> LayoutFor(int languageIndex, const std::optional<std::string>& layoutPath,
                                const std::string& settingsPath) {
  if (languageIndex == 0)
    return BuiltInEnglishKeyTable();
  if (!layoutPath) {
    return Failure{ExitCode::FileProblem,
                   "The settings file " + settingsPath +
                       " chooses the \"Others\" keyboard layout (L:1), and no layout file is "
                       "known: give one with --layout FILE.key."};
  }
  std::string why;
  const std::optional<std::vector<std::uint8_t>> bytes = ReadFileBytes(*layoutPath, why);
  if (!bytes) {
    return Failure{ExitCode::FileProblem, "The layout file " + *layoutPath + " cannot be read: " +
                                              why + ". Nothing was sent to the reader."};
  }
  KeyMapTable table = BuiltInOthersKeyTable();
  const KeyLayoutReadResult read = ReadKeyLayout(*bytes, table);
  const std::string line = std::to_string(read.entriesRead + 1);
  switch (read.outcome) {
    case KeyLayoutReadResult::Outcome::Complete:
      return table;
    case KeyLayoutReadResult::Outcome::InvalidLine:
      return Failure{ExitCode::FileProblem, "Invalid key code file: " + *layoutPath + " (line " +
                                                line +
                                                " has no \"= \"). Nothing was sent to "
                                                "the reader."};
    case KeyLayoutReadResult::Outcome::ReadError:
      break;
  }
  // The window sends a table read in part; a station must not hand out readers that type some
  // characters with the wrong keys.
  return Failure{ExitCode::FileProblem,
                 "The layout file " + *layoutPath + " stops at line " + line + ": " +
                     read.errorDescription + " (error " + std::to_string(read.errorNumber) +
                     "). A layout file has 128 lines of \"label= modifier, usage\" with values "
                     "0 to 255. Nothing was sent to the reader."};
}

const std::array<RecordField, 16>& RecordFields() {
  return kRecordFields;
}

Expected<SettingsFileContents> ReadSettingsFile(const std::string& path) {
  std::string why;
  const std::optional<std::vector<std::uint8_t>> bytes = ReadFileBytes(path, why);
  if (!bytes) {
    return Failure{ExitCode::FileProblem,
                   "The settings file " + path + " cannot be read: " + why + ". Nothing was sent."};
  }
  SettingsFileContents contents{SettingsForm::Initial(), UnknownKeyWarnings(path, *bytes)};
  if (!ReadSettingFile(*bytes, contents.form, {}))
    return StoppedAt(path, *bytes);
  return contents;
}

Expected<ReaderConfig> BuildRecord(const SettingsForm& form, const std::string& settingsPath) {
  if (const std::optional<ReaderConfig> record = BuildReaderConfig(form))
    return *record;
  // Find the value that stopped the conversion, checking in the conversion's own order.
  std::string problem = "a value cannot be converted";
  for (const RecordField& field : kRecordFields) {
    if (field.kind == Kind::List) {
      const int position = form[static_cast<SL>(field.target)];
      if (position < 0) {
        problem = std::string(field.key) + " is -1 (nothing chosen), and the reader needs a choice";
        break;
      }
      continue;
    }
    const std::string& text = form[static_cast<SF>(field.target)];
    if (field.kind == Kind::Sentinel && !SentinelCode(text)) {
      problem = DescribeFailure(field.key, text, "not a single-byte character");
      break;
    }
    if (field.kind == Kind::Number && !ReadByteNumber(text)) {
      problem = DescribeFailure(field.key, text, "not a number from 0 to 255");
      break;
    }
  }
  return Failure{ExitCode::FileProblem, "The settings file " + settingsPath + " cannot be sent: " +
                                            problem + ". Correct it and run again."};
}

Expected<WritePlan> PlanWrite(const SettingsForm& form, const std::string& settingsPath,
                              const std::optional<std::string>& layoutPath) {
  WritePlan plan;
  Expected<KeyMapTable> layout = LayoutFor(form.languageIndex, layoutPath, settingsPath);
  if (!layout)
    return layout.failure();
  plan.layout = *layout;
  plan.layoutSource =
      form.languageIndex == 0 ? std::string("the built-in English layout") : *layoutPath;
  for (std::size_t i = 0; i < plan.readerTexts.size(); ++i) {
    RepresentTransKeyCode(form[SettingTextField(static_cast<int>(i))], plan.readerTexts[i]);
  }
  Expected<ReaderConfig> record = BuildRecord(form, settingsPath);
  if (!record)
    return record.failure();
  plan.record = *record;
  return plan;
}

std::optional<std::string> SendPlan(USBIO& usb, const WritePlan& plan) {
  if (!DownloadKeyLayout(usb, plan.layout))
    return "sending the keyboard layout table";
  for (StringSettingIndex index = 0; index < kReadModeStringIndex; ++index) {
    if (!WriteStringSetting(usb, index, plan.readerTexts[static_cast<std::size_t>(index)])) {
      return "sending string " + std::to_string(index) + " (" +
             std::string(StringSettings()[static_cast<std::size_t>(index)].fileKey) + ")";
    }
  }
  // As the window builds it: a buffer of the reader's full report, whatever the device's length.
  if (!usb.EnsureReaderOpen())
    return "opening it again for the configuration record";
  FeatureReport buffer = usb.MakeRequest(ReaderCommand::WriteConfig, 0, kReaderReportLength);
  buffer.put(kConfigFirstByte, plan.record);
  if (!WriteReaderConfig(usb, buffer))
    return "sending the configuration record";
  return std::nullopt;
}

std::vector<std::vector<std::uint8_t>> PlannedReports(const WritePlan& plan) {
  // A reader that takes every report: what reaches it is exactly what a real one would get.
  SimulatedHost host;
  host.addReader();
  NoPause pause;
  USBIO usb(host, pause);
  usb.InitDeviceLink();
  SendPlan(usb, plan);
  std::vector<std::vector<std::uint8_t>> reports;
  for (const HidCallRecord& call : host.calls(HidCall::SetFeature)) reports.push_back(call.report);
  return reports;
}

}  // namespace krv::ctl
