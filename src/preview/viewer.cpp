// The view manager's run: single instance, log, settings, work directory, window, threads.
#include "preview/viewer.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "port/file_version.h"
#include "port/kit/kit.h"
#include "port/registry.h"
#include "preview/viewer_core.h"
#include "preview/viewer_files.h"
#include "preview/viewer_instance.h"
#include "preview/viewer_strings.h"
#include "preview/viewer_window.h"

namespace preview {

// Runs the program from the single-instance lock to the exit code. Log, settings and work
// directory are prepared first; window and manager are made inside the kit's create event, because
// they need a running application. After the message loop the window is told of the end before the
// manager joins its threads, and both are destroyed in that order of dependence.
int ViewerMain(int argc, char** argv) {
  int lockError = 0;
  auto instance = SingleInstance::Take(lockError);
  if (!instance) {
    // The lock is held by a running instance; other errors mean that it could not be made.
    if (lockError == EWOULDBLOCK) {
      AskRunningToShow();
      return kAlreadyRunningExit;
    }
    std::fprintf(stderr, "QvPreView: the instance lock %s cannot be made: %s\n", SingleInstance::LockPath().c_str(),
                 std::strerror(lockError));
    return 1;
  }
  ViewerLog log;
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "-debug") == 0 && MakeUserDirectory(UserStateDir()) == 0 &&
        log.Open(UserStateDir() + "/QvPreView.Log"))
      log.Write("Started...\n");
  const std::optional<std::string> fileVersion = port::OwnFileVersion();
  ViewerSettings settings(VersionPart(fileVersion), [&](const std::string& t) { log.Write(t); });
  const WorkDirResult work = MakeWorkDirectory();

  int status = 0;  // the exit code
  std::string failure;
  kit::AppConfig app;
  app.baseName = "QvPreView";
  app.appName = std::string(text::kCaption);
  app.taskRect = {-1, -1, 1, 1};
  std::unique_ptr<ViewerWindow> window;
  std::unique_ptr<ViewManager> manager;
  app.taskHandler = [&](kit::Window task, const kit::Event& e) {
    // Only the create event builds anything; other events pass through.
    if (e.type != kit::Ev::kCreate) return true;
    kit::WinShow(task, false);
    window = std::make_unique<ViewerWindow>(settings, log, fileVersion.value_or("5.2"));
    if (!window->Create(settings.YesNo("Hide"))) {
      status = 1;
      kit::AppQuit();
      return true;
    }
    // The manager needs the window's hooks and the window needs the manager, so the link back is
    // attached afterwards.
    manager = std::make_unique<ViewManager>(settings, log, ConfigFromSettings(settings, work.dir), window->Hooks());
    window->Attach(manager.get());
    // Reported this late because the window has to exist to show it.
    if (work.error != 0) window->Hooks().error(ViewerError{work.error, work.item, work.code});
    instance->Serve([w = window.get()] { w->PostShow(); });
    manager->StartDisplay();
    // Without its socket the window closes, once the error has been shown.
    if (manager->StartReceiving() == ViewManager::Listening::kFailed) window->PostQuit();
    return true;
  };
  if (!kit::AppRun(app, failure)) {
    std::fprintf(stderr, "QvPreView: %s\n", failure.c_str());
    return 1;
  }
  // A prompt still open must be answered first, or Shutdown() would wait for the display thread
  // forever.
  if (window) window->Closing();
  if (manager) manager->Shutdown();
  log.Write("Exiting\n");
  // The manager's hooks lead into the window, so it goes first.
  manager.reset();
  window.reset();
  return status;
}

}  // namespace preview
