// Writes the default settings file an installation ships: the window's initial values, in the
// very bytes Save writes, so that an installed window starts as it would without a file but
// without the box about a missing one. Usage: krv-make-default-setting-file OUTPUT
#include <cstdio>

#include "files/FileBytes.h"
#include "files/SettingFile.h"
#include "settings/SettingsForm.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTPUT\n", argv[0]);
    return 2;
  }
  const auto bytes = krv::WriteSettingFileBytes(krv::SettingsForm::Initial());
  std::string error;
  if (!bytes || !krv::ReplaceFileBytes(argv[1], *bytes, error)) {
    std::fprintf(stderr, "%s: %s\n", argv[1], bytes ? error.c_str() : "not writable as a file");
    return 1;
  }
  return 0;
}
