// Start-up of every program, in this order:
//   1. remember the arguments the process got        7. [Vorlane] LogFile, then -all
//   2. join them into one text                       8. MsgDateStampFormat, TraceFile
//   3. expand @files and split again                 9. RspFile, RspFileFormat
//   4. hand the new vector to the caller            10. -arf, -arx, -adt
//   5. the log's program name is argv[0]            11. the build line, once, if LogBuild
//   6. -asn, then -aii                               12. done
// A task of the runner skips 2 and 3: its vector is final (kTaskArgsFinalEnv, task.h).
#include "runtime/startup.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "runtime/cmdline.h"
#include "runtime/log.h"
#include "runtime/profile.h"
#include "runtime/response.h"
#include "runtime/strutil.h"
#include "runtime/task.h"

namespace {

struct StartupState {
  int origArgc = 0;
  char** origArgv = nullptr;
  std::vector<std::string> args;
  std::vector<char*> argv;
  std::string serverName;
  bool serverNameSet = false;
  int adt = 0;
  bool stop = false;
  bool buildLogged = false;
};
StartupState g_start;

void SetArgs(std::vector<std::string> args) {
  g_start.args = std::move(args);
  g_start.argv.clear();
  for (auto& a : g_start.args) g_start.argv.push_back(a.data());
  g_start.argv.push_back(nullptr);
}

constexpr const char* kOptionNames[] = {nullptr, "-aii", "-all", "-asn", "-adt", "-arf", "-arx"};

void ApplyOne(int kind, const char* value) {
  switch (kind) {
    case kOptIni: ProfileSetFile(value); break;
    case kOptLog: LogSetFile(value); break;
    case kOptServer: StartupSetServerName(value); break;
    case kOptAdt: StartupSetAdtValue(value); break;
    case kOptRspFormat: RspSetFormat(value); break;
    case kOptRspFile: RspSetFileName(value); break;
    default: break;
  }
}

// "PROGRAM: text" on standard error, the program named by its file name alone.
void SayOnStderr(std::string_view text) {
  const std::string& program = LogGetState().programName;
  const std::size_t slash = program.find_last_of('/');
  const std::string name = slash == std::string::npos ? program : program.substr(slash + 1);
  std::fprintf(stderr, "%s: %.*s\n", name.empty() ? "vorlane" : name.c_str(), static_cast<int>(text.size()), text.data());
}

}  // namespace

void StartupReportFatal(std::string_view text) {
  LogPrint(0, text);
  SayOnStderr(text);
}

bool StartupApplyOptions(int argc, char** argv, int kind) {
  if (kind < 1 || kind > 6) return false;
  bool found = false;
  for (int i = 0; i < argc; ++i) {
    const char* a = argv[i];
    if (a && std::strlen(a) >= 4 && StrEqualNoCase(std::string_view(a, 4), kOptionNames[kind])) {
      ApplyOne(kind, a + 4);
      found = true;
    }
  }
  return found;
}

