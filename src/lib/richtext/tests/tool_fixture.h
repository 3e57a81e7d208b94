// Test support for the checks with outside programs: a private temporary directory, a
// file's bytes, and LibreOffice run headless with a private profile in that directory (all
// of a test's files in one call; killed by RunTool when it runs over its time limit).
#pragma once

#include <stdlib.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "qvserver/tests/e2e/outside_tool.h"

// The converter program of this build, which the checks run on their files.
inline const std::string kConvert = std::string(QV_BIN_DIR) + "/qvtext_convert";

struct TempDir {
  explicit TempDir(const char* prefix = "qvtext") {
    std::string name = std::string("/tmp/") + prefix + "-XXXXXX";
    path = mkdtemp(name.data()) ? name : "";
  }
  ~TempDir() {
    if (!path.empty()) qvtest::RunTool({"rm", "-rf", path});
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  std::string path;
};

inline std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// A file of these bytes in dir; its path.
inline std::string Put(const TempDir& dir, const std::string& name, const std::string& bytes) {
  const std::string path = dir.path + "/" + name;
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

// soffice --convert-to format of files into dir/out, with the profile in dir/lo.
inline qvtest::ToolRun Soffice(const TempDir& dir, const char* format, const std::vector<std::string>& files) {
  std::vector<std::string> argv = {"soffice", "-env:UserInstallation=file://" + dir.path + "/lo", "--headless",
                                   "--convert-to", format, "--outdir", dir.path + "/out"};
  argv.insert(argv.end(), files.begin(), files.end());
  return qvtest::RunTool(argv);
}
