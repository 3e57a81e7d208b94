/*
 * Starts the console and runs its task window, from which menu commands, timers and help requests
 * are served. ConsoleMain prepares the runtime, hands the kit a configuration naming
 * ConsoleTaskEvent, and stays in kit::AppRun until the application ends. The create event sets up
 * what later events rely on, among it the current instance and two timers whose ids are kept in
 * file-wide variables; destroy undoes this. Closing and quit queries go through JmdCheckSaved, so
 * unsaved editor work can stop them. The splash and About windows have small handlers of their
 * own.
 */
#include "qvserver/qvcntrl/console.h"

#include <cstdio>

#include "port/kit/picture.h"
#include "port/paths.h"
#include "qvserver/qvcntrl/doc_viewer.h"
#include "qvserver/qvcntrl/help.h"
#include "qvserver/qvcntrl/instances.h"
#include "qvserver/qvcntrl/jmd_editor.h"
#include "qvserver/qvcntrl/jmd_rows.h"
#include "qvserver/qvcntrl/messages.h"
#include "qvserver/qvcntrl/monitor.h"
#include "qvserver/qvcntrl/msgbox.h"
#include "qvserver/qvcntrl/resources.h"
#include "qvserver/qvcntrl/run_command.h"
#include "runtime/profile.h"
#include "runtime/startup.h"

namespace {

const char kAppTitle[] = "Orbanel Control";
const char kBaseName[] = "qvcntrl";

int OptionInt(const char* key, int def) { return ProfileGetInt("Options", key, def); }

std::string g_splashDir;

}  // namespace

void SetSplashDirectory(const std::string& dir) { g_splashDir = dir; }

void SetSystemFont(kit::Window w) { kit::WinSetFont(w, kit::Font{"system", 0, 10}); }

kit::AppConfig ConsoleAppConfig() {
  kit::AppConfig config;
  config.baseName = kBaseName;
  config.appName = kAppTitle;
  config.menuBars = {MainMenuBar(), EmailMenuBar()};
  config.menuBar = OptionInt("QVEMIO", 0) != 0 ? kMenuBarEmail : kMenuBarMain;
  config.taskHandler = ConsoleTaskEvent;
  return config;
}

int ConsoleMain(int argc, char** argv) {
  StartupInit(&argc, &argv);
  // Set before the application runs: waiting for a started program then pumps events, so the
  // console is still redrawn while an external editor is open.
  SetRunAndWaitPump(kit::Pump);
  std::string failure;
  if (!kit::AppRun(ConsoleAppConfig(), failure)) {
    std::fprintf(stderr, "%s: %s\n", kBaseName, failure.c_str());
    return 1;
  }
  return 0;
}

namespace {
// The timer of the menus that follow the install INI.
int g_stateTimer = -1;
// The timer of the Control menu's items that follow the server's state: a server paused,
// resumed, ended or killed shows in the menu within a second.
int g_serverTimer = -1;
constexpr int kServerStateMs = 1000;
}  // namespace

bool ConsoleTaskEvent(kit::Window w, const kit::Event& e) {
  switch (e.type) {
    case kit::Ev::kCreate: {
      // Instances and keys an administrator adds by hand are seen without a restart.
      ProfileWatchChanges(true);
      // This must come before the first ConsoleMsgText, or the title set next could carry its
      // message number.
      ConsoleSetMessageNumbers(false);
      kit::WinSetTitle(w, ConsoleMsgText(kMsgCaption));
      InstanceSelectDefault(w, kCmdSelectInstance);
      JmdEditMenuState(kit::kNoWindow);
      g_stateTimer = kit::TimerCreate(w, QueueRefreshMs());
      g_serverTimer = kit::TimerCreate(w, kServerStateMs);
      if (OptionInt("SplashTime", 0) >= 1 && kit::WinCreate(SplashRes(), kit::kNoWindow, SplashEvent) == kit::kNoWindow)
        MsgWarn(kMsgWindowNotCreated);
      break;
    }
    case kit::Ev::kDestroy:
      // Setting the ids back to -1 marks the timers as gone, so a second pass here would kill
      // nothing.
      for (int* timer : {&g_stateTimer, &g_serverTimer}) {
        if (*timer >= 0) kit::TimerKill(*timer);
        *timer = -1;
      }
      ProfileWatchChanges(false);
      HelpShutDown();
      ForgetCurrentInstance();
      break;
    case kit::Ev::kClose:
      if (JmdCheckSaved()) kit::WinDestroy(w);
      break;
    case kit::Ev::kCommand:
      ConsoleMenuCommand(w, e.id);
      break;
    case kit::Ev::kTimer:
      if (e.id == g_stateTimer) {
        // An instance an administrator adds to the install INI by hand can be chosen
        // within a refresh cycle, whatever window is open.
        if (CurrentInstance()) kit::MenuEnable(w, kCmdSelectInstance, InstanceList().size() >= 2);
        break;
      }
      if (e.id == g_serverTimer) {
        ServerMenuState(w);
        break;
      }
      DocumentationTimer(w, e);
      break;
    case kit::Ev::kQuit:
      // A query wants just the answer, so nothing is ended here; an order to quit goes on without
      // asking again.
      if (e.query) return JmdCheckSaved();
      kit::AppQuit();
      break;
    case kit::Ev::kHelp:
      ConsoleHelpRequest(e.source != kit::kNoWindow ? e.source : w, e.id);
      break;
    default:
      break;
  }
  return true;
}

bool SplashEvent(kit::Window w, const kit::Event& e) {
  switch (e.type) {
    case kit::Ev::kCreate:
      kit::WinCaptureMouse(w);
      // SplashTime is in seconds, the timer in milliseconds: 3 gives 3000. The timer, a click or a
      // close ends the splash, whichever comes first.
      kit::TimerCreate(w, OptionInt("SplashTime", 1) * 1000);
      break;
    case kit::Ev::kUpdate:
      // A picture that cannot be read leaves the window undrawn; the timer set on create still
      // closes it.
      if (auto picture = kit::PictureReadBmp((g_splashDir.empty() ? port::ProgramDirectory() : g_splashDir) + "/ssplash.bmp")) {
        kit::WinClear(w);
        kit::WinDrawPicture(w, *picture, 0, 0);
      }
      break;
    case kit::Ev::kTimer:
    case kit::Ev::kMouseDown:
    case kit::Ev::kClose:
      kit::WinDestroy(w);
      break;
    case kit::Ev::kDestroy:
      HelpForgetWindow(w);
      break;
    default:
      break;
  }
  return true;
}

bool AboutEvent(kit::Window w, const kit::Event& e) {
  if ((e.type == kit::Ev::kControl && e.id == kIdOk) || e.type == kit::Ev::kClose) kit::WinDestroy(w);
  if (e.type == kit::Ev::kDestroy) HelpForgetWindow(w);
  return true;
}
