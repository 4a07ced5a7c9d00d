// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/krvctl/OneInterfacePlatform.h"

namespace krv::ctl {

// Index 0 gives the known path; any higher index gives a default entry instead.
InterfaceEntry OneInterfacePlatform::interfaceAt(unsigned index) {
  if (index > 0)
    return {};
  return {InterfaceEntry::Kind::Path, path_};
}

}  // namespace krv::ctl
