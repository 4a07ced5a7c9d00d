// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>

namespace krv {

// Display text (what the window and settings files hold) to reader text (what the reader keeps).
// Only a whole text that is exactly "<CR>" or "<SP>" converts; every other text, including one
// with tokens among other characters or a hex token, passes unchanged. The reader itself decides
// what tokens inside a longer text mean, so converting them here would change what it receives.
void DisplayToReaderText(std::string_view displayText, std::string& readerText);
// Reader text to display text: the exact inverse for the texts the write direction converts.
void ReaderToDisplayText(std::string_view readerText, std::string& displayText);

}  // namespace krv
