// Runs a reference program (iconv, base64) on bytes and gives back what it wrote: the
// expected values of the conversion tests come from the system's own tools.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

extern char** environ;

namespace oracle {

// argv[0] is looked up along PATH; in goes to standard input. Nothing when the program
// cannot run or fails.
inline std::optional<std::string> Run(const std::vector<std::string>& args, const std::string& in) {
  char inName[] = "/tmp/qv-oracle-in-XXXXXX";
  char outName[] = "/tmp/qv-oracle-out-XXXXXX";
  int inFd = mkstemp(inName), outFd = mkstemp(outName);
  if (inFd < 0 || outFd < 0) return std::nullopt;
  if (write(inFd, in.data(), in.size()) != static_cast<ssize_t>(in.size())) return std::nullopt;
  lseek(inFd, 0, SEEK_SET);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, inFd, 0);
  posix_spawn_file_actions_adddup2(&actions, outFd, 1);
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  if (rc == 0) waitpid(pid, &status, 0);
  close(inFd);
  close(outFd);
  std::ifstream f(outName, std::ios::binary);
  std::string out((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  unlink(inName);
  unlink(outName);
  if (rc != 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  return out;
}

}  // namespace oracle
