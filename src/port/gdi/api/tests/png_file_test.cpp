// PNG files of a memory context's bitmap (qvWriteRasterPng) read back by ImageMagick: the
// same pixels as the bitmap at every size and number of colours, written colour-mapped
// at the smallest depth that holds them (1, 2, 4 or 8 bits) up to 256 colours and as RGB
// past that; a raster page the same way.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "port/gdi/api/tests/api_test_util.h"

namespace port::gdi::testing {
namespace {

class PngDir {
 public:
  PngDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "qvpngXXXXXX").string();
    if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  ~PngDir() {
    std::error_code e;
    std::filesystem::remove_all(path_, e);
  }
  std::string Path(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The picture as ImageMagick reads it: 0x00RRGGBB a pixel, rows top-down; empty when
// it cannot.
std::vector<uint32_t> MagickPixels(const std::string& png, int& width, int& height) {
  const std::string ppm = png + ".ppm";
  if (std::system(("convert '" + png + "' -depth 8 'ppm:" + ppm + "' 2>/dev/null").c_str()) != 0) return {};
  const std::string bytes = FileBytes(ppm);
  int maxval = 0, used = 0;
  if (std::sscanf(bytes.c_str(), "P6 %d %d %d%n", &width, &height, &maxval, &used) != 3 || maxval != 255) return {};
  const std::size_t start = static_cast<std::size_t>(used) + 1, n = static_cast<std::size_t>(width) * height;
  if (bytes.size() < start + 3 * n) return {};
  std::vector<uint32_t> px(n);
  for (std::size_t i = 0; i < n; ++i) {
    const auto b = [&](std::size_t k) { return static_cast<uint32_t>(static_cast<uint8_t>(bytes[start + 3 * i + k])); };
    px[i] = b(0) << 16 | b(1) << 8 | b(2);
  }
  return px;
}

struct PngCase {
  const char* name;
  int width, height, colours;
  int depth, colourType;  // of the file's header: 3 colour-mapped, 2 RGB
};

TEST(PngFile, MemoryBitmapReadsBackAsDrawn) {
  const PngCase cases[] = {
      {"two colours, rows not a whole byte", 13, 9, 2, 1, 3},
      {"one colour", 5, 4, 1, 1, 3},
      {"three colours", 7, 6, 3, 2, 3},
      {"sixteen colours", 33, 10, 16, 4, 3},
      {"two hundred colours", 40, 40, 200, 8, 3},
      {"256 colours", 64, 32, 256, 8, 3},
      {"300 colours", 120, 44, 300, 8, 2},
  };
  const PngDir dir;
  for (const PngCase& c : cases) {
    SCOPED_TRACE(c.name);
    BitmapCanvas canvas(c.width, c.height);
    // Colour k at (x, y): runs of two pixels along bands of four rows (rows repeat), each
    // k a colour of its own.
    std::vector<uint32_t> want(static_cast<std::size_t>(c.width) * c.height);
    std::vector<uint8_t> bits(want.size() * 4);
    for (int y = 0; y < c.height; ++y)
      for (int x = 0; x < c.width; ++x) {
        const uint32_t k = static_cast<uint32_t>((x / 2 + y / 4 * ((c.width + 1) / 2)) % c.colours);
        const uint32_t rgb = 0x300000 | (k >> 8) << 8 | ((k * 97) & 0xFF);
        const std::size_t i = static_cast<std::size_t>(y) * c.width + x;
        want[i] = rgb;
        bits[4 * i] = static_cast<uint8_t>(rgb), bits[4 * i + 1] = static_cast<uint8_t>(rgb >> 8),
        bits[4 * i + 2] = static_cast<uint8_t>(rgb >> 16);
      }
    ASSERT_EQ(SetBitmapBits(canvas.bitmap, static_cast<DWORD>(bits.size()), bits.data()), static_cast<LONG>(bits.size()));
    const std::string png = dir.Path(std::to_string(c.colours) + ".png");
    ASSERT_TRUE(qvWriteRasterPng(canvas.dc, png.c_str()));
    const std::string file = FileBytes(png);
    ASSERT_GT(file.size(), 26u);
    EXPECT_EQ(file[24], c.depth);
    EXPECT_EQ(file[25], c.colourType);
    int w = 0, h = 0;
    const std::vector<uint32_t> got = MagickPixels(png, w, h);
    EXPECT_EQ(w, c.width);
    EXPECT_EQ(h, c.height);
    EXPECT_EQ(got, want);
  }
}

TEST(PngFile, RasterPageReadsBackAsDrawn) {
  const PngDir dir;
  const HDC page = qvCreateRasterDC(72, 9);  // A4 at 72 dpi: 595 x 842
  ASSERT_NE(page, 0u);
  // Device (0, 0) is the printable area's corner.
  const int ox = GetDeviceCaps(page, PHYSICALOFFSETX), oy = GetDeviceCaps(page, PHYSICALOFFSETY);
  RECT bar{10, 20, 30, 700};
  HBRUSH brush = CreateSolidBrush(0x0000FF);
  FillRect(page, &bar, brush);
  DeleteObject(brush);
  const std::string png = dir.Path("page.png");
  ASSERT_TRUE(qvWriteRasterPng(page, png.c_str()));
  DeleteDC(page);
  int w = 0, h = 0;
  const std::vector<uint32_t> got = MagickPixels(png, w, h);
  ASSERT_EQ(got.size(), static_cast<std::size_t>(w) * h);
  EXPECT_EQ(w, 595);
  EXPECT_EQ(h, 842);
  int red = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const uint32_t p = got[static_cast<std::size_t>(y) * w + x];
      const bool inside = x >= ox + 10 && x < ox + 30 && y >= oy + 20 && y < oy + 700;
      if (inside) red += p == 0xFF0000;
      else if (p != 0xFFFFFF) ADD_FAILURE() << "pixel " << x << "," << y << " is " << std::hex << p;
    }
  EXPECT_EQ(red, 20 * 680);
}

TEST(PngFile, UnwritablePathFails) {
  BitmapCanvas canvas(4, 4);
  EXPECT_FALSE(qvWriteRasterPng(canvas.dc, "/nonexistent-directory/x.png"));
}

}  // namespace
}  // namespace port::gdi::testing
