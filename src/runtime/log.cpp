// The process's log state and the writing of log lines.
#include "runtime/log.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <memory>

#include "port/clock.h"
#include "port/file.h"
#include "runtime/nvlist.h"
#include "runtime/profile.h"
#include "runtime/strutil.h"

namespace {

constexpr std::size_t kMaxLogName = 259;
constexpr const char* kDefaultDateFormat = "%y%m%d %H:%M:%S";
std::unique_ptr<LogState> g_log;
// The per-thread mode: each thread's state lives in its own slot until the thread ends.
std::atomic<bool> g_perThread{false};
thread_local std::unique_ptr<LogState> t_log;

std::string Cut(std::string_view s) { return std::string(s.substr(0, kMaxLogName)); }

// [Options] first, then the fallback section; an empty value in Options counts as missing.
std::string OptionOr(std::string_view key, std::string_view fallbackSection) {
  std::string v = ProfileGetString("Options", key, "", 1025);
  if (v.empty()) v = ProfileGetString(fallbackSection, key, "", 1025);
  return v;
}

enum class WriteResult { kWritten, kShort, kCannotOpen };

WriteResult LogOpenAndWrite(LogState& s, const std::string& line, int& error) {
  if (s.stream != LogStream::kNone) {
    std::FILE* f = s.stream == LogStream::kStdout ? stdout : stderr;
    std::size_t n = std::fwrite(line.data(), 1, line.size(), f);
    std::fflush(f);
    return n == line.size() ? WriteResult::kWritten : WriteResult::kShort;
  }
  // A log someone removed is made again by the next line, as a log opened for every line
  // was; asking the open file costs no path look-up.
  if (s.logKept && s.logKept->Gone()) s.logKept.reset();
  if (!s.logKept) {
    errno = 0;
    s.logKept = port::KeptFile::Open(s.logFile, port::KeptFile::Mode::kAppend);
    if (!s.logKept) {
      error = errno != 0 ? errno : EIO;
      return WriteResult::kCannotOpen;
    }
  }
  errno = 0;
  if (s.logKept->Write(line)) return WriteResult::kWritten;
  error = errno != 0 ? errno : EIO;
  s.logKept.reset();  // opened anew for the next line
  return WriteResult::kShort;
}

}  // namespace

LogState& LogGetState() {
  std::unique_ptr<LogState>& slot = g_perThread.load(std::memory_order_acquire) ? t_log : g_log;
  if (!slot) slot = std::make_unique<LogState>();
  return *slot;
}

void LogSetPerThread(bool on) {
  if (on == LogPerThread()) return;
  // The switching thread takes its state along into the other mode.
  if (on) {
    t_log = std::move(g_log);
  } else {
    g_log = std::move(t_log);
  }
  g_perThread.store(on, std::memory_order_release);
}

bool LogPerThread() { return g_perThread.load(std::memory_order_acquire); }

void LogSetVerbosity(int n) { LogGetState().verbosity = n; }
void LogSetProgramName(std::string_view name) { LogGetState().programName = Cut(name); }
void LogSetTraceFile(std::string_view name) { LogGetState().traceFile = Cut(name); }
void LogSetDateFormat(std::string_view format) { LogGetState().dateFormat = Cut(format); }
void LogSetStatusFile(std::string_view name) {
  LogState& s = LogGetState();
  if (s.statusFile == name) return;
  s.statusFile = std::string(name);
  s.statusKept.reset();
  s.statusText.clear();
}
void LogReopen() { LogGetState().logKept.reset(); }
void LogHoldStatus(bool hold) { LogGetState().statusHeld = hold; }

void LogSetFile(std::string_view name) {
  LogState& s = LogGetState();
  s.logFile = Cut(name);
  s.logKept.reset();
  s.stream = StrEqualNoCase(s.logFile, "stdout")   ? LogStream::kStdout
             : StrEqualNoCase(s.logFile, "stderr") ? LogStream::kStderr
                                                   : LogStream::kNone;
}

