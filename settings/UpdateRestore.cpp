// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/UpdateRestore.h"

#include <vector>

#include "files/FileBytes.h"
#include "notation/KeyNotation.h"
#include "settings/ReaderConfig.h"
#include "settings/ReaderReadBack.h"
#include "settings/StringSettings.h"

namespace krv {
namespace {

constexpr const char* kLayoutNotSent = "the keyboard layout";

std::string JoinSteps(const std::vector<std::string>& steps) {
  std::string text;
  for (std::size_t i = 0; i < steps.size(); ++i) {
    if (i > 0)
      text += i + 1 == steps.size() ? " and " : ", ";
    text += steps[i];
  }
  return text;
}

// How the layout step ended. A file that cannot be read is the operator's to mend, not the
// reader's: it is told apart from a report the reader did not take.
enum class LayoutStep { Sent, FileUnread, NotSent };

// The chosen table, once its file (for "Others") has been read whole; none otherwise.
const KeyMapTable* ChosenTable(KeyTables& tables, int languageIndex, const std::string& layoutPath,
                               LayoutFileHost& host) {
  if (languageIndex != 0 && !ReadKeyLayoutFile(layoutPath, tables.others, host).complete())
    return nullptr;
  return &tables.chosen(languageIndex);
}

std::string LayoutFileUnread(const std::string& layoutPath) {
  return "The keyboard layout was not sent: its file " + layoutPath + " could not be read.";
}

constexpr const char* kChooseLayoutFile =
    "Choose a layout file that can be read (Select...), or the English layout";

}  // namespace

std::optional<std::vector<std::uint8_t>> LayoutFileHost::ReadLayoutFile(const std::string& path,
                                                                        std::string& why) {
  // The core's reader: a folder, a device or a huge file is refused rather than read whole.
  return ReadFileBytes(path, why);
}

KeyLayoutFileRead ReadKeyLayoutFile(const std::string& path, KeyMapTable& others,
                                    LayoutFileHost& host) {
  KeyLayoutFileRead read;
  const std::optional<std::vector<std::uint8_t>> file = host.ReadLayoutFile(path, read.unopened);
  // A file that stops part-way would leave the reader typing some keys from the file and the
  // rest from the table before it, so the table changes only once the whole file was read.
  KeyMapTable table = others;
  if (file) {
    read.unopened.clear();
    read.result = ReadKeyLayout(*file, table, [&host] { host.ProcessEvents(); });
  } else {
    read.result = KeyLayoutOpenError(OrdinaryFileExists(path));
  }
  switch (read.result.outcome) {
    case KeyLayoutReadResult::Outcome::Complete:
      others = table;
      break;
    case KeyLayoutReadResult::Outcome::InvalidLine:
      host.ShowInvalidLayoutFile(path);
      break;
    case KeyLayoutReadResult::Outcome::ReadError:
      host.ShowLayoutReadError(read.result.errorNumber, read.result.errorDescription + ": " + path);
      break;
  }
  return read;
}

std::vector<FailedSendStep> SendSettings(DeviceLink& usb, const KeyMapTable* layout,
                                         const SettingsForm& form, const ReaderConfig& record,
                                         AfterFailedStep afterFailure) {
  using Kind = FailedSendStep::Kind;
  std::vector<FailedSendStep> failed;
  const auto goOn = [&] { return failed.empty() || afterFailure == AfterFailedStep::TryTheRest; };
  if (layout && !DownloadKeyLayout(usb, *layout))
    failed.push_back({Kind::KeyLayout});
  for (StringSettingIndex index = 0; goOn() && index < kReadModeStringIndex; ++index) {
    std::string readerText;
    DisplayToReaderText(form[SettingTextField(index)], readerText);
    if (!WriteStringSetting(usb, index, readerText)) {
      failed.push_back({Kind::String, index});
      break;
    }
  }
  if (!goOn())
    return failed;
  // Opened first, so that the record's buffer is made for the device's report length.
  if (!usb.EnsureReaderOpen())
    failed.push_back({Kind::ReopenForRecord});
  else if (!SendReaderConfig(usb, record))
    failed.push_back({Kind::Record});
  return failed;
}

ReaderOutcome UpdateKeyLayout(DeviceLink& usb, KeyTables& tables, int languageIndex,
                              const std::string& layoutPath, LayoutFileHost& host) {
  const KeyMapTable* table = ChosenTable(tables, languageIndex, layoutPath, host);
  if (!table)
    return {LayoutFileUnread(layoutPath) + " " + kChooseLayoutFile + ", then try again."};
  if (DownloadKeyLayout(usb, *table))
    return {};
  return {
      "The keyboard layout did not reach the reader. Check that it is plugged in, then try "
      "again."};
}

ReaderOutcome UpdateReader(DeviceLink& usb, const SettingsForm& form, KeyTables& tables,
                           const std::string& layoutPath, LayoutFileHost& host) {
  ReaderConfigProblem problem;
  const std::optional<ReaderConfig> record = BuildReaderConfig(form, &problem);
  if (!record)
    return {"Nothing was sent to the reader: " + problem.text +
            ". Correct it, then click Update again."};
  const KeyMapTable* layout = ChosenTable(tables, form.languageIndex, layoutPath, host);
  // The window names the steps as the operator knows them: the layout, the strings, the record.
  std::vector<std::string> failed;
  for (const FailedSendStep& step :
       SendSettings(usb, layout, form, *record, AfterFailedStep::TryTheRest)) {
    switch (step.kind) {
      case FailedSendStep::Kind::KeyLayout:
        failed.emplace_back(kLayoutNotSent);
        break;
      case FailedSendStep::Kind::String:
        failed.emplace_back("the strings");
        break;
      case FailedSendStep::Kind::ReopenForRecord:
      case FailedSendStep::Kind::Record:
        failed.emplace_back("the record");
        break;
    }
  }
  if (layout) {
    if (failed.empty())
      return {};
    return {"Not every setting reached the reader: " + JoinSteps(failed) +
            " did not. The reader may now hold part of the new settings. Check that it is "
            "plugged in, then click Update again."};
  }
  if (failed.empty()) {
    return {LayoutFileUnread(layoutPath) + " The strings and the record reached the reader. " +
            kChooseLayoutFile + ", then click Update again."};
  }
  return {LayoutFileUnread(layoutPath) + " Nor did " + JoinSteps(failed) +
          " reach the reader, which may now hold part of the new settings. " + kChooseLayoutFile +
          ", check that the reader is plugged in, then click Update again."};
}

ReaderOutcome RestoreFromReader(DeviceLink& usb, SettingsForm& form) {
  const std::optional<ReaderContents> contents = ReadBack(usb);
  if (!contents) {
    return {
        "The reader's settings could not be read, so the window was left as it was. Check "
        "that the reader is plugged in, then click Restore again."};
  }
  if (const std::optional<InvalidListValue> invalid = FirstInvalidListValue(contents->record)) {
    return {"The reader's record holds " + std::to_string(invalid->value) + " for \"" +
            DescribeSettingList(invalid->list) +
            "\", which is no choice of that list, so the window was left as it was. Click "
            "Update to give the reader the window's settings."};
  }
  SettingsForm restored = form;
  ShowReaderContents(*contents, restored);
  form = std::move(restored);
  return {};
}

}  // namespace krv
