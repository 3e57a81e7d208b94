// A drawing LibreOffice writes as a WMF (soffice --convert-to wmf, with a private profile,
// of an SVG the test writes: 8 x 6 cm, a pale yellow ground, a red disc, a blue bar and a
// green triangle), loaded through qvGfxMsLogo and drawn by the GDI driver on a 300-dpi
// page: its metafile's header gives its real frame; in bitmap mode its bitmap is the
// picture's real size at 300 dpi (its placeable box over its units an inch, not one pixel
// a unit); in both modes it lands on the page at that size, and what it shows there is
// LibreOffice's own rendering of the drawing (a PNG of 8 x 6 cm at 300 dpi) but for
// pixels along edges, which LibreOffice smooths.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>

#include "lib/graphics/filters/tests/filter_fixture.h"
#include "lib/graphics/msdriver.h"
#include "lib/graphics/msenv.h"
#include "lib/platform/environment.h"
#include "lib/platform/qvpref.h"
#include "lib/platform/qvprefhandler.h"
#include "lib/platform/qvprefmap.h"

namespace {

const char kDrawing[] =
    "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"8cm\" height=\"6cm\" viewBox=\"0 0 800 600\">\n"
    " <rect x=\"0\" y=\"0\" width=\"800\" height=\"600\" fill=\"#ffff99\"/>\n"
    " <circle cx=\"200\" cy=\"200\" r=\"150\" fill=\"#ff0000\"/>\n"
    " <rect x=\"450\" y=\"100\" width=\"300\" height=\"150\" fill=\"#0000ff\"/>\n"
    " <polygon points=\"100,550 400,400 700,550\" fill=\"#00a000\"/>\n"
    "</svg>\n";

// 8 x 6 cm at 300 dpi.
constexpr int kPngWidth = 945, kPngHeight = 709;

struct Made {
  std::string wmf, png;
};

// The drawing as LibreOffice writes it, a WMF and a PNG at 300 dpi; empty paths when
// soffice cannot make them.
Made LibreOfficeFiles(const GfxTempDir& dir) {
  const std::string svg = dir.Write("shapes.svg", kDrawing);
  const std::string profile = "-env:UserInstallation=file://" + dir.Path("lo");
  const std::string png = "png:draw_png_Export:{\"PixelWidth\":{\"type\":\"long\",\"value\":\"" +
                          std::to_string(kPngWidth) + "\"},\"PixelHeight\":{\"type\":\"long\",\"value\":\"" +
                          std::to_string(kPngHeight) + "\"}}";
  Made m;
  if (GfxRunTool({"soffice", profile, "--headless", "--convert-to", "wmf", "--outdir", dir.dir(), svg}))
    m.wmf = dir.Path("shapes.wmf");
  if (GfxRunTool({"soffice", profile, "--headless", "--convert-to", png, "--outdir", dir.dir(), svg}))
    m.png = dir.Path("shapes.png");
  if (GfxReadFile(m.wmf).size() < 40 || GfxReadFile(m.png).empty()) m = {};
  return m;
}

// The placeable header's box and units an inch.
struct Box {
  int width = 0, height = 0, inch = 0;
};
Box PlaceableBox(const std::string& bytes) {
  const auto u16 = [&bytes](std::size_t at) {
    return static_cast<int>(static_cast<uint8_t>(bytes[at]) | static_cast<uint8_t>(bytes[at + 1]) << 8);
  };
  if (bytes.size() < 22 || u16(0) != 0xCDD7 || u16(2) != 0x9AC6) return {};
  return {static_cast<int16_t>(u16(10)) - static_cast<int16_t>(u16(6)),
          static_cast<int16_t>(u16(12)) - static_cast<int16_t>(u16(8)), u16(14)};
}

// A 300-dpi canvas of 1,100 x 900 white pixels and a GDI driver drawing on it, in
// metafile mode or, with preference 17577 off, in bitmap mode.
struct Canvas {
  static constexpr int kWidth = 1100, kHeight = 900;
  HDC page = qvCreateRasterDC(300, 9);
  HDC memory = CreateCompatibleDC(page);
  HBITMAP bitmap = CreateBitmap(kWidth, kHeight, 1, 32, nullptr);
  HGDIOBJ was = SelectObject(memory, bitmap);
  std::unique_ptr<qvGfxMsDriver> driver;

