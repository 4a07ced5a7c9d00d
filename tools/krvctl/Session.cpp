#include "tools/krvctl/Session.h"

#include "tools/krvctl/WindowStore.h"

namespace krv::ctl {

Expected<Backend*> Session::backend() {
  if (!backend_) {
    Expected<std::unique_ptr<Backend>> opened = OpenBackend(options.simulated);
    if (!opened)
      return opened.failure();
    backend_ = std::move(*opened);
  }
  return backend_.get();
}

ExitCode Session::Finish(ExitCode code) {
  if (!backend_)
    return code;
  if (const Status saved = backend_->Save()) {
    out.Report(*saved);
    if (code == ExitCode::Ok)
      return saved->code;
  }
  return code;
}

std::optional<std::string> LayoutFileFor(Session& session, const SettingsForm& form) {
  const std::string& path = *session.options.settingsFile;
  std::optional<std::string> layout = session.options.layout;
  if (form.languageIndex == 0 && layout) {
    session.out.Message("--layout is not used: " + path +
                        " chooses the built-in English layout (L:0).");
  } else if (form.languageIndex == 1 && !layout) {
    const StoreValue remembered = RememberedLayoutFile();
    if (!remembered.problem.empty())
      session.out.Message("The layout file chosen in the utility's window is not used: " +
                          remembered.problem);
    layout = remembered.text;
    if (layout)
      session.out.Message("Using the layout file chosen in the utility's window: " + *layout);
  }
  return layout;
}

Expected<PreparedWrite> PrepareWrite(Session& session) {
  const std::string& path = *session.options.settingsFile;
  Expected<SettingsFileContents> file = ReadSettingsFile(path);
  if (!file)
    return file.failure();
  for (const std::string& warning : file->warnings) session.out.Message(warning);
  const std::optional<std::string> layout = LayoutFileFor(session, file->form);
  Expected<WritePlan> plan = PlanWrite(file->form, path, layout);
  if (!plan)
    return plan.failure();
  return PreparedWrite{file->form, *plan};
}

Expected<std::string> ChosenReader(Session& session, Backend& backend) {
  return ChooseReader(backend.directory(), session.options.device);
}

ExitCode Fail(Session& session, const Failure& failure) {
  session.out.Report(failure);
  return failure.code;
}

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
