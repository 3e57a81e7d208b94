// Steering a job server instance: control files written into its control directory, the
// kick on its wake socket, the launcher request, and the server's state read from its
// status file.
//
// A control file is made from the template section [QVCNTRLJOB]: each key's value, in the
// order the keys stand, gives one line:
//
//   value             line(s) written
//   "!CommandString"  the command word ("Pause Server", ...)
//   "!LogicalPrinter" printer reload only: one line per printer, or "*"; else none
//   "!MDFFileName"    printer reload only: the form file name, or "*"; else none
//   "!SystemDate"     local date "%y%m%d"
//   "!SystemTime"     local time "%H:%M:%S"
//   "!RequestorID"    "QVCNTRL"
//   anything else     the value as it stands
//
// The file is written whole under a temporary name in the control directory that the
// server never takes (it starts with a dot, so matches neither "qv*.msg*" nor
// "stopserv.msg*"), held open and synced, and only then renamed to "qvctrlNN.msg" (the
// first free number, the next one when another console took it meanwhile) or
// "stopserv.msg" without replacing a file: the server reads whole files only, and two
// consoles never overwrite each other's command.
#pragma once

#include <ctime>
#include <string>
#include <string_view>
#include <vector>

enum class ServerStatus { kUnknown = 0, kStopped = 1, kPaused = 2, kRunning = 3 };

// What the Reload Printer dialog asks for.
struct ReloadRequest {
  std::vector<std::string> printers;  // {"*"} for all
  std::string form;                   // "*" for all
};

inline constexpr char kCmdWordPrinterReload[] = "Printer Reload";
inline constexpr char kCmdWordJobTableReload[] = "Job Table Reload";
inline constexpr char kCmdWordShutDown[] = "Shut Down Server";
inline constexpr char kCmdWordPause[] = "Pause Server";
inline constexpr char kCmdWordResume[] = "Resume Server";

// The text of a control file from the template's values.
std::string ControlJobText(const std::vector<std::string>& templateValues, std::string_view command,
                           const ReloadRequest* reload, const std::tm& now);

// The values of [QVCNTRLJOB] of an INI file (or of its text) in key order; empty when it
// has no such section.
std::vector<std::string> ControlTemplate(const std::string& iniFile);
std::vector<std::string> ControlTemplateParse(std::string_view iniText);

// The instance's INI as a file of this machine ("" without a current instance).
std::string CurrentInstanceIni();
ServerStatus GetServerStatus();
// The same state without a word: unknown where GetServerStatus shows why (no StatusFile in
// the instance INI, a status file that does not open). For menus, which ask on a timer.
ServerStatus ServerStatusQuiet();
// True when the instance's server is on this machine and was killed: its wake socket is
// there and nobody listens on it. A status file it left says nothing of a server that runs.
bool InstanceServerGone(const std::string& instance);
bool IsEmailAgentRunning();
// The control directory of the current instance: [Paths] ControlPath when it names a
// directory, else DataPath (messages 167, 302 and "" when that fails).
std::string ControlDirectory();

// Writes the control file into dir: "stopserv.msg" for shutdown, else the first free
// "qvctrlNN.msg". The full name written, or "" after a message (147, 149, 155, 158).
std::string WriteControlJob(std::string_view command, const std::string& dir, const std::vector<std::string>& templ,
                            const ReloadRequest* reload);

// Wakes the server (or its e-mail agent) of the instance: a connection to its wake socket,
// closed at once. Message 299 when nobody accepted it within the wait, 300 on any other
// failure.
bool SendKick(const std::string& instance, bool emailAgent);
// Hands the text and its NUL to the launcher (messages 298, 299).
bool SendLauncherRequest(const std::string& text);

// The waits of the kick and the launcher, in milliseconds (tests shorten them).
void SetControlWaits(int kickMs, int launcherMs);
