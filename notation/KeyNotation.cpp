#include "notation/KeyNotation.h"

namespace krv {
namespace {

constexpr std::string_view kCarriageReturnToken = "<CR>";
constexpr std::string_view kSpaceToken = "<SP>";
constexpr std::string_view kCarriageReturn = "\r\n";
constexpr std::string_view kSpace = " ";

}  // namespace

void RepresentTransKeyCode(std::string_view i_sPresentCode, std::string& o_sKeyCode) {
  if (i_sPresentCode == kCarriageReturnToken) {
    o_sKeyCode = kCarriageReturn;
  } else if (i_sPresentCode == kSpaceToken) {
    o_sKeyCode = kSpace;
  } else {
    o_sKeyCode = i_sPresentCode;
  }
}

void KeyCodeTransRepresent(std::string_view sRepresKeyText, std::string& o_RealKeytxt) {
  if (sRepresKeyText == kCarriageReturn) {
    o_RealKeytxt = kCarriageReturnToken;
  } else if (sRepresKeyText == kSpace) {
    o_RealKeytxt = kSpaceToken;
  } else {
    o_RealKeytxt = sRepresKeyText;
  }
}

}  // namespace krv
