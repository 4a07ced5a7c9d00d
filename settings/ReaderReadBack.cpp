// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/ReaderReadBack.h"

#include <algorithm>
#include <charconv>
#include <span>

#include "notation/CodePage.h"
#include "notation/KeyNotation.h"
#include "settings/SettingFile.h"
#include "settings/StringSettings.h"

namespace krv {
namespace {

// Reads what a reader holds, shows it in a form and tells where it differs from what was sent.
// ReadBack collects the texts and the record; AsRestored turns them into a form, and
// ReadBackReport runs them through Compare and words the result for the operator. Texts are
// compared in the form in which the reader would give them back, and the record byte by byte.
// Index i must mean the same setting in RecordSources and in both records, since values, keys and
// names are all looked up by it.
std::string ShowByte(const RecordSource& source, std::uint8_t value) {
  if (source.kind == RecordSource::Kind::Sentinel)
    return value == 0 ? std::string() : codepage::ToUtf8({&value, 1});
  return std::to_string(value);
}

std::string ShowFileValue(const RecordSource& source, const SettingsForm& form) {
  if (source.kind == RecordSource::Kind::List)
    return std::to_string(form[source.list()]);
  // The box's own text is returned, not the byte built from it: a number box holding "1e1" is sent
  // as 10 but shown as "1e1".
  return form[source.field()];
}

// The display text the reader gives back for a text the file holds: what write sends, cut to
// what a report carries.
std::string AsSentAndReadBack(const std::string& displayText) {
  std::string readerText;
  DisplayToReaderText(displayText, readerText);
  std::optional<std::u32string> chars = codepage::DecodeUtf8(readerText);
  // The limit counts characters, not UTF-8 bytes: "€" takes three bytes but counts once. Without
  // the cut, an overlong text would be reported as different after every update.
  if (chars && chars->size() > kMaxStringSettingLength) {
    chars->resize(kMaxStringSettingLength);
    readerText = codepage::EncodeUtf8(*chars);
  }
  std::string shown;
  // Converting back gives the spelling the reader's own text is shown in, so two spellings of the
  // same reader text do not count as a difference.
  ReaderToDisplayText(readerText, shown);
  return shown;
}

}  // namespace

std::string_view RecordKey(std::size_t recordByte) {
  // The index is not checked, so `recordByte` must be below 16.
  const RecordSource& source = RecordSources()[recordByte];
  return source.kind == RecordSource::Kind::List ? SettingFileKey(source.list())
                                                 : SettingFileKey(source.field());
}

std::optional<ReaderContents> ReadBack(DeviceLink& usb, std::string* failedStep) {
  ReaderContents contents;
  const char* step = nullptr;
  // The record is read only once the strings have been, and `step` doubles as the failure flag:
  // still null means both reads succeeded.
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
  // Boxes are emptied first because ShowReaderConfig returns early at an invalid list value; the
  // sentinels and numbers are then blank instead of showing values the reader does not hold.
  for (std::string& field : form.fields) field.clear();
  ShowStringSettings(contents.texts, form);
  ShowReaderConfig(contents.record, form);
}

std::optional<SettingsForm> AsRestored(const ReaderContents& contents, InvalidListValue* invalid) {
  // Checked before a form is made, so the caller gets either a fully shown form or none.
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
    const SettingField field = SettingTextField(static_cast<int>(i));
    // `fileRecord` must have been built from `file`: the differences in the record are found in
    // the one and shown from the other.
    const std::string expected = AsSentAndReadBack(file[field]);
    if (expected != reader.texts[i]) {
      differences.push_back({std::string(StringSettings()[i].fileKey), expected, reader.texts[i],
                             DescribeSettingField(field), std::nullopt});
    }
  }
  for (std::size_t i = 0; i < RecordSources().size(); ++i) {
    // Comparing bytes keeps spelling out of it: a box with "007" matches a reader holding 7. If
    // the reader holds 8, the difference reads "007" against "8".
    if (fileRecord[i] != reader.record[i]) {
      const RecordSource& source = RecordSources()[i];
      const bool isList = source.kind == RecordSource::Kind::List;
      differences.push_back(
          {std::string(RecordKey(i)), ShowFileValue(source, file),
           ShowByte(source, reader.record[i]),
           isList ? DescribeSettingList(source.list()) : DescribeSettingField(source.field()),
           isList ? std::optional(source.list()) : std::nullopt});
    }
  }
  return differences;
}

std::vector<std::string> ReadBackReport(const SettingsForm& sent, const ReaderConfig& sentRecord,
                                        const std::optional<ReaderContents>& contents,
                                        const std::string& failedStep) {
  // A failed read back says nothing about the update itself, so the one line returned tells the
  // operator that the settings did go out.
  if (!contents) {
    return {"Read back: what the reader holds now could not be read (" + failedStep +
            " failed); the settings were sent all the same. Restore shows what it holds."};
  }
  const std::vector<Difference> differences = Compare(sent, sentRecord, *contents);
  if (differences.empty()) {
    return {
        "Read back: the reader holds every setting it was sent (its layout table cannot be "
        "read back)."};
  }
  // A list's value is shown as the choice the operator picked, not as its position.
  const auto shown = [](const Difference& d, const std::string& value) {
    if (!d.list)
      return "\"" + value + "\"";
    const std::span<const std::string_view> choices = SettingListChoices(*d.list);
    // from_chars leaves `position` alone when the text is no number, so such a value ends as "no
    // choice", just as a negative position does.
    int position = -1;
    std::from_chars(value.data(), value.data() + value.size(), position);
    if (position >= 0 && static_cast<std::size_t>(position) < choices.size())
      return "\"" + std::string(choices[static_cast<std::size_t>(position)]) + "\"";
    // The reader may hold a byte beyond the list, which Compare passes on unchecked: 5 in a list
    // of three choices is shown as a bare value instead of indexing past the end.
    return position < 0 ? std::string("no choice") : "the value " + value + ", which is no choice";
  };
  std::vector<std::string> lines = {
      "Read back: the reader holds " + std::to_string(differences.size()) +
      (differences.size() == 1 ? " setting" : " settings") +
      " other than it was sent (its layout table cannot be read back). Update again; if a "
      "difference stays, the reader cannot keep that value:"};
  for (const Difference& d : differences) {
    // Both sides go through the same wording, so a list shows two choice names and a box two
    // quoted texts; an empty box appears as "".
    lines.push_back("  " + d.place + ": sent " + shown(d, d.file) + ", the reader holds " +
                    shown(d, d.reader));
  }
  return lines;
}

}  // namespace krv
