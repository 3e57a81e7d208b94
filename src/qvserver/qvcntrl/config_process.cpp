// The process list of "Configure Orbanel and Agents" and the choice of the editor for a
// process: an external command, or the console's own dialog.
#include <cstring>
#include <fstream>

#include "qvserver/qvcntrl/config_editors.h"
#include "qvserver/qvcntrl/console.h"
#include "qvserver/qvcntrl/console_msg.h"
#include "qvserver/qvcntrl/help.h"
#include "qvserver/qvcntrl/instances.h"
#include "qvserver/qvcntrl/key_fields.h"
#include "qvserver/qvcntrl/messages.h"
#include "qvserver/qvcntrl/monitor.h"
#include "qvserver/qvcntrl/msgbox.h"
#include "qvserver/qvcntrl/remote_control.h"
#include "qvserver/qvcntrl/resources.h"
#include "qvserver/qvcntrl/resources_views.h"
#include "qvserver/qvcntrl/run_command.h"
#include "qvserver/qvcntrl/view_messages.h"
#include "runtime/cmdline.h"
#include "runtime/profile.h"
#include "runtime/strutil.h"

namespace {

std::string InstanceIni() { return CurrentInstance() ? InstanceIniFile(CurrentInstance()->name) : std::string(); }
std::string InstanceIniShort() { return PathShortened(CurrentInstance() ? CurrentInstance()->iniPath : std::string()); }

std::vector<std::string> ProcessKeys(const std::string& ini) { return IniSectionKeys("Processes", ini); }

std::string ProcessValue(const std::string& ini, const std::string& key) {
  return ProfileGetString("Processes", key, " ", 1024, ini.c_str());
}

// False after its message when the dialog closes at once.
bool ProcessListFill(kit::Window w) {
  const std::string ini = InstanceIni();
  const bool readable = !ini.empty() && std::ifstream(ini).is_open();
  std::vector<std::string> keys;
  if (!readable) {
    // An unreadable INI still leaves the dialog open with the console's own entry, so that entry
    // can be chosen; a readable INI without [Processes] keys closes it.
    MsgWarnArgs(kMsgConfigNotReadable, InstanceIniShort());
  } else {
    keys = ProcessKeys(ini);
    if (keys.empty()) {
      MsgWarnArgs(kMsgSectionEmpty, "Processes", InstanceIniShort());
      return false;
    }
  }
  // The console's entry must stay row 0: ProcessChosen takes index 0 for it without looking at its
  // text.
  kit::ListAdd(w, kProcList, ConsoleMsgText(kMsgConsoleEntry));
  const bool remote = CurrentInstance() && (GetRemoteFlags(CurrentInstance()->name) & kRemoteOtherNode);
  if (!remote)
    for (const std::string& key : keys) kit::ListAdd(w, kProcList, ProcessDisplayName(ProcessValue(ini, key)));
  kit::ListSelect(w, kProcList, 0);
  return true;
}

// The rows hold display names, not ids, so the key is found again by shortening each [Processes]
// value as ProcessListFill did and comparing. Of keys with equal display names the first in the
// section is opened. The chosen text is copied before WinDestroy, since the list goes with the
// window.
void ProcessChosen(kit::Window w) {
  const int index = kit::ListFirstSelected(w, kProcList);
  if (index < 0) return;
  if (index == 0) {
    kit::WinDestroy(w);
    if (kit::DialogRun(InstanceConfigRes(), kit::TaskWindow(), InstanceConfigEvent) != 0) MsgWarn(kMsgConfigNotOpened);
    return;
  }
  const std::string chosen = kit::ListGet(w, kProcList, index);
  const std::string ini = InstanceIni();
  for (const std::string& key : ProcessKeys(ini)) {
    if (ProcessDisplayName(ProcessValue(ini, key)) != chosen) continue;
    kit::WinDestroy(w);
    ProcessEditConfig(key);
    return;
  }
}

// Runs the external editor with the console disabled but redrawn; message 187 when it
// ends with an error.
void RunExternalEditor(const std::string& format, const std::string& file) {
  const std::vector<std::string> argv = EditCommandArgs(format, file);
  kit::WinEnable(kit::TaskWindow(), false);
  SetSpawnMinimized(0);
  const int code = RunArgvAndWait(argv);
  kit::WinEnable(kit::TaskWindow(), true);
  // The format is filled as one text here, for reading in the message; the command itself was run
  // from argv.
  if (code != 0) MsgWarnArgs(kMsgEditorFailed, ConsoleFormat(format, {file}));
}

void RunEditorDialog(const kit::WindowRes& res, kit::Handler handler) {
  if (kit::DialogRun(res, kit::TaskWindow(), std::move(handler)) != 0) MsgWarn(kMsgConfigNotOpened);
}

}  // namespace

