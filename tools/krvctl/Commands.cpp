// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/krvctl/Commands.h"

#include "files/FileBytes.h"
#include "notation/CodePage.h"
#include "notation/TextLines.h"
#include "settings/LayoutCheck.h"
#include "settings/SettingFile.h"
#include "tools/krvctl/ReaderLink.h"

#ifndef KRVCTL_VERSION
// Used when the build defines no version of its own; `krvctl --version` then prints "krvctl
// unknown". A build that sets it must give a quoted string, since the value is streamed as text.
#define KRVCTL_VERSION "unknown"
#endif

namespace krv::ctl {
namespace {

// The settings of a settings file's bytes, key by key, for --json.
Json SettingsObject(std::span<const std::uint8_t> bytes) {
  // Made an object at once, so that bytes without a line still give {}.
  Json settings = Json::object();
  for (const std::span<const std::uint8_t> line : SplitLines(bytes)) {
    const std::string text = codepage::ToUtf8(line);
    // Only the first colon separates key and value, so a value may hold colons itself: "A:b:c"
    // becomes key "A" with value "b:c".
    const std::size_t colon = text.find(':');
    // Each line is expected to have a colon. Without one, npos + 1 wraps to 0 and the whole line
    // would be both key and value. A key that came twice would keep its last value.
    settings[text.substr(0, colon)] = text.substr(colon + 1);
  }
  return settings;
}

// Every kind other than NoKey is reported as "same-key", so a new kind of problem needs its own
// case here.
Json ProblemObject(const LayoutProblem& problem) {
  const bool noKey = problem.kind == LayoutProblem::Kind::NoKey;
  Json object = {{"character", problem.character},
                 {"place", problem.place},
                 {"problem", noKey ? "no-key" : "same-key"}};
  // Added only where a second character is involved; a script must expect the key to be missing
  // from a "no-key" object.
  if (!noKey)
    object["sameKeyAs"] = {{"character", problem.otherCharacter}, {"place", problem.otherPlace}};
  return object;
}

// The characters the reader would type wrongly or not at all go out as warnings: the settings
// are still what the operator asked for, and only they can tell whether it matters.
void WarnAboutLayout(Output& out, const SettingsForm& form, const KeyMapTable& layout) {
  // CheckSettings gets its notes from the same two functions, so the wording agrees. There they
  // are results and decide the exit code; here they are messages and leave it alone.
  for (const LayoutProblem& problem : CheckLayout(form, layout)) out.Message(LayoutNote(problem));
}

// The caller passes the verb along with the noun where it changes too: 1 gives "1 field differs",
// 3 gives "3 fields differ". Zero takes the plural.
std::string Plural(std::size_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace

// Parses, then answers help or version, or runs the command. Each way out passes its exit code
// through output.Finish, whose answer becomes the exit status, so a new early return has to do the
// same.
int RunKrvctl(std::span<const std::string> arguments, std::istream& in, std::ostream& out,
              std::ostream& err, bool resultsToTerminal) {
  Expected<Options> options = ParseCommandLine(arguments);
  // Created before the parse result is checked, because a parse failure is reported through it
  // too. There are no options to ask in that case, so json is then false even if --json was on the
  // command line.
  Output output(out, err, options && options->json, resultsToTerminal);
  if (!options) {
    output.Report(options.failure());
    return ExitStatus(output.Finish(options.failure().code));
  }
  if (options->help) {
    out << HelpText(options->command);
    return ExitStatus(output.Finish(ExitCode::Ok));
  }
  if (options->version) {
    // As GNU tools say it: scripts read the version from the first line alone, and whoever
    // received the program learns from the rest what they may do with it.
    out << "krvctl " << KRVCTL_VERSION << '\n'
        << "License GPLv3+: GNU GPL version 3 or later <https://gnu.org/licenses/gpl.html>.\n"
           "This is free software: you are free to change and redistribute it.\n"
           "There is NO WARRANTY, to the extent permitted by law.\n";
    return ExitStatus(output.Finish(ExitCode::Ok));
  }
  // The parser has made sure the command is one of the table's.
  const Command& command = *FindCommand(options->command);
  // Help and version have returned by now, so neither needs a session.
  Session session(*options, output, in);
  // The calls run from the inside out: the command first, then session.Finish with its code, then
  // output.Finish with what that returns. This lets each later step replace the code of the one
  // before.
  return ExitStatus(output.Finish(session.Finish(command.run(session))));
}

// Shared by write --verify and verify, so both print a difference alike.
void ReportDifferences(Output& out, const std::vector<Difference>& differences) {
  for (const Difference& d : differences) {
    // The text quotes both values, which makes an empty one or one with spaces visible; the JSON
    // object carries them unquoted by us.
    out.Result(d.key + ": file " + Quoted(d.file) + ", reader " + Quoted(d.reader),
               {{"key", d.key}, {"file", d.file}, {"reader", d.reader}});
  }
}

ExitCode ListReaders(Session& session) {
  Expected<Backend*> backend = session.backend();
  if (!backend)
    return Fail(session, backend.failure());
  ReaderDirectory& directory = (*backend)->directory();
  const std::vector<HidInterface> interfaces = directory.Interfaces();
  std::vector<std::string> readers = ReaderPaths(interfaces);
  // An exact comparison of the text, so --device must spell the path as the list prints it.
  if (session.options.device)
    std::erase_if(readers,
                  [&](const std::string& path) { return path != *session.options.device; });
  if (readers.empty()) {
    if (session.options.device)
      return Fail(session, ReaderToUse(directory, session.options.device).failure());
    return Fail(session, ReaderToUse(directory, std::nullopt).failure());
  }
  bool anyReady = false;
  for (const std::string& path : readers) {
    const OpenCheck check = directory.CheckOpen(path);
    // CheckOpen has already been called at this point, so every listed reader is checked even
    // after one was found ready.
    anyReady = anyReady || check.state == OpenState::Ready;
    std::string text = path + "  " + StateName(check.state);
    Json object = {{"path", path}, {"state", StateName(check.state)}};
    // Detail and fix are left out of both the line and the object when empty, rather than given as
    // empty texts.
    if (!check.detail.empty()) {
      text += "  " + check.detail;
      object["detail"] = check.detail;
    }
    if (!check.fix.empty()) {
      text += "  fix: " + check.fix;
      object["fix"] = check.fix;
    }
    session.out.Result(text, object);
  }
  // One reader that can be opened is enough for success: one ready and two denied give Ok, three
  // denied give NoAccess.
  return anyReady ? ExitCode::Ok : ExitCode::NoAccess;
}

ExitCode ShowInfo(Session& session) {
  return WithChosenReader(session, [&](const std::string& path, ReaderLink& link) {
    const Expected<std::string> firmware = link.Firmware();
    if (!firmware)
      return Fail(session, firmware.failure());
    session.out.Result(path + "  " + *firmware, {{"path", path}, {"firmware", *firmware}});
    return ExitCode::Ok;
  });
}

ExitCode ReadSettings(Session& session) {
  return WithChosenReader(session, [&](const std::string& path, ReaderLink& link) {
    const Expected<ReaderContents> contents = link.ReadBack();
    if (!contents)
      return Fail(session, contents.failure());
    InvalidListValue invalid{};
    // When this gives no form, `invalid` tells which list and which value were out of range, for
    // the message below.
    const std::optional<SettingsForm> restored = AsRestored(*contents, &invalid);
    if (!restored) {
      return Fail(session,
                  {ExitCode::ExchangeFailed,
                   "The reader's record holds " + std::string(SettingFileKey(invalid.list)) +
                       " = " + std::to_string(invalid.value) + ", which is no choice of \"" +
                       DescribeSettingList(invalid.list) +
                       "\", so its settings cannot be kept in a settings file. Nothing "
                       "was written. Give the reader its settings again with krvctl "
                       "write."});
    }
    const SettingsForm& form = *restored;

    SettingFileProblem problem{};
    // The bytes are complete before anything is saved or printed, so a text the format cannot hold
    // leaves an existing output file as it was.
    const std::optional<std::vector<std::uint8_t>> bytes = WriteSettingFileBytes(form, &problem);
    if (!bytes) {
      const char* what = problem.kind == SettingFileProblem::Kind::LineBreak
                             ? "holds a line break"
                             : "holds a character that a settings file cannot keep";
      return Fail(session, {ExitCode::FileProblem,
                            "The reader's \"" + DescribeSettingField(problem.field) + "\" " + what +
                                ", so its settings cannot be kept in a settings file. Nothing was "
                                "written."});
    }
    const std::optional<std::string>& file = session.options.output;
    // "-" means standard output, the same as no --output; a file really called "-" can be given as
    // "./-".
    const bool toFile = file && *file != "-";
    if (toFile) {
      std::string error;
      // Comes before any result, so that the "file" of the JSON object names a file that has been
      // written.
      if (!ReplaceFileBytes(*file, *bytes, error)) {
        return Fail(session, {ExitCode::FileProblem, "The settings were not saved to " + *file +
                                                         ": " + error + ". Nothing was written."});
      }
    }
    if (session.options.json) {
      Json object = {{"path", path}};
      if (toFile)
        object["file"] = *file;
      // Taken from the finished bytes, not from the form, so the JSON shows the same keys and
      // values as the settings file.
      object["settings"] = SettingsObject(*bytes);
      session.out.Result("", object);
    } else if (!toFile && session.out.toTerminal()) {
      // The reader's texts may hold anything, escape sequences included: a person reads them here,
      // whereas a file or a program gets the settings file's own bytes.
      for (const std::span<const std::uint8_t> line : SplitLines(*bytes))
        session.out.Result(codepage::ToUtf8(line), nullptr);
    } else if (!toFile) {
      // The same bytes that --output would save, in the file's own encoding, so a redirected read
      // gives the same file. With an output file and no --json, nothing is printed.
      session.out.Bytes(*bytes);
    }
    return ExitCode::Ok;
  });
}

ExitCode WriteSettings(Session& session) {
  // Prepared before a reader is chosen, so a mistake in the files ends the command with nothing
  // sent.
  const Expected<PreparedWrite> prepared = PrepareWrite(session);
  if (!prepared)
    return Fail(session, prepared.failure());
  WarnAboutLayout(session.out, prepared->form, prepared->plan.layout);
  // Returns before WithChosenReader, which is why a dry run needs no reader.
  if (session.options.dryRun) {
    for (const std::vector<std::uint8_t>& report : PlannedReports(prepared->plan))
      session.out.Result(Hex(report), {{"report", Hex(report)}});
    return ExitCode::Ok;
  }
  return WithChosenReader(session, [&](const std::string& path, ReaderLink& link) {
    // A Status is true when it holds a failure, so this branch is the reader that cannot carry the
    // settings. It must come before SendPlan, or the reader could be left partly written.
    if (const Status tooShort = link.CanCarrySettings())
      return Fail(session, *tooShort);
    // SendPlan returns the step that failed, and nullopt when all went through.
    if (const std::optional<std::string> failedStep = SendPlan(link.usb(), prepared->plan)) {
      return Fail(session, link.ExchangeFailure(*failedStep, true));
    }
    if (!session.options.verify) {
      session.out.Result(path + "  written", {{"path", path}, {"result", "written"}});
      return ExitCode::Ok;
    }
    const Expected<ReaderContents> contents = link.ReadBack();
    // The settings have been sent by now; this failure means only that they could not be
    // confirmed.
    if (!contents)
      return Fail(session, contents.failure());
    // Compares with the record of the plan, the one just sent, instead of building it again.
    const std::vector<Difference> differences =
        Compare(prepared->form, prepared->plan.record, *contents);
    ReportDifferences(session.out, differences);
    if (differences.empty()) {
      session.out.Result(path + "  written and verified", {{"path", path}, {"result", "verified"}});
      return ExitCode::Ok;
    }
    session.out.Result(
        path + "  written, but " + Plural(differences.size(), "field differs", "fields differ"),
        {{"path", path}, {"result", "differs"}, {"differences", differences.size()}});
    return ExitCode::Differs;
  });
}

ExitCode VerifySettings(Session& session) {
  // Safe to dereference, as the parser refuses verify without its file.
  const std::string& file = *session.options.settingsFile;
  const Expected<SettingsFileContents> contents = ReadSettingsFile(file);
  if (!contents)
    return Fail(session, contents.failure());
  for (const std::string& warning : contents->warnings) session.out.Message(warning);
  const Expected<ReaderConfig> record = BuildRecord(*contents, file);
  if (!record)
    return Fail(session, record.failure());
  // The reader's table cannot be read back, so the check is against the one write would send;
  // a layout file that cannot be read leaves the check undone, not the comparison.
  const Expected<KeyMapTable> layout =
      LayoutFor(contents->form.languageIndex, LayoutFileFor(session, contents->form), file);
  // A missing layout costs only the notes: the reader is still compared, and the exit code depends
  // on that comparison alone.
  if (layout)
    WarnAboutLayout(session.out, contents->form, *layout);
  else
    session.out.Message("The characters were not checked against a keyboard layout: " +
                        layout.failure().message);
  return WithChosenReader(session, [&](const std::string& path, ReaderLink& link) {
    const Expected<ReaderContents> reader = link.ReadBack();
    if (!reader)
      return Fail(session, reader.failure());
    const std::vector<Difference> differences = Compare(contents->form, *record, *reader);
    ReportDifferences(session.out, differences);
    // The text, the JSON result and the exit code all follow from this one value, so they cannot
    // disagree.
    const bool agree = differences.empty();
    session.out.Result(path + (agree ? "  agrees with " + file
                                     : "  differs from " + file + " in " +
                                           Plural(differences.size(), "field", "fields")),
                       {{"path", path},
                        {"file", file},
                        {"result", agree ? "agree" : "differ"},
                        {"differences", differences.size()}});
    return agree ? ExitCode::Ok : ExitCode::Differs;
  });
}

ExitCode CheckSettings(Session& session) {
  // The same preparation as write, so the layout checked is the one write would send. No reader is
  // chosen, and none has to be attached.
  const Expected<PreparedWrite> prepared = PrepareWrite(session);
  if (!prepared)
    return Fail(session, prepared.failure());
  const std::vector<LayoutProblem> problems = CheckLayout(prepared->form, prepared->plan.layout);
  for (const LayoutProblem& problem : problems)
    session.out.Result(LayoutNote(problem), ProblemObject(problem));
  // With no problems nothing is printed as a result, and the exit code alone says so.
  return problems.empty() ? ExitCode::Ok : ExitCode::Differs;
}

}  // namespace krv::ctl
