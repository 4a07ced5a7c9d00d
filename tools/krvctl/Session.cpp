// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/krvctl/Session.h"

#include "files/ShippedFolders.h"
#include "files/UserStore.h"

namespace krv::ctl {

namespace {

// The commands that send the readers something, which a state file must then keep.
bool ChangesReaders(const Options& options) {
  const Command* command = FindCommand(options.command);
  return command && command->changesReaders && !options.dryRun;
}

}  // namespace

// Opens the backend on the first call and hands out the same one afterwards. The session keeps
// ownership, so the pointer must not outlive it. After a failure `backend_` stays empty: a later
// call tries again, and Finish has nothing to save.
Expected<Backend*> Session::backend() {
  if (!backend_) {
    Expected<std::unique_ptr<Backend>> opened = OpenBackend(options.simulated);
    if (!opened)
      return opened.failure();
    // Refused before any reader is written, as the window refuses it before it opens: found out
    // at the end, readers would hold settings the file has lost, after "written" was shown.
    if (ChangesReaders(options)) {
      if (const Status unsaveable = (*opened)->CheckSaveable())
        return *unsaveable;
    }
    backend_ = std::move(*opened);
  }
  return backend_.get();
}

ExitCode Session::Finish(ExitCode code) {
  if (!backend_)
    return code;
  // A failed save is always reported, but it sets the exit code only when the command had
  // succeeded. A command that ended with ExchangeFailed keeps that code even if the save fails
  // too.
  if (const Status saved = backend_->Save()) {
    out.Report(*saved);
    if (code == ExitCode::Ok)
      return saved->code;
  }
  return code;
}

// Needs `settingsFile` to be set. An explicit --layout is returned as given for either language,
// even for L:0, where the operator is told that it is not used; a returned path alone therefore
// does not mean that a layout is sent. The remembered and shipped files are looked up only for L:1
// without --layout.
std::optional<std::string> LayoutFileFor(Session& session, const SettingsForm& form) {
  const std::string& path = *session.options.settingsFile;
  std::optional<std::string> layout = session.options.layout;
  if (form.languageIndex == 0 && layout) {
    session.out.Message("--layout is not used: " + path +
                        " chooses the built-in English layout (L:0).");
  } else if (form.languageIndex == 1 && !layout) {
    // A problem with the remembered entry is told but does not end the command; the search goes on
    // to the shipped file if the entry gave no path.
    const StoredText remembered = UserStore().Read(kUserStoreSection, kLayoutFileKey);
    if (!remembered.problem.empty())
      session.out.Message("The layout file chosen in the utility's window is not used: " +
                          remembered.problem);
    // An empty entry is the window's way of saying that none was chosen.
    if (remembered.text && !remembered.text->empty())
      layout = remembered.text;
    if (layout) {
      session.out.Message("Using the layout file chosen in the utility's window: " + *layout);
    } else if ((layout = FirstExistingFile(ShippedFileCandidates(
                    ShippedFolders(RunningProgramFolder()), kGermanLayoutFileName)))) {
      // What the window starts with when nothing was chosen there.
      session.out.Message("Using the German layout file shipped with the utility: " + *layout);
    }
  }
  // Still empty for L:1 when neither a remembered nor a shipped file was found; PlanWrite is given
  // that result as it is.
  return layout;
}

// Works without the backend, so a bad settings file is found before a reader is looked for.
// Warnings are told before planning, and so are seen even when the plan then fails.
Expected<PreparedWrite> PrepareWrite(Session& session) {
  const std::string& path = *session.options.settingsFile;
  Expected<SettingsFileContents> file = ReadSettingsFile(path);
  if (!file)
    return file.failure();
  for (const std::string& warning : file->warnings) session.out.Message(warning);
  const std::optional<std::string> layout = LayoutFileFor(session, file->form);
  Expected<WritePlan> plan = PlanWrite(*file, path, layout);
  if (!plan)
    return plan.failure();
  return PreparedWrite{file->form, *plan};
}

// `choice.text` is the path only when there is no problem; otherwise it is wording that each case
// completes. NotFound is for a reader that is not there, Usage for several attached, where the
// operator has to choose.
Expected<std::string> ReaderToUse(ReaderDirectory& directory,
                                  const std::optional<std::string>& device) {
  using Problem = ReaderChoice::Problem;
  ReaderChoice choice = ChooseReader(directory, device);
  switch (choice.problem) {
    case Problem::None:
      return std::move(choice.path);
    case Problem::NoInterfaces:
      return Failure{ExitCode::NotFound, choice.text};
    case Problem::NoReader:
      return Failure{
          ExitCode::NotFound,
          choice.text + " Plug the reader in; `krvctl list` shows it once the system sees it."};
    case Problem::NoSuchInterface:
    case Problem::NotAReader:
      return Failure{ExitCode::NotFound,
                     "--device " + choice.text + " `krvctl list` shows the readers attached."};
    case Problem::Several:
      break;
  }
  return Failure{ExitCode::Usage, choice.text + ": choose one with --device PATH."};
}

Expected<std::string> ChosenReader(Session& session, Backend& backend) {
  return ReaderToUse(backend.directory(), session.options.device);
}

ExitCode Fail(Session& session, const Failure& failure) {
  session.out.Report(failure);
  return failure.code;
}

// The link lives only for this call, so `command` must not keep the reference it gets. Finish is
// not called here; the code returned is the one the command gave or that of the first step that
// failed.
ExitCode WithChosenReader(Session& session, const ReaderCommand& command) {
  Expected<Backend*> backend = session.backend();
  if (!backend)
    return Fail(session, backend.failure());
  const Expected<std::string> path = ChosenReader(session, **backend);
  if (!path)
    return Fail(session, path.failure());
  ReaderLink link(**backend, *path);
  if (const Status opened = link.Open())
    return Fail(session, *opened);
  return command(*path, link);
}

}  // namespace krv::ctl
