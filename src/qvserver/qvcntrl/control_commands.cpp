/*
 * Carries out the console's commands on the job server and the e-mail agent of the current
 * instance. A command first makes sure the instance INI opens and then looks at the state of the
 * process. Reload, pause, resume and shutdown travel to the server as a control file followed by a
 * kick, while the agent is stopped by a marker file in its data directory. Starting goes through
 * the launcher or the remote-control calls. The printer reload first runs a dialog that hands its
 * choices back in a structure owned by the caller.
 */
#include "qvserver/qvcntrl/control_commands.h"

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "jobdb/gdb_query.h"
#include "port/file.h"
#include "port/paths.h"
#include "qvserver/qvcntrl/console.h"
#include "qvserver/qvcntrl/control_jobs.h"
#include "qvserver/qvcntrl/editor_messages.h"
#include "qvserver/qvcntrl/field_filters.h"
#include "qvserver/qvcntrl/instances.h"
#include "qvserver/qvcntrl/jmd_editor.h"
#include "qvserver/qvcntrl/jmd_resources.h"
#include "qvserver/qvcntrl/messages.h"
#include "qvserver/qvcntrl/msgbox.h"
#include "qvserver/qvcntrl/remote_control.h"
#include "qvserver/qvcntrl/resources.h"
#include "qvserver/qvcntrl/run_command.h"
#include "runtime/profile.h"
#include "runtime/strutil.h"

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kFormLength = 81;

// The instance INI must open: message 144 otherwise.
bool InstanceIniOpens() {
  // Opening the file is just a test; the handle closes at once. SendCommand and StartProgram use
  // CurrentInstance() without testing it, so the commands call this ahead of them.
  const ConsoleInstance* inst = CurrentInstance();
  const std::string ini = CurrentInstanceIni();
  if (!ini.empty() && port::File::Open(ini, "r")) return true;
  MsgWarnArgs(kMsgInstanceIniMissing, PathShortened(inst ? inst->iniPath : std::string()));
  return false;
}

void Info(int n) { MsgBoxShow(ConsoleMsgText(n), false); }

std::string ConsoleIniName() { return fs::path(ProfileGetFileName()).filename().string(); }

// Writes the command's control file with its template, kicks the server and confirms.
void SendCommand(const char* word, int confirmation, const ReloadRequest* reload) {
  std::vector<std::string> templ;
  // Shutdown alone looks for a template in the instance INI first; without one there, and for the
  // other commands, the template comes from the console's own INI. If that gives none either, no
  // control file is written.
  if (std::strcmp(word, kCmdWordShutDown) == 0) templ = ControlTemplate(CurrentInstanceIni());
  if (templ.empty()) templ = ControlTemplate(ProfileGetFileName());
  if (templ.empty()) {
    MsgWarnArgs(kMsgNoTemplate, "QVCNTRLJOB", ConsoleIniName());
    return;
  }
  const std::string dir = ControlDirectory();
  if (dir.empty()) return;
  if (WriteControlJob(word, dir, templ, reload).empty()) return;
  // A failed kick leaves the file: the server finds it on its next look all the same.
  SendKick(CurrentInstance()->name, false);
  Info(confirmation);
}

// The server's state against what the command needs; false after the message.
bool StatusAllows(ServerStatus s, bool whenPaused, bool whenRunning, int pausedMsg, int runningMsg) {
  // An unknown state refuses without a message here. Callers pass 0 for the message of a state
  // they allow, as it is not shown: resume gives (true, false, 0, kMsgServerNotPaused), so a
  // running server brings up that last message.
  switch (s) {
    case ServerStatus::kUnknown: return false;
    case ServerStatus::kStopped: MsgWarn(kMsgServerNotRunning); return false;
    case ServerStatus::kPaused:
      if (!whenPaused) MsgWarn(pausedMsg);
      return whenPaused;
    case ServerStatus::kRunning:
      if (!whenRunning) MsgWarn(runningMsg);
      return whenRunning;
  }
  return false;
}

bool UseLauncher() {
  const std::string v = ProfileGetString("Options", "UseLauncher", " ", 8);
  return !v.empty() && (v[0] == 'y' || v[0] == 'Y');
}

// The directory key of the instance INI as a directory of this machine; message 189.
bool ExeDirectoryUsable(const char* section) {
  const ConsoleInstance* inst = CurrentInstance();
  const std::string value = InstanceIniValue(inst->iniPath, section, "ExePath", 1024);
  std::error_code ec;
  if (value.size() < 2 || !fs::is_directory(InstanceLocalPath(value), ec)) {
    MsgWarnArgs(kMsgDirKeyUnusable, section, PathShortened(inst->iniPath));
    return false;
  }
  return true;
}

