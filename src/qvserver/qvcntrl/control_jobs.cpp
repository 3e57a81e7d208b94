#include "qvserver/qvcntrl/control_jobs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>
#include <filesystem>
#include <fstream>

#include "port/file.h"
#include "port/file_claim.h"
#include "port/local_socket.h"
#include "port/paths.h"
#include "port/tempfile.h"
#include "qvserver/qvcntrl/console.h"
#include "qvserver/qvcntrl/editor_messages.h"
#include "qvserver/qvcntrl/instances.h"
#include "qvserver/qvcntrl/messages.h"
#include "qvserver/qvcntrl/msgbox.h"
#include "qvserver/qvcntrl/queue_files.h"
#include "qvserver/qvcntrl/remote_control.h"
#include "runtime/profile.h"
#include "runtime/strutil.h"

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kValueSize = 1024;
int g_kickWaitMs = 10000;
int g_launcherWaitMs = 50000;

std::string Strftime(const char* format, const std::tm& now) {
  char buffer[32];
  const std::size_t n = std::strftime(buffer, sizeof buffer, format, &now);
  return std::string(buffer, n);
}

// A value of the instance INI; message 167 when it is missing.
std::string InstanceKey(const char* section, const char* key, bool report) {
  const ConsoleInstance* inst = CurrentInstance();
  if (!inst) return {};
  std::string v = InstanceIniValue(inst->iniPath, section, key, kValueSize);
  if (ValueMissing(v)) {
    if (report) MsgWarnArgs(kMsgKeyMissing, section, PathShortened(inst->iniPath), key);
    return {};
  }
  return v;
}

// The text of a message of the server (or agent) from an INI, without its level word.
std::string StatusText(const std::string& ini, int n) {
  std::string text = ProfileGetString("Messages", "Msg" + std::to_string(n), "", kValueSize, ini.c_str());
  const std::size_t blank = text.find(' ');
  return blank == std::string::npos ? std::string() : text.substr(blank + 1);
}

// The name the instance's server gives its wake socket, as the server reads it: [QvServer]
// ServerName of the instance INI (63 characters at most, "zurazi" without one), which
// need not be the instance's key in the install INI, nor in its letter case. Without an
// instance INI, the instance's own name.
std::string ServerNameOf(const std::string& instance) {
  constexpr std::size_t kMaxServerName = 63;
  const std::string ini = InstanceIniFile(instance);
  if (ini.empty()) return instance;
  std::string name = ProfileGetString("QvServer", "ServerName", "", kMaxServerName + 1, ini.c_str());
  if (name.size() > kMaxServerName) name.resize(kMaxServerName);
  return name.empty() ? std::string("zurazi") : name;
}

// The runtime directory the instance's server makes its sockets in: [Vorlane]
// RuntimeDirectory of the instance INI, which vorlane-instance(8) writes as its units'
// QV_RUNTIME_DIR (/run/vorlane/<name>), else this machine's (the shipped instance's).
std::string RuntimeDirOf(const std::string& instance) {
  const std::string ini = InstanceIniFile(instance);
  const std::string dir = ini.empty() ? std::string() : ProfileGetString("Vorlane", "RuntimeDirectory", "", 261, ini.c_str());
  return dir.empty() ? port::RuntimeDir() : port::MapPath(dir);
}

// The wake socket of the instance's server (or e-mail agent) as a path of this machine.
std::string WakeSocketPath(const std::string& instance, bool emailAgent) {
  const std::string name = emailAgent ? instance + ".em/QvEmio" : ServerNameOf(instance);
  return RuntimeDirOf(instance) + "/Vorlane/" + name + ".ctr";
}

