#include "settings/UpdateRestore.h"

#include "settings/ReaderConfig.h"
#include "settings/StringSettings.h"

namespace krv {

bool ReadKeyLayoutFile(const std::string& path, KeyMapTable& others, LayoutFileHost& host) {
  const std::optional<std::vector<std::uint8_t>> file = host.ReadLayoutFile(path);
  const KeyLayoutReadResult result =
      file ? ReadKeyLayout(*file, others, [&host] { host.ProcessEvents(); }) : KeyLayoutOpenError();
  switch (result.outcome) {
    case KeyLayoutReadResult::Outcome::Complete:
      break;
    case KeyLayoutReadResult::Outcome::InvalidLine:
      host.ShowInvalidLayoutFile(path);
      break;
    case KeyLayoutReadResult::Outcome::ReadError:
      host.ShowLayoutReadError(result.errorNumber, result.errorDescription);
      break;
  }
  return result.result;
}

void UpdateKeyLayout(USBIO& usb, KeyTables& tables, int languageIndex,
                     const std::string& layoutPath, LayoutFileHost& host) {
  const bool readable = languageIndex == 0 || ReadKeyLayoutFile(layoutPath, tables.others, host);
  if (readable)
    DownloadKeyLayout(usb, tables.chosen(languageIndex));
}

bool UpdateReader(USBIO& usb, const SettingsForm& form, KeyTables& tables,
                  const std::string& layoutPath, LayoutFileHost& host) {
  UpdateKeyLayout(usb, tables, form.languageIndex, layoutPath, host);
  WriteAllStringSettings(usb, form);
  return UpdateReaderConfig(usb, form);
}

void RestoreFromReader(USBIO& usb, SettingsForm& form) {
  for (std::string& field : form.fields) field.clear();
  ShowStringSettings(usb, form);
  ShowReaderConfig(usb, form);
}

}  // namespace krv
