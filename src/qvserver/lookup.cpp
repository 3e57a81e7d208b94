// The look-ups of one job step: the printer in !p, the task in !x, the printer's memory
// in !m and the task program's section of the server's INI file. Names that came from a
// job card (outside input) must be in the database: a card may not name a device or a
// program, whatever SecurityLevel allows for the database's own rows.
#include "port/file.h"
#include "port/paths.h"
#include "qvserver/query_guard.h"
#include "qvserver/server.h"
#include "qvserver/server_state.h"
#include "runtime/pathutil.h"
#include "runtime/profile.h"
#include "runtime/strutil.h"

namespace {

std::string StarEmpty(const std::string& s) { return s == "*" ? std::string() : s; }

// SecurityLevel: empty means the most restrictive value, 1.
int SecurityLevel() {
  std::string v = ParamGet("SecurityLevel");
  // Callers only compare the result with 1: below it a name missing from the database may be taken
  // literally, from 1 up it is refused.
  return v.empty() ? 1 : std::atoi(v.c_str());
}

// The parameters are stored raw here; SubstituteTaskParms turns them into arguments later, once
// the printer and memory values are set too.
void TakeTaskRow(const JMDTask& row) {
  ParamSet("@TaskName", StarEmpty(Field(row.TaskName)));
  ParamSet("@WindowsClass", StarEmpty(Field(row.WindowsClass)));
  ParamSet("RawTaskParms", StarEmpty(Field(row.TaskParms)));
}

}  // namespace

// The order matters: LookupPrinter sets the @PrinterId that LookupManagedMemory reads, and
// SubstituteTaskParms builds the arguments LaunchTask runs. False means a look-up or the launch
// could not be carried out; a refused step returns true without launching.
bool proctask() {
  if (!Server().jmd) return false;
  bool refused = false;
  if (!LookupPrinter(refused)) return false;
  if (refused) return true;
  if (!LookupTask(refused)) return false;
  if (refused) return true;
  if (!LookupManagedMemory()) return false;
  SubstituteTaskParms();
  return LaunchTask();
}

// A refused step ran nothing, so its data file must not be disposed of as done.
static void RefuseStep(int message, const std::string& name) {
  Report(message, name);
  ParamSet("TaskFailed", "yes");
  // The first message of a job is kept; a later refusal does not overwrite it.
  if (ParamGet("SpawnMessage").empty()) ParamSet("SpawnMessage", MessageText(message, name));
}

bool LookupPrinter(bool& refused) {
  refused = false;
  GDBTable* p = Server().jmd->table[kJMDPrinters];
  std::string name = ParamGet("@PrinterName");
  // A card without -z leaves the "*" set by SetJobDefaults, so such a job ends up on the DEFAULT
  // row.
  if (name.empty() || name[0] == '*') {
    Info("Substituting DEFAULT for unknown printer name.");
    name = "DEFAULT";
    ParamSet("@PrinterName", name);
    // The name is now the server's own and no longer the card's, so the test for an unknown
    // printer below must not treat it as outside input.
    Server().cardPrinter = false;
  }
  QueryGuard q(GDBQueryStart(p, kPRPrinterName, name.c_str(), true));
  if (!q) return false;
  std::int32_t n = GDBQueryNext(q.get());
  if (n == 0) {
    if (SecurityLevel() < 1 && !Server().cardPrinter) {
      Info("Printer name '" + name + "' not in !p: assuming it is print device");
      ParamSet("@PhysicalDev", name);
      // Parameters outlive a step, so the previous printer's values are cleared. The empty
      // @PrinterId also makes LookupManagedMemory stop at 0.
      for (const char* k : {"@PrinterId", "RawPrintDirectorParms", "@MSTName", "@PrinterName"}) ParamSet(k, "");
      return true;
    }
    refused = true;
    RefuseStep(-324, name);
    return true;
  }
  JMDPrinter row;
  if (!GDBRowGet(p, n, &row)) {
    Info("proctask: GDBQueryNext returned row " + std::to_string(n) + " but RowGet failed");
    Report(-357, GDBTableShownName(p));
    return false;
  }
  std::string id = StarEmpty(Field(row.PrinterId));
  Info("Mapped printer name '" + name + "' to id '" + Field(row.PrinterId) + "' dev '" + Field(row.PhysicalDev) + "'");
  ParamSet("@PhysicalDev", Field(row.PhysicalDev));
  ParamSet("@PrinterId", id);
  ParamSet("RawPrintDirectorParms", StarEmpty(Field(row.PrintDirectorParms)));
  ParamSet("@MSTName", MstPathForPrinterId(id));
  return true;
}

