// ZPL labels printed by qvmerge and rendered by an outside ZPL renderer (zpl-renderer-js
// under node, which tools/install-deps installs into tools/npm): the bars of each barcode
// start at their field's y, zbarimg reads them back, and the job deletes no stored format
// it did not store.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "printagent/drivers/tests/driver_fixture.h"

namespace {

namespace fs = std::filesystem;

class ZplRender : public DriverTest {};

// The grey rows of a PNG as ImageMagick reads them, a byte a pixel; empty when it cannot.
std::vector<std::string> GreyRows(const std::string& png) {
  const ToolRun size = RunTool({"identify", "-format", "%w %h", png});
  int w = 0, h = 0;
  if (size.code != 0 || std::sscanf(size.out.c_str(), "%d %d", &w, &h) != 2 || w <= 0) return {};
  const ToolRun grey = RunTool({"convert", png, "-colorspace", "gray", "-depth", "8", "gray:-"});
  if (grey.code != 0 || grey.out.size() != static_cast<std::size_t>(w) * h) return {};
  std::vector<std::string> rows;
  for (int y = 0; y < h; ++y) rows.push_back(grey.out.substr(static_cast<std::size_t>(y) * w, w));
  return rows;
}

// The first row from `from` on with ink in columns x0 to x1; -1 when none.
int FirstInkRow(const std::vector<std::string>& rows, int from, int x0, int x1) {
  for (int y = from; y < static_cast<int>(rows.size()); ++y)
    for (int x = x0; x <= x1 && x < static_cast<int>(rows[y].size()); ++x)
      if (static_cast<unsigned char>(rows[y][x]) < 128) return y;
  return -1;
}

TEST_F(ZplRender, BarsStartAtTheirFieldAndNoFormatIsDeleted) {
  const fs::path renderer = fs::path(QV_PROJECT_DIR) / "tools" / "npm" / "zpl-render.js";
  const fs::path module = fs::path(QV_PROJECT_DIR) / "tools" / "npm" / "node_modules" / "zpl-renderer-js";
  if (RunTool({"node", "--version"}).code != 0 || !fs::exists(module))
    GTEST_SKIP() << "node or zpl-renderer-js (tools/install-deps) is not installed";
  const std::string forms = std::string(QV_TEST_DATA) + "/labels/";
  ASSERT_EQ(RunQvMerge({"lblzpl", forms + "lbl.dat", "-afp" + forms, "-z" + Path("out.zpl")}), 0)
      << Read(Path("qvmerge.log"));
  const std::string zpl = Read(Path("out.zpl"));
  EXPECT_EQ(zpl.find("^ID"), std::string::npos) << zpl;
  const ToolRun render = RunTool({"node", renderer.string(), Path("out.zpl"), Path("label"), "101.6", "152.4", "8"});
  ASSERT_EQ(render.code, 0) << render.out;
  // Two labels; on each the Code 128 field at y 300 and the Code 39 at y 600, x 100.
  const struct {
    const char* png;
    const char* codes;
  } labels[] = {{"label-1.png", "CODE-39:ABC123\nCODE-128:INV-2026-0417\n"}, {"label-2.png", "CODE-39:Z9\nCODE-128:X-2\n"}};
  for (std::size_t i = 0; i < std::size(labels); ++i) {
    const std::vector<std::string> rows = GreyRows(Path(labels[i].png));
    ASSERT_FALSE(rows.empty()) << "label " << i;
    EXPECT_EQ(FirstInkRow(rows, 200, 100, 140), 300) << "label " << i;
    EXPECT_EQ(FirstInkRow(rows, 500, 100, 140), 600) << "label " << i;
    const ToolRun bars = RunTool({"zbarimg", "--quiet", Path(labels[i].png)});
    if (bars.code == -1) continue;  // no zbarimg
    // Its decodings (the output holds its error lines too).
    std::string codes;
    for (std::size_t at = 0; at < bars.out.size();) {
      std::size_t end = bars.out.find('\n', at);
      end = end == std::string::npos ? bars.out.size() : end + 1;
      if (bars.out.compare(at, 5, "CODE-") == 0) codes.append(bars.out, at, end - at);
      at = end;
    }
    EXPECT_EQ(codes, labels[i].codes) << "label " << i << "\n" << bars.out;
  }
}

}  // namespace
