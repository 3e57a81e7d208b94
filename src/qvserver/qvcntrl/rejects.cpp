// The windows of rejected files (the server's or the e-mail agent's error directory) and
// of the e-mail agent's queue, both on the current instance.
#include <fstream>

#include "qvserver/qvcntrl/console.h"
#include "qvserver/qvcntrl/console_msg.h"
#include "qvserver/qvcntrl/help.h"
#include "qvserver/qvcntrl/instances.h"
#include "qvserver/qvcntrl/messages.h"
#include "qvserver/qvcntrl/monitor.h"
#include "qvserver/qvcntrl/msgbox.h"
#include "qvserver/qvcntrl/queue_files.h"
#include "qvserver/qvcntrl/resources.h"
#include "qvserver/qvcntrl/resources_views.h"
#include "qvserver/qvcntrl/view_messages.h"
#include "qvserver/qvcntrl/viewers.h"
#include "runtime/profile.h"
#include "runtime/strutil.h"

namespace {

std::string CurrentTitle() { return CurrentInstance() ? CurrentInstance()->title : std::string(); }

// The current instance's INI as a file here; empty, after message 144, when it cannot be
// read.
std::string OpenInstanceIni() {
  // Opening the file is the whole test; the stream closes at once and callers read the settings by
  // path.
  const std::string ini = CurrentInstance() ? InstanceIniFile(CurrentInstance()->name) : std::string();
  if (ini.empty() || !std::ifstream(ini).is_open()) {
    MsgWarnArgs(kMsgIniNotOpened, PathShortened(CurrentInstance() ? CurrentInstance()->iniPath : ini));
    return {};
  }
  return ini;
}

// A setting that must be there: empty, after message 167, when it is missing.
std::string RequiredSetting(const std::string& file, const char* section, const char* key) {
  // The default is a single blank, so anything under two characters counts as missing: an absent
  // key gives length 1, and so does a value of one character such as /.
  const std::string value = ProfileGetString(section, key, " ", 256, file.c_str());
  if (value.size() < 2) {
    MsgWarnArgs(kMsgKeyMissing, section, PathShortened(file), key);
    return {};
  }
  return value;
}

// The e-mail agent's INI of the current instance; empty after a message.
std::string AgentIni() {
  // Two steps: the instance's INI names the agent's INI, whose path is then made local and tried.
  // Each step shows its own message, so callers stay silent on an empty result.
  const std::string ini = OpenInstanceIni();
  if (ini.empty()) return {};
  const std::string agent = RequiredSetting(ini, "QVEMIO", "IniFileName");
  if (agent.empty()) return {};
  const std::string local = InstanceLocalPath(agent);
  if (!std::ifstream(local).is_open()) {
    MsgWarnArgs(kMsgIniNotOpened, PathShortened(local));
    return {};
  }
  return local;
}

// Fills the list from ErrorPath of the given INI, for both kinds of reject window. An empty INI
// name means that its message was already shown, so the window just closes. After -1 the window is
// destroyed and w must not be used.
int FillRejects(kit::Window w, int list, int label, const std::string& iniWithErrorPath) {
  const std::string setting = iniWithErrorPath.empty() ? "" : RequiredSetting(iniWithErrorPath, "Paths", "ErrorPath");
  if (setting.empty()) {
    kit::WinDestroy(w);
    return -1;
  }
  const std::string directory = InstanceLocalPath(setting);
  const int error = DirectoryError(directory);
  const auto files = error == 0 ? ListDirectoryFiles(directory, "*.*") : std::nullopt;
  if (!files) {
    // If the directory passed the check but could not be listed, error is 0; EACCES stands in,
    // which selects the text for an unreachable directory rather than a missing one.
    MsgBoxShow(DirectoryProblemText(kMsgNoErrorDirectory, directory, error ? error : EACCES), true);
    kit::WinDestroy(w);
    return -1;
  }
  kit::ListClear(w, list);
  if (files->empty()) {
    kit::ListAdd(w, list, ConsoleFormat(ConsoleMsgText(kMsgNoRejects), {PathShortened(directory)}));
    // The row holds a message, not a file name; the disabled list is what makes ViewSelected
    // ignore it.
    kit::CtlEnable(w, list, false);
    kit::CtlEnable(w, kRejectView, false);
    return 0;
  }
  // A refresh may follow an empty fill, so both controls are enabled again before the list takes
  // the focus.
  kit::CtlEnable(w, list, true);
  kit::CtlEnable(w, kRejectView, true);
  kit::CtlSetText(w, label, ConsoleMsgText(kMsgRejectLabel));
  kit::ListAddMany(w, list, *files);
  kit::ListSelect(w, list, 0);
  kit::CtlSetFocus(w, list);
  return 0;
}

void ViewSelected(kit::Window w) {
  const int index = kit::ListFirstSelected(w, kRejectList);
  if (index < 0 || !kit::CtlEnabled(w, kRejectList)) return;
  // The window data picks the name passed on: 0 the server, anything else the agent, as in
  // FillRejectWindow.
  OpenFileViewer(kit::WinGetData(w) == 0 ? "QVSERVER" : "QVEMIO", kit::ListGet(w, kRejectList, index));
}

int FillRejectWindow(kit::Window w) {
  return kit::WinGetData(w) == 0 ? ListServerRejects(w, kRejectList, kRejectLabel)
                                 : ListEmailAgentRejects(w, kRejectList, kRejectLabel);
}

}  // namespace

