// What the plug-in tests share: the real plug-in loaded by its absolute path, a temporary
// directory holding the print agent's kci and the test's files, the run to memory taken
// through the five functions as the print agent takes it, and standard output caught.
#pragma once

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "lib/xmldata/testing/xmltrans_plugin.h"
#include "port/shared_library.h"

namespace fs = std::filesystem;

// The plug-in, loaded once for the test program.
inline const XmlTransPlugin& xmlPlugin() {
  static port::SharedLibrary library;
  static XmlTransPlugin p;
  static bool loaded = [] {
    std::string error;
    const bool ok = library.Open({QV_XMLTRANS_PLUGIN}, error) && BindXmlTransPlugin(library, p, error);
    if (!ok) ADD_FAILURE() << error;
    return ok;
  }();
  (void)loaded;
  return p;
}

// One kept message as the read-back gives it.
struct XmlTransMessage {
  unsigned id = 0;
  unsigned severity = 0;
  std::string when;
  std::string text;
};

// What a run to memory gave.
struct XmlMemoryRun {
  int result = 0;
  int lastRead = 0;  // the last qvGetXMLTransStr result
  std::string text;  // every piece, in order
  std::vector<std::string> pieces;
  std::vector<XmlTransMessage> messages;  // read back when the run or a read failed
  unsigned longest = 0;
};

inline std::vector<XmlTransMessage> xmlMessages(void* handle, unsigned* longestOut = nullptr) {
  const XmlTransPlugin& p = xmlPlugin();
  unsigned id = 7, severity = 7, longest = 0;
  const unsigned count = p.getError(handle, -1, &id, &severity, &longest, nullptr, nullptr);
  if (longestOut) *longestOut = longest;
  std::vector<XmlTransMessage> out;
  for (unsigned i = 1; i <= count; ++i) {
    std::vector<char> text(longest + 1, '#');
    std::array<char, QV_XMLTRANS_DATETIME_SIZE> when;
    when.fill('#');
    XmlTransMessage m;
    p.getError(handle, static_cast<int>(i), &m.id, &m.severity, nullptr, when.data(), text.data());
    EXPECT_NE(std::find(when.begin(), when.end(), '\0'), when.end()) << "message " << i << ": the date-time ends";
    m.when = when.data();
    m.text = text.data();
    EXPECT_LE(m.text.size(), longest) << "message " << i;
    out.push_back(m);
  }
  return out;
}

// Every kept message as "id text" on a line, for failure reports.
inline std::string xmlMessageTexts(const std::vector<XmlTransMessage>& messages) {
  std::string all;
  for (const XmlTransMessage& m : messages) all += std::to_string(m.id) + " " + m.text + "\n";
  return all;
}

inline XmlMemoryRun xmlRunMemory(std::vector<std::string> args, unsigned size = 1027) {
  const XmlTransPlugin& p = xmlPlugin();
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  XmlMemoryRun run;
  void* handle = nullptr;
  run.result = p.toStream(static_cast<int>(argv.size()), argv.data(), &handle);
  EXPECT_NE(handle, nullptr) << "a handle comes back whatever the result";
  if (run.result == 1) {
    std::vector<char> buffer(size + 1);
    for (int guard = 0; guard < 1000000; ++guard) {
      run.lastRead = p.getStr(buffer.data(), size, handle);
      if (run.lastRead != QV_XMLTRANS_LINE) break;
      run.pieces.emplace_back(buffer.data());
      run.text += buffer.data();
    }
  }
  if (run.result != 1 || run.lastRead != QV_XMLTRANS_END) run.messages = xmlMessages(handle, &run.longest);
  p.free(handle);
  return run;
}

class XmlTransDir {
 public:
  XmlTransDir() {
    std::string pattern = (fs::temp_directory_path() / "xmltrans-XXXXXX").string();
    if (mkdtemp(pattern.data())) path_ = pattern;
    fs::copy_file(fs::path(QV_PROJECT_DIR) / "src/printagent/qvmerge/qvmerge.kci", path_ / "qvmerge.kci");
  }
  ~XmlTransDir() {
    std::error_code ignored;
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(path_, ignored);
  }
  XmlTransDir(const XmlTransDir&) = delete;
  XmlTransDir& operator=(const XmlTransDir&) = delete;

  const fs::path& path() const { return path_; }
  std::string file(const std::string& name) const { return (path_ / name).string(); }
  std::string kci() const { return file("qvmerge.kci"); }
  std::string put(const std::string& name, const std::string& text) const {
    std::ofstream(path_ / name, std::ios::binary) << text;
    return file(name);
  }
  std::string copy(const std::string& fixture) const {
    fs::copy_file(fs::path(QV_TEST_DATA) / fixture, path_ / fixture, fs::copy_options::overwrite_existing);
    return file(fixture);
  }
  // The print agent's fixed arguments, the data file and more.
  std::vector<std::string> args(const std::string& data, std::vector<std::string> more = {}) const {
    std::vector<std::string> a = {kci(), "suppressBanner=1", "log.to=memory", "data.uri=" + data};
    a.insert(a.end(), more.begin(), more.end());
    return a;
  }

 private:
  fs::path path_;
};

inline std::string xmlReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Standard output of the process, caught in a file while the object lives.
class CaughtStdout {
 public:
  explicit CaughtStdout(const std::string& file) : file_(file) {
    std::fflush(stdout);
    saved_ = dup(1);
    const int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(fd, 1);
    close(fd);
  }
  ~CaughtStdout() { Release(); }
  CaughtStdout(const CaughtStdout&) = delete;
  CaughtStdout& operator=(const CaughtStdout&) = delete;
  std::string Release() {
    if (saved_ >= 0) {
      std::fflush(stdout);
      dup2(saved_, 1);
      close(saved_);
      saved_ = -1;
    }
    return xmlReadFile(file_);
  }

 private:
  std::string file_;
  int saved_ = -1;
};

// A command's standard output and exit status.
inline std::string xmlCommand(const std::string& command, int* status) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (!p) return out;
  std::array<char, 4096> buf;
  for (size_t n; (n = fread(buf.data(), 1, buf.size(), p)) > 0;) out.append(buf.data(), n);
  *status = pclose(p);
  return out;
}
