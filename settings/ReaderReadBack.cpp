// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/ReaderReadBack.h"

#include <algorithm>

#include "files/SettingFile.h"
#include "notation/CodePage.h"
#include "notation/KeyNotation.h"
#include "settings/StringSettings.h"

namespace krv {
namespace {

std::string ShowByte(const RecordSource& source, std::uint8_t value) {
  if (source.kind == RecordSource::Kind::Sentinel)
    return value == 0 ? std::string() : codepage::ToUtf8({&value, 1});
  return std::to_string(value);
}

std::string ShowFileValue(const RecordSource& source, const SettingsForm& form) {
  if (source.kind == RecordSource::Kind::List)
    return std::to_string(form[source.list()]);
  return form[source.field()];
}

// The display text the reader gives back for a text the file holds: what write sends, cut to
// what a report carries.
std::string AsSentAndReadBack(const std::string& displayText) {
  std::string readerText;
  RepresentTransKeyCode(displayText, readerText);
  std::optional<std::u32string> chars = codepage::DecodeUtf8(readerText);
  if (chars && chars->size() > kMaxStringSettingLength) {
    chars->resize(kMaxStringSettingLength);
    readerText = codepage::EncodeUtf8(*chars);
  }
  std::string shown;
  KeyCodeTransRepresent(readerText, shown);
  return shown;
}

}  // namespace

std::string_view RecordKey(std::size_t recordByte) {
  const RecordSource& source = RecordSources()[recordByte];
  return source.kind == RecordSource::Kind::List ? SettingFileKey(source.list())
                                                 : SettingFileKey(source.field());
}

std::optional<ReaderContents> ReadBack(USBIO& usb, std::string* failedStep) {
  ReaderContents contents;
  const char* step = nullptr;
  if (!ReadAllStringSettings(usb, contents.texts))
    step = "reading its strings";
  else if (!ReadReaderConfig(usb, contents.record))
    step = "reading its configuration record";
  if (!step)
    return contents;
  if (failedStep)
    *failedStep = step;
  return std::nullopt;
}

void ShowReaderContents(const ReaderContents& contents, SettingsForm& form) {
  for (std::string& field : form.fields) field.clear();
  ApplyStringSettings(contents.texts, form);
  ApplyReaderConfig(contents.record, form);
}

std::optional<SettingsForm> AsRestored(const ReaderContents& contents, InvalidListValue* invalid) {
  if (const std::optional<InvalidListValue> found = FirstInvalidListValue(contents.record)) {
    if (invalid)
      *invalid = *found;
    return std::nullopt;
  }
  SettingsForm form = SettingsForm::Initial();
  ShowReaderContents(contents, form);
  return form;
}

std::vector<Difference> Compare(const SettingsForm& file, const ReaderConfig& fileRecord,
                                const ReaderContents& reader) {
  std::vector<Difference> differences;
  for (std::size_t i = 0; i < kSettingTextFieldCount; ++i) {
    const std::string expected = AsSentAndReadBack(file[SettingTextField(static_cast<int>(i))]);
    if (expected != reader.texts[i]) {
      differences.push_back({std::string(StringSettings()[i].fileKey), expected, reader.texts[i]});
    }
  }
  for (std::size_t i = 0; i < RecordSources().size(); ++i) {
    if (fileRecord[i] != reader.record[i]) {
      const RecordSource& source = RecordSources()[i];
      differences.push_back({std::string(RecordKey(i)), ShowFileValue(source, file),
                             ShowByte(source, reader.record[i])});
    }
  }
  return differences;
}

}  // namespace krv
