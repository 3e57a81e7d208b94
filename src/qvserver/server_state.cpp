/*
 * Keeps the server's single state object and wraps the parameter store and message calls, which
 * take C strings or may return null, for callers using std::string.
 */
#include "qvserver/server_state.h"

#include <cstdlib>

#include "runtime/log.h"
#include "runtime/nvlist.h"
#include "runtime/strutil.h"

ServerState& Server() {
  static ServerState state;
  return state;
}

void ServerStateReset() {
  ServerState& s = Server();
  // jmd is a raw pointer that the assignment below would overwrite unclosed.
  if (s.jmd) JMDClose(s.jmd);
  s = ServerState();
}

std::string ParamGet(std::string_view name) {
  const char* v = NVListGet(nullptr, name);
  return v ? std::string(v) : std::string();
}

void ParamSet(std::string_view name, std::string_view value) { NVListSet(nullptr, name, value); }
// The cast selects the pointer overload; a null value removes the name.
void ParamRemove(std::string_view name) { NVListSet(nullptr, name, static_cast<const char*>(nullptr)); }
bool ParamIsYes(std::string_view name) { return StrEqualNoCase(ParamGet(name), "yes"); }
// Missing or non-numeric text gives 0, and "12x" gives 12.
int ParamInt(std::string_view name) { return std::atoi(ParamGet(name).c_str()); }

void Report(int n) { MsgReport(n); }
void Report(int n, const std::string& p1) { MsgReportStr(n, p1.c_str()); }
void Report(int n, const std::string& p1, const std::string& p2) { MsgReportStr2(n, p1.c_str(), p2.c_str()); }
void ReportState(int n) {
  // The previous hold is lifted first so that the new state can replace it.
  LogHoldStatus(false);
  if (n == 0) return;
  Report(n);
  LogHoldStatus(true);
}
void Info(const std::string& text) { MsgReportStr(-400, text.c_str()); }

std::string Cut(std::string_view s, std::size_t n) { return std::string(s.substr(0, n)); }

std::string MessageText(int n, const std::string& p1, const std::string& p2) { return MsgTextWithParams(n, p1, p2); }
