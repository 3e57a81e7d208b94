// What each menu command does. The windows of the Display menu, the commands of the
// Control and Configuration menus, the instance list and the database editor come with
// their own parts of the console; until then such a command says that it is not there.
#include <filesystem>

#include "port/paths.h"
#include "qvserver/qvcntrl/config_editors.h"
#include "qvserver/qvcntrl/console.h"
#include "qvserver/qvcntrl/help.h"
#include "qvserver/qvcntrl/instances.h"
#include "qvserver/qvcntrl/jmd_standin.h"
#include "qvserver/qvcntrl/messages.h"
#include "qvserver/qvcntrl/monitor.h"
#include "qvserver/qvcntrl/msgbox.h"
#include "qvserver/qvcntrl/resources.h"
#include "qvserver/qvcntrl/run_command.h"
#include "qvserver/qvcntrl/viewers.h"
#include "runtime/strutil.h"

namespace {

// The item's text as the user reads it: without its mnemonic marks.
std::string MenuItemLabel(kit::Window w, int command) {
  std::string text = kit::MenuText(w, command);
  StrRemoveChar(text, '&');
  return text;
}

void NotBuilt(kit::Window w, int command) { MsgWarnArgs(kMsgNotBuilt, MenuItemLabel(w, command)); }

void ViewDocumentation() {
  const std::string pdf = port::ProgramDirectory() + "/control.pdf";
  std::error_code ec;
  if (!std::filesystem::is_regular_file(pdf, ec) || !RunDetached({"xdg-open", pdf}))
    MsgWarnArgs(kMsgFileNotOpened, PathShortened(pdf));
}

void EditCommand(int command) {
  int slot = 0;
  const kit::Window focused = kit::WinFocused();
  if (!EditorWindowFind(focused, slot)) return;
  NotBuilt(kit::TaskWindow(), command);
}

}  // namespace

void ConsoleMenuCommand(kit::Window w, int command) {
  if (command >= kCmdHelpFirst && command <= kCmdHelpLast) return ConsoleHelpRequest(w, command);
  switch (command) {
    case kCmdSelectInstance:
      if (JmdCheckSaved() && kit::DialogRun(SelectInstanceRes(), w, SelectInstanceEvent) != 0)
        MsgWarn(kMsgDialogNotCreated);
      break;
    case kCmdExit:
      if (JmdCheckSaved()) kit::WinDestroy(kit::TaskWindow());
      break;
    case kCmdCut:
    case kCmdCopy:
    case kCmdPaste:
    case kCmdDelete:
      EditCommand(command);
      break;
    case kCmdViewDocumentation:
      ViewDocumentation();
      break;
    case kCmdStatusQueue:
      OpenStatusWindow();
      break;
    case kCmdServerRejects:
      OpenRejectWindow(0);
      break;
    case kCmdEmailRejects:
      OpenRejectWindow(1);
      break;
    case kCmdEmailQueue:
      OpenEmailQueueWindow();
      break;
    case kCmdConfigure:
      OpenConfigureDialog();
      break;
    case kCmdServerLog:
      OpenProcessLog(w);
      break;
    case kCmdEmailLog:
      OpenEmailAgentLog();
      break;
    case kCmdAbout:
      if (kit::DialogRun(AboutDialogRes(), w, AboutEvent) != 0) MsgWarn(kMsgDialogNotCreated);
      break;
    case kCmdSave:
    case kCmdJmdJobs:
    case kCmdJmdTasks:
    case kCmdJmdPrinters:
    case kCmdJmdMemory:
    case kCmdReloadPrinter:
    case kCmdReloadJmd:
    case kCmdStartServer:
    case kCmdPauseServer:
    case kCmdResumeServer:
    case kCmdShutDownServer:
    case kCmdStartEmail:
    case kCmdStopEmail:
      NotBuilt(w, command);
      break;
    default:
      break;
  }
}
