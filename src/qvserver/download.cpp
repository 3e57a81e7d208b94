// Form download: the !f rows whose task is the print agent ("QvMerge") and whose LoadFlag
// is "p" are run ahead of any job, for all printers or for one, after the printer's MST
// file (the agent's record of what the printer holds) has been deleted.
#include <cctype>

#include "port/file.h"
#include "qvserver/query_guard.h"
#include "qvserver/server.h"
#include "qvserver/server_state.h"
#include "runtime/strutil.h"

namespace {

bool IsPreloadRow(const JMDJobStep& row) {
  return StrEqualNoCase(Field(row.TaskId), "QvMerge") && std::tolower(static_cast<unsigned char>(row.LoadFlag)) == 'p';
}

struct LaunchScope {
  bool ok = LaunchTableOpen();
  ~LaunchScope() { LaunchTableClose(); }
};

}  // namespace

bool PrinterNameToId(const std::string& name, std::string& id) {
  GDBTable* p = Server().jmd->table[kJMDPrinters];
  QueryGuard q(GDBQueryStart(p, kPRPrinterName, name.c_str(), true));
  if (!q) return false;
  std::int32_t n = GDBQueryNext(q.get());
  if (n == 0) {
    id = Cut(name, 8);
    return true;
  }
  JMDPrinter row;
  if (!GDBRowGet(p, n, &row)) {
    Report(-357, GDBTableShownName(p));
    return false;
  }
  id = Cut(Field(row.PrinterId), 8);
  return true;
}

bool DownloadRow(const JMDJobStep& row) {
  ParamSet("@JobName", Field(row.FormName));
  ParamSet("@TaskId", "QvDnLoad");
  ParamSet("@MDFName", Field(row.MDFName));
  ParamSet("@PrinterName", Field(row.PrinterName));
  ParamSet("@LoadFlag", row.LoadFlag ? std::string(1, row.LoadFlag) : std::string());
  ParamSet("@Macro#", std::to_string(row.MacroNum));
  std::string pre = Field(row.PreambleName);
  ParamSet("@PreambleName", pre == "*" ? std::string() : pre);
  Server().cardPrinter = false;
  return proctask();
}

bool DownloadForms(const char* printer) {
  ServerState& s = Server();
  if (!s.jmd) return false;
  LaunchScope scope;
  if (!scope.ok) return false;
  GDBTable* p = s.jmd->table[kJMDPrinters];
  GDBTable* f = s.jmd->table[kJMDJobSteps];
  if (!printer || printer[0] == '*') {
    JMDPrinter prow;
    for (std::int32_t n = 1; GDBRowGet(p, n, &prow); ++n)
      if (std::string id = Field(prow.PrinterId); id != "*") port::RemoveFile(MstPathForPrinterId(id));
    JMDJobStep row;
    for (std::int32_t n = 1; GDBRowGet(f, n, &row); ++n)
      if (IsPreloadRow(row) && !DownloadRow(row)) return false;
    return true;
  }
  std::string wanted;
  if (!PrinterNameToId(printer, wanted)) return false;
  if (!wanted.empty() && wanted[0] != '*') port::RemoveFile(MstPathForPrinterId(wanted));
  bool any = false;
  JMDJobStep row;
  for (std::int32_t n = 1; GDBRowGet(f, n, &row); ++n) {
    if (!IsPreloadRow(row)) continue;
    std::string id;
    if (!PrinterNameToId(Field(row.PrinterName), id)) return false;
    if (!StrEqualNoCase(id, wanted)) continue;
    any = true;
    if (!DownloadRow(row)) return false;
  }
  if (!any) {
    Report(-360, printer);
    ParamSet("TaskFailed", "yes");
  }
  return true;
}
