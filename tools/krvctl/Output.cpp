// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/krvctl/Output.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ostream>

#ifdef _WIN32
#include <windows.h>
#endif

namespace krv::ctl {

void Output::Result(std::string_view text, const Json& object) {
  if (json_) {
    // Texts from the reader and from files are converted from the code page, so they are valid
    // UTF-8; replacing anything else keeps one bad byte from losing the whole line.
    results_ << object.dump(-1, ' ', false, Json::error_handler_t::replace) << '\n';
  } else {
    results_ << Escaped(text) << '\n';
  }
  results_.flush();
  CheckDelivered();
}

void Output::Bytes(std::span<const std::uint8_t> bytes) {
  results_.write(reinterpret_cast<const char*>(bytes.data()),
                 static_cast<std::streamsize>(bytes.size()));
  results_.flush();
  CheckDelivered();
}

namespace {

// Called right after the failed write, while errno and the system's last error are its own.
bool ClosedPipe(int error) {
#ifdef _WIN32
  // The C runtime maps a write to a pipe whose reader has gone to EINVAL; the system says it.
  const DWORD last = GetLastError();
  if (last == ERROR_NO_DATA || last == ERROR_BROKEN_PIPE)
    return true;
#endif
  return error == EPIPE;
}

}  // namespace

void Output::CheckDelivered() {
  if (lost_ || results_.good())
    return;
  const int error = errno;
  lost_ = true;
  lostToClosedPipe_ = ClosedPipe(error);
  if (lostToClosedPipe_)
    return;
  Message(std::string("The results could not be written to standard output (") +
          (error != 0 ? std::strerror(error) : "a write failed") +
          "), so they are lost. Make room where they go, or send them elsewhere, and run the "
          "command again.");
}

ExitCode Output::Finish(ExitCode code) {
  results_.flush();
  CheckDelivered();
  if (lost_ && !lostToClosedPipe_ && code == ExitCode::Ok)
    return ExitCode::FileProblem;
  return code;
}

void Output::Message(std::string_view text) {
  messages_ << "krvctl: " << Escaped(text) << '\n';
  messages_.flush();
}

namespace {

// Escapes a control character as C and JSON write it; C1 controls arrive from the code page as
// two UTF-8 bytes (the five bytes Windows-1252 leaves undefined), and some terminals obey them.
bool AppendControl(std::string_view text, std::size_t& i, std::string& out) {
  const auto byte = static_cast<unsigned char>(text[i]);
  char escaped[8];
  if (byte < 0x20 || byte == 0x7F) {
    switch (byte) {
      case '\r':
        out += "\\r";
        return true;
      case '\n':
        out += "\\n";
        return true;
      case '\t':
        out += "\\t";
        return true;
      default:
        std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
        out += escaped;
        return true;
    }
  }
  if (byte == 0xC2 && i + 1 < text.size()) {
    const auto next = static_cast<unsigned char>(text[i + 1]);
    if (next >= 0x80 && next <= 0x9F) {
      std::snprintf(escaped, sizeof escaped, "\\u%04x", next);
      out += escaped;
      ++i;
      return true;
    }
  }
  return false;
}

}  // namespace

std::string Escaped(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (!AppendControl(text, i, out))
      out += text[i];
  }
  return out;
}

std::string Quoted(std::string_view text) {
  std::string out = "\"";
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '"' || text[i] == '\\') {
      out += '\\';
      out += text[i];
    } else if (!AppendControl(text, i, out)) {
      out += text[i];
    }
  }
  return out + "\"";
}

}  // namespace krv::ctl
