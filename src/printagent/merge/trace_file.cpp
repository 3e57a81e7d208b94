// The command trace file. The name comes from the TraceCommandFile option; the file is
// opened on the first write of the job (appended to when the name begins with "+",
// recreated otherwise) and flushed after every write so that a crash keeps the trace.
#include <cstdio>
#include <string>

#include "port/file.h"
#include "printagent/merge/engine_utils.h"
#include "runtime/log.h"

namespace {

struct TraceFileState {
  OptText name;
  port::File stream;
  bool failed = false;
};
TraceFileState g_trace;

}  // namespace

int SetTraceFile(const char* name) {
  ReplaceString(g_trace.name, name);
  return 0;
}

void TraceWrite(const char* text) {
  if (text == nullptr) return;
  if (!g_trace.name) {
    MsgReportStr(-400, text);
    return;
  }
  if (g_trace.failed) return;
  if (!g_trace.stream) {
    const std::string& name = *g_trace.name;
    const bool append = !name.empty() && name[0] == '+';
    const std::string path = append ? name.substr(1) : name;
    g_trace.stream = port::File::Open(path, append ? "a" : "w");
    if (!g_trace.stream) {
      g_trace.failed = true;
      MsgReportStr(-2, path.c_str());
      return;
    }
  }
  std::fputs(text, g_trace.stream.get());
  std::fflush(g_trace.stream.get());
}

void CloseTraceFile() {
  if (g_trace.stream) g_trace.stream.Close();
  g_trace.stream = port::File{};
}

void ResetTraceFile() { g_trace = TraceFileState{}; }

void ReportLibraryDiagnostic(const char* /*module*/, const char* format, va_list args) {
  if (format == nullptr) return;
  char text[1024];
  std::vsnprintf(text, sizeof text, format, args);
  MsgReportStr(-400, text);
}
