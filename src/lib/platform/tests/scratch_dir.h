// Test support: a private directory under /tmp, removed with everything in it at the end.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "lib/core/qvstring.h"
#include "lib/platform/fileid.h"

// Makes a uniquely named directory when constructed, turns short names into paths, library strings
// or file ids inside it, and moves whole files in and out as raw bytes.
struct ScratchDir {
  std::filesystem::path path;
  explicit ScratchDir(const char* tag = "qvscratch") {
    std::string tmpl = std::string("/tmp/") + tag + "-XXXXXX";
    // mkdtemp writes the final name over the X characters, so it needs this writable buffer.
    path = ::mkdtemp(tmpl.data());
  }
  // A copy's destructor would remove the directory while the other object still used it.
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  ~ScratchDir() { std::filesystem::remove_all(path); }
  std::string Path(const std::string& n) const { return (path / n).string(); }
  qvString Name(const std::string& n) const { return qvString(Path(n).c_str()); }
  qvFileId Id(const std::string& n) const { return qvFileId(Name(n)); }
  void Put(const std::string& n, const std::string& bytes) const {
    std::ofstream(path / n, std::ios::binary | std::ios::trunc) << bytes;
  }
  std::string Bytes(const std::string& n) const {
    std::ifstream in(path / n, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
};
