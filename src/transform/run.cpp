// TransMain, TransRun and the program's result convention.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

#include "port/file.h"
#include "runtime/fileutil.h"
#include "runtime/log.h"
#include "runtime/log_rotate.h"
#include "runtime/pathutil.h"
#include "runtime/program_banners.h"
#include "runtime/response.h"
#include "runtime/startup.h"
#include "runtime/symset.h"
#include "transform/agent.h"
#include "transform/definition.h"
#include "transform/engine.h"
#include "transform/output.h"
#include "transform/reader.h"

namespace {

// The status of a run whose response file could not be written (the response writer's
// message number).
constexpr int kResponseNotWritten = 623;

struct FileCloser {
  void operator()(std::FILE* f) const {
    if (f != nullptr) std::fclose(f);
  }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// The same file: one inode, or one resolved path when the output does not exist yet.
bool SameFile(const std::string& a, const std::string& b) {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (fs::equivalent(a, b, ec) && !ec) return true;
  const fs::path pa = fs::weakly_canonical(a, ec);
  if (ec) return false;
  const fs::path pb = fs::weakly_canonical(b, ec);
  return !ec && pa == pb;
}

bool CloseFile(FilePtr& f) {
  std::FILE* raw = f.release();
  return raw == nullptr || std::fclose(raw) == 0;
}

void NameKeysFile() {
  if (SymSetGetKeysFile()[0] == '\0') SymSetSetKeysFile("vorlkeys.ini");
}

}  // namespace

std::string TransFormatNames(std::string_view format, const std::vector<std::string>& names) {
  std::string out;
  std::size_t next = 0;
  for (std::size_t i = 0; i < format.size(); ++i) {
    if (format[i] == '%' && i + 1 < format.size() && format[i + 1] == 's') {
      if (next < names.size()) out += names[next];
      ++next;
      ++i;
      continue;
    }
    out += format[i];
  }
  return out;
}

std::string TransSplitName(const std::string& output, int n, int digits) {
  char number[32];
  std::snprintf(number, sizeof number, "%0*d", digits, n);
  return PathGetDirectory(output) + PathGetBaseName(output) + number + "." + PathGetExtension(output);
}

int TransFileFault(int n, const std::string& name, int error) {
  MsgReportStr2(n, name.c_str(), std::strerror(error != 0 ? error : EIO));
  return n - kTransLogged;
}

int TransRun(TransContext& c, const std::string& input, const std::string& output, const std::string& definition) {
  FilePtr in(std::fopen(input.c_str(), "rb"));
  if (!in) return TransFileFault(104, input, errno);
  IsXMLFile(in.get());  // leaves the stream after a byte-order mark
  c.input = TransTextReader(in.get());
  c.inputName = input;
  c.inputBaseName = PathGetBaseName(input);
  FilePtr def(std::fopen(definition.c_str(), "rb"));
  if (!def) return TransFileFault(106, definition, errno);
  if (int rc = TransLoadDefinition(c, def.get()); rc != 0) return rc;
  c.skipLeft = c.skipLines;
  std::string name = output;
  for (int sequence = 1;; ++sequence) {
    if (name.empty() || name.size() > 255) return 208;
    OutputSink sink;
    if (int rc = sink.Open(name); rc != 0) return sink.ReportFault(rc);
    c.output = &sink;
    const int code = TransRunLoop(c);
    c.output = nullptr;
    if (code == 163) return sink.ReportFault(code);
    if (code != -1 && code != 3) return code;
    if (int rc = sink.Commit(); rc != 0) return sink.ReportFault(rc);
    c.made.push_back(name);
    if (code == 3) break;
    name = TransSplitName(output, sequence, c.sequenceDigits);
  }
  c.sections.clear();
  c.scripts.clear();
  if (!CloseFile(in)) return 131;
  if (!CloseFile(def)) return 133;
  LogPrint(0, TransFormatNames(MsgGetText(500), {input, output}));
  return 0;
}

int TransMain(TransContext& c) {
  if (int rc = TransReadSettings(c); rc != 0) return rc;
  if (int rc = TransReadSpecial(c); rc != 0) return rc;
  std::vector<std::string> args, names;
  for (int i = 1; const char* a = StartupGetArg(i); ++i) args.emplace_back(a);
  const int scan = TransScanCommandLine(c, args, names);
  if (c.banner) PrintProgramBanner(kTransBanner.title, kTransBanner.left, kTransBanner.right);
  if (scan != 0) return scan;
  if (names.size() < 3) return 100;
  if (SameFile(names[0], names[1])) return 172;
  if (!c.formPath.empty() && !std::filesystem::is_directory(c.formPath)) return 107;
  if (c.recordSize <= 0) return 204;
  TransSetupMbcs(c);
  return TransRun(c, names[0], names[1], names[2]);
}

int TransProgramMain() {
  LogSetProgramName("QVTRANS");
  SymSetSetKeysFileHook(NameKeysFile);
  TransContext c;
  const int r = TransMain(c);
  int status = r;
  bool answered = false;
  if (r >= 0) {
    const std::string text = MsgGetText(r);
    LogPrint(0, text);
    answered = RspWriteStatus(r, text.c_str());
  } else {
    // Logged already with its parameters: the response carries that text.
    status = r & 4095;
    std::string kept;
    const int number = LogGetLastMessage(kept);
    answered = RspWriteStatus(status, number == status || number == -status ? kept.c_str() : nullptr);
  }
  // Without its response the run has not gone well to whoever started it (the response
  // writer logged why, message 623), and the output it made would be taken for a finished
  // translation (in a collector, for jobs): it goes. (A failed run that could answer
  // leaves the files it finished in place, as its caller expects.)
  if (!answered && !RspGetFileName().empty()) {
    if (status == 0) status = kResponseNotWritten;
    for (const std::string& made : c.made)
      if (port::RemoveFile(made)) LogPrint(0, "Output file " + made + " removed: the run's response was not written");
  }
  LogRotateOwn();
  LogClose();
  return status;
}
