// Child processes: started from an argument vector, never through a shell, watched for
// their end and waited for.
//
// A Process owns one child. Its end is collected (waitpid) by the first IsAlive() or Wait()
// that sees it, and is kept; the pid is never waited for again, so a reused pid cannot be
// mistaken for the child. Dropping a Process does not stop the child: a child still
// running then is remembered and collected by a later Spawn, so children that outlive their
// Process do not pile up as zombies.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace port {

// How a process ended: its exit code (the low 8 bits the system keeps), or the signal that
// ended it (code 0 then).
struct ProcessExit {
  int code = 0;
  int signal = 0;
};

class Process {
 public:
  // Starts argv[0] with argv as its arguments. A name holding a '/' is run as it stands; a
  // bare name is looked for in the running program's directory, then along PATH (the
  // current directory is not searched). The child inherits the environment, the current
  // directory and the descriptors not marked close-on-exec; its signal mask is empty and
  // every signal has its default action. Nothing, with error set to the errno value, when
  // the program cannot be found or started.
  static std::optional<Process> Spawn(const std::vector<std::string>& argv, int& error);
  // The same with the child's standard input read from stdinFd (a pipe's reading end);
  // stdinFd itself is not left open in the child beyond its standard input.
  static std::optional<Process> Spawn(const std::vector<std::string>& argv, int& error, int stdinFd);
  // The same (stdinFd -1: the standard input inherited) with "NAME=value" entries in the
  // child's environment besides the inherited ones, each in place of an inherited one of
  // that name; keepFd (unless -1), a descriptor marked close-on-exec here, stays open in
  // the child under its number.
  static std::optional<Process> Spawn(const std::vector<std::string>& argv, int& error, int stdinFd,
                                      const std::vector<std::string>& environment, int keepFd = -1);

  Process(Process&& o) noexcept;
  Process& operator=(Process&& o) noexcept;
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;
  ~Process();

  int pid() const { return pid_; }
  // False once the process has ended; the end is then in Exit().
  bool IsAlive();
  // Waits up to timeoutMs (-1: no limit) for the end; true when it has ended.
  bool Wait(int timeoutMs);
  // The end, once IsAlive() or Wait() has seen it.
  const std::optional<ProcessExit>& Exit() const { return exit_; }
  // A descriptor that turns readable when the process ends, or -1 when the system gives
  // none (then IsAlive() must be polled).
  int WaitHandle() const { return pidfd_; }

 private:
  Process(int pid, int pidfd) : pid_(pid), pidfd_(pidfd) {}
  void Release();
  int pid_ = -1;
  int pidfd_ = -1;
  std::optional<ProcessExit> exit_;
};

// A process that is not this one's child, told apart from a later one with its pid: its
// start time (clock ticks since boot), or nothing when no such process runs (an ended
// process that nobody has collected yet counts as ended).
std::optional<unsigned long long> ProcessStartTime(int pid);
// A running process (of any parent) whose arguments are exactly argv: its pid, the first
// one /proc lists; nothing when none runs.
std::optional<int> FindProcessByArguments(const std::vector<std::string>& argv);

}  // namespace port
