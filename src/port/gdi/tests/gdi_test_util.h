// Helpers of the device-context tests: running the outside checkers and reading files.
#pragma once

#include <unistd.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "port/gdi/device_context.h"

namespace port::gdi::testing {

// Ends the raster context's page and gives the pixels of its first page (0x00RRGGBB);
// none when it has no page.
inline std::vector<uint32_t> EndedPagePixels(DeviceContext& dc) {
  dc.EndPage();
  int32_t w = 0, h = 0;
  std::vector<uint32_t> px;
  if (!PagePixels(dc, 0, w, h, px)) px.clear();
  return px;
}

// Runs a command line of fixed words and file names made by the test (no outside input),
// returning its output and exit status.
inline std::string RunTool(const std::string& command, int* status = nullptr) {
  std::string out;
  FILE* p = ::popen((command + " 2>&1").c_str(), "r");
  if (p == nullptr) return out;
  std::array<char, 4096> buf{};
  std::size_t n;
  while ((n = std::fread(buf.data(), 1, buf.size(), p)) > 0) out.append(buf.data(), n);
  const int rc = ::pclose(p);
  if (status != nullptr) *status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  return out;
}

// The box pdftotext -bbox gives a word: xMin, yMin, xMax, yMax in points; nothing when
// the word is not there.
inline std::optional<std::array<double, 4>> WordBox(const std::string& bbox, const std::string& word) {
  const std::size_t end = bbox.find("\">" + word + "</word>");
  if (end == std::string::npos) return std::nullopt;
  const std::size_t start = bbox.rfind("<word ", end);
  if (start == std::string::npos) return std::nullopt;
  std::array<double, 4> box{};
  const char* names[] = {"xMin=\"", "yMin=\"", "xMax=\"", "yMax=\""};
  for (int i = 0; i < 4; ++i) {
    const std::size_t at = bbox.find(names[i], start);
    if (at == std::string::npos || at > end) return std::nullopt;
    box[static_cast<std::size_t>(i)] = std::stod(bbox.substr(at + 6));
  }
  return box;
}

// Runs of blanks made one, to compare tool reports laid out in columns.
inline std::string Squeezed(const std::string& s) {
  std::string out;
  for (char c : s)
    if (c != ' ' || out.empty() || out.back() != ' ') out.push_back(c);
  return out;
}

inline std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// A directory of the test's own, removed with the object.
struct TestDir {
  std::string path;
  TestDir() {
    char tmpl[] = "/tmp/qvgdi-test-XXXXXX";
    path = ::mkdtemp(tmpl) != nullptr ? tmpl : "/tmp";
  }
  ~TestDir() { RunTool("rm -rf '" + path + "'"); }
};

}  // namespace port::gdi::testing
