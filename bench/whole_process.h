// Benchmark support: one run of a built program as a whole process, start-up and exit
// included, the way a job server or a shell starts it. The child gets its own working
// directory (the programs write their response file there) and its output goes to
// /dev/null.
//
// Peak memory: the ru_maxrss that wait4 or getrusage(RUSAGE_CHILDREN) gives for a child
// of this process is at least this process's own peak, since Linux keeps the larger of the
// old and the new image's at exec (and a spawned child starts in its parent's memory).
// The benchmark binary is far larger than a start-up, so a run that wants the figure is
// started through /usr/bin/time, a small process that forks the program and reports what
// wait4 gives for it (%M, kilobytes).
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace wholeprocess {

// The directory of this benchmark binary, where the build puts every program.
inline std::filesystem::path ProgramDir() { return std::filesystem::read_symlink("/proc/self/exe").parent_path(); }

inline std::string FileText(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// A directory under /tmp, removed with everything in it when the object goes.
class ScratchDir {
 public:
  ScratchDir() {
    char tmpl[] = "/tmp/qvwhole-XXXXXX";
    if (::mkdtemp(tmpl) != nullptr) path_ = tmpl;
  }
  ~ScratchDir() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  bool ok() const { return !path_.empty(); }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

constexpr char kTimeProgram[] = "/usr/bin/time";

struct RunResult {
  bool started = false;
  int exitCode = -1;  // -1 when a signal ended it
  double seconds = 0;
  long peakKb = -1;  // the program's peak resident size, when asked for
};

// Runs argv to its end in cwd with the environment plus the NAME=VALUE entries of env;
// with peakMemory through /usr/bin/time (which must exist), leaving cwd/peak.kb.
inline RunResult RunWhole(const std::vector<std::string>& argv, const std::filesystem::path& cwd,
                          const std::vector<std::string>& env = {}, bool peakMemory = false) {
  const std::filesystem::path peakFile = cwd / "peak.kb";
  std::vector<std::string> command;
  if (peakMemory) command = {kTimeProgram, "-f", "%M", "-o", peakFile.string()};
  command.insert(command.end(), argv.begin(), argv.end());
  std::vector<char*> args;
  for (const std::string& a : command) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  std::vector<char*> envp;
  for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  for (char** e = environ; *e != nullptr; ++e) envp.push_back(*e);  // the first of a name wins
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  ::posix_spawn_file_actions_init(&actions);
  ::posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
  ::posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  ::posix_spawn_file_actions_adddup2(&actions, 1, 2);
  RunResult r;
  timespec begin{}, end{};
  ::clock_gettime(CLOCK_MONOTONIC, &begin);
  pid_t pid = -1;
  const int error = ::posix_spawn(&pid, args[0], &actions, nullptr, args.data(), envp.data());
  ::posix_spawn_file_actions_destroy(&actions);
  if (error != 0) return r;
  r.started = true;
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  ::clock_gettime(CLOCK_MONOTONIC, &end);
  r.seconds = static_cast<double>(end.tv_sec - begin.tv_sec) + static_cast<double>(end.tv_nsec - begin.tv_nsec) / 1e9;
  r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  if (peakMemory) {
    // time writes "Command exited with non-zero status N" before the figure when it fails.
    const std::string text = FileText(peakFile);
    const std::size_t last = text.find_last_not_of("\n");
    const std::size_t line = last == std::string::npos ? 0 : text.rfind('\n', last);
    r.peakKb = std::atol(text.c_str() + (line == std::string::npos ? 0 : line + 1));
  }
  return r;
}

}  // namespace wholeprocess
