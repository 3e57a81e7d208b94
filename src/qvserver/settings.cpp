// The server's settings: the INI keys below, then the command line, all stored as named
// values in the parameter store, which the rest of the server reads.
#include <cstring>
#include <filesystem>
#include <list>
#include <system_error>
#include <string>

#include "port/paths.h"
#include "qvserver/server.h"
#include "qvserver/server_state.h"
#include "runtime/log.h"
#include "runtime/pathutil.h"
#include "runtime/profile.h"
#include "runtime/program_banners.h"
#include "runtime/strutil.h"

namespace {

struct IniSetting {
  const char* section;
  const char* key;
};

// Read in this order; each is stored under its key name.
constexpr IniSetting kSettings[] = {
    {"Vorlane", "Verbosity"},          {"Vorlane", "SecurityLevel"},      {"Options", "PauseTime"},
    {"Options", "BackupFiles"},        {"Options", "Visible"},            {"Options", "FileSpec"},
    {"Options", "DeleteExt"},          {"Options", "JMDFileName"},        {"Options", "MemoryQuota"},
    {"Options", "NetworkQueues"},      {"Options", "NetworkCaptureCmd"},  {"Options", "NetworkExcludeQueues"},
    {"Options", "NetworkIncludeQueues"}, {"Options", "NetworkLocalDevice"}, {"Options", "FirstIfNoZ"},
    {"Options", "TestDataFileLock"},   {"Paths", "ExePath"},              {"Paths", "MSTPath"},
    {"Paths", "DataPath"},             {"Paths", "BackupPath"},           {"Paths", "ControlPath"},
    {"Paths", "ErrorPath"},
};

constexpr std::size_t kMaxSetting = 260;

// A directory as the file system needs it: Windows-style names mapped, a relative one
// taken from where the server was started (it changes its current directory to each
// directory it scans, so a relative name would not last), one separator at the end.
std::string DirSetting(std::string value, bool addSeparator) {
  if (value.empty()) return value;
  value = port::MapPath(value);
  if (!PathIsAbsolute(value.c_str())) {
    std::error_code ec;
    std::string absolute = std::filesystem::absolute(value, ec).lexically_normal().string();
    if (!ec) value = absolute;
  }
  if (addSeparator && !PathIsSeparator(value.back())) value += kPathSeparator;
  return value;
}

// Log, trace and status files named without a directory belong to the collector (or,
// without one, to where the server was started): they are opened anew for every line,
// and the server moves from directory to directory as it scans, which would otherwise
// leave pieces of its log and stale status files in each of them.
void PinRelativeLogNames() {
  std::string base = ParamGet("DataPath");
  if (base.empty()) base = DirSetting(".", true);
  auto pinned = [&](const std::string& name) {
    return name.empty() || PathIsAbsolute(port::MapPath(name).c_str()) ? name : base + name;
  };
  LogState& log = LogGetState();
  if (log.stream == LogStream::kNone && !log.logFile.empty()) {
    LogSetFile(pinned(log.logFile));
    if (!ParamGet("LogFileName").empty()) {
      ParamSet("LogFileName", log.logFile);
      ParamSet("LogBackupName", pinned(ParamGet("LogBackupName")));
    }
  }
  if (!log.traceFile.empty()) LogSetTraceFile(pinned(log.traceFile));
  if (!log.statusFile.empty()) {
    std::string status = pinned(log.statusFile);
    LogSetStatusFile(status);
    ParamSet("MsgStatusFileName", status);
  }
}

// [Options] key when not empty, else [Vorlane] key.
std::string OptionsOrVorlane(const char* key, const char* def = "") {
  std::string v = ProfileGetString("Options", key, "", 261);
  if (v.empty()) v = ProfileGetString("Vorlane", key, "", 261);
  return v.empty() ? std::string(def) : v;
}

}  // namespace

void ServerLogInit(const char* programName) {
  LogState& log = LogGetState();
  if (log.programName.empty()) LogSetProgramName(programName);
  if (log.logFile.empty() && log.stream == LogStream::kNone) {
    std::string file = OptionsOrVorlane("LogFile");
    if (!file.empty()) LogSetFile(file);
  }
  if (std::string trace = OptionsOrVorlane("TraceFile"); !trace.empty()) LogSetTraceFile(trace);
  LogSetVerbosity(std::atoi(OptionsOrVorlane("Verbosity", "0").c_str()));
  if (std::string fmt = OptionsOrVorlane("MsgDateStampFormat"); !fmt.empty()) LogSetDateFormat(fmt);
  std::string name = LogGetFileName();
  if (!StrEqualNoCase(name, "stdout") && !name.empty()) {
    ParamSet("LogFileName", name);
    std::string backup = name;
    PathRemoveExtension(backup);
    backup += ".bak";
    ParamSet("LogBackupName", backup);
    ParamSet("LogFileSize", OptionsOrVorlane("LogFileSize", "100000"));
    ParamSet("LogFileCount", OptionsOrVorlane("LogFileCount", "5"));
  } else {
    ParamRemove("LogFileName");
    ParamRemove("LogBackupName");
  }
  std::string status = OptionsOrVorlane("StatusFile");
  if (status.empty()) status = std::string(programName) + ".sts";
  LogSetStatusFile(status);
  ParamSet("MsgStatusFileName", status);
}

