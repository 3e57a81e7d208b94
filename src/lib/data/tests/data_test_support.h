// Test support: UTF-8 in and out of qvString, data files from text, written texts, the ids
// an error carries, files and outside tools.
#pragma once

#include <stdlib.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "lib/core/charconv.h"
#include "lib/core/qvexception.h"
#include "lib/data/qvdtl52.h"
#include "lib/platform/tests/raised_ids.h"
#include "lib/platform/tests/command_output.h"

inline qvString U(const std::string& s) {
  const std::unique_ptr<qvCharConverter> utf8(qvCharConverter::Default()->Clone(u"UTF-8"));
  return qvString(s.c_str(), static_cast<uint32_t>(s.size()), utf8.get());
}

// The file id of a UTF-8 path.
inline qvFileId Id(const std::string& path) { return qvFileId(U(path)); }

inline std::string S(const qvString& s) {
  const std::unique_ptr<qvCharConverter> utf8(qvCharConverter::Default()->Clone(u"UTF-8"));
  const uint32_t n = utf8->ConvertToMB(nullptr, 0, s, s.Length());
  std::string out(n, '\0');
  utf8->ConvertToMB(out.data(), n, s, s.Length());
  return out;
}

// A data file read from text (no unescaping), written back as a string of the type.
inline std::string Rewritten(const std::string& data, qvDataFileType type) {
  qvString text = U(data);
  qvDataFile file(text, 0, nullptr);
  qvString out;
  file.DataFileAsString(out, type);
  return S(out);
}

inline std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

inline void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

// A directory of the test's own, removed with what is in it.
class TempDir {
 public:
  TempDir() {
    char pattern[] = "/tmp/qvdata_test.XXXXXX";
    const char* made = mkdtemp(pattern);
    path_ = made ? made : "/tmp";
  }
  ~TempDir() { Shell("rm -rf '" + path_ + "'"); }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// The program beside the tests.
inline std::string Tool(const std::string& name) { return std::string(QV_BIN_DIR) + "/" + name; }
