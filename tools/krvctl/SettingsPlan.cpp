// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/krvctl/SettingsPlan.h"

#include <algorithm>

#include "files/FileBytes.h"
#include "notation/CodePage.h"
#include "notation/KeyNotation.h"
#include "notation/TextLines.h"
#include "settings/ReaderReadBack.h"
#include "settings/SettingFile.h"
#include "settings/StringSettings.h"
#include "simulated/SimulatedHost.h"
#include "tools/krvctl/OneInterfacePlatform.h"
#include "tools/krvctl/Output.h"

namespace krv::ctl {
namespace {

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

// The core's account of where and why the read stopped, with the line's own text.
Failure StoppedAt(const std::string& path, std::span<const std::uint8_t> bytes,
                  const SettingFileStop& stop) {
  if (stop.emptyFile()) {
    return Failure{ExitCode::FileProblem, "The settings file " + path +
                                              " is empty, so nothing was sent. Correct it and "
                                              "run again."};
  }
  const std::vector<std::span<const std::uint8_t>> lines = SplitLines(bytes);
  const std::span<const std::uint8_t> line = lines.at(stop.line - 1);
  return Failure{ExitCode::FileProblem, "The settings file " + path + " stops at line " +
                                            std::to_string(stop.line) + " (" +
                                            Quoted(Shortened(line)) + "): " + stop.rule +
                                            ". Correct it and run again."};
}

// One warning per unknown key up to a few, then one line counting the rest: a file of nothing
// but unknown keys must not bury the terminal. The lines of the known keys go to `keyLines`.
std::vector<std::string> ReadKeys(const std::string& path, std::span<const std::uint8_t> bytes,
                                  std::map<std::string, std::size_t, std::less<>>& keyLines) {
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
    if (std::find(keys.begin(), keys.end(), keyText) != keys.end()) {
      keyLines[std::string(keyText)] = i + 1;
      continue;
    }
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
  // As in the window, a table read in part is never sent: a station must not hand out readers
  // that type some characters with the wrong keys.
  return Failure{ExitCode::FileProblem,
                 "The layout file " + *layoutPath + " stops at line " + line + ": " +
                     read.errorDescription + " (error " + std::to_string(read.errorNumber) +
                     "). A layout file has 128 lines of \"label= modifier, usage\" with values "
                     "0 to 255. Nothing was sent to the reader."};
}

Expected<SettingsFileContents> ReadSettingsFile(const std::string& path) {
  std::string why;
  const std::optional<std::vector<std::uint8_t>> bytes = ReadFileBytes(path, why);
  if (!bytes) {
    return Failure{ExitCode::FileProblem,
                   "The settings file " + path + " cannot be read: " + why + ". Nothing was sent."};
  }
  SettingsFileContents contents{SettingsForm::Initial(), {}, {}};
  contents.warnings = ReadKeys(path, *bytes, contents.keyLines);
  SettingFileStop stop;
  if (!ReadSettingFile(*bytes, contents.form, {}, &stop))
    return StoppedAt(path, *bytes, stop);
  return contents;
}

Expected<ReaderConfig> BuildRecord(const SettingsFileContents& file,
                                   const std::string& settingsPath) {
  ReaderConfigProblem problem;
  if (const std::optional<ReaderConfig> record = BuildReaderConfig(file.form, &problem))
    return *record;
  const std::string key(RecordKey(problem.recordByte));
  const auto line = file.keyLines.find(key);
  // Without the key's line the field keeps the value a read leaves it: empty.
  const std::string where = line == file.keyLines.end()
                                ? "no line gives " + key + ", so "
                                : "line " + std::to_string(line->second) + " (" + key + "): ";
  return Failure{ExitCode::FileProblem, "The settings file " + settingsPath + " cannot be sent: " +
                                            where + problem.text + ". Correct it and run again."};
}

Expected<WritePlan> PlanWrite(const SettingsFileContents& file, const std::string& settingsPath,
                              const std::optional<std::string>& layoutPath) {
  const SettingsForm& form = file.form;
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
  Expected<ReaderConfig> record = BuildRecord(file, settingsPath);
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
