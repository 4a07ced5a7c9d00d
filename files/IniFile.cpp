// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/IniFile.h"

#include "files/FileBytes.h"
#include "files/IniText.h"
#include "notation/TextLines.h"

namespace krv {
namespace {

// Qt writes UTF-8 without a byte-order mark, but an editor may have put one in; Qt skips it.
constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";

// How Qt ends the lines of a file it writes on this system.
#ifdef _WIN32
constexpr std::string_view kNewFileLineEnd = "\r\n";
#else
constexpr std::string_view kNewFileLineEnd = "\n";
#endif

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

std::string_view TrimmedBlanks(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

// One line as the reader sees it, with where it stands in the file so that it can be replaced.
struct IniLine {
  std::size_t begin = 0;     // its first byte after leading blanks
  std::size_t end = 0;       // after its last byte, before its line end
  std::size_t next = 0;      // where the line after it starts (the file's size for the last one)
  std::string_view lineEnd;  // the bytes between `end` and `next`: none for the file's last line
  std::size_t number = 0;    // the number of its first line in the file, from 1
  // It ends with a backslash that the end of the file leaves nothing to continue with: a line
  // written after it would be taken into it.
  bool hanging = false;
  std::string text;  // continuations joined, comment dropped

  enum class Kind { Blank, Section, Key } kind = Kind::Blank;
  std::string section;  // the section it belongs to; a section line's, the one it begins
  std::string key;
  std::string_view value() const { return std::string_view(text).substr(valueStart); }
  std::size_t valueStart = 0;
};

std::string_view Chars(std::span<const std::uint8_t> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// Reads one line that starts at physical line `k`; returns the physical line after it.
std::size_t ReadLine(std::span<const std::uint8_t> file,
                     const std::vector<std::span<const std::uint8_t>>& physical, std::size_t k,
                     IniLine& line) {
  const auto offset = [&file](std::span<const std::uint8_t> part) {
    return static_cast<std::size_t>(part.data() - file.data());
  };
  line.number = k + 1;
  bool quoted = false;
  for (std::size_t part = k;; ++part) {
    const std::string_view text = Chars(physical[part]);
    std::size_t i = 0;
    if (part == k) {
      while (i < text.size() && IsBlank(text[i])) ++i;
      line.begin = offset(physical[part]) + i;
    }
    bool continues = false;
    for (; i < text.size(); ++i) {
      const char c = text[i];
      if (c == '\\') {
        if (i + 1 == text.size()) {
          continues = true;
          break;
        }
        // An escaped character ends no line, starts no comment and closes no quote.
        line.text += c;
        line.text += text[++i];
        continue;
      }
      if (c == '"')
        quoted = !quoted;
      else if (c == ';' && !quoted)
        break;
      line.text += c;
    }
    line.end = offset(physical[part]) + text.size();
    if (continues && part + 1 < physical.size())
      continue;
    line.hanging = continues;
    line.next = part + 1 < physical.size() ? offset(physical[part + 1]) : file.size();
    line.lineEnd = Chars(file.subspan(line.end, line.next - line.end));
    return part + 1;
  }
}

// Every line of the file with its section, key and value; nullopt with `problem` for bytes that
// are no INI file.
std::optional<std::vector<IniLine>> ReadLines(std::span<const std::uint8_t> file,
                                              std::string& problem) {
  std::span<const std::uint8_t> body = file;
  if (Chars(body).starts_with(kUtf8ByteOrderMark))
    body = body.subspan(kUtf8ByteOrderMark.size());
  const std::vector<std::span<const std::uint8_t>> physical = SplitLines(body);
  std::vector<IniLine> lines;
  std::string section;
  for (std::size_t k = 0; k < physical.size();) {
    IniLine line;
    k = ReadLine(file, physical, k, line);
    const std::string_view text = line.text;
    if (text.starts_with('[')) {
      const std::size_t close = text.find(']');
      // Which section the keys below it belong to is then anybody's guess.
      if (close == std::string_view::npos) {
        problem = "line " + std::to_string(line.number) +
                  " begins a section name but has no closing \"]\"";
        return std::nullopt;
      }
      section = IniUnescapedName(TrimmedBlanks(text.substr(1, close - 1)));
      line.kind = IniLine::Kind::Section;
    } else {
      bool quoted = false;
      std::size_t equals = 0;
      for (; equals < text.size() && (quoted || text[equals] != '='); ++equals) {
        if (text[equals] == '\\')
          ++equals;
        else if (text[equals] == '"')
          quoted = !quoted;
      }
      if (equals < text.size()) {
        line.kind = IniLine::Kind::Key;
        line.key = IniUnescapedName(TrimmedBlanks(text.substr(0, equals)));
        line.valueStart = equals + 1;
      }
    }
    line.section = section;
    lines.push_back(std::move(line));
  }
  return lines;
}

// The line end a new line gets where the line before it has none: the file's own, so that a file
// keeps one kind throughout.
std::string_view LineEndOf(std::span<const std::uint8_t> file) {
  const std::string_view text = Chars(file);
  const std::size_t at = text.find_first_of("\r\n");
  if (at == std::string_view::npos)
    return kNewFileLineEnd;
  if (text[at] == '\n')
    return "\n";
  return text.substr(at + 1).starts_with('\n') ? "\r\n" : "\r";
}

// What must come before a line written after `line` so that it stands on a line of its own.
std::string Separation(const IniLine& line, std::string_view lineEnd) {
  std::string before;
  if (line.lineEnd.empty())
    before += lineEnd;
  // The continuation takes an empty line instead of the new one.
  if (line.hanging)
    before += lineEnd;
  return before;
}

}  // namespace

StoredText IniValue(std::span<const std::uint8_t> file, std::string_view section,
                    std::string_view key) {
  std::string problem;
  const std::optional<std::vector<IniLine>> lines = ReadLines(file, problem);
  if (!lines)
    return {std::nullopt, problem};
  StoredText found;
  for (const IniLine& line : *lines) {
    if (line.kind == IniLine::Kind::Key && line.section == section && line.key == key) {
      found.text = IniUnescapedValue(line.value());
      found.present = true;
    }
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

std::optional<std::vector<std::uint8_t>> IniWithValue(std::span<const std::uint8_t> file,
                                                      std::string_view section,
                                                      std::string_view key, std::string_view value,
                                                      std::string& problem) {
  const std::optional<std::vector<IniLine>> lines = ReadLines(file, problem);
  if (!lines)
    return std::nullopt;
  const std::string_view fileLineEnd = LineEndOf(file);
  // A new line ends as the line before it does, which keeps a CR from joining an LF after it.
  const auto lineEndAfter = [fileLineEnd](const IniLine& line) {
    return line.lineEnd.empty() ? fileLineEnd : line.lineEnd;
  };
  const std::string keyLine = IniEscapedName(key) + "=" + IniEscapedValue(value);
  const IniLine* own = nullptr;
  // The section's header or its last key: a new key goes after it, before any comment or blank
  // line that parts the section from the next.
  const IniLine* lastInSection = nullptr;
  bool anyContent = false;
  for (const IniLine& line : *lines) {
    anyContent = anyContent || line.end > line.begin;
    if (line.section != section || line.kind == IniLine::Kind::Blank)
      continue;
    if (line.kind == IniLine::Kind::Key && line.key == key)
      own = &line;
    lastInSection = &line;
  }
  std::size_t from = file.size();
  std::size_t to = file.size();
  std::string replacement;
  if (own) {
    // The key that counts is the last one; an earlier one stays, as unread as before.
    from = own->begin;
    to = own->end;
    replacement = keyLine;
  } else if (lastInSection) {
    const std::string_view lineEnd = lineEndAfter(*lastInSection);
    from = to = lastInSection->next;
    replacement = Separation(*lastInSection, lineEnd) + keyLine + std::string(lineEnd);
  } else {
    const std::string_view lineEnd = lines->empty() ? fileLineEnd : lineEndAfter(lines->back());
    if (!lines->empty())
      replacement = Separation(lines->back(), lineEnd);
    // Qt leaves an empty line between sections.
    if (anyContent)
      replacement += lineEnd;
    replacement +=
        "[" + IniEscapedName(section) + "]" + std::string(lineEnd) + keyLine + std::string(lineEnd);
  }
  std::vector<std::uint8_t> edited(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(from));
  edited.insert(edited.end(), replacement.begin(), replacement.end());
  edited.insert(edited.end(), file.begin() + static_cast<std::ptrdiff_t>(to), file.end());
  return edited;
}

}  // namespace krv
