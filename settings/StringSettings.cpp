// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/StringSettings.h"

#include <algorithm>

#include "notation/CodePage.h"
#include "notation/KeyNotation.h"

namespace krv {

// Moves the numbered string settings between the settings form and the reader, one feature report
// per string. On the way out, a form field's display text becomes reader text, is cut to length,
// and is turned into code-page bytes behind a length byte. On the way in, a single request is
// answered by one reply per string, and the decoded texts are spread over the form only once the
// last reply has arrived. String 13 is read here but left out of the bulk write, because it packs
// the read mode and the start code together. An exchange that fails closes the connection, and the
// functions that talk to the reader begin with EnsureReaderOpen.
const std::array<StringSettingInfo, kStringSettingCount>& StringSettings() {
  static constexpr std::array<StringSettingInfo, kStringSettingCount> kTable = [] {
    std::array<StringSettingInfo, kStringSettingCount> table{};
    for (const SettingFieldInfo& info : kSettingFieldTable) {
      // Placing a row by its sentAs number, not by its order in the field table, makes an entry's
      // position equal its index.
      if (IsStringSetting(info.kind))
        table[static_cast<std::size_t>(info.sentAs)] = {
            static_cast<StringSettingIndex>(info.sentAs), info.field, info.fileKey};
    }
    return table;
  }();
  return kTable;
}

bool WriteStringSetting(DeviceLink& usb, StringSettingIndex index, std::string_view readerText) {
  if (!usb.EnsureReaderOpen())
    return false;
  // Cut before converting: a character past the cut cannot make the whole string unsendable.
  std::optional<std::u32string> characters = codepage::DecodeUtf8(readerText);
  if (!characters)
    return false;
  // The length counts decoded characters, not UTF-8 bytes. The test matters because resize would
  // pad a shorter string with zero characters.
  if (characters->size() > kMaxStringSettingLength)
    characters->resize(kMaxStringSettingLength);
  const std::optional<std::vector<std::uint8_t>> bytes =
      codepage::FromUtf8(codepage::EncodeUtf8(*characters));
  if (!bytes)
    return false;
  constexpr std::size_t kLengthByte = kPayloadByte;
  constexpr std::size_t kFirstCharacter = kPayloadByte + 1;
  // With a 131-byte report the characters start at byte 4, so 127 of them fill it exactly (4 + 127
  // = 131). A shorter report is refused here, before anything is sent.
  if (usb.FeatureReportLength() < kFirstCharacter + bytes->size())
    return false;

  FeatureReport report =
      usb.MakeRequest(ReaderCommand::WriteStringSetting, static_cast<std::uint8_t>(index));
  report.set(kLengthByte, static_cast<std::uint8_t>(bytes->size()));
  report.put(kFirstCharacter, *bytes);
  if (usb.SetFeatureReport(report))
    return true;
  usb.CloseReader();
  return false;
}

bool WriteAllStringSettings(DeviceLink& usb, const SettingsForm& form) {
  // Ends before string 13. Strings sent before a failure stay in the reader.
  for (StringSettingIndex index = 0; index < kReadModeStringIndex; ++index) {
    std::string readerText;
    DisplayToReaderText(form[SettingTextField(index)], readerText);
    if (!WriteStringSetting(usb, index, readerText))
      return false;
  }
  return true;
}

bool ReadAllStringSettings(DeviceLink& usb, std::array<std::string, kStringSettingCount>& texts) {
  if (!usb.EnsureReaderOpen())
    return false;
  std::array<std::string, kStringSettingCount> read;
  FeatureReport report = usb.MakeRequest(ReaderCommand::ReadStringSettings);
  if (!usb.SetFeatureReport(report)) {
    usb.CloseReader();
    return false;
  }
  const std::size_t reportLength = usb.FeatureReportLength();
  constexpr std::size_t kFirstCharacter = kPayloadByte + 1;
  // Replies carry meaning by their order: the first fills string 0, the next string 1. A skipped
  // string has therefore still used up its reply, which keeps the later ones aligned.
  for (std::string& text : read) {
    if (!usb.GetFeatureReport(report)) {
      usb.CloseReader();
      return false;
    }
    const std::size_t claimed = report.at(kPayloadByte);
    // With a 131-byte report, a claimed length of 130 is cut to the 127 bytes available, while 0
    // or 200 leaves the text empty.
    if (claimed == 0 || claimed > reportLength || reportLength <= kFirstCharacter)
      continue;
    // Every byte in the span is a character, zero bytes included: string 13 starts with a 0 for
    // "Lock Off".
    const std::size_t available = reportLength - kFirstCharacter;
    const auto characters = report.bytes().subspan(kFirstCharacter, std::min(claimed, available));
    ReaderToDisplayText(codepage::ToUtf8(characters), text);
  }
  texts = std::move(read);
  return true;
}

void ShowReadModeSetting(std::string_view text, SettingsForm& form) {
  std::u32string startCode;
  const std::optional<std::u32string> chars = codepage::DecodeUtf8(text);
  if (chars && !chars->empty()) {
    const std::optional<std::uint8_t> flag = codepage::ToByte(chars->front());
    // Any first character other than code 1 selects option 0. The rest of the text is the start
    // code, so code 1 followed by "%" gives option 1 and "%".
    form.readMode = flag == 1 ? 1 : 0;
    startCode = chars->substr(1);
  }
  // The start code goes back to the reader at the next Change mode, so it is shown as it was
  // written: "<CR>" and "<SP>" as their notation, and only a control character that no box can
  // show as a dot.
  if (startCode == U"\r\n" || startCode == U" ") {
    startCode = startCode == U" " ? U"<SP>" : U"<CR>";
  } else {
    for (char32_t& c : startCode) {
      // Characters without a code-page byte become dots too. CR LF is caught above only when it is
      // the whole start code: "A" followed by CR LF shows as "A..".
      const std::optional<std::uint8_t> code = codepage::ToByte(c);
      if (!code || *code < 32 || *code == 127)
        c = U'.';
    }
  }
  form[SettingField::Jis2StartCode] = codepage::EncodeUtf8(startCode);
}

void ShowStringSettings(const std::array<std::string, kStringSettingCount>& texts,
                        SettingsForm& form) {
  for (StringSettingIndex index = 0; index < kReadModeStringIndex; ++index) {
    form[SettingTextField(index)] = texts[static_cast<std::size_t>(index)];
  }
  ShowReadModeSetting(texts[kReadModeStringIndex], form);
}

void ReadAndShowStringSettings(DeviceLink& usb, SettingsForm& form) {
  std::array<std::string, kStringSettingCount> texts;
  if (!ReadAllStringSettings(usb, texts))
    return;
  ShowStringSettings(texts, form);
}

}  // namespace krv