// Start by the launcher, remotely or here (in the program directory).
void StartProgram(bool emailAgent) {
  const std::string& name = CurrentInstance()->name;
  const bool remote = (GetRemoteFlags(name) & kRemoteAccessOn) != 0;
  // The agent's own failure message is for a local start; with remote access on, both programs
  // share the server's.
  const int failed = emailAgent && !remote ? kMsgEmailStartFailed : kMsgServerStartFailed;
  // The launcher starts what it is named: only plain instance names reach it.
  if (!InstanceNamePlain(name)) {
    MsgWarn(failed);
    return;
  }
  if (UseLauncher()) {
    // The suffix tells the two programs of an instance apart: PROD for the server, PROD\QvEmio for
    // its agent. The directory and spawn steps below are skipped on this path.
    SendLauncherRequest(emailAgent ? name + "\\QvEmio" : name);
    return;
  }
  std::error_code ec;
  // The working directory belongs to the whole process, so it is remembered here and put back
  // after the start. A remote start leaves it alone and skips the ExePath check, which looks for a
  // directory on this machine.
  const fs::path saved = fs::current_path(ec);
  if (!remote) {
    const char* section = emailAgent ? "QVEMIO" : "Paths";
    if (!ExeDirectoryUsable(section)) return;
    const std::string exe = InstanceLocalPath(InstanceIniValue(CurrentInstance()->iniPath, section, "ExePath", 1024));
    fs::current_path(exe, ec);
    if (ec) {
      MsgWarnArgs(kMsgChdirFailed, PathShortened(exe));
      return;
    }
  }
  SetSpawnMinimized(1);
  const int result = emailAgent ? RemoteStartEmailAgent(name) : RemoteStartServer(name);
  SetSpawnMinimized(0);
  if (!remote) fs::current_path(saved, ec);
  if (result != kRemoteOk) MsgWarn(failed);
}

// Lives on CmdReloadPrinter's stack and reaches the dialog as a long. The accepted flag stays
// false on Cancel, on close and when the printer list could not be filled.
struct ReloadDialogData {
  ReloadRequest request;
  bool accepted = false;
};

}  // namespace

// Gives the number of printers listed, or -1 after a message. Rows may already stand in the list
// when a later one fails, so the caller drops the dialog on a negative result.
int FillPrinterList(kit::Window dialog, int list) {
  JMDTables* jmd = JMDEditorOpen();
  if (!jmd) {
    MsgWarn(kMsgPrinterDbNotOpened);
    return -1;
  }
  GDBTable* printers = jmd->table[kJMDPrinters];
  GDBQuery* q = GDBQueryStart(printers, kPRPrinterName, nullptr, false);
  int count = 0;
  bool failed = q == nullptr;
  JMDPrinter row{};
  for (std::int32_t n = q ? GDBQueryNext(q) : 0; n != 0; n = GDBQueryNext(q)) {
    if (!GDBRowGet(printers, n, &row)) {
      failed = true;
      break;
    }
    char line[16];
    // The name is cut or padded to nine characters, so LASER1 gets three blanks; the OK branch of
    // ReloadPrinterEvent trims them off again.
    std::snprintf(line, sizeof line, "%-9.9s", row.PrinterName);
    kit::ListAdd(dialog, list, line);
    ++count;
  }
  // Query and database are released here on success and failure alike, before any result message
  // is shown.
  if (q) GDBQueryStop(q);
  JMDEditorClose();
  if (failed) {
    MsgWarn(kMsgPrinterRowUnread);
    return -1;
  }
  if (count == 0) {
    Info(kMsgNoPrinters);
    return -1;
  }
  return count;
}

bool ReloadPrinterEvent(kit::Window w, const kit::Event& e) {
  auto* data = reinterpret_cast<ReloadDialogData*>(kit::WinGetData(w));
  if (e.type == kit::Ev::kCreate) {
    DialogTitleFill(w);
    if (FillPrinterList(w, kReloadList) < 0) {
      kit::WinDestroy(w);
      return true;
    }
    kit::ListSelect(w, kReloadList, 0);
    kit::CtlSetFocus(w, kReloadList);
    return true;
  }
  if (e.type == kit::Ev::kClose) {
    kit::WinDestroy(w);
    return true;
  }
  if (e.type != kit::Ev::kControl) return true;
  switch (e.id) {
    case kReloadAllPrinters:
    case kReloadAllForms: {
      // A click toggles the box; "all" leaves nothing to choose in its field.
      const bool all = !kit::CtlChecked(w, e.id);
      kit::CtlSetChecked(w, e.id, all);
      kit::CtlEnable(w, e.id == kReloadAllPrinters ? kReloadList : kReloadForm, !all);
      break;
    }
    case kReloadForm:
      FieldCapLength(w, kReloadForm, kFormLength + 1);
      break;
    case kIdOk: {
      // The request is put together in a local and moved out after the last check, so a refused
      // entry changes nothing the caller sees.
      ReloadRequest r;
      if (kit::CtlChecked(w, kReloadAllPrinters)) {
        r.printers = {"*"};
      } else {
        for (int i : kit::ListSelection(w, kReloadList)) {
          std::string name = kit::ListGet(w, kReloadList, i);
          StrTrim(name);
          r.printers.push_back(name);
        }
      }
      // No printer chosen is no request: the user picks one or cancels.
      if (r.printers.empty()) {
        kit::Beep();
        kit::CtlSetFocus(w, kReloadList);
        break;
      }
      r.form = kit::CtlChecked(w, kReloadAllForms) ? std::string("*") : kit::CtlGetText(w, kReloadForm).substr(0, kFormLength);
      // A line break would put a line of the user's into the control file's commands.
      const bool control = std::any_of(r.form.begin(), r.form.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; });
      // An empty form name or one that begins with a blank is refused too. The cast to unsigned
      // char above keeps bytes over 0x7F from counting as negative and so as control characters.
      if (r.form.empty() || r.form[0] == ' ' || control) {
        MsgWarn(kMsgNoFormName);
        kit::CtlSetFocus(w, kReloadForm);
        break;
      }
      data->request = std::move(r);
      data->accepted = true;
      kit::WinDestroy(w);
      break;
    }
    case kIdCancel:
      kit::WinDestroy(w);
      break;
    default:
      break;
  }
  return true;
}