// Each brand is tried once, in list order, against what the ones before it left. "Vorlane Orvex
// Orbanel Server" becomes "Server", while "Orvex Orbanel Vorlane Server" keeps "Vorlane Server"
// because that brand was tried first. The space ending each brand keeps a name that is just
// "Vorlane" whole.
std::string ProcessDisplayName(std::string value) {
  for (const char* brand : {"Vorlane ", "Vantrel Quorral ", "Orvex Orbanel "}) {
    const std::size_t n = std::strlen(brand);
    if (value.size() >= n && StrEqualNoCase(std::string_view(value).substr(0, n), brand)) value.erase(0, n);
  }
  return value;
}

std::vector<std::string> EditCommandArgs(const std::string& format, const std::string& file) {
  std::vector<std::string> tokens;
  // Splitting comes before the file name goes in, so blanks in the name cannot make more
  // arguments: "edit -f %s" with "/a b/q.ini" gives "edit", "-f" and "/a b/q.ini". A format that
  // cannot be split gives an empty vector.
  if (CmdLineTokenize(format, tokens) != 0) return {};
  // The file name fills the one "%s" inside its own argument, whatever it holds.
  bool filled = false;
  for (std::string& t : tokens) {
    const bool here = !filled && t.find("%s") != std::string::npos;
    // Tokens not chosen for the file are formatted without arguments, so a later "%s" stays as it
    // is and "%%" becomes "%". The limit of 4096 replaces the default 1023, which could cut a long
    // path.
    t = here ? ConsoleFormat(t, {file}, 4096) : ConsoleFormat(t, {}, 4096);
    filled = filled || here;
  }
  return tokens;
}

void ProcessEditConfig(const std::string& processId) {
  const std::string ini = InstanceIni();
  std::string file;
  if (StrEqualNoCase(processId, "QVSERVER")) {
    file = ini;
  } else {
    const std::string setting = ProfileGetString(processId, "IniFileName", " ", 256, ini.c_str());
    if (setting.size() >= 2) file = InstanceLocalPath(setting);
  }
  // A setting under two characters, such as the one-blank default, leaves file empty and ends in
  // this message.
  if (file.size() < 2) {
    MsgWarnArgs(kMsgKeyMissing, processId, InstanceIniShort(), "IniFileName");
    return;
  }
  const std::string editor = ProfileGetString(processId, "EditCfgRtn", "", 256, ini.c_str());
  if (!editor.empty()) return RunExternalEditor(editor, file);
  // By this line an editor named by EditCfgRtn has taken over, even for the processes that have a
  // dialog. The file must be set before the dialog runs, because its handler reads EditedFile() as
  // early as create.
  SetEditedFile(file);
  if (processId == "QVSERVER") RunEditorDialog(ServerConfigRes(), ServerConfigEvent);
  else if (processId == "QVEMIO") RunEditorDialog(EmailConfigRes(), EmailConfigEvent);
  else if (processId == "QVMERGE") RunEditorDialog(MergeConfigRes(), MergeConfigEvent);
  else MsgWarnArgs(kMsgKeyMissing, processId, InstanceIniShort(), "EditCfgRtn");
}

void OpenConfigureDialog() {
  if (kit::DialogRun(ProcessListRes(), kit::TaskWindow(), ProcessListEvent) != 0) MsgWarn(kMsgDialogNotCreated);
}

bool ProcessListEvent(kit::Window w, const kit::Event& e) {
  if (CloseOrForget(w, e)) return true;
  switch (e.type) {
    case kit::Ev::kCreate:
      kit::WinSetTitle(w, ConsoleMsgText(kMsgConfigureTitle));
      kit::CtlSetText(w, kIdOk, ConsoleMsgText(kMsgConfigureButton));
      if (!ProcessListFill(w)) kit::WinDestroy(w);
      break;
    case kit::Ev::kControl:
      if (e.id == kIdOk || (e.id == kProcList && e.doubleClick)) ProcessChosen(w);
      else if (e.id == kIdCancel) kit::WinDestroy(w);
      break;
    default:
      break;
  }
  return true;
}