  explicit Canvas(bool metafiles) {
    qvUnitSpan::DefaultUnits(qvUnitSpan::UnitInch);
    PatBlt(memory, 0, 0, kWidth, kHeight, WHITENESS);
    GfxTempDir config;
    const char* old = std::getenv("XDG_CONFIG_HOME");
    const std::string saved = old != nullptr ? old : "";
    setenv("XDG_CONFIG_HOME", config.dir().c_str(), 1);
    qvTestPrefHandler store;
    qvPrefMap map(&store);
    auto* pictures = new qvPrefBool(17577, metafiles ? 1 : 0);
    pictures->Name(u"MetafilePictures");
    pictures->Section(qvString(u"Graphics"));
    map.ConnectToPref(pictures);
    pictures->RemoveRef();
    qvMsEnvironment env;
    env.PrefMap(&map);
    qvEnvironment* before = qvEnvironment::Default();
    qvEnvironment::Default(&env);
    driver = std::make_unique<qvGfxMsDriver>(memory, memory);
    qvEnvironment::Default(before);
    env.PrefMap(nullptr);
    if (old != nullptr)
      setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
    else
      unsetenv("XDG_CONFIG_HOME");
    driver->Attach(0);
  }
  ~Canvas() {
    driver->Detach(0);
    driver.reset();
    SelectObject(memory, was);
    DeleteObject(bitmap);
    DeleteDC(memory);
    DeleteDC(page);
  }
  GfxRgbPicture Pixels() const { return BitmapPixels(bitmap); }
};

// Channels within 64 of each other.
bool Near(const uint8_t* a, const uint8_t* b) {
  for (int c = 0; c < 3; ++c)
    if (std::abs(int{a[c]} - int{b[c]}) > 64) return false;
  return true;
}

// How the picture at (x, y) of the page matches the reference from (ox, oy): pixels of
// ink in the reference, and those that differ away from any edge of it (a pixel whose
// 5 x 5 neighbourhood in the reference is of one colour).
struct Match {
  long ink = 0, edges = 0, others = 0;
};
Match Compare(const GfxRgbPicture& page, int x, int y, int w, int h, const GfxRgbPicture& ref, int ox, int oy) {
  Match m;
  for (int j = 0; j < h; ++j)
    for (int i = 0; i < w; ++i) {
      const uint8_t* want = ref.At(i + ox, j + oy);
      m.ink += !(want[0] == 255 && want[1] == 255 && want[2] == 255);
      if (Near(page.At(x + i, y + j), want)) continue;
      bool edge = false;
      for (int dy = -2; dy <= 2 && !edge; ++dy)
        for (int dx = -2; dx <= 2 && !edge; ++dx) {
          const int rx = std::clamp(i + ox + dx, 0, ref.width - 1), ry = std::clamp(j + oy + dy, 0, ref.height - 1);
          edge = !Near(ref.At(rx, ry), want);
        }
      ++(edge ? m.edges : m.others);
    }
  return m;
}

TEST(LibreOfficeWmf, APictureIsItsRealSizeAndLooksAsLibreOfficeDrawsIt) {
  GfxTempDir dir;
  const Made made = LibreOfficeFiles(dir);
  if (made.wmf.empty()) GTEST_SKIP() << "soffice cannot convert a drawing to WMF and PNG here";
  const Box box = PlaceableBox(GfxReadFile(made.wmf));
  ASSERT_GT(box.inch, 0) << "LibreOffice writes a placeable header";
  ASSERT_GT(box.width, 0);
  // The box, in hundredths of a millimetre, is the page less LibreOffice's margins.
  EXPECT_EQ(box.inch, 2540);
  EXPECT_GT(box.width, 7000);
  EXPECT_LE(box.width, 8000);
  const int width = static_cast<int>(std::lround(box.width * 300.0 / box.inch));
  const int height = static_cast<int>(std::lround(box.height * 300.0 / box.inch));

  // The metafile handle of the file says the same frame, in hundredths of a millimetre,
  // on a reference of the file's own units.
  const std::string bytes = GfxReadFile(made.wmf);
  const HMETAFILE converted =
      SetMetaFileBitsEx(static_cast<UINT>(bytes.size()), reinterpret_cast<const BYTE*>(bytes.data()));
  QVMETAFILEINFO info{};
  ASSERT_TRUE(qvGetMetaFileInfo(converted, &info));
  DeleteMetaFile(converted);
  EXPECT_NEAR(info.rclFrame.right - info.rclFrame.left, box.width * 2540.0 / box.inch, 1);
  EXPECT_NEAR(info.rclFrame.bottom - info.rclFrame.top, box.height * 2540.0 / box.inch, 1);
  EXPECT_EQ(info.dpiX, box.inch);

  // The bitmap the picture renders into at 300 dpi: its size there (about 880 x 644).
  qvGfxMsLogo alone(qvFileId(qvString(made.wmf.c_str())), nullptr, nullptr, nullptr, 0, nullptr);
  const FilterLoad bitmap = LoadThroughFilter(alone, true, 300);
  ASSERT_EQ(bitmap.raised, 0) << bitmap.text;
  EXPECT_EQ(bitmap.metaW, box.width);
  EXPECT_NEAR(bitmap.picture.width, width, 1);
  EXPECT_NEAR(bitmap.picture.height, height, 1);

  const GfxRgbPicture ref = GfxImageMagickDecode(made.png);
  ASSERT_EQ(ref.width, kPngWidth);
  ASSERT_EQ(ref.height, kPngHeight);
  constexpr int kX = 40, kY = 30;
  // At half the scale (a preview) the picture is half its size, at half the position;
  // the bitmap made at the device's resolution is then stretched.
  struct Case {
    bool metafiles;
    double scale;
  } const cases[] = {{true, 1}, {false, 1}, {true, 0.5}, {false, 0.5}};
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(::testing::Message() << "case " << i << (cases[i].metafiles ? ": metafile mode" : ": bitmap mode")
                                      << " at scale " << cases[i].scale);
    Canvas c(cases[i].metafiles);
    c.driver->Fit(cases[i].scale, Pt3(0, 0), 0);
    std::unique_ptr<qvGfxLogo> logo(c.driver->LoadLogo(qvFileId(qvString(made.wmf.c_str())), nullptr, nullptr, nullptr));
    ASSERT_NE(logo, nullptr);
    c.driver->AbsPosition(Pt3(kX * 240, kY * 240));
    c.driver->AbsLogo(*logo, qvGfxDriver::DrawNormal);
    const GfxRgbPicture page = c.Pixels();
    ASSERT_EQ(page.width, Canvas::kWidth);
    // The ground fills the picture, and the page stays white around it.
    const auto is = [&page](int x, int y, uint8_t r, uint8_t g, uint8_t b) {
      const uint8_t* p = page.At(x, y);
      return p[0] == r && p[1] == g && p[2] == b;
    };
    const int x = static_cast<int>(kX * cases[i].scale), y = static_cast<int>(kY * cases[i].scale);
    const int w = static_cast<int>(width * cases[i].scale), h = static_cast<int>(height * cases[i].scale);
    EXPECT_TRUE(is(x + 3, y + h - 3, 255, 255, 153));
    EXPECT_TRUE(is(x + w - 3, y + 3, 255, 255, 153));
    EXPECT_TRUE(is(x + w - 3, y + h - 3, 255, 255, 153));
    EXPECT_TRUE(is(x + w + 3, y + h / 2, 255, 255, 255));
    EXPECT_TRUE(is(x + w / 2, y + h + 3, 255, 255, 255));
    EXPECT_TRUE(is(x - 3, y + h / 2, 255, 255, 255));
    if (cases[i].scale != 1) continue;
    // Where the box starts in the PNG's page: LibreOffice's margins, about the same on
    // each side; the offset near that which matches best.
    Match best{0, 0, -1};
    for (int oy = (kPngHeight - height) / 2 - 3; oy <= (kPngHeight - height) / 2 + 3; ++oy)
      for (int ox = (kPngWidth - width) / 2 - 3; ox <= (kPngWidth - width) / 2 + 3; ++ox) {
        const Match m = Compare(page, x, y, width - 2, height - 2, ref, ox, oy);
        if (best.others < 0 || m.others + m.edges < best.others + best.edges) best = m;
      }
    EXPECT_GT(best.ink, long{width} * height * 9 / 10) << "the ground covers the picture";
    EXPECT_LT(best.edges, best.ink / 50) << "edge pixels";
    EXPECT_LT(best.others, 100) << "pixels away from any edge";
  }
}

}  // namespace
