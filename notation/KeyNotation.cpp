// SPDX-License-Identifier: GPL-3.0-or-later
#include "notation/KeyNotation.h"

namespace krv {
namespace {

constexpr std::string_view kCarriageReturnToken = "<CR>";
constexpr std::string_view kSpaceToken = "<SP>";
constexpr std::string_view kCarriageReturn = "\r\n";
constexpr std::string_view kSpace = " ";

}  // namespace

// Each result is built as a new string and moved in: GCC 12 at -O3 misreads an assignment from a
// string_view into a possibly overlapping string and warns.
void RepresentTransKeyCode(std::string_view i_sPresentCode, std::string& o_sKeyCode) {
  std::string_view result = i_sPresentCode;
  if (i_sPresentCode == kCarriageReturnToken) {
    result = kCarriageReturn;
  } else if (i_sPresentCode == kSpaceToken) {
    result = kSpace;
  }
  o_sKeyCode = std::string(result);
}

void KeyCodeTransRepresent(std::string_view sRepresKeyText, std::string& o_RealKeytxt) {
  std::string_view result = sRepresKeyText;
  if (sRepresKeyText == kCarriageReturn) {
    result = kCarriageReturnToken;
  } else if (sRepresKeyText == kSpace) {
    result = kSpaceToken;
  }
  o_RealKeytxt = std::string(result);
}

}  // namespace krv
