// Test support for barcode symbols shared by the print agent's and the text library's
// tests: a set of dark rectangles rasterised into a bilevel image (written as PBM for the
// decoders), its module rows to compare with `zint --dump`, and the outside tools (zint,
// zbarimg, ZXingReader, netpbm) run by argument vector with a time limit. A tool missing
// from PATH fails the test.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "qvserver/tests/e2e/outside_tool.h"

namespace barcode_test {

// One filled rectangle, right and bottom exclusive.
struct Rule {
  int left = 0, top = 0, right = 0, bottom = 0;
};

// A bilevel image of the rules with a quiet margin around them, each dot scale pixels.
struct Raster {
  int width = 0, height = 0;
  std::vector<uint8_t> dark;  // width x height
  bool At(int x, int y) const { return dark[static_cast<std::size_t>(y) * width + x] != 0; }
};

inline Raster Rasterise(const std::vector<Rule>& rules, int margin = 0, int scale = 1) {
  Raster r;
  if (rules.empty()) return r;
  int minX = rules[0].left, minY = rules[0].top, maxX = rules[0].right, maxY = rules[0].bottom;
  for (const Rule& u : rules) {
    minX = std::min(minX, u.left), minY = std::min(minY, u.top);
    maxX = std::max(maxX, u.right), maxY = std::max(maxY, u.bottom);
  }
  r.width = (maxX - minX) * scale + 2 * margin;
  r.height = (maxY - minY) * scale + 2 * margin;
  r.dark.assign(static_cast<std::size_t>(r.width) * r.height, 0);
  for (const Rule& u : rules)
    for (int y = (u.top - minY) * scale + margin; y < (u.bottom - minY) * scale + margin; ++y)
      for (int x = (u.left - minX) * scale + margin; x < (u.right - minX) * scale + margin; ++x)
        r.dark[static_cast<std::size_t>(y) * r.width + x] = 1;
  return r;
}

inline void WritePBM(const Raster& r, const std::string& path) {
  std::ofstream out(path, std::ios::binary);
  out << "P1\n" << r.width << " " << r.height << "\n";
  for (int y = 0; y < r.height; ++y) {
    for (int x = 0; x < r.width; ++x) out << (r.At(x, y) ? '1' : '0');
    out << "\n";
  }
}

// The raster's rows as '1' and '0', trailing light modules dropped.
inline std::vector<std::string> ModuleRows(const Raster& r) {
  std::vector<std::string> rows;
  for (int y = 0; y < r.height; ++y) {
    std::string s;
    for (int x = 0; x < r.width; ++x) s += r.At(x, y) ? '1' : '0';
    s.erase(s.find_last_not_of('0') + 1);
    rows.push_back(s);
  }
  return rows;
}

// Fails the test when the program is not on PATH.
inline bool HaveTool(const std::string& tool) {
  const bool found = qvtest::RunTool({"/bin/sh", "-c", "command -v \"$0\"", tool}).code == 0;
  EXPECT_TRUE(found) << tool << " is not on PATH";
  return found;
}

// What a program writes (standard output and error together), an empty text when it
// fails or is not there.
inline std::string Run(const std::vector<std::string>& argv) {
  const qvtest::ToolRun run = qvtest::RunTool(argv);
  EXPECT_EQ(run.code, 0) << argv[0] << ": " << run.out;
  return run.code == 0 ? run.out : std::string();
}

// Runs an image filter (netpbm writes its image to standard output and nothing else when
// it succeeds) and writes what it wrote to path; false when it failed.
inline bool RunToFile(const std::vector<std::string>& argv, const std::string& path) {
  const qvtest::ToolRun run = qvtest::RunTool(argv);
  EXPECT_EQ(run.code, 0) << argv[0] << ": " << run.out;
  if (run.code != 0) return false;
  std::ofstream(path, std::ios::binary) << run.out;
  return true;
}

// The parts of a text between separators, empty parts dropped.
inline std::vector<std::string> SplitOn(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find(separator, start);
    if (end == std::string::npos) end = text.size();
    if (end > start) parts.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}
inline std::vector<std::string> LinesOf(const std::string& text) { return SplitOn(text, '\n'); }

// `zint --dump` rows of a reference symbol, as '1' and '0' with trailing light modules
// dropped. args are zint's options (one argument each), data the symbol's data.
inline std::vector<std::string> ZintRowsOf(const std::vector<std::string>& args, const std::string& data) {
  std::vector<std::string> rows;
  if (!HaveTool("zint")) return rows;
  std::vector<std::string> argv = {"zint"};
  argv.insert(argv.end(), args.begin(), args.end());
  argv.insert(argv.end(), {"--dump", "-d", data});
  for (const std::string& line : LinesOf(Run(argv))) {
    // Warnings share the output: a row is hex digits and blanks only.
    if (line.find_first_not_of("0123456789ABCDEF ") != std::string::npos) continue;
    std::string bits;
    for (char c : line) {
      int v = -1;
      if (c >= '0' && c <= '9') v = c - '0';
      if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
      if (v < 0) continue;
      for (int b = 3; b >= 0; --b) bits += ((v >> b) & 1) ? '1' : '0';
    }
    bits.erase(bits.find_last_not_of('0') + 1);
    rows.push_back(bits);
  }
  return rows;
}

// The same with zint's options in one blank-separated text ("-b QRCODE --secure=2").
inline std::vector<std::string> ZintRows(const std::string& args, const std::string& data) {
  return ZintRowsOf(SplitOn(args, ' '), data);
}

// What zbarimg reads from an image file: one "TYPE:data" line per symbol, sorted, with
// the add-ons and UPC enabled. extra are further options ("-Si25.min-length=2").
inline std::vector<std::string> Zbar(const std::string& path, const std::vector<std::string>& extra = {}) {
  if (!HaveTool("zbarimg")) return {};
  // Its standard error is dropped: the image library may write its own notices there.
  std::vector<std::string> argv = {"/bin/sh",       "-c",           "exec \"$0\" \"$@\" 2>/dev/null", "zbarimg", "--quiet",
                                   "-Sean2.enable", "-Sean5.enable", "-Supca.enable", "-Supce.enable"};
  argv.insert(argv.end(), extra.begin(), extra.end());
  argv.push_back(path);
  // zbarimg ends with 4 when it found no symbol: that is an empty reading, not a failure.
  const qvtest::ToolRun run = qvtest::RunTool(argv);
  EXPECT_TRUE(run.code == 0 || run.code == 4) << "zbarimg: " << run.out;
  std::vector<std::string> lines = run.code == 0 ? LinesOf(run.out) : std::vector<std::string>();
  std::sort(lines.begin(), lines.end());
  return lines;
}

// What ZXingReader reports of one image: its "Key: value" lines. options go before the
// image ("-noscale": ZXingReader 1.4 stops on an assertion when its downscaled passes of
// a large page find a linear symbol again).
using Reading = std::map<std::string, std::string>;

inline Reading ZXingRead(const std::string& image, const std::vector<std::string>& options = {}) {
  Reading r;
  if (!HaveTool("ZXingReader")) return r;
  std::vector<std::string> argv = {"ZXingReader"};
  argv.insert(argv.end(), options.begin(), options.end());
  argv.push_back(image);
  for (const std::string& line : LinesOf(qvtest::RunTool(argv).out)) {
    const std::size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    std::size_t v = colon + 1;
    while (v < line.size() && line[v] == ' ') ++v;
    r[line.substr(0, colon)] = line.substr(v);
  }
  return r;
}

}  // namespace barcode_test
