// Job step dispatch: the rows of !f for the job name (or, when reloading, for the form)
// become task runs, in the order the query gives, with NumTasksToSkip skipping rows and
// OnErrorFlag "s" ending the job after a failed step.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <vector>

#include "jobdb/vlist.h"
#include "port/file.h"
#include "qvserver/query_guard.h"
#include "qvserver/server.h"
#include "qvserver/server_state.h"
#include "qvserver/step_files.h"
#include "runtime/pathutil.h"
#include "runtime/strutil.h"

namespace {

bool IsStar(const std::string& s) { return s == "*"; }

void SetInFile(const std::string& path) {
  ParamSet("@InFile", path);
  ParamSet("@InFileBase", PathGetBaseName(path));
  std::string dir = PathGetDirectory(path);
  ParamSet("@InFilePath", dir);
  ParamSet("@InFileExt", PathGetExtension(path));
}

char Upper(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }

}  // namespace

std::string TempDataFileName(char letter) {
  std::string why;
  const std::string dir = StepFilesDir(why);
  return dir.empty() ? std::string() : dir + "QvServer.TF" + std::string(1, Upper(letter));
}

bool DispatchJobSteps(bool reload, bool firstOnly) {
  ServerState& s = Server();
  if (!s.jmd) return false;
  if (reload && !LaunchTableOpen()) return false;
  struct CloseTable {
    bool on;
    ~CloseTable() {
      if (on) LaunchTableClose();
    }
  } closer{reload};

  std::string jobName = Cut(ParamGet("@JobName"), 52);
  std::string mdf = Cut(ParamGet("@MDFName"), 82);
  std::string printer = Cut(ParamGet("@PrinterName"), 261);
  bool jobPrinterFromCard = s.cardPrinter;
  Info("Scanning !f for candidates");
  GDBTable* f = s.jmd->table[kJMDJobSteps];
  VListClearLastError();
  QueryGuard q(GDBQueryStart(f, reload ? kJSMDFName : kJSFormName, reload ? mdf.c_str() : jobName.c_str(), true));
  if (!q) {
    // Its index goes to the temporary directory, which may be full: the file stays in the
    // collector for the server a supervisor starts again.
    const int error = VListLastSystemError();
    Report(-396, GDBTableName(f), std::string(error != 0 ? std::strerror(error) : "its index could not be built"));
    s.databaseFault = true;
    return false;
  }
  // The rows first, so that a step knows whether another can follow it.
  std::vector<JMDJobStep> rows;
  for (std::int32_t n; (n = GDBQueryNext(q.get())) != 0;) {
    JMDJobStep row;
    if (!GDBRowGet(f, n, &row)) {
      Report(-357, GDBTableShownName(f));
      s.databaseFault = true;
      return false;
    }
    rows.push_back(row);
  }
  if (GDBQueryFailed(q.get())) {
    Report(-357, GDBTableShownName(f));
    s.databaseFault = true;
    return false;
  }
  auto candidate = [&](const JMDJobStep& row) {
    std::string taskId = Field(row.TaskId), rowPrinter = Field(row.PrinterName);
    bool loadP = std::tolower(static_cast<unsigned char>(row.LoadFlag)) == 'p';
    bool modeOk = !reload || (loadP && StrEqualNoCase(taskId, "QvMerge"));
    bool printerOk = IsStar(rowPrinter) || IsStar(printer) || StrEqualNoCase(rowPrinter, printer);
    return modeOk && printerOk;
  };
  int skip = 0;
  bool anyCandidate = false;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const JMDJobStep& row = rows[i];
    std::string taskId = Field(row.TaskId), rowPrinter = Field(row.PrinterName);
    if (skip > 0) {
      Report(-378, taskId, Field(row.FormName));
      --skip;
      continue;
    }
    if (!candidate(row)) continue;
    anyCandidate = true;
    // The job's last step: a server started after a crash may take its success for the
    // job's (inflight.h). A job card handler's success only starts the job.
    s.lastStep = !reload && !StrEqualNoCase(taskId, "QvNoJob") &&
                 std::none_of(rows.begin() + static_cast<std::ptrdiff_t>(i) + 1, rows.end(), candidate);
    ParamSet("@MDFName", Field(row.MDFName));
    ParamSet("@TaskId", reload ? "QvRefresh" : (taskId.empty() || IsStar(taskId)) ? "DEFAULT" : taskId);
    // The printer in use came from the card only when the row leaves it open.
    s.cardPrinter = IsStar(rowPrinter) && !IsStar(printer) && jobPrinterFromCard;
    ParamSet("@PrinterName", !IsStar(rowPrinter) ? rowPrinter : !IsStar(printer) ? printer : "DEFAULT");
    ParamSet("@LoadFlag", row.LoadFlag ? std::string(1, row.LoadFlag) : std::string());
    ParamSet("@Macro#", std::to_string(row.MacroNum));
    if (std::string pre = Field(row.PreambleName); !IsStar(pre)) ParamSet("@PreambleName", pre);
    char in = row.InFile, out = row.OutFile;
    bool inLetter = in != 0 && in != '*';
    if (std::string why; (inLetter || (out != 0 && out != '*')) && StepFilesDir(why).empty()) {
      Report(-353, why);
      ParamSet("TaskFailed", "yes");
      if (ParamGet("SpawnMessage").empty()) ParamSet("SpawnMessage", MessageText(-353, why));
      return true;
    }
    SetInFile(inLetter ? TempDataFileName(in) : ParamGet("@DataFile"));
    if (out != 0 && out != '*') {
      std::string name = TempDataFileName(out);
      ParamSet("@OutFile", name);
      NVListSet(s.tempFiles.get(), name, "1");
    } else {
      ParamSet("@OutFile", "");
    }
    if (!reload && inLetter && !port::FileExists(TempDataFileName(in))) {
      Report(-375, std::string(1, Upper(in)));
      ParamSet("TaskFailed", "yes");
    } else if (!proctask()) {
      return false;
    }
    if (!reload && std::tolower(static_cast<unsigned char>(row.OnErrorFlag)) == 's' && ParamIsYes("TaskFailed"))
      return true;
    if (firstOnly) return true;
    skip = ParamInt("NumTasksToSkip");
  }
  if (anyCandidate) return true;
  if (reload) {
    Report(-360, ParamGet("@MDFName"));
    ParamSet("TaskFailed", "yes");
    return true;
  }
  Info("No match - assuming form name is MDF name");
  s.lastStep = !StrEqualNoCase(ParamGet("@TaskId"), "QvNoJob");
  ParamSet("@MDFName", ParamGet("@JobName"));
  SetInFile(ParamGet("@DataFile"));
  ParamSet("@OutFile", "");
  // A job name the database does not know whose step is then refused (its printer or
  // task not in the database) is named first: its report begins with the job, then why.
  // A task that ran and failed says what it could not find itself.
  // A file without a card is the QvNoJob task's; rows of the job for other printers than
  // the card's are the job's, not for its printer.
  const bool noCard = StrEqualNoCase(ParamGet("@TaskId"), "QvNoJob");
  const bool failedBefore = ParamIsYes("TaskFailed");
  const bool ok = proctask();
  const std::string said = ParamGet("SpawnMessage");
  const bool noTask = said == MessageText(-325, ParamGet("@TaskId"));
  if (!failedBefore && ParamIsYes("TaskFailed") && (said == MessageText(-324, ParamGet("@PrinterName")) || noTask)) {
    if (noCard && noTask) {
      Report(-348, ParamGet("DataFile"));
      ParamSet("SpawnMessage", MessageText(-348, ParamGet("DataFile")));
    } else if (!rows.empty()) {
      Report(-347, ParamGet("@JobName"), printer);
      ParamSet("SpawnMessage", MessageText(-347, ParamGet("@JobName"), printer) + ": " + said);
    } else {
      Report(-344, ParamGet("@JobName"));
      ParamSet("SpawnMessage", MessageText(-344, ParamGet("@JobName")) + ": " + said);
    }
  }
  return ok;
}
