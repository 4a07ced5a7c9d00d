#include "files/IniFile.h"

#include <vector>

#include "files/FileBytes.h"

namespace krv {
namespace {

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
    text.remove_suffix(1);
  return text;
}

void AppendUtf8(char32_t c, std::string& out) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'a' && c <= 'f')
    return c - 'a' + 10;
  if (c >= 'A' && c <= 'F')
    return c - 'A' + 10;
  return -1;
}

// Qt's escapes: the C ones, \xHHHH for a character by number, \0 to \7 octal.
std::size_t Unescape(std::string_view value, std::size_t i, std::string& out) {
  static constexpr std::string_view kFrom = "abfnrtv\"?'\\";
  static constexpr std::string_view kTo = "\a\b\f\n\r\t\v\"?'\\";
  if (i >= value.size())
    return i;
  const char c = value[i];
  if (const std::size_t k = kFrom.find(c); k != std::string_view::npos) {
    out += kTo[k];
    return i + 1;
  }
  if (c == 'x') {
    char32_t code = 0;
    std::size_t j = i + 1;
    for (; j < value.size() && HexDigit(value[j]) >= 0; ++j)
      code = code * 16 + static_cast<char32_t>(HexDigit(value[j]));
    AppendUtf8(code, out);
    return j;
  }
  if (c >= '0' && c <= '7') {
    char32_t code = 0;
    std::size_t j = i;
    for (; j < value.size() && value[j] >= '0' && value[j] <= '7'; ++j)
      code = code * 8 + static_cast<char32_t>(value[j] - '0');
    AppendUtf8(code, out);
    return j;
  }
  // An unknown escape stands for the character itself.
  out += c;
  return i + 1;
}

// One value as Qt reads it back: quoted parts taken as they are, escapes resolved, blanks around
// unquoted parts dropped, ";" starting a comment. A "," outside quotes makes a list, which is no
// single text.
std::optional<std::string> UnescapedValue(std::string_view value) {
  std::string out;
  bool quoted = false;
  std::size_t unquotedEnd = 0;  // keeps trailing blanks of an unquoted part from counting
  for (std::size_t i = 0; i < value.size();) {
    const char c = value[i];
    if (c == '"') {
      quoted = !quoted;
      ++i;
      unquotedEnd = out.size();
      continue;
    }
    if (c == '\\') {
      i = Unescape(value, i + 1, out);
      unquotedEnd = out.size();
      continue;
    }
    if (!quoted && c == ';')
      break;
    if (!quoted && c == ',')
      return std::nullopt;
    if (!quoted && (c == ' ' || c == '\t')) {
      if (!out.empty())
        out += c;
      ++i;
      continue;
    }
    out += c;
    ++i;
    unquotedEnd = out.size();
  }
  out.resize(unquotedEnd);
  // Qt marks its own types with "@" and doubles a text's leading "@".
  if (out.starts_with("@@"))
    return out.substr(1);
  if (out.starts_with("@"))
    return std::nullopt;
  return out;
}

// Qt writes UTF-8 without a byte-order mark, but an editor may have put one in; Qt skips it.
constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";

}  // namespace

StoredText IniValue(std::span<const std::uint8_t> file, std::string_view section,
                    std::string_view key) {
  std::string_view text(reinterpret_cast<const char*>(file.data()), file.size());
  if (text.starts_with(kUtf8ByteOrderMark))
    text.remove_prefix(kUtf8ByteOrderMark.size());
  // A copy: a section line continued after a backslash lives only as long as its line.
  std::string current;
  StoredText found;
  std::size_t start = 0;
  std::size_t lineNumber = 0;
  while (start < text.size()) {
    ++lineNumber;
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos)
      end = text.size();
    std::string_view line = Trimmed(text.substr(start, end - start));
    start = end + 1;
    // A value may go on to the next line after a backslash at the end. Each continuation drops
    // the backslash and adds the next line once, so a run of them grows the line linearly.
    std::string joined;
    const std::size_t firstLine = lineNumber;
    if (line.ends_with('\\') && start < text.size()) {
      joined.assign(line);
      while (joined.ends_with('\\') && start < text.size()) {
        joined.pop_back();
        ++lineNumber;
        end = text.find('\n', start);
        if (end == std::string_view::npos)
          end = text.size();
        joined.append(Trimmed(text.substr(start, end - start)));
        start = end + 1;
      }
      line = joined;
    }
    if (line.empty() || line.front() == ';' || line.front() == '#')
      continue;
    if (line.front() == '[') {
      const std::size_t close = line.find(']');
      // Which section the keys below it belong to is then anybody's guess.
      if (close == std::string_view::npos) {
        return {std::nullopt, "line " + std::to_string(firstLine) +
                                  " begins a section name but has no closing \"]\""};
      }
      current = line.substr(1, close - 1);
      continue;
    }
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos || current != section ||
        Trimmed(line.substr(0, equals)) != key) {
      continue;
    }
    // Qt takes the last of two equal keys.
    found.text = UnescapedValue(Trimmed(line.substr(equals + 1)));
  }
  return found;
}

StoredText IniFileValue(const std::string& path, std::string_view section, std::string_view key) {
  std::string error;
  const std::optional<std::vector<std::uint8_t>> bytes = ReadFileBytes(path, error);
  if (!bytes) {
    if (error == kFileDoesNotExist)
      return {};
    return {std::nullopt, "The file " + path + " cannot be read: " + error + "."};
  }
  // A named pipe or a device reads as whatever it gives, which no settings class wrote.
  if (!OrdinaryFileExists(path))
    return {std::nullopt, "The file " + path + " cannot be read: it is not an ordinary file."};
  StoredText value = IniValue(*bytes, section, key);
  if (!value.problem.empty())
    value.problem = "The file " + path + " cannot be read: " + value.problem + ".";
  return value;
}

}  // namespace krv
