// SPDX-License-Identifier: GPL-3.0-or-later
// `krvctl layout`: layout files made from the system's keyboard data, and the shipped ones.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "files/FileBytes.h"
#include "files/ShippedFiles.h"
#include "files/ShippedFolders.h"
#include "keyboards/KeyboardLayout.h"
#include "keyboards/Keyboards.h"
#include "keyboards/ShippedLayouts.h"
#include "notation/CodePage.h"
#include "settings/KeyMapTable.h"
#include "tools/krvctl/Commands.h"

namespace krv::ctl {
namespace {

// Where the names of keyboards are found, after a message about one.
std::string ListNames() {
  return " " + std::string(kKeyboardNamesHelp) +
         " `krvctl layout --list` lists the layout files shipped with the utility.";
}

// Prints one result per shipped layout and ends with Ok even when some of their files are not
// found on disk.
ExitCode ListShippedLayouts(Session& session) {
  const ShippedFileFolders folders = ShippedFolders(RunningProgramFolder());
  for (const ShippedLayout& layout : ShippedLayouts()) {
    const std::optional<std::string> path =
        FirstExistingFile(ShippedFileCandidates(folders, layout.file));
    // A layout found in none of the candidate places is still listed, under its bare file name; in
    // JSON, "found" is then false.
    const std::string file = path.value_or(std::string(layout.file));
    session.out.Result(file + "  " + std::string(layout.keyboard) + "  " + std::string(layout.name),
                       {{"file", file},
                        {"keyboard", layout.keyboard},
                        {"name", layout.name},
                        {"found", path.has_value()}});
  }
  return ExitCode::Ok;
}

// Without a name it looks up this computer's own keyboard, and a miss is a FileProblem. With a
// name the exit code depends on why the lookup failed: Unavailable data is a FileProblem, anything
// else a Usage error.
Expected<FoundKeyboard> FindKeyboard(Session& session) {
  std::string error;
  const std::optional<std::string>& named = session.options.keyboard;
  if (!named) {
    std::optional<FoundKeyboard> found = FindThisComputersKeyboard(error);
    if (!found) {
      return Failure{ExitCode::FileProblem,
                     "This computer's keyboard could not be found: " + error +
                         ". Name the keyboard: krvctl layout NAME." + ListNames()};
    }
    return std::move(*found);
  }
  // Starts as UnknownName, so a failed lookup that leaves it alone counts as a wrong argument.
  KeyboardMissing missing = KeyboardMissing::UnknownName;
  std::optional<FoundKeyboard> found = FindNamedKeyboard(*named, error, missing);
  if (!found) {
    if (missing == KeyboardMissing::Unavailable) {
      return Failure{ExitCode::FileProblem,
                     "The keyboard data cannot be read: " + error + ". Nothing was written."};
    }
    return Failure{ExitCode::Usage,
                   "The layout was not made: " + error + ". Nothing was written." + ListNames()};
  }
  return std::move(*found);
}

}  // namespace

// Finds the keyboard before anything is written, so a failed lookup leaves an existing output file
// as it was. Notes go out through Message, apart from the results, so they never mix with layout
// bytes on standard output.
ExitCode MakeLayout(Session& session) {
  if (session.options.listLayouts)
    return ListShippedLayouts(session);
  Expected<FoundKeyboard> keyboard = FindKeyboard(session);
  if (!keyboard)
    return Fail(session, keyboard.failure());
  if (!session.options.keyboard) {
    session.out.Message("This computer's keyboard: " + Quoted(keyboard->keyboard) + ", from " +
                        keyboard->source + ".");
  }
  const KeyMapTable table = KeyTableForLayout(keyboard->layout);
  // What the keyboard cannot type, worded as the layout check words it: a setting that uses one
  // of these characters will not arrive as written.
  for (char code = 32; code < 127; ++code) {
    // Each character code owns two neighbouring table entries, and a zero in the second counts as
    // no key: for 'A', code 65, that is entry 131.
    if (table[2 * static_cast<std::size_t>(code) + 1] == 0) {
      session.out.Message("Note: " + Quoted(code == ' ' ? "<SP>" : std::string(1, code)) +
                          " has no key on the keyboard " + Quoted(keyboard->keyboard) + ".");
    }
  }
  const std::string text = KeyLayoutFileText(table);
  // A view into `text`, not a copy, so `text` must stay alive and unchanged until the last write
  // below.
  const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(text.data()),
                                            text.size());
  const std::optional<std::string>& file = session.options.output;
  const bool toFile = file && *file != "-";
  if (toFile) {
    std::string error;
    // Saving comes before the JSON result, so a failed save never prints an object that names the
    // file.
    if (!ReplaceFileBytes(*file, bytes, error)) {
      return Fail(session, {ExitCode::FileProblem, "The layout was not saved to " + *file + ": " +
                                                       error + ". Nothing was written."});
    }
  }
  if (session.options.json) {
    Json entries = Json::array();
    // Each code becomes a two-number array, so a pair's position in "entries" is its character
    // code.
    for (std::size_t code = 0; code < kKeyLayoutLines; ++code)
      entries.push_back({table[2 * code], table[2 * code + 1]});
    Json object = {{"keyboard", keyboard->keyboard}, {"source", keyboard->source}};
    if (toFile)
      object["file"] = *file;
    object["entries"] = std::move(entries);
    session.out.Result("", object);
  } else if (!toFile) {
    // Goes out raw, since Result would escape the line ends and run the whole layout into one
    // line.
    session.out.Bytes(bytes);
  }
  return ExitCode::Ok;
}

}  // namespace krv::ctl
