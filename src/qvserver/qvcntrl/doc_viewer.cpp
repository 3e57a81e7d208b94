#include "qvserver/qvcntrl/doc_viewer.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>

#include "port/paths.h"
#include "port/process.h"
#include "qvserver/qvcntrl/editor_messages.h"
#include "qvserver/qvcntrl/messages.h"
#include "qvserver/qvcntrl/msgbox.h"

namespace {

constexpr int kWatchEveryMs = 250;
// What of xdg-open's standard error the box shows.
constexpr std::size_t kShownError = 512;

struct Opener {
  std::optional<port::Process> process;
  std::string pdf;
  int errorFd = -1;  // the temporary file its standard error went to, read at its end
  int timer = 0;
};

Opener& Watched() {
  static Opener opener;
  return opener;
}

// What xdg-open wrote to its standard error, on one line.
std::string ErrorText(int fd) {
  std::string text(kShownError, '\0');
  const ssize_t n = ::pread(fd, text.data(), text.size(), 0);
  text.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
  for (char& c : text)
    if (c == '\n' || c == '\r' || c == '\t') c = ' ';
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

void Forget(Opener& o) {
  if (o.timer != 0) kit::TimerKill(o.timer);
  if (o.errorFd >= 0) ::close(o.errorFd);
  o = Opener{};
}

// Spawns xdg-open with its standard error in a file of no name: the console's own stays
// where it was around the spawn.
std::optional<port::Process> SpawnWithErrorFile(const std::string& pdf, int errorFd, int& error) {
  std::fflush(stderr);
  const int saved = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
  if (saved < 0 || ::dup2(errorFd, STDERR_FILENO) < 0) {
    if (saved >= 0) ::close(saved);
    return port::Process::Spawn({"xdg-open", pdf}, error);
  }
  std::optional<port::Process> p = port::Process::Spawn({"xdg-open", pdf}, error);
  ::dup2(saved, STDERR_FILENO);
  ::close(saved);
  return p;
}

}  // namespace

void ViewDocumentation(kit::Window task) {
  Opener& o = Watched();
  const std::string pdf = port::ProgramDirectory() + "/control.pdf";
  std::error_code ec;
  if (!std::filesystem::is_regular_file(pdf, ec)) {
    MsgWarnArgs(kMsgFileNotOpened, PathShortened(pdf));
    return;
  }
  if (o.process && o.process->IsAlive()) return;  // the one started is still at work
  Forget(o);
  const std::string dir = std::filesystem::temp_directory_path(ec).string();
  o.errorFd = ::open(ec ? "/tmp" : dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  int error = 0;
  o.process = o.errorFd >= 0 ? SpawnWithErrorFile(pdf, o.errorFd, error) : port::Process::Spawn({"xdg-open", pdf}, error);
  if (!o.process) {
    MsgWarnArgs(kMsgDocumentationFailed, PathShortened(pdf), std::string("xdg-open cannot be started: ") + std::strerror(error));
    Forget(o);
    return;
  }
  o.pdf = pdf;
  o.timer = kit::TimerCreate(task, kWatchEveryMs);
}

bool DocumentationTimer(kit::Window /*task*/, const kit::Event& e) {
  Opener& o = Watched();
  if (o.timer == 0 || e.id != o.timer) return false;
  if (!o.process || o.process->IsAlive()) return true;
  const std::optional<port::ProcessExit> end = o.process->Exit();
  const bool failed = !end || end->signal != 0 || end->code != 0;
  const std::string said = o.errorFd >= 0 ? ErrorText(o.errorFd) : std::string();
  const std::string pdf = o.pdf;
  const std::string status = end && end->signal != 0 ? "signal " + std::to_string(end->signal)
                                                     : "status " + std::to_string(end ? end->code : -1);
  Forget(o);  // reaped: IsAlive saw the end
  if (failed)
    MsgWarnArgs(kMsgDocumentationFailed, PathShortened(pdf),
                said.empty() ? "xdg-open ended with " + status : said + " (xdg-open, " + status + ")");
  return true;
}

bool DocumentationOpenerRunning() { return Watched().process.has_value(); }