void LogInit(std::string_view programName) {
  LogState& s = LogGetState();
  s.cache.clear();
  s.keptLevel = 0;
  s.keptNumber = 0;
  s.keptText.clear();
  s.statusFile.clear();
  s.statusKept.reset();
  s.statusText.clear();
  s.statusHeld = false;
  s.stream = LogStream::kNone;
  s.verbosity = 0;
  s.numbers = true;
  MsgSetDefaultParams();
  if (s.programName.empty()) s.programName = Cut(programName);

  if (s.logFile.empty()) {
    if (std::string v = OptionOr("LogFile", "Vorlane"); !v.empty()) LogSetFile(v);
  } else {
    LogSetFile(std::string(s.logFile));  // the stream follows the name
  }
  if (std::string v = OptionOr("TraceFile", "Vorlane"); !v.empty()) LogSetTraceFile(v);
  if (std::string v = ProfileGetString("Options", "Verbosity", "", 1025); !v.empty())
    s.verbosity = ProfileGetInt("Options", "Verbosity", 0);
  else
    s.verbosity = ProfileGetInt("VORLANE", "Verbosity", 0);
  if (std::string v = OptionOr("MsgDateStampFormat", "Vorlane"); !v.empty()) LogSetDateFormat(v);
}

void LogClose() { (LogPerThread() ? t_log : g_log).reset(); }

int LogGetLastMessage(std::string& text) {
  LogState& s = LogGetState();
  text = s.keptText;
  return s.keptNumber;
}

std::string LogEscapeText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    const auto b = static_cast<unsigned char>(c);
    if ((b >= 0x20 && b != 0x7f) || c == '\t') {
      out += c;
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else {
      static constexpr char kHex[] = "0123456789abcdef";
      out += "\\x";
      out += kHex[b >> 4];
      out += kHex[b & 15];
    }
  }
  return out;
}

std::string LogFormatLine(std::string_view text) {
  LogState& s = LogGetState();
  if (s.dateFormat.empty()) s.dateFormat = kDefaultDateFormat;
  const std::tm t = port::LocalTime(port::Now());
  const std::string& stamp = LogStampText(s.stamp, s.dateFormat, t);
  std::string line;
  line.reserve(stamp.size() + s.programName.size() + text.size() + 4);
  line.append(stamp).append(" ").append(s.programName).append(": ").append(LogEscapeText(text)).append("\n");
  return line;
}

bool LogWrite(std::string_view text) {
  LogState& s = LogGetState();
  if (s.logFile.empty()) return true;
  std::string line = LogFormatLine(text);
  int error = 0;
  WriteResult r = LogOpenAndWrite(s, line, error);
  // A log that cannot be opened is given up at once for standard error, saying why there:
  // a wait would cost every job of a program started for each job (and every program
  // started with the same log) that wait in vain, and the current directory (a job
  // server's collector, where its tasks run) is no place for a panic file.
  if (r == WriteResult::kCannotOpen) {
    std::fputs("Redirecting logfile output to stderr.\n", stdout);
    std::fflush(stdout);
    LogReportFileFault(LogFileFaultText(s.logFile, error));
    LogSetFile("stderr");
    r = LogOpenAndWrite(s, line, error);
  }
  if (r == WriteResult::kWritten) {
    s.logError = 0;
    return true;
  }
  if (s.logError == 0) {
    s.logError = error;
    const std::string report = LogFileFaultText(s.logFile, error);
    LogReportFileFault(report);
    LogWriteStatus(report);
  }
  return false;
}

std::string LogFileFaultText(const std::string& file, int error) {
  // Message 6 with the file and the reason as its parameter, filled in here: the message
  // machinery is what is failing to write.
  std::string text = MsgGetText(-6);
  const std::string value = file + ": " + std::strerror(error);
  if (std::size_t at = text.find("@P1"); at != std::string::npos) text.replace(at, 3, value);
  return text;
}

void LogReportFileFault(const std::string& text) {
  const std::string line = LogFormatLine(text);
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

void LogPrint(int /*level*/, std::string_view text) { LogWrite(text); }
