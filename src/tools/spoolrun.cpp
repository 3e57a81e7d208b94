// The command runner (spoolrun.h).
#include "tools/spoolrun.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "port/process.h"
#include "port/tempfile.h"
#include "runtime/strutil.h"

namespace {

// The temporary file's name for the signal handler, which may only unlink it.
char g_spoolTemp[4096];

// Restoring the default action and raising the signal again makes the process end by that signal,
// so its parent sees a signal death and not a normal exit.
void RemoveSpoolTempAndStop(int signal) {
  if (g_spoolTemp[0] != '\0') ::unlink(g_spoolTemp);
  ::signal(signal, SIG_DFL);
  ::raise(signal);
}

// Holds the handlers that remove the temporary file while it exists.
struct SpoolTempGuard {
  explicit SpoolTempGuard(const std::string& path) {
    // The name is copied before the handlers are installed, so a handler never meets a
    // half-written one; the extra byte is the terminating null that unlink needs.
    if (path.size() < sizeof g_spoolTemp) std::memcpy(g_spoolTemp, path.c_str(), path.size() + 1);
    for (int s : {SIGINT, SIGTERM, SIGHUP}) ::signal(s, RemoveSpoolTempAndStop);
  }
  ~SpoolTempGuard() {
    for (int s : {SIGINT, SIGTERM, SIGHUP}) ::signal(s, SIG_DFL);
    g_spoolTemp[0] = '\0';
  }
};

// Keeps writing after a short write: if 1,000 of 1,024 bytes are taken, the next turn sends the
// remaining 24. A result of 0 counts as failure, since retrying it could loop forever.
bool WriteBlock(int fd, const char* data, std::size_t n) {
  while (n > 0) {
    const ssize_t w = ::write(fd, data, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    data += w;
    n -= static_cast<std::size_t>(w);
  }
  return true;
}

// Copies input into fd in blocks of 1,024 bytes; errno of the failure, or 0.
int CopyInput(int input, int fd) {
  char block[1024];
  for (;;) {
    const ssize_t n = ::read(input, block, sizeof block);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) return 0;
    // A write that returns 0 need not set errno; EIO then keeps the failure from being returned as
    // 0, which means success.
    if (!WriteBlock(fd, block, static_cast<std::size_t>(n))) return errno != 0 ? errno : EIO;
  }
}

// A command ended by signal 15 gives 143.
int ExitOf(const port::ProcessExit& end) { return end.signal != 0 ? 128 + end.signal : end.code; }

// Runs argv with its standard output into a pipe read here: the exit status, and
// whether the command wrote anything.
int RunCapturingOutput(const char* self, const std::vector<std::string>& argv, bool& wrote) {
  wrote = false;
  int pipeFds[2];
  // Both ends close on exec; the copy dup2 puts on standard output does not carry that flag, so it
  // is the one the command keeps.
  if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
    std::fprintf(stderr, "%s: Error %d opening pipe\n", self, errno);
    return 4;
  }
  // Text still buffered here would otherwise be flushed into the pipe once descriptor 1 points
  // there.
  std::fflush(stdout);
  const int savedOut = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
  if (savedOut < 0 || ::dup2(pipeFds[1], STDOUT_FILENO) < 0) {
    // Saved first because the close calls below may change errno.
    const int e = errno;
    if (savedOut >= 0) ::close(savedOut);
    ::close(pipeFds[0]), ::close(pipeFds[1]);
    std::fprintf(stderr, "%s: Error %d setting std handles\n", self, e);
    return 5;
  }
  int error = 0;
  auto child = port::Process::Spawn(argv, error);
  // Our own standard output back; the pipe's write end now only in the child.
  const bool restored = ::dup2(savedOut, STDOUT_FILENO) >= 0;
  const int restoreError = errno;
  ::close(savedOut);
  // The read loop sees end of file only when no write end is left open, so this process must give
  // up its own before reading.
  const bool closed = ::close(pipeFds[1]) == 0;
  if (!child) {
    ::close(pipeFds[0]);
    std::fprintf(stderr, "%s: Error %d starting process '%s'", self, error, argv[0].c_str());
    return 4;
  }
  int status = 0;
  if (!restored || !closed) {
    std::fprintf(stderr, "%s: Error %d closing std handles\n", self, restored ? errno : restoreError);
    // Only remembered, because the command is already running and still has to be drained and
    // waited for.
    status = 6;
  }
  char block[1024];
  // The bytes are discarded, but reading to the end keeps the command from blocking on a full
  // pipe; waiting before this loop could hang both processes.
  for (;;) {
    const ssize_t n = ::read(pipeFds[0], block, sizeof block);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    wrote = true;
  }
  ::close(pipeFds[0]);
  child->Wait(-1);
  return status != 0 ? status : ExitOf(*child->Exit());
}

}  // namespace

std::vector<std::string> SpoolRunArguments(const std::vector<std::string>& command, const std::string& file) {
  std::vector<std::string> argv;
  bool named = false;
  for (const std::string& a : command) {
    // Only a whole argument matches: "-P%file" is passed on unchanged, and the file name is then
    // appended unless another argument matches.
    const bool isFile = StrEqualNoCase(a, "%file");
    named = named || isFile;
    argv.push_back(isFile ? file : a);
  }
  if (!named) argv.push_back(file);
  return argv;
}

int SpoolRunMain(int argc, char** argv, int input) {
  const char* self = argc > 0 ? argv[0] : "spoolrun";
  if (argc < 2) {
    std::fprintf(stderr, "Usage is: %s <command> [arguments]\n", self);
    return 1;
  }
  const std::string dir = port::TempDirectory();
  auto temp = port::TempFile::Create(dir, "ap");
  if (!temp) {
    std::fprintf(stderr, "%s: Unable to generate temporary file (%s) (%d)\n", self, dir.c_str(), errno);
    return 1;
  }
  SpoolTempGuard guard(temp->path());
  if (int e = CopyInput(input, temp->fd()); e != 0) {
    std::fprintf(stderr, "%s: Error writing to temporary file (%d)\n", self, e);
    return 3;
  }
  // The command reads the file by its name; this descriptor is done with.
  if (::fsync(temp->fd()) != 0 && errno != EINVAL) {
    std::fprintf(stderr, "%s: Error writing to temporary file (%d)\n", self, errno);
    return 3;
  }
  const std::vector<std::string> command(argv + 1, argv + argc);
  const std::vector<std::string> args = SpoolRunArguments(command, temp->path());
  // The first word is compared as a whole, so "/usr/bin/lpr" takes the ordinary path below.
  if (StrEqualNoCase(command[0], "lpr")) {
    bool wrote = false;
    const int code = RunCapturingOutput(self, args, wrote);
    // Output changes only a code of 0; a command that wrote something and returned 1 still yields
    // 1.
    return wrote && code == 0 ? 100 : code;
  }
  int error = 0;
  auto child = port::Process::Spawn(args, error);
  if (!child) {
    std::fprintf(stderr, "%s: Error %d starting process '%s'", self, error, args[0].c_str());
    return 4;
  }
  child->Wait(-1);
  return ExitOf(*child->Exit());
}
