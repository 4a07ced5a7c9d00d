/*
 * Reads a reader's strings and configuration record, turns them into a settings form, and compares
 * them with a settings file. ReadBack fills a ReaderContents through an open ReaderLink;
 * AsRestored and Compare then work on that copy alone and send nothing. Compare first puts the
 * file's strings through the conversion and cut that a write implies, so that a difference means
 * the reader holds something else and not merely that a text was shortened on its way.
 */
#include "tools/krvctl/ReaderReadBack.h"

#include <algorithm>

#include "notation/CodePage.h"
#include "notation/KeyNotation.h"
#include "settings/StringSettings.h"
#include "tools/krvctl/SettingsPlan.h"

namespace krv::ctl {
namespace {

// A zero sentinel byte stands for no character and is shown as empty text; another sentinel is
// shown as its character. Bytes of other kinds are shown as decimal numbers, so 9 becomes "9".
std::string ShowByte(const RecordField& field, std::uint8_t value) {
  if (field.kind == RecordField::Kind::Sentinel)
    return value == 0 ? std::string() : codepage::ToUtf8({&value, 1});
  return std::to_string(value);
}

// `target` numbers a list or a text field depending on `kind`, so the kind has to be tested before
// the cast.
std::string ShowFileValue(const RecordField& field, const SettingsForm& form) {
  if (field.kind == RecordField::Kind::List)
    return std::to_string(form[static_cast<SettingList>(field.target)]);
  return form[static_cast<SettingField>(field.target)];
}

// The display text the reader gives back for a text the file holds: what write sends, cut to
// what a report carries.
std::string AsSentAndReadBack(const std::string& displayText) {
  std::string readerText;
  RepresentTransKeyCode(displayText, readerText);
  // The cut counts characters of the reader's form, not UTF-8 bytes: "é" takes two bytes but uses
  // up one place. Cutting the bytes could split a character, and cutting the display text would
  // miss that the conversion can change its length.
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

Expected<ReaderContents> ReadBack(ReaderLink& link) {
  ReaderContents contents;
  if (!ReadAllStringSettings(link.usb(), contents.texts))
    return link.ExchangeFailure("reading its strings");
  if (!ReadReaderConfig(link.usb(), contents.record))
    return link.ExchangeFailure("reading its configuration record");
  return contents;
}

Expected<SettingsForm> AsRestored(const ReaderContents& contents) {
  // Checked before the form is built, so a bad list value never reaches ApplyReaderConfig. The
  // loop below only finds the settings-file key for the message, which says "a list" if no field
  // matches.
  if (const std::optional<InvalidListValue> invalid = FirstInvalidListValue(contents.record)) {
    const RecordField* field = nullptr;
    for (const RecordField& candidate : RecordFields()) {
      if (candidate.kind == RecordField::Kind::List &&
          candidate.target == static_cast<int>(invalid->list))
        field = &candidate;
    }
    return Failure{ExitCode::ExchangeFailed,
                   "The reader's record holds " + std::string(field ? field->key : "a list") +
                       " = " + std::to_string(invalid->value) + ", which is no choice of \"" +
                       DescribeSettingList(invalid->list) +
                       "\", so its settings cannot be kept in a settings file. Nothing was "
                       "written. Give the reader its settings again with krvctl write."};
  }
  SettingsForm form = SettingsForm::Initial();
  // Only the text fields are emptied; the lists keep their initial choices until the record is
  // applied. Without this, an initial text could pass for something read from the reader.
  for (std::string& field : form.fields) field.clear();
  ApplyStringSettings(contents.texts, form);
  ApplyReaderConfig(contents.record, form);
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
  // Records are compared byte by byte, and RecordFields, both records and their positions share
  // the index `i`. The raw bytes decide; the shown values serve only the report.
  for (std::size_t i = 0; i < RecordFields().size(); ++i) {
    if (fileRecord[i] != reader.record[i]) {
      const RecordField& field = RecordFields()[i];
      differences.push_back(
          {field.key, ShowFileValue(field, file), ShowByte(field, reader.record[i])});
    }
  }
  return differences;
}

}  // namespace krv::ctl