void CmdReloadPrinter(kit::Window w) {
  if (!JmdCheckSaved() || !InstanceIniOpens()) return;
  // The state is checked before the dialog opens, so nobody fills it in for a server that is not
  // running.
  if (!StatusAllows(GetServerStatus(), true, true, 0, 0)) return;
  ReloadDialogData data;
  if (kit::DialogRun(ReloadPrinterRes(), w, ReloadPrinterEvent, reinterpret_cast<long>(&data)) != 0) {
    MsgWarn(kMsgDialogNotCreated);
    return;
  }
  if (data.accepted) SendCommand(kCmdWordPrinterReload, kMsgReloadPrinterSent, &data.request);
}

void CmdReloadJobTable(kit::Window) {
  if (!JmdCheckSaved() || !InstanceIniOpens()) return;
  if (StatusAllows(GetServerStatus(), true, true, 0, 0)) SendCommand(kCmdWordJobTableReload, kMsgReloadJobsSent, nullptr);
}

void CmdPauseServer(kit::Window) {
  if (!InstanceIniOpens()) return;
  if (StatusAllows(GetServerStatus(), false, true, kMsgServerPaused, 0)) SendCommand(kCmdWordPause, kMsgPauseSent, nullptr);
}

void CmdResumeServer(kit::Window) {
  if (!InstanceIniOpens()) return;
  if (StatusAllows(GetServerStatus(), true, false, 0, kMsgServerNotPaused))
    SendCommand(kCmdWordResume, kMsgResumeSent, nullptr);
}

void CmdShutDownServer(kit::Window) {
  if (!InstanceIniOpens()) return;
  if (StatusAllows(GetServerStatus(), true, true, 0, 0)) SendCommand(kCmdWordShutDown, kMsgShutdownSent, nullptr);
}

void CmdStartServer(kit::Window) {
  if (!JmdCheckSaved() || !InstanceIniOpens()) return;
  const ServerStatus s = GetServerStatus();
  // StatusAllows does not fit here, since it refuses a stopped server, the very state a start
  // needs. An unknown state does not block the start either.
  if (s == ServerStatus::kPaused || s == ServerStatus::kRunning) {
    MsgWarn(kMsgServerRunning);
    return;
  }
  StartProgram(false);
}

void CmdStartEmailAgent(kit::Window) {
  if (!InstanceIniOpens()) return;
  if (IsEmailAgentRunning()) {
    MsgWarn(kMsgEmailRunning);
    return;
  }
  StartProgram(true);
}

void CmdStopEmailAgent(kit::Window) {
  if (!InstanceIniOpens()) return;
  if (!IsEmailAgentRunning()) {
    MsgWarn(kMsgEmailNotRunning);
    return;
  }
  const ConsoleInstance* inst = CurrentInstance();
  const std::string agentIni = InstanceIniValue(inst->iniPath, "QVEMIO", "IniFileName", 1024);
  if (agentIni.size() < 2) {
    MsgWarnArgs(kMsgKeyMissing, "QVEMIO", PathShortened(inst->iniPath), "IniFileName");
    return;
  }
  // DataPath comes from the agent's own INI, which the instance INI names under [QVEMIO]
  // IniFileName; a value under two characters at either step ends the command with a message
  // naming the key.
  const std::string data = ProfileGetString("Paths", "DataPath", "", 1024, InstanceLocalPath(agentIni).c_str());
  if (data.size() < 2) {
    MsgWarnArgs(kMsgKeyMissing, "Paths", PathShortened(agentIni), "DataPath");
    return;
  }
  std::string dir = InstanceLocalPath(data);
  if (dir.back() != '/') dir += '/';
  port::File stop = port::File::Open(dir + "stopread.msg", "w");
  // The marker gets no content. Closing is tested too, since an error may first show there, and
  // the file has to exist before the agent is kicked.
  if (!stop || !stop.Close()) {
    MsgWarnArgs(kMsgFileNotOpened, "stopread.msg");
    return;
  }
  SendKick(inst->name, true);
  Info(kMsgEmailStopSent);
}