int StartupInit(int* argc, char*** argv) {
  g_start.origArgc = *argc;
  g_start.origArgv = *argv;
  std::vector<std::string> given;
  for (int i = 0; i < *argc; ++i) given.emplace_back((*argv)[i] ? (*argv)[i] : "");
  // A task of the runner (a job server's, a print agent's) gets its arguments as a final
  // vector: a file name or a value in them is never split or read as an indirect file.
  // Only arguments a person typed are expanded. The mark is this process's alone.
  const char* final = std::getenv(kTaskArgsFinalEnv);
  const bool verbatim = final != nullptr && std::strcmp(final, "1") == 0;
  ::unsetenv(kTaskArgsFinalEnv);
  if (verbatim) {
    SetArgs(std::move(given));
  } else {
    std::vector<std::string> split;
    if (int rc = CmdLineSplit(CmdLineJoin(given), split); rc != 0) return rc;
    SetArgs(std::move(split));
  }
  *argc = static_cast<int>(g_start.args.size());
  *argv = g_start.argv.data();

  LogSetProgramName(*argc > 0 ? (*argv)[0] : "");
  StartupApplyOptions(*argc, *argv, kOptServer);
  StartupApplyOptions(*argc, *argv, kOptIni);
  // An INI file that cannot be read names the log and the response file too: the reason
  // goes to standard error now, and into the log once one is named (-all).
  const std::string iniProblem = ProfileFileProblem();
  if (!iniProblem.empty()) SayOnStderr(iniProblem);
  LogSetFile(ProfileGetString("Vorlane", "LogFile", ""));
  StartupApplyOptions(*argc, *argv, kOptLog);
  if (!iniProblem.empty()) LogPrint(0, iniProblem);
  LogSetDateFormat(ProfileGetString("Vorlane", "MsgDateStampFormat", ""));
  LogSetTraceFile(ProfileGetString("Vorlane", "TraceFile", ""));
  RspSetFileName(ProfileGetString("Vorlane", "RspFile", "vorlane.rsp"));
  RspSetFormat(ProfileGetString("Vorlane", "RspFileFormat", "field"));
  StartupApplyOptions(*argc, *argv, kOptRspFormat);
  StartupApplyOptions(*argc, *argv, kOptRspFile);
  StartupApplyOptions(*argc, *argv, kOptAdt);
  // Said to this program alone: the programs it starts are told by its own runner, if at all.
  RspTakeOutcomeKept();

  std::string build = ProfileGetString("Vorlane", "LogBuild", "no");
  if (!build.empty() && !StrEqualNoCase(build, "no") && !g_start.buildLogged) {
    LogPrint(0, "Executable Built " __DATE__ " " __TIME__);
    g_start.buildLogged = true;
  }
  return 0;
}

void StartupReportError(int code) {
  if (g_start.origArgv) {
    std::vector<std::string> orig;
    for (int i = 0; i < g_start.origArgc; ++i) orig.emplace_back(g_start.origArgv[i] ? g_start.origArgv[i] : "");
    SetArgs(std::move(orig));
  }
  const char* builtin = code == -603 ? "Out of memory"
                        : code == -604 ? "Unable to expand indirect file on command line"
                                       : "Unknown error";
  std::string key = "Msg" + std::to_string(code);
  std::string text = ProfileGetString("Messages", key, builtin, 245);
  RspWriteStatus(code, text.c_str());
}

const char* StartupGetArg(int index) {
  const auto& a = g_start.args;
  const int n = static_cast<int>(a.size());
  if (index >= 0 && index < n) return a[static_cast<std::size_t>(index)].c_str();
  if (index == -1 && n >= 3) return a[2].c_str();
  if (index == -2 && n >= 2) return a[1].c_str();
  if (index == -3) {
    for (const auto& s : a)
      if (s.size() >= 2 && s[0] == '-' && s[1] == 'z') return s.c_str() + 2;
  }
  return nullptr;
}

void StartupSetServerName(std::string_view name) {
  g_start.serverName = std::string(name.substr(0, 63));
  g_start.serverNameSet = true;
}

const std::string& StartupGetServerName() {
  if (!g_start.serverNameSet) {
    g_start.serverName = ProfileGetString("QvServer", "ServerName", "ZURAZI", 64);
    g_start.serverNameSet = true;
  }
  return g_start.serverName;
}

void StartupSetAdtValue(std::string_view text) {
  long v = std::strtol(std::string(text).c_str(), nullptr, 10);
  g_start.adt = v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : static_cast<int>(v);
}
int StartupGetAdtValue() { return g_start.adt; }
bool StartupGetStopFlag() { return g_start.stop; }
void StartupSetStopFlag(bool on) { g_start.stop = on; }

int ExitCodeFor(int status) {
  long a = std::labs(static_cast<long>(status));
  return a > 255 ? 255 : static_cast<int>(a);
}

void StartupReset() { g_start = StartupState{}; }
