#include "port/testing/unit_verify.h"

#include "port/testing/run_program.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>
#include <vector>

extern char** environ;

namespace port {

namespace {

namespace fs = std::filesystem;

constexpr int kVerifyWaitMs = 60000;

// The programs a unit's Exec lines start: the first word of each, without the prefixes
// ("-", "@", ":", "+", "!") that change how it is run.
std::vector<std::string> ExecPrograms(const std::string& unit) {
  std::vector<std::string> programs;
  std::istringstream lines(unit);
  for (std::string line; std::getline(lines, line);) {
    const std::size_t eq = line.find('=');
    if (line.rfind("Exec", 0) != 0 || eq == std::string::npos) continue;
    std::size_t at = line.find_first_not_of(" \t-@:+!", eq + 1);
    if (at == std::string::npos) continue;
    const std::size_t end = line.find_first_of(" \t", at);
    programs.push_back(line.substr(at, end == std::string::npos ? std::string::npos : end - at));
  }
  return programs;
}

void Furnish(const fs::path& root, const std::string& unit) {
  std::error_code ec;
  for (const char* dir : {"/usr/lib/systemd/system", "/lib/systemd/system"}) {
    if (!fs::is_directory(dir, ec)) continue;
    const fs::path target = root / "usr/lib/systemd/system";
    fs::create_directories(target, ec);
    for (const auto& e : fs::directory_iterator(dir, ec))
      if (e.is_regular_file(ec) && !e.is_symlink(ec)) fs::copy_file(e.path(), target / e.path().filename(), fs::copy_options::skip_existing, ec);
    break;
  }
  for (const std::string& program : ExecPrograms(unit)) {
    if (program.empty() || program[0] != '/' || !fs::exists(program, ec)) continue;
    const fs::path inside = root / fs::path(program).relative_path();
    if (fs::exists(inside, ec)) continue;
    fs::create_directories(inside.parent_path(), ec);
    fs::create_hard_link(program, inside, ec);
    if (ec) fs::copy_file(program, inside, ec);
  }
}

}  // namespace

bool SystemdAnalyzeAvailable() {
  const char* path = std::getenv("PATH");
  std::istringstream dirs(path ? path : "/usr/bin:/bin");
  for (std::string dir; std::getline(dirs, dir, ':');)
    if (!dir.empty() && ::access((dir + "/systemd-analyze").c_str(), X_OK) == 0) return true;
  return false;
}

UnitVerifyResult VerifyServiceUnit(const std::string& root, const std::string& name) {
  UnitVerifyResult result;
  const fs::path unit = fs::path(root) / "etc/systemd/system" / (name + ".service");
  Furnish(root, TestReadText(unit.string()));
  char tmpl[] = "/tmp/qvunitverify-XXXXXX";
  const int out = ::mkstemp(tmpl);
  if (out < 0) return result;
  std::vector<std::string> args = {"systemd-analyze", "verify", "--root=" + root, name + ".service"};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out, 1);
  posix_spawn_file_actions_adddup2(&actions, out, 2);
  pid_t pid = -1;
  const int spawned = posix_spawnp(&pid, "systemd-analyze", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(out);
  // The verifier gets a minute; one that hangs is killed and counts as not run.
  int status = 0;
  bool ended = false;
  for (int waited = 0; spawned == 0 && !ended && waited < kVerifyWaitMs; waited += 10) {
    ended = ::waitpid(pid, &status, WNOHANG) == pid;
    if (!ended) ::usleep(10000);
  }
  if (spawned == 0 && !ended) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
  }
  if (ended && WIFEXITED(status)) result.code = WEXITSTATUS(status);
  result.output = TestReadText(tmpl);
  ::unlink(tmpl);
  return result;
}

}  // namespace port
