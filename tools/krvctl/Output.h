// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <iosfwd>
#include <nlohmann/json.hpp>
#include <span>
#include <string>
#include <string_view>

#include "notation/HexText.h"
#include "tools/krvctl/Failure.h"

namespace krv::ctl {

using Json = nlohmann::ordered_json;

// Results go to standard output, one per line, as text or as one JSON object each; messages
// for the operator go to standard error. Every line is flushed as it is written, so a script
// or an operator watching a long run sees each result as it happens.
class Output {
 public:
  Output(std::ostream& results, std::ostream& messages, bool json, bool resultsToTerminal = false)
      : results_(results), messages_(messages), json_(json), toTerminal_(resultsToTerminal) {}

  bool json() const { return json_; }
  // Results are read by a person on a terminal rather than kept in a file or read by a program.
  bool toTerminal() const { return toTerminal_; }
  // The text has its control characters escaped; the JSON escapes them itself.
  void Result(std::string_view text, const Json& object);
  // Bytes that are themselves the result (a settings file written to standard output).
  void Bytes(std::span<const std::uint8_t> bytes);
  void Message(std::string_view text);
  void Report(const Failure& failure) { Message(failure.message); }
  // Ends the output: what is still buffered goes out, and a command whose results did not all
  // reach standard output (a full disk, /dev/full) cannot end as done. A reader that went away
  // (a closed pipe, as `| head` leaves) wanted no more, so that ends quietly as it is.
  ExitCode Finish(ExitCode code);

 private:
  // Tells, once, that results are being lost, as soon as it happens: a long watch goes on
  // preparing readers, and the operator should not learn of it only at its end.
  void CheckDelivered();

  std::ostream& results_;
  std::ostream& messages_;
  bool json_;
  bool toTerminal_;
  bool lost_ = false;
  bool lostToClosedPipe_ = false;
};

// A text as the operator can read it on one line: quoted, control characters escaped.
std::string Quoted(std::string_view text);
// The same without the quotes. Every text line goes out through it, so that nothing a reader or a
// file holds can move the cursor, clear the screen or retitle the terminal.
std::string Escaped(std::string_view text);

}  // namespace krv::ctl
