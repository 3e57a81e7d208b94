// What each menu command does: the shell's own commands here, the windows and editors
// through their own parts of the console.
#include <filesystem>

#include "port/paths.h"
#include "qvserver/qvcntrl/config_editors.h"
#include "qvserver/qvcntrl/console.h"
#include "qvserver/qvcntrl/help.h"
#include "qvserver/qvcntrl/instances.h"
#include "qvserver/qvcntrl/control_commands.h"
#include "qvserver/qvcntrl/jmd_editor.h"
#include "qvserver/qvcntrl/jmd_rows.h"
#include "qvserver/qvcntrl/jmd_windows.h"
#include "qvserver/qvcntrl/messages.h"
#include "qvserver/qvcntrl/doc_viewer.h"
#include "qvserver/qvcntrl/monitor.h"
#include "qvserver/qvcntrl/msgbox.h"
#include "qvserver/qvcntrl/resources.h"
#include "qvserver/qvcntrl/run_command.h"
#include "qvserver/qvcntrl/viewers.h"
#include "runtime/strutil.h"

namespace {

// The Edit menu acts on the window the administrator was in before choosing the menu (the
// task window has the focus by then); only an editor window is acted on.
void EditCommand(int command) {
  int slot = 0;
  const kit::Window focused = kit::WinLastActive();
  if (!EditorWindowFind(focused, slot)) return;
  switch (command) {
    case kCmdCut: JmdCut(focused); break;
    case kCmdCopy: JmdCopy(focused); break;
    case kCmdPaste: JmdPaste(focused); break;
    default: JmdDelete(focused); break;
  }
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
      ViewDocumentation(w);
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
      JmdSaveCommand();
      break;
    case kCmdJmdJobs:
      JMDEditorShowList(static_cast<int>(EditorKind::kJobs));
      break;
    case kCmdJmdTasks:
      JMDEditorShowList(static_cast<int>(EditorKind::kTasks));
      break;
    case kCmdJmdPrinters:
      JMDEditorShowList(static_cast<int>(EditorKind::kPrinters));
      break;
    case kCmdJmdMemory:
      JMDEditorShowList(static_cast<int>(EditorKind::kManagedMemory));
      break;
    case kCmdReloadPrinter: CmdReloadPrinter(w); break;
    case kCmdReloadJmd: CmdReloadJobTable(w); break;
    case kCmdStartServer: CmdStartServer(w); break;
    case kCmdPauseServer: CmdPauseServer(w); break;
    case kCmdResumeServer: CmdResumeServer(w); break;
    case kCmdShutDownServer: CmdShutDownServer(w); break;
    case kCmdStartEmail: CmdStartEmailAgent(w); break;
    case kCmdStopEmail: CmdStopEmailAgent(w); break;
    default:
      break;
  }
  // What a command found or did shows in the Control menu at once, not a second later.
  if (kit::WinExists(kit::TaskWindow())) ServerMenuState(kit::TaskWindow());
}
