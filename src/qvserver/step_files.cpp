/*
 * Makes the server's own directories under the state directory and checks each before handing it
 * out. StepFilesDir is only a fixed kind passed to ServerPrivateDir, which runs PrivateDir on the
 * shared parent first, so a bad parent stops the work before anything is made inside it. Reasons
 * travel as text, an empty one meaning success.
 */
#include "qvserver/step_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "port/registry.h"
#include "qvserver/server_state.h"

namespace {

// A directory at path, made (mode) when missing; "" or why not.
std::string PrivateDir(const std::string& path, mode_t mode) {
  if (::mkdir(path.c_str(), mode) != 0 && errno != EEXIST) return path + ": " + std::strerror(errno);
  struct stat st {};
  // lstat does not follow links, so a link to a directory fails the next test instead of passing
  // as its target.
  if (::lstat(path.c_str(), &st) != 0) return path + ": " + std::strerror(errno);
  if (!S_ISDIR(st.st_mode)) return path + " is not a directory";
  if (st.st_uid != ::geteuid()) return path + " belongs to another user";
  if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0) return path + " may be written by others";
  return {};
}

}  // namespace

std::string StepFilesDir(std::string& why) { return ServerPrivateDir("steps", why); }

std::string ServerPrivateDir(const std::string& kind, std::string& why) {
  const std::string name = ParamGet("ServerName");
  // The name becomes part of a single path component, so a separator in it would move the
  // directory elsewhere.
  if (name.empty() || name == "." || name == ".." || name.find_first_of("/\\") != std::string::npos) {
    why = "the server name '" + name + "' cannot name a directory";
    return {};
  }
  const std::string state = port::StateDir();
  ::mkdir(state.c_str(), 0750);  // made by the service manager when installed
  const std::string parent = state + "/qvserver";
  if (why = PrivateDir(parent, 0750); !why.empty()) return {};
  const std::string dir = parent + "/" + name + "." + kind;
  if (why = PrivateDir(dir, 0700); !why.empty()) return {};
  return dir + "/";
}