int ListServerRejects(kit::Window w, int list, int label) {
  // The title comes first, as the fill may destroy the window; a refresh reads the current
  // instance anew, so title and files change together.
  kit::WinSetTitle(w, ConsoleFormat(ConsoleMsgText(kMsgServerRejectsTitle), {CurrentTitle()}));
  return FillRejects(w, list, label, OpenInstanceIni());
}

int ListEmailAgentRejects(kit::Window w, int list, int label) {
  kit::WinSetTitle(w, ConsoleFormat(ConsoleMsgText(kMsgEmailRejectsTitle), {CurrentTitle()}));
  return FillRejects(w, list, label, AgentIni());
}

int ListEmailAgentQueue(kit::Window w, int list, int label) {
  kit::WinSetTitle(w, ConsoleFormat(ConsoleMsgText(kMsgEmailQueueTitle), {CurrentTitle()}));
  const std::string agent = AgentIni();
  const std::string setting = agent.empty() ? "" : RequiredSetting(agent, "Paths", "DataPath");
  if (setting.empty()) {
    kit::WinDestroy(w);
    return -1;
  }
  const std::string directory = InstanceLocalPath(setting);
  if (const int error = DirectoryError(directory)) {
    MsgBoxShow(DirectoryProblemText(kMsgNoDirectory, directory, error), true);
    kit::WinDestroy(w);
    return -1;
  }
  auto files = ListDirectoryFiles(directory, "*.dat");
  if (!files) {
    MsgWarnArgs(kMsgListNotCreated, "sortedfiles");
    kit::WinDestroy(w);
    return -1;
  }
  FileList queue;
  // The agent's stop file goes before everything it still has to read.
  const auto stop = ListDirectoryFiles(directory, "stopread.msg");
  // This name does not match *.dat, so the file cannot be listed twice; when this second listing
  // fails, the queue is shown without it.
  if (stop && !stop->empty()) queue.push_back(stop->front());
  MergeFilesByTime(directory, *files, queue);
  kit::ListClear(w, list);
  if (queue.empty()) {
    kit::ListAdd(w, list, ConsoleMsgText(kMsgNothingQueued));
    kit::CtlEnable(w, list, false);
    return 0;
  }
  kit::CtlSetText(w, label, ConsoleMsgText(kMsgQueueLabel));
  kit::CtlEnable(w, list, true);
  kit::ListAddMany(w, list, queue);
  kit::ListSelect(w, list, 0);
  kit::CtlSetFocus(w, list);
  return 0;
}

// whose becomes the window's data, so a later refresh or view still works on the kind of rejects
// the window was opened for.
void OpenRejectWindow(long whose) {
  OpenViewWindow(RejectWindowRes(), RejectWindowEvent, whose);
}

void OpenEmailQueueWindow() {
  OpenViewWindow(EmailQueueRes(), QueueWindowEvent);
}

bool RejectWindowEvent(kit::Window w, const kit::Event& e) {
  if (CloseOrForget(w, e)) return true;
  switch (e.type) {
    case kit::Ev::kCreate:
      SetSystemFont(w);
      FillRejectWindow(w);
      break;
    case kit::Ev::kSize:
      // Buttons 28 units high, for example, need 3 * 28 + 2 * 24 = 132 units, so a start 66 above
      // the list's middle centres them.
      LayoutMonitorWindow(w, kRejectList, {kRejectClose, kRejectRefresh, kRejectView}, 15, 66, 24);
      break;
    case kit::Ev::kControl:
      if (e.id == kRejectClose) kit::WinDestroy(w);
      else if (e.id == kRejectRefresh) FillRejectWindow(w);
      else if (e.id == kRejectView || (e.id == kRejectList && e.doubleClick)) ViewSelected(w);
      break;
    default:
      break;
  }
  return true;
}

bool QueueWindowEvent(kit::Window w, const kit::Event& e) {
  if (CloseOrForget(w, e)) return true;
  switch (e.type) {
    case kit::Ev::kCreate:
      SetSystemFont(w);
      // A failure here has already destroyed the window, so nothing after this call may touch w.
      ListEmailAgentQueue(w, kQueueList, kQueueLabel);
      break;
    case kit::Ev::kSize:
      // Two buttons of 28 units need 2 * 28 + 24 = 80, and half of that is the offset of 40.
      LayoutMonitorWindow(w, kQueueList, {kQueueClose, kQueueRefresh}, 15, 40, 24);
      break;
    case kit::Ev::kControl:
      if (e.id == kQueueClose) kit::WinDestroy(w);
      else if (e.id == kQueueRefresh) ListEmailAgentQueue(w, kQueueList, kQueueLabel);
      break;
    default:
      break;
  }
  return true;
}