std::string LogGetFileName() {
  const LogState& log = LogGetState();
  if (log.stream == LogStream::kStdout) return "stdout";
  if (log.stream == LogStream::kStderr) return "stderr";
  return log.logFile;
}

bool ServerReadOptions(int argc, char** argv) {
  // "-h..." and "-?" (as the print agent takes it) ask for the usage: nothing starts.
  for (int i = 1; i < argc; ++i)
    if (std::strncmp(argv[i], "-h", 2) == 0 || std::strcmp(argv[i], "-?") == 0) {
      MsgPrintUsage();
      return false;
    }
  ServerLogInit("QvServer");
  for (const IniSetting& s : kSettings) {
    std::string v = ProfileGetString(s.section, s.key, "", kMaxSetting + 1);
    StrTrim(v);
    v = Cut(v, kMaxSetting);
    if (std::strcmp(s.section, "Paths") == 0) v = DirSetting(v, true);
    ParamSet(s.key, v);
  }
  LogSetVerbosity(ParamInt("Verbosity"));

  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg.empty()) continue;
    if (arg[0] != '-') {
      std::size_t sep = PathFindLastSeparator(arg);
      std::string dir = sep == std::string::npos ? std::string() : arg.substr(0, sep + 1);
      std::string file = sep == std::string::npos ? arg : arg.substr(sep + 1);
      if (!dir.empty()) ParamSet("DataPath", DirSetting(dir, true));
      if (!file.empty()) ParamSet("FileSpec", file);
      continue;
    }
    char letter = arg.size() > 1 ? static_cast<char>(std::tolower(static_cast<unsigned char>(arg[1]))) : 0;
    std::string value = arg.size() > 2 ? arg.substr(2) : std::string();
    switch (letter) {
      case 'a':
        if (arg.size() >= 4 && std::tolower(static_cast<unsigned char>(arg[2])) == 's' &&
            std::tolower(static_cast<unsigned char>(arg[3])) == 'n')
          Server().newConsole = true;
        break;
      case 'c': ParamSet("ControlPath", DirSetting(value, false)); break;
      case 'd': {
        std::size_t sep = PathFindLastSeparator(value);
        std::string dir = sep == std::string::npos ? std::string() : value.substr(0, sep + 1);
        std::string file = sep == std::string::npos ? value : value.substr(sep + 1);
        if (!dir.empty()) ParamSet("DataPath", DirSetting(dir, true));
        if (!file.empty()) ParamSet("FileSpec", file);
        break;
      }
      case 'e': ParamSet("SingleScan", "Yes"); break;
      case 'g': ParamSet("DeleteExt", value); break;
      case 'l':
        ParamSet("DownLoadForms", "Yes");
        ParamSet("DownloadPrinters", value.empty() ? "*" : value);
        break;
      case 'p':
        if (!value.empty() && value[0] >= '0' && value[0] <= '9')
          ParamSet("PauseTime", value);
        else
          Report(-366, arg);
        break;
      case 's': ParamSet("BackupFiles", "Yes"); break;
      case 'v': LogSetVerbosity(std::atoi(value.c_str())); break;
      default: Report(-366, arg); break;
    }
  }
  PinRelativeLogNames();
  ParamSet("LogFile", LogGetFileName());
  for (const char* key : {"FileSpec", "DeleteExt"}) {
    std::string v = ParamGet(key);
    StrReplaceChar(v, '%', '?');
    ParamSet(key, v);
  }
  Info("Initialization Parameters:");
  if (NVList* store = NVListGetGlobal()) {
    const std::list<NVNode> entries = store->entries();  // the reports below change the store
    for (const NVNode& n : entries) Info("\t" + n.name + "=" + n.value);
  }
  ParamSet("CollectorPath", ParamGet("DataPath"));
  ParamSet("@CollectorDir", ParamGet("DataPath"));
  ParamSet("@ControlDir", ParamGet("ControlPath"));
  return true;
}

void ServerBanner() {
  if (!ParamIsYes("Visible")) return;
  PrintProgramBanner(kServerBanner.title, kServerBanner.left, kServerBanner.right);
}