// Connects as LocalSocket::Connect does, waiting up to timeoutMs for a listener, but lets
// the windows redraw and take the user's clicks while it waits.
std::optional<port::LocalSocket> ConnectResponsive(const std::string& path, int timeoutMs, int& error) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
  for (;;) {
    auto s = port::LocalSocket::Connect(path, 0, error);
    if (s || error != ETIMEDOUT) return s;
    if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    kit::Pump();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

// Whether somebody listens on the server's wake socket: a status file that says running
// while nobody does is what a server that was killed leaves behind. The kernel's table of
// Unix sockets (/proc/net/unix: "Num RefCount Protocol Flags Type St Inode Path", a
// listener's flags holding __SO_ACCEPTCON, 0x10000) is read rather than connecting, since a
// connection would wake the server. Without the table, a socket file counts as answering.
bool ServerAnswers(const std::string& instance) {
  if (!InstanceNamePlain(ServerNameOf(instance))) return true;
  const std::string path = WakeSocketPath(instance, false);
  std::ifstream table("/proc/net/unix");
  if (!table) {
    std::error_code ec;
    return fs::exists(path, ec);
  }
  std::string line;
  std::getline(table, line);  // the heading
  while (std::getline(table, line)) {
    unsigned long flags = 0;
    const bool named = line.size() > path.size() && line.ends_with(path) && line[line.size() - path.size() - 1] == ' ';
    if (named && std::sscanf(line.c_str(), "%*s %*s %*s %lx", &flags) == 1 && (flags & 0x10000)) return true;
  }
  return false;
}

bool WriteAll(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = ::write(fd, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    text.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

void SyncDirectory(const std::string& dir) {
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

std::string Joined(const std::string& dir, const std::string& name) {
  return dir.empty() || dir.back() == '/' ? dir + name : dir + "/" + name;
}

}  // namespace

void SetControlWaits(int kickMs, int launcherMs) {
  g_kickWaitMs = kickMs;
  g_launcherWaitMs = launcherMs;
}

std::string ControlJobText(const std::vector<std::string>& templateValues, std::string_view command,
                           const ReloadRequest* reload, const std::tm& now) {
  std::string out;
  for (const std::string& v : templateValues) {
    if (v == "!CommandString") {
      out.append(command);
    } else if (v == "!LogicalPrinter") {
      if (!reload) continue;
      if (!reload->printers.empty() && reload->printers.back() == "*") {
        out += '*';
      } else {
        for (std::size_t i = 0; i < reload->printers.size(); ++i) {
          if (i) out += '\n';
          out += reload->printers[i];
        }
      }
    } else if (v == "!MDFFileName") {
      if (!reload) continue;
      out += reload->form;
    } else if (v == "!SystemDate") {
      out += Strftime("%y%m%d", now);
    } else if (v == "!SystemTime") {
      out += Strftime("%H:%M:%S", now);
    } else if (v == "!RequestorID") {
      out += "QVCNTRL";
    } else {
      out += v;
    }
    out += '\n';
  }
  return out;
}

// The template section as the INI file holds it:
//
//   LINE              MEANING
//   [QVCNTRLJOB]      the section's first occurrence starts it (name without case)
//   [other]           ends it
//   ; ...             a comment (also an empty key)
//   key=value         one line of the control file; blanks and tabs around the value go,
//                     then one pair of enclosing quotes; the value is cut at 1023
//   key               a key without "=": an empty value
//
// A key that stands twice gives its first value both times, as a look-up by key would.
// Read here rather than through the INI reader, whose lines end at 511 characters.
std::vector<std::string> ControlTemplateParse(std::string_view text) {
  std::vector<std::pair<std::string, std::string>> entries;
  bool inside = false, done = false;
  while (!text.empty() && !done) {
    const std::size_t nl = text.find('\n');
    std::string_view line = text.substr(0, nl);
    text.remove_prefix(nl == std::string_view::npos ? text.size() : nl + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!line.empty() && line[0] == '[') {
      const std::size_t close = line.find(']');
      const std::string_view name = line.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1);
      if (inside) done = true;
      inside = StrEqualNoCase(name, "QVCNTRLJOB");
      continue;
    }
    if (!inside) continue;
    std::size_t skip = 0;
    while (skip < line.size() && line[skip] == '=') ++skip;
    line.remove_prefix(skip);
    const std::size_t eq = line.find('=');
    std::string_view key = line.substr(0, eq);
    while (!key.empty() && (key.back() == ' ' || key.back() == '\t')) key.remove_suffix(1);
    if (key.empty() || key[0] == ';') continue;
    std::string_view value = eq == std::string_view::npos ? std::string_view() : line.substr(eq + 1);
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
    while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.remove_suffix(1);
    if (value.size() > 1 && (value[0] == '"' || value[0] == '\'') && value.back() == value[0])
      value = value.substr(1, value.size() - 2);
    std::string v(value.substr(0, kValueSize - 1));
    for (const auto& e : entries)
      if (StrEqualNoCase(e.first, key)) v = e.second;
    entries.emplace_back(std::string(key), std::move(v));
  }
  std::vector<std::string> values;
  for (auto& e : entries) values.push_back(std::move(e.second));
  return values;
}

std::vector<std::string> ControlTemplate(const std::string& iniFile) {
  const auto text = iniFile.empty() ? std::nullopt : port::ReadWholeFile(iniFile);
  return text ? ControlTemplateParse(*text) : std::vector<std::string>{};
}

std::string CurrentInstanceIni() {
  const ConsoleInstance* inst = CurrentInstance();
  return inst ? InstanceIniResolve(inst->iniPath) : std::string();
}

namespace {

// The server's state; with report, what makes it unknown is shown (messages 167, 177).
ServerStatus ReadServerStatus(bool report) {
  const std::string value = InstanceKey("Vorlane", "StatusFile", report);
  if (value.empty()) return ServerStatus::kUnknown;
  const std::string status = InstanceLocalPath(value);
  std::error_code ec;
  if (!fs::exists(status, ec)) return ServerStatus::kStopped;
  std::ifstream in(status, std::ios::binary);
  if (!in) {
    if (report) MsgWarnArgs(kMsgFileNotOpened, PathShortened(status));
    return ServerStatus::kUnknown;
  }
  std::string line;
  std::getline(in, line);
  if (line.size() > kValueSize - 1) line.resize(kValueSize - 1);
  const std::string ini = CurrentInstanceIni();
  const std::string ended = StatusText(ini, 310), paused = StatusText(ini, 315);
  if (!ended.empty() && line.find(ended) != std::string::npos) return ServerStatus::kStopped;
  // A server on another computer cannot be asked here; one here that does not answer has
  // gone without ending its status file.
  const ConsoleInstance* inst = CurrentInstance();
  if (inst && !(GetRemoteFlags(inst->name) & kRemoteOtherNode) && !ServerAnswers(inst->name))
    return ServerStatus::kStopped;
  return !paused.empty() && line.find(paused) != std::string::npos ? ServerStatus::kPaused : ServerStatus::kRunning;
}

}  // namespace

ServerStatus GetServerStatus() { return ReadServerStatus(true); }

ServerStatus ServerStatusQuiet() { return ReadServerStatus(false); }

bool InstanceServerGone(const std::string& instance) {
  if (GetRemoteFlags(instance) & kRemoteOtherNode || !InstanceNamePlain(ServerNameOf(instance))) return false;
  std::error_code ec;
  return fs::is_socket(WakeSocketPath(instance, false), ec) && !ServerAnswers(instance);
}

bool IsEmailAgentRunning() {
  const std::string agentIni = InstanceKey("QVEMIO", "IniFileName", true);
  if (agentIni.empty()) return true;
  const std::string file = InstanceLocalPath(agentIni);
  const std::string status = ProfileGetString("Vorlane", "StatusFile", "", kValueSize, file.c_str());
  if (ValueMissing(status)) {
    MsgWarnArgs(kMsgKeyMissing, "Vorlane", PathShortened(agentIni), "StatusFile");
    return true;
  }
  std::error_code ec;
  return fs::exists(InstanceLocalPath(status), ec);
}

std::string ControlDirectory() {
  std::error_code ec;
  const std::string control = InstanceKey("Paths", "ControlPath", false);
  if (!control.empty()) {
    const std::string dir = InstanceLocalPath(control);
    if (fs::is_directory(dir, ec)) return dir;
  }
  const std::string data = InstanceKey("Paths", "DataPath", true);
  if (data.empty()) return {};
  const std::string dir = InstanceLocalPath(data);
  if (const int error = DirectoryError(dir)) {
    MsgBoxShow(DirectoryProblemText(kMsgDataDirMissing, dir, error, "Paths"), true);
    return {};
  }
  return dir;
}

std::string WriteControlJob(std::string_view command, const std::string& dir, const std::vector<std::string>& templ,
                            const ReloadRequest* reload) {
  const bool shutdown = command == kCmdWordShutDown;
  const std::string stop = Joined(dir, "stopserv.msg");
  if (shutdown && port::FileExists(stop)) {
    MsgBoxShow(ConsoleMsgText(kMsgShutdownPending), false);
    return {};
  }
  const std::time_t t = std::time(nullptr);
  std::tm now{};
  localtime_r(&t, &now);
  auto tmp = port::TempFile::Create(dir, ".qvcntrl-", ".tmp");
  if (!tmp) {
    MsgWarnArgs(kMsgTempNotCreated, PathShortened(Joined(dir, ".qvcntrl.tmp")));
    return {};
  }
  // mkstemp makes the file for its owner alone; a server running as another user reads it
  // as it would any file this console creates.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  if (::fchmod(tmp->fd(), 0666 & ~mask) != 0 || !WriteAll(tmp->fd(), ControlJobText(templ, command, reload, now)) ||
      ::fsync(tmp->fd()) != 0) {
    MsgWarnArgs(kMsgTempNotCreated, PathShortened(tmp->path()));
    return {};
  }
  // Held open under its temporary name until it has its own, so it is never read half made.
  for (int n = 0; n < (shutdown ? 1 : 100); ++n) {
    const std::string name = std::string("qvctrl") + static_cast<char>('0' + n / 10) + static_cast<char>('0' + n % 10) + ".msg";
    const std::string target = shutdown ? stop : Joined(dir, name);
    if (!shutdown && port::FileExists(target)) continue;
    const int error = port::RenameNoReplace(tmp->path(), target);
    if (error == 0) {
      tmp->Keep();
      SyncDirectory(dir);
      return target;
    }
    if (error != EEXIST) {
      MsgWarnArgs(kMsgControlNotCreated, PathShortened(target));
      return {};
    }
    if (shutdown) {
      MsgBoxShow(ConsoleMsgText(kMsgShutdownPending), false);
      return {};
    }
  }
  MsgWarn(kMsgNoFreeControlFile);
  return {};
}

bool SendKick(const std::string& instance, bool emailAgent) {
  if (!InstanceNamePlain(emailAgent ? instance : ServerNameOf(instance))) {
    MsgWarnArgs(kMsgWakeNotOpened, PathShortened(instance));
    return false;
  }
  const std::string path = WakeSocketPath(instance, emailAgent);
  int error = 0;
  auto s = ConnectResponsive(path, g_kickWaitMs, error);
  if (s) return true;  // the connection itself is the signal; it closes here
  if (error == ETIMEDOUT)
    MsgWarnArgs(kMsgPipeWaitFailed, PathShortened(path));
  else
    MsgWarnArgs(kMsgWakeUnreachable, PathShortened(path), std::strerror(error));
  return false;
}

bool SendLauncherRequest(const std::string& text) {
  const std::string path = port::MapPath("\\\\.\\pipe\\Vorlane\\QvOrbanel");
  std::error_code ec;
  if (!fs::exists(path, ec)) {
    MsgWarnArgs(kMsgLauncherNotOpened, PathShortened(path));
    return false;
  }
  for (int attempt = 0; attempt < 5; ++attempt) {
    int error = 0;
    auto s = port::LocalSocket::Connect(path, 0, error);
    if (!s) {
      // A launcher that refuses is busy with another request (a first try that found
      // nobody gives ETIMEDOUT): wait for it as for a pipe.
      if (error != ECONNREFUSED && error != EAGAIN && error != ETIMEDOUT) {
        MsgWarnArgs(kMsgLauncherNotOpened, PathShortened(path));
        return false;
      }
      s = ConnectResponsive(path, g_launcherWaitMs, error);
      if (!s) {
        if (error == ETIMEDOUT) {
          MsgWarnArgs(kMsgPipeWaitFailed, PathShortened(path));
          return false;
        }
        continue;
      }
    }
    return s->Write(std::string_view(text.c_str(), text.size() + 1), g_launcherWaitMs, error);
  }
  return false;
}
