// The log windows: the process chooser, and a process's or the e-mail agent's log.
#include <fstream>
#include <set>

#include "qvserver/qvcntrl/console.h"
#include "qvserver/qvcntrl/console_msg.h"
#include "qvserver/qvcntrl/help.h"
#include "qvserver/qvcntrl/instances.h"
#include "qvserver/qvcntrl/key_fields.h"
#include "qvserver/qvcntrl/messages.h"
#include "qvserver/qvcntrl/monitor.h"
#include "qvserver/qvcntrl/msgbox.h"
#include "qvserver/qvcntrl/resources.h"
#include "qvserver/qvcntrl/resources_views.h"
#include "qvserver/qvcntrl/text_pane.h"
#include "qvserver/qvcntrl/view_messages.h"
#include "qvserver/qvcntrl/viewers.h"
#include "runtime/pathutil.h"
#include "runtime/profile.h"

namespace {

// A key of [Processes] that also names the section holding that process's LogFile. It is read at
// every load, so refreshing an open log window follows a later choice.
std::string g_selectedProcess;

// The default is one blank, so a missing key comes back shorter than two characters and is turned
// into an empty string. A value of one character counts as missing too.
std::string Setting(const std::string& ini, const std::string& section, const char* key) {
  const std::string v = ProfileGetString(section, key, " ", 256, ini.c_str());
  return v.size() < 2 ? std::string() : v;
}

std::string CurrentIni() { return CurrentInstance() ? InstanceIniFile(CurrentInstance()->name) : std::string(); }
std::string CurrentIniShort() { return PathShortened(CurrentInstance() ? CurrentInstance()->iniPath : std::string()); }

// The current instance's INI, or empty after message 144.
std::string ReadableIni() {
  const std::string ini = CurrentIni();
  // The stream is opened only to test that the file can be read, and closes at once.
  if (ini.empty() || !std::ifstream(ini).is_open()) {
    MsgWarnArgs(kMsgIniNotOpened, CurrentIniShort());
    return {};
  }
  return ini;
}

// The log a window of that kind shows, mapped; empty after a message.
std::string LogFileFor(long kind) {
  const std::string ini = ReadableIni();
  if (ini.empty()) return {};
  if (kind == 1) {
    // The agent's log takes two steps: the instance's INI names the agent's INI, and LogFile is
    // then read from that one.
    const std::string agent = Setting(ini, "QVEMIO", "IniFileName");
    if (agent.empty()) {
      MsgWarnArgs(kMsgKeyMissing, "QVEMIO", CurrentIniShort(), "IniFileName");
      return {};
    }
    const std::string agentIni = InstanceLocalPath(agent);
    const std::string log = Setting(agentIni, "Vorlane", "LogFile");
    if (log.empty()) MsgWarnArgs(kMsgKeyMissing, "Vorlane", PathShortened(agentIni), "LogFile");
    return log.empty() ? log : InstanceLocalPath(log);
  }
  std::string log = g_selectedProcess.empty() ? "" : Setting(ini, g_selectedProcess, "LogFile");
  // A process without its own LogFile shares the server's.
  if (log.empty()) log = Setting(ini, "Vorlane", "LogFile");
  if (log.empty()) MsgWarnArgs(kMsgKeyMissing, g_selectedProcess, CurrentIniShort(), "LogFile");
  return log.empty() ? log : InstanceLocalPath(log);
}

void OpenLogWindow(long kind) { OpenViewWindow(LogWindowRes(), LogWindowEvent, kind); }

// The list holds descriptions, not keys, so the key is found again by comparing texts; of two
// processes with the same description, the first in the file is taken.
void ShowChosenProcessLog(kit::Window w) {
  const int index = kit::ListFirstSelected(w, kSelProcList);
  if (index < 0) return;
  const std::string chosen = kit::ListGet(w, kSelProcList, index);
  const std::string ini = CurrentIni();
  for (const std::string& key : IniSectionKeys("Processes", ini)) {
    // Must read with the same default and length as SelectProcessEvent does when it fills the
    // list, or the texts would not match.
    if (ProfileGetString("Processes", key, " ", 1024, ini.c_str()) != chosen) continue;
    g_selectedProcess = key;
    // The dialog is gone after this, so w must not be used any more.
    kit::WinDestroy(w);
    OpenLogWindow(0);
    return;
  }
  // The dialog stays; the log of the process chosen before is shown.
  OpenLogWindow(0);
}

}  // namespace

const std::string& SelectedProcess() { return g_selectedProcess; }

