// Test support: a temporary installation root for one test, with the account files
// useradd and its kin work on, named by $QV_UNIT_ROOT; the registry store is
// $QV_STATE_DIR at <root>/var/lib/vorlane. Removed, with the variables, at the end.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

#include "port/testing/run_program.h"

namespace install_test {

class InstallRoot {
 public:
  // True when the directories and files were made.
  bool Make() {
    char tmpl[] = "/tmp/qvinstall-root-XXXXXX";
    if (!::mkdtemp(tmpl)) return false;
    dir = tmpl;
    root = dir + "/root";
    std::error_code ec;
    std::filesystem::create_directories(root + "/etc", ec);
    std::filesystem::create_directories(dir + "/tmp", ec);
    ::setenv("QV_UNIT_ROOT", root.c_str(), 1);
    ::setenv("QV_STATE_DIR", (root + "/var/lib/vorlane").c_str(), 1);
    return port::TestWriteText(root + "/etc/passwd", "root:x:0:0:root:/root:/bin/bash\n") &&
           port::TestWriteText(root + "/etc/group", "root:x:0:\nusers:x:100:\n") &&
           port::TestWriteText(root + "/etc/shadow", "root:*:19000:0:99999:7:::\n") &&
           port::TestWriteText(root + "/etc/gshadow", "root:*::\nusers:*::\n");
  }
  ~InstallRoot() {
    ::unsetenv("QV_UNIT_ROOT");
    ::unsetenv("QV_STATE_DIR");
    ::unsetenv("TMPDIR");
    std::error_code ec;
    if (!dir.empty()) std::filesystem::remove_all(dir, ec);
  }
  std::string Unit(const std::string& name) const {
    return port::TestReadText(root + "/etc/systemd/system/" + name + ".service");
  }
  std::string dir, root;
};

}  // namespace install_test
