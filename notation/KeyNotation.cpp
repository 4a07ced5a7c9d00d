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
void DisplayToReaderText(std::string_view displayText, std::string& readerText) {
  std::string_view result = displayText;
  if (displayText == kCarriageReturnToken) {
    result = kCarriageReturn;
  } else if (displayText == kSpaceToken) {
    result = kSpace;
  }
  readerText = std::string(result);
}

void ReaderToDisplayText(std::string_view readerText, std::string& displayText) {
  std::string_view result = readerText;
  if (readerText == kCarriageReturn) {
    result = kCarriageReturnToken;
  } else if (readerText == kSpace) {
    result = kSpaceToken;
  }
  displayText = std::string(result);
}

}  // namespace krv
