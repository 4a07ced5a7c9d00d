// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/krvctl/SettingsPlan.h"

#include "files/FileBytes.h"
#include "notation/CodePage.h"
#include "settings/ReaderReadBack.h"
#include "settings/SettingFile.h"
#include "settings/StringSettings.h"
#include "settings/UpdateRestore.h"
#include "simulated/SimulatedHost.h"
#include "tools/krvctl/Output.h"

namespace krv::ctl {
namespace {

// A line's text for a message, cut before it is decoded: a line may be as long as the file.
std::string Shortened(std::span<const std::uint8_t> bytes) {
  constexpr std::size_t kLongest = 60;
  // The limit counts bytes before decoding, not characters: a text of 60 bytes is shown whole,
  // while one of 61 loses its last byte and gains the dots.
  if (bytes.size() <= kLongest)
    return codepage::ToUtf8(bytes);
  return codepage::ToUtf8(bytes.first(kLongest)) + "...";
}

// The core's account of where and why the read stopped, with the line's own text.
Failure StoppedAt(const std::string& path, const SettingFileStop& stop,
                  std::span<const std::uint8_t> line) {
  // An empty file has no line to number or quote, so it is told apart before the message below
  // uses the stop's line and rule.
  if (stop.emptyFile()) {
    return Failure{ExitCode::FileProblem, "The settings file " + path +
                                              " is empty, so nothing was sent. Correct it and "
                                              "run again."};
  }
  return Failure{ExitCode::FileProblem, "The settings file " + path + " stops at line " +
                                            std::to_string(stop.line) + " (" +
                                            Quoted(Shortened(line)) + "): " + stop.rule +
                                            ". Correct it and run again."};
}

// One warning per unknown key up to a few, then one line counting the rest: a file of nothing
// but unknown keys must not bury the terminal.
std::vector<std::string> UnknownKeyWarnings(const std::string& path,
                                            const SettingFileLines& lines) {
  constexpr std::size_t kMostWarnings = 10;
  std::vector<std::string> warnings;
  for (const SettingFileLines::UnknownKey& unknown : lines.unknownKeys) {
    // Ten unknown keys give ten warnings and nothing more; thirteen give ten warnings and the
    // closing line that counts the other 3.
    if (warnings.size() == kMostWarnings)
      break;
    warnings.push_back(path + " line " + std::to_string(unknown.line) + ": unknown key " +
                       Quoted(Shortened(unknown.key)) + "; the line was skipped.");
  }
  if (lines.unknownKeys.size() > kMostWarnings) {
    warnings.push_back(path + ": " + std::to_string(lines.unknownKeys.size() - kMostWarnings) +
                       " more lines with unknown keys were skipped.");
  }
  return warnings;
}

}  // namespace

Expected<KeyMapTable> LayoutFor(int languageIndex, const std::optional<std::string>& layoutPath,
                                const std::string& settingsPath) {
  // English returns before the layout path is looked at, so a path given along with it is neither
  // opened nor checked.
  if (languageIndex == 0)
    return BuiltInEnglishKeyTable();
  if (!layoutPath) {
    return Failure{ExitCode::FileProblem,
                   "The settings file " + settingsPath +
                       " chooses the \"Others\" keyboard layout (L:1), and no layout file is "
                       "known: give one with --layout FILE.key."};
  }
  // Read from disk, telling nobody: the messages are the command line's own.
  LayoutFileHost fromDisk;
  // The file is read into this local copy of the built-in table, and only a Complete outcome
  // returns it. Every other way out gives a Failure, so a half-filled table never reaches the
  // caller.
  KeyMapTable table = BuiltInOthersKeyTable();
  const KeyLayoutFileRead read = ReadKeyLayoutFile(*layoutPath, table, fromDisk);
  // A file that could not be opened has no line to report, so this comes before the line number is
  // worked out from the entries read.
  if (!read.unopened.empty()) {
    return Failure{ExitCode::FileProblem, "The layout file " + *layoutPath + " cannot be read: " +
                                              read.unopened + ". Nothing was sent to the reader."};
  }
  const std::string line = std::to_string(read.result.entriesRead + 1);
  switch (read.result.outcome) {
    case KeyLayoutReadResult::Outcome::Complete:
      return table;
    case KeyLayoutReadResult::Outcome::InvalidLine:
      return Failure{ExitCode::FileProblem, "Invalid key code file: " + *layoutPath + " (line " +
                                                line +
                                                " has no \"= \"). Nothing was sent to "
                                                "the reader."};
    // Leaves the switch for the general message below it, which takes its words and number from
    // the read result.
    case KeyLayoutReadResult::Outcome::ReadError:
      break;
  }
  // As in the window, a table read in part is never sent: a station must not hand out readers
  // that type some characters with the wrong keys.
  return Failure{ExitCode::FileProblem,
                 "The layout file " + *layoutPath + " stops at line " + line + ": " +
                     read.result.errorDescription + " (error " +
                     std::to_string(read.result.errorNumber) +
                     "). A layout file has 128 lines of \"label= modifier, usage\" with values "
                     "0 to 255. Nothing was sent to the reader."};
}

Expected<SettingsFileContents> ReadSettingsFile(const std::string& path) {
  std::string why;
  const std::optional<std::vector<std::uint8_t>> bytes = ReadFileBytes(path, why);
  // Here the file could not be read at all, and the reason comes from the read. Contents that were
  // read but do not follow the format are reported further down through StoppedAt.
  if (!bytes) {
    return Failure{ExitCode::FileProblem,
                   "The settings file " + path + " cannot be read: " + why + ". Nothing was sent."};
  }
  // The form must hold its initial values before the read, which applies the file's lines to this
  // same object.
  SettingsFileContents contents{SettingsForm::Initial(), {}, {}};
  SettingFileStop stop;
  SettingFileLines lines;
  // When the read stops, the form may already hold values from earlier lines. It is dropped with
  // the rest of the contents, and only the place of the stop goes back. Unknown keys do not stop
  // the read; they become warnings below.
  if (!ReadSettingFile(*bytes, contents.form, {}, &stop, &lines))
    return StoppedAt(path, stop, lines.stopLine);
  contents.warnings = UnknownKeyWarnings(path, lines);
  // BuildRecord needs these line numbers later, when a value that was read without complaint turns
  // out not to fit the record.
  contents.keyLines = std::move(lines.keyLines);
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
  // The layout is settled before the record, so when both are wrong the layout's failure is the
  // one reported. Either failure returns before a plan exists, and nothing here touches a device.
  Expected<KeyMapTable> layout = LayoutFor(form.languageIndex, layoutPath, settingsPath);
  if (!layout)
    return layout.failure();
  plan.layout = *layout;
  // For a language other than 0 the path is known to hold a value here, because LayoutFor fails
  // without one. A change that lets LayoutFor succeed without a path must change this line too.
  plan.layoutSource =
      form.languageIndex == 0 ? std::string("the built-in English layout") : *layoutPath;
  plan.form = form;
  Expected<ReaderConfig> record = BuildRecord(file, settingsPath);
  if (!record)
    return record.failure();
  plan.record = *record;
  return plan;
}

// Returns nothing on success. Otherwise the text is a phrase without a subject or full stop, meant
// to be built into the caller's own message.
std::optional<std::string> SendPlan(DeviceLink& usb, const WritePlan& plan) {
  const std::vector<FailedSendStep> failed =
      SendSettings(usb, &plan.layout, plan.form, plan.record, AfterFailedStep::Stop);
  if (failed.empty())
    return std::nullopt;
  // Sending ends at the first failure, so the front entry is the step that ended it.
  switch (failed.front().kind) {
    case FailedSendStep::Kind::KeyLayout:
      return "sending the keyboard layout table";
    case FailedSendStep::Kind::String: {
      const StringSettingIndex index = failed.front().string;
      // The string's index serves as the number shown and as the position in the settings table,
      // so the table's order must match the index values for the key in brackets to be the right
      // one.
      return "sending string " + std::to_string(index) + " (" +
             std::string(StringSettings()[static_cast<std::size_t>(index)].fileKey) + ")";
    }
    case FailedSendStep::Kind::ReopenForRecord:
      return "opening it again for the configuration record";
    case FailedSendStep::Kind::Record:
      break;
  }
  return "sending the configuration record";
}

// Runs the real SendPlan instead of listing the reports separately, so a change to what is sent or
// to its order shows up here by itself.
std::vector<std::vector<std::uint8_t>> PlannedReports(const WritePlan& plan) {
  // A reader that takes every report: what reaches it is exactly what a real one would get.
  SimulatedHost host;
  // The reader has to be plugged in before the link is initialised and the plan is sent, or there
  // would be nothing to take the reports.
  host.addReader();
  NoPause pause;
  DeviceLink usb(host, pause);
  usb.InitDeviceLink();
  SendPlan(usb, plan);
  std::vector<std::vector<std::uint8_t>> reports;
  // Only the feature reports that were set are copied out; other kinds of call made on the way are
  // left out of the list.
  for (const HidCallRecord& call : host.calls(HidCall::SetFeature)) reports.push_back(call.report);
  return reports;
}

}  // namespace krv::ctl
