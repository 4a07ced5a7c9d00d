// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace krv::codepage {

// Everything exchanged with the reader or kept in a file is one byte per character in
// Windows-1252, on every platform, so files and readers move between Windows and Linux hosts
// unchanged. Texts inside the program are UTF-8. This is the only place that converts.

// The character of a byte. Every byte has one: the five bytes Windows-1252 leaves undefined
// (0x81, 0x8D, 0x8F, 0x90, 0x9D) stand for the control characters of the same number, as
// Windows itself maps them.
char32_t ToChar(std::uint8_t byte);
// The byte of a character; nullopt for a character the code page cannot hold.
std::optional<std::uint8_t> ToByte(char32_t character);

std::string ToUtf8(std::span<const std::uint8_t> bytes);
// nullopt when the text holds a character the code page cannot hold, or is not valid UTF-8.
std::optional<std::vector<std::uint8_t>> FromUtf8(std::string_view text);

// UTF-8 helpers shared by the text rules.
std::optional<std::u32string> DecodeUtf8(std::string_view text);
std::string EncodeUtf8(std::u32string_view text);

}  // namespace krv::codepage
