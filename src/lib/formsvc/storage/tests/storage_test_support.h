// Shared by the storage tests: a scratch directory removed afterwards, whole files, shell
// commands run through the real outside tools, and the first message id an operation raised.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <utility>

#include "lib/core/qvexception.h"
#include "lib/core/qvstring.h"

namespace storagetest {

inline const std::string kProbe = FORMSVC_PROBE;

class Scratch {
 public:
  Scratch() {
    static int serial = 0;
    dir_ = std::filesystem::temp_directory_path() /
           ("formsvc_" + std::to_string(getpid()) + "_" + std::to_string(++serial));
    std::filesystem::create_directories(dir_);
  }
  ~Scratch() {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  std::string path(const std::string& name) const { return (dir_ / name).string(); }

 private:
  std::filesystem::path dir_;
};

inline std::string Text(const qvString& s) { return std::string(static_cast<const char*>(s)); }

inline void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// What the command wrote on its standard output, and its exit status.
inline std::pair<std::string, int> Capture(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return {out, -1};
  char block[4096];
  for (size_t got; (got = fread(block, 1, sizeof block, pipe)) > 0;) out.append(block, got);
  const int rc = pclose(pipe);
  return {out, WIFEXITED(rc) ? WEXITSTATUS(rc) : -1};
}

inline int Shell(const std::string& command) {
  const int rc = std::system(command.c_str());
  return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

// Text that compresses a little: XML records with varying numbers.
inline std::string SampleDocument(size_t records) {
  std::string doc = "<?xml version=\"1.0\"?>\n<data>\n";
  std::mt19937 random(7);
  for (size_t i = 0; i < records; ++i)
    doc += "  <row n=\"" + std::to_string(i) + "\">" + std::to_string(random()) + "</row>\n";
  return doc + "</data>\n";
}

inline std::string RandomBytes(size_t n, unsigned seed) {
  std::mt19937 random(seed);
  std::string bytes(n, '\0');
  for (char& c : bytes) c = static_cast<char>(random() & 0xFF);
  return bytes;
}

template <class Operation>
uint16_t RaisedId(Operation operation) {
  try {
    operation();
  } catch (const qvExFull& e) {
    return e.FirstResId();
  }
  return 0;
}

}  // namespace storagetest
