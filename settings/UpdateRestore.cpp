// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/UpdateRestore.h"

#include <vector>

#include "files/FileBytes.h"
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

LayoutStep SendKeyLayout(USBIO& usb, KeyTables& tables, int languageIndex,
                         const std::string& layoutPath, LayoutFileHost& host) {
  if (languageIndex != 0 && !ReadKeyLayoutFile(layoutPath, tables.others, host))
    return LayoutStep::FileUnread;
  return DownloadKeyLayout(usb, tables.chosen(languageIndex)) ? LayoutStep::Sent
                                                              : LayoutStep::NotSent;
}

std::string LayoutFileUnread(const std::string& layoutPath) {
  return "The keyboard layout was not sent: its file " + layoutPath + " could not be read.";
}

constexpr const char* kChooseLayoutFile =
    "Choose a layout file that can be read (Select...), or the English layout";

}  // namespace

bool ReadKeyLayoutFile(const std::string& path, KeyMapTable& others, LayoutFileHost& host) {
  const std::optional<std::vector<std::uint8_t>> file = host.ReadLayoutFile(path);
  // A file that stops part-way would leave the reader typing some keys from the file and the
  // rest from the table before it, so the table changes only once the whole file was read.
  KeyMapTable read = others;
  const KeyLayoutReadResult result =
      file ? ReadKeyLayout(*file, read, [&host] { host.ProcessEvents(); })
           : KeyLayoutOpenError(OrdinaryFileExists(path));
  switch (result.outcome) {
    case KeyLayoutReadResult::Outcome::Complete:
      others = read;
      return true;
    case KeyLayoutReadResult::Outcome::InvalidLine:
      host.ShowInvalidLayoutFile(path);
      break;
    case KeyLayoutReadResult::Outcome::ReadError:
      host.ShowLayoutReadError(result.errorNumber, result.errorDescription + ": " + path);
      break;
  }
  return false;
}

ReaderOutcome UpdateKeyLayout(USBIO& usb, KeyTables& tables, int languageIndex,
                              const std::string& layoutPath, LayoutFileHost& host) {
  switch (SendKeyLayout(usb, tables, languageIndex, layoutPath, host)) {
    case LayoutStep::Sent:
      return {};
    case LayoutStep::FileUnread:
      return {LayoutFileUnread(layoutPath) + " " + kChooseLayoutFile + ", then try again."};
    case LayoutStep::NotSent:
      break;
  }
  return {
      "The keyboard layout did not reach the reader. Check that it is plugged in, then try "
      "again."};
}

ReaderOutcome UpdateReader(USBIO& usb, const SettingsForm& form, KeyTables& tables,
                           const std::string& layoutPath, LayoutFileHost& host) {
  ReaderConfigProblem problem;
  const std::optional<ReaderConfig> record = BuildReaderConfig(form, &problem);
  if (!record)
    return {"Nothing was sent to the reader: " + problem.text +
            ". Correct it, then click Update again."};
  std::vector<std::string> failed;
  const LayoutStep layout = SendKeyLayout(usb, tables, form.languageIndex, layoutPath, host);
  if (layout == LayoutStep::NotSent)
    failed.emplace_back(kLayoutNotSent);
  if (!WriteAllStringSettings(usb, form))
    failed.emplace_back("the strings");
  if (!SendReaderConfig(usb, *record))
    failed.emplace_back("the record");
  if (layout != LayoutStep::FileUnread) {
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

ReaderOutcome RestoreFromReader(USBIO& usb, SettingsForm& form) {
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