// Counts the different logs of the processes: a single one is opened directly, several bring up
// the chooser.
bool OpenProcessLog(kit::Window task) {
  const std::string ini = ReadableIni();
  if (ini.empty()) return false;
  const std::vector<std::string> keys = IniSectionKeys("Processes", ini);
  if (keys.empty()) {
    MsgWarnArgs(kMsgSectionEmpty, "Processes", CurrentIniShort());
    return false;
  }
  const std::string serverLog = Setting(ini, "Vorlane", "LogFile");
  std::vector<std::string> descriptions;
  std::set<std::string> logs;
  for (const std::string& key : keys) {
    if (key == "QVEMIO") continue;
    const std::string own = Setting(ini, key, "LogFile");
    if (own.empty() && serverLog.empty()) continue;
    descriptions.push_back(ProfileGetString("Processes", key, " ", 1024, ini.c_str()));
    // The set merges equal names: three processes of which two write to the server's log count as
    // two logs.
    logs.insert(own.empty() ? serverLog : own);
    // Leaves the last process that has a log selected. When there is only one log, any of these
    // processes leads to it, so the window can open without asking.
    g_selectedProcess = key;
  }
  if (logs.empty()) return false;
  if (logs.size() == 1) {
    OpenLogWindow(0);
    return true;
  }
  if (kit::DialogRun(SelectProcessRes(), task, SelectProcessEvent, 0) != 0) {
    MsgWarn(kMsgDialogNotCreated);
    return false;
  }
  return true;
}

void OpenEmailAgentLog() { OpenLogWindow(1); }

bool SelectProcessEvent(kit::Window w, const kit::Event& e) {
  if (CloseOrForget(w, e)) return true;
  switch (e.type) {
    case kit::Ev::kCreate: {
      const std::string ini = CurrentIni();
      for (const std::string& key : IniSectionKeys("Processes", ini)) {
        if (key == "QVEMIO") continue;
        // The same condition as in OpenProcessLog, so the chooser lists just the processes that
        // have a log to show.
        if (Setting(ini, key, "LogFile").empty() && Setting(ini, "Vorlane", "LogFile").empty()) continue;
        kit::ListAdd(w, kSelProcList, ProfileGetString("Processes", key, " ", 1024, ini.c_str()));
      }
      // Selects the first entry, so OK has a process to act on without a click.
      kit::ListSelect(w, kSelProcList, 0);
      break;
    }
    case kit::Ev::kControl:
      if (e.id == kIdOk || (e.id == kSelProcList && e.doubleClick)) ShowChosenProcessLog(w);
      else if (e.id == kIdCancel) kit::WinDestroy(w);
      break;
    default:
      break;
  }
  return true;
}

// Serves both creation and refresh. On false the caller destroys the window, so a failed refresh
// closes a log that was already showing.
bool LoadLogView(kit::Window w) {
  const long kind = kit::WinGetData(w);
  const std::string title = kind == 1 ? std::string("Orbanel E-Mail Agent")
                                      : (CurrentInstance() ? CurrentInstance()->title : std::string());
  kit::WinSetTitle(w, ConsoleMsgText(kMsgLogTitle) + " " + title);
  kit::WinSetFont(w, kit::Font{"courier", 0, 10});
  const std::string log = LogFileFor(kind);
  if (log.empty()) return false;
  int wrap = ProfileGetInt("Options", "LogLineWrap", 0);
  int indent = ProfileGetInt("Options", "LogLineIndent", 16);
  // Must precede PaneLoad: a wrap of 10 with the default indent of 16 becomes wrap 10, indent 9.
  ClampLogWrap(wrap, indent);
  TextPane& pane = PaneOf(w, kLogText, kLogVScroll);
  if (!PaneLoad(w, pane, log, wrap, indent)) return false;
  // A copy, because PathStripDir changes the string it is given.
  std::string name = log;
  PathStripDir(name);
  kit::CtlSetText(w, kLogLabel, ConsoleMsgText(kMsgLogFileLabel) + " " + name);
  return true;
}

long ViewTopLine(kit::Window w) {
  const TextPane* pane = FindPane(w);
  return pane ? PaneTopLine(w, *pane) : 0;
}

bool LogWindowEvent(kit::Window w, const kit::Event& e) {
  if (e.type == kit::Ev::kCreate) {
    SetSystemFont(w);
    if (!LoadLogView(w)) kit::WinDestroy(w);
    return true;
  }
  // The pane sees the event first; what it reports as handled goes no further.
  if (PaneWindowEvent(w, e, kLogClose, kLogRefresh)) return true;
  if (e.type == kit::Ev::kControl && e.id == kLogRefresh && !LoadLogView(w)) {
    kit::WinDestroy(w);
    return true;
  }
  // Reached after a successful refresh and after events nobody handled, giving the pane a chance
  // to page. Without a pane nothing happens.
  if (TextPane* pane = FindPane(w)) PanePage(w, *pane);
  return true;
}
