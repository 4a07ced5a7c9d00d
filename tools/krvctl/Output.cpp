#include "tools/krvctl/Output.h"

#include <cstdio>
#include <ostream>

namespace krv::ctl {

void Output::Result(std::string_view text, const Json& object) {
  if (json_) {
    // Texts from the reader and from files are converted from the code page, so they are valid
    // UTF-8; replacing anything else keeps one bad byte from losing the whole line.
    results_ << object.dump(-1, ' ', false, Json::error_handler_t::replace) << '\n';
  } else {
    results_ << text << '\n';
  }
  results_.flush();
}

void Output::Bytes(std::span<const std::uint8_t> bytes) {
  results_.write(reinterpret_cast<const char*>(bytes.data()),
                 static_cast<std::streamsize>(bytes.size()));
  results_.flush();
}

void Output::Message(std::string_view text) {
  messages_ << "krvctl: " << text << '\n';
  messages_.flush();
}

std::string Quoted(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    switch (c) {
      case '\r':
        out += "\\r";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\t':
        out += "\\t";
        break;
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      default:
        if (byte < 0x20 || byte == 0x7F) {
          char escaped[8];
          std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
          out += escaped;
        } else {
          out += c;
        }
    }
  }
  return out + "\"";
}

std::string Hex(std::span<const std::uint8_t> bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (const std::uint8_t byte : bytes) {
    out += kDigits[byte >> 4];
    out += kDigits[byte & 0x0F];
  }
  return out;
}

std::string HexId(std::uint16_t vendorId, std::uint16_t productId) {
  char text[16];
  std::snprintf(text, sizeof text, "%04x:%04x", vendorId, productId);
  return text;
}

}  // namespace krv::ctl