bool LookupTask(bool& refused) {
  refused = false;
  GDBTable* x = Server().jmd->table[kJMDTasks];
  std::string id = ParamGet("@TaskId");
  QueryGuard q(GDBQueryStart(x, kTKTaskId, id.c_str(), true));
  if (!q) return false;
  std::int32_t n = GDBQueryNext(q.get());
  if (n != 0) {
    JMDTask row;
    if (!GDBRowGet(x, n, &row)) {
      Report(-357, GDBTableShownName(x));
      return false;
    }
    // A task name starting with "*" ends the step with nothing launched. Unlike RefuseStep, this
    // leaves TaskFailed as it was.
    if (row.TaskName[0] == '*') {
      refused = true;
      Report(-312, id);
      return true;
    }
    TakeTaskRow(row);
  } else {
    if (SecurityLevel() >= 1 || Server().cardTask) {
      refused = true;
      RefuseStep(-325, id);
      return true;
    }
    Info("TaskId '" + id + "' not in !x: assuming task id is task name");
    ParamSet("@TaskName", id);
    // The id itself serves as the program; the QvDefParm row lends only its window class and
    // parameters, and its own TaskName is not used.
    QueryGuard d(GDBQueryStart(x, kTKTaskId, "QvDefParm", true));
    if (!d) return false;
    std::int32_t m = GDBQueryNext(d.get());
    if (m == 0) {
      Report(-368);
      return true;
    }
    JMDTask row;
    if (!GDBRowGet(x, m, &row)) {
      Report(-357, GDBTableShownName(x));
      return false;
    }
    ParamSet("@WindowsClass", StarEmpty(Field(row.WindowsClass)));
    ParamSet("RawTaskParms", StarEmpty(Field(row.TaskParms)));
  }
  // Needs @TaskName from either branch above; the log and INI names copied below are set by this
  // call.
  ReadTaskIni(ParamGet("@TaskName"));
  ParamSet("@LogFileName", ParamGet("TaskLogFileName"));
  ParamSet("@IniFileName", ParamGet("TaskIniFileName"));
  return true;
}

bool ReadTaskIni(const std::string& taskName) {
  std::string section(PathFindFileName(taskName));
  char buffer[261];
  // The odd default tells a missing key from an empty one. For "bin/print.exe" section "print.exe"
  // is tried first, and only if it has no ExePath does "print" take over, for all the keys read
  // below as well.
  int found = ProfileGetString(section, "ExePath", " !!!&&&NOTINLIST@#$@$#", buffer, sizeof buffer);
  std::string exe = found >= 0 ? std::string(buffer) : std::string();
  if (exe == " !!!&&&NOTINLIST@#$@$#") {
    PathRemoveExtension(section);
    exe = ProfileGetString(section, "ExePath", "", 261);
  }
  ParamSet("TaskExePath", exe.empty() ? exe : port::MapPath(exe));
  ParamSet("TaskIniFileName", ProfileGetString(section, "IniFileName", "", 261));
  ParamSet("TaskLogFileName", ProfileGetString(section, "LogFileName", ParamGet("LogFile"), 261));
  std::string timeout = ProfileGetString(section, "TimeoutValue", "", 32);
  // A missing and an empty timeout both become 60.
  ParamSet("@TimeoutValue", timeout.empty() ? "60" : timeout);
  ParamSet("@ServerName", ParamGet("ServerName"));
  return true;
}

bool LookupManagedMemory() {
  // Set first, so that a printer without an id or a memory row does not inherit the amount of an
  // earlier step.
  ParamSet("@ManagedMem", "0");
  std::string id = ParamGet("@PrinterId");
  if (id.empty()) return true;
  GDBTable* m = Server().jmd->table[kJMDManagedMemory];
  QueryGuard q(GDBQueryStart(m, kMMPrinterId, id.c_str(), true));
  if (!q) return false;
  std::int32_t n = GDBQueryNext(q.get());
  if (n == 0) return true;
  JMDManagedMemory row;
  if (!GDBRowGet(m, n, &row)) {
    Report(-357, GDBTableShownName(m));
    return false;
  }
  ParamSet("@ManagedMem", std::to_string(row.Amount));
  return true;
}

std::string MstPathForPrinterId(std::string_view id) {
  if (id.empty()) return {};
  std::string dir = ParamGet("MSTPath");
  std::string name(id);
  // The 5 covers a separator and ".mst". With a directory of 20 characters the name gets 233, and
  // 20+1+233+4 makes 258. From 253 characters up the room is 0, as the unsigned subtraction would
  // otherwise wrap.
  std::size_t room = 258 > dir.size() + 5 ? 258 - dir.size() - 5 : 0;
  name = Cut(name, room);
  // An id is a name inside MSTPath, never a path of its own.
  for (char& c : name)
    if (c == '/' || c == '\\') c = '_';
  // Replacing separators leaves these two names intact, and they would still lead to a directory.
  if (name == "." || name == "..") name = "_";
  std::string path = dir;
  if (!path.empty() && !PathIsSeparator(path.back())) path += kPathSeparator;
  path += name;
  // An id with its own extension keeps it: "P1" gives "P1.mst", "P1.abc" stays as it is.
  if (PathFindExtension(name) == std::string::npos) path += ".mst";
  return path;
}
