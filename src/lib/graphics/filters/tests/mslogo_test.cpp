// qvGfxMsLogo and its loader over the metafile filter: the unit of one picture unit by
// the Part's rules, the type text in place of the extension, the filter chosen without
// regard to case, each load error raised once, file names that do not fit the
// descriptor, and a metafile rendered into a white bitmap of the picture's size at the
// reference's resolution.
#include <gtest/gtest.h>

#include <cstring>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "lib/graphics/filters/tests/filter_fixture.h"
#include "lib/graphics/logo_loader.h"
#include "port/gdi/tests/wmf_builder.h"

namespace {

using port::gdi::testing::WmfBuilder;

// A metafile: a red rectangle from 200, 100 to 800, 400 on a window of 1000 x 500; with
// a placeable header, the frame 0, 0, right, bottom at inch units an inch.
std::string FrameMetafile(uint16_t inch = 1440, bool placeable = true, int16_t right = 1000, int16_t bottom = 500) {
  WmfBuilder b;
  b.Rec(0x020B, {0, 0});                                                  // SETWINDOWORG
  b.Rec(0x020C, {500, 1000});                                             // SETWINDOWEXT
  b.Rec(0x02FC, WmfBuilder::Join({{0}, WmfBuilder::Colour(255, 0, 0), {0}}));  // CREATEBRUSHINDIRECT
  b.Rec(0x012D, {0});                                                     // SELECTOBJECT
  b.Rec(0x041B, {400, 800, 100, 200});                                    // RECTANGLE
  const std::vector<uint8_t> body = b.Finish(1);
  const uint16_t head[10] = {0xCDD7, 0x9AC6, 0, 0, 0, static_cast<uint16_t>(right), static_cast<uint16_t>(bottom), inch, 0, 0};
  uint16_t sum = 0;
  std::string out;
  for (uint16_t w : head) {
    sum ^= w;
    out += static_cast<char>(w & 0xFF), out += static_cast<char>(w >> 8);
  }
  out += static_cast<char>(sum & 0xFF), out += static_cast<char>(sum >> 8);
  return (placeable ? out : std::string()) + std::string(body.begin(), body.end());
}

qvUnitSpan In(double inches) { return qvUnitSpan(inches, qvUnitSpan::UnitInch); }

class MsLogoTest : public ::testing::Test {
 protected:
  GfxTempDir dir_;
  std::string wmf_ = dir_.Write("frame.wmf", FrameMetafile());
};

TEST_F(MsLogoTest, TheUnitFollowsWidthResolutionAndTheFiltersUnits) {
  const qvUnitSpan two = In(2), one = In(1), res(qvUnitSpan::UnitInchMicro, 5000);
  // Without a size or a resolution a drawing has the size its units per inch give it: a
  // placeable metafile's Inch (hundredths of a millimetre are exactly 250 of the
  // millimetre family's counts); one without a placeable header is measured in the
  // converter's 300 dots an inch. A raster picture's pixel is 1/300 inch even where its
  // file names a resolution (a BMP of 2835 pixels a metre, 72 dpi).
  const std::string lo = dir_.Write("lo.wmf", FrameMetafile(2540));
  const std::string bare = dir_.Write("bare.wmf", FrameMetafile(0, false));
  std::string bmp(54 + 4 * 24, '\x80');
  const auto put = [&bmp](std::size_t at, uint32_t v, int n) {
    for (int k = 0; k < n; ++k) bmp[at + k] = static_cast<char>(v >> (8 * k));
  };
  bmp[0] = 'B', bmp[1] = 'M';
  put(2, static_cast<uint32_t>(bmp.size()), 4), put(6, 0, 4), put(10, 54, 4), put(14, 40, 4), put(18, 8, 4);
  put(22, 4, 4), put(26, 1, 2), put(28, 24, 2), put(30, 0, 4), put(34, 96, 4), put(38, 2835, 4), put(42, 2835, 4);
  put(46, 0, 4), put(50, 0, 4);
  const std::string raster = dir_.Write("grey.bmp", bmp);
  struct Case {
    const std::string* file;
    const qvUnitSpan *width, *height, *resolution;
    int useMetafileUnits;
    qvUnitSpan unit;
    int metaW;
  } cases[] = {
      {&wmf_, &two, &one, nullptr, 0, qvUnitSpan(qvUnitSpan::UnitInch, 144), 1000},  // 2 in over 1,000 units
      {&wmf_, &two, nullptr, nullptr, 0, qvUnitSpan(qvUnitSpan::UnitInch, 50), 1000},  // the width alone is no size
      {&wmf_, nullptr, nullptr, nullptr, 0, qvUnitSpan(qvUnitSpan::UnitInch, 50), 1000},  // 72,000 / 1,440
      {&wmf_, nullptr, nullptr, nullptr, 1, qvUnitSpan(qvUnitSpan::UnitInch, 50), 1000},
      {&wmf_, &two, &one, &res, 0, res, 1000},
      {&wmf_, &two, &one, &res, 1, qvUnitSpan(qvUnitSpan::UnitInch, 50), 1000},
      {&lo, nullptr, nullptr, nullptr, 0, qvUnitSpan(qvUnitSpan::UnitMillimetre, 250), 1000},
      {&lo, nullptr, nullptr, nullptr, 1, qvUnitSpan(qvUnitSpan::UnitMillimetre, 250), 1000},
      {&lo, &two, &one, nullptr, 0, qvUnitSpan(qvUnitSpan::UnitInch, 144), 1000},
      {&bare, nullptr, nullptr, nullptr, 0, qvUnitSpan(qvUnitSpan::UnitInch, 240), 601},  // the rectangle's bounds
      {&raster, nullptr, nullptr, nullptr, 0, qvUnitSpan(qvUnitSpan::UnitInch, 240), 8},
      {&raster, nullptr, nullptr, nullptr, 1, qvUnitSpan(qvUnitSpan::UnitInch, 1000), 8},  // 72,000 / 72
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    qvGfxMsLogo logo(qvFileId(qvString(c.file->c_str())), c.width, c.height, c.resolution, c.useMetafileUnits, nullptr);
    const FilterLoad got = LoadThroughFilter(logo, false);
    ASSERT_EQ(got.raised, 0) << "case " << i << " " << got.text;
    EXPECT_EQ(got.metaW, c.metaW) << "case " << i;
    EXPECT_EQ(logo.Width(), static_cast<unsigned>(c.metaW)) << "case " << i;
    EXPECT_EQ(got.unit.Units(), c.unit.Units()) << "case " << i;
    EXPECT_EQ(got.unit.Value(), c.unit.Value()) << "case " << i;
    EXPECT_FALSE(logo.IsBuilt()) << "case " << i;
  }
}

// The bitmap is the picture's size at the reference's resolution, the frame played onto
// all of it: 1,000 x 500 units of 1/1440 inch are 200 x 100 pixels at 288 dpi and 67 x 33
// on the 96-dpi screen, 1,000 x 500 units of 1/72 inch 4,000 x 2,000 at 288 dpi.
TEST_F(MsLogoTest, AMetafileRendersIntoAWhiteBitmapOfItsSize) {
  const std::string big = dir_.Write("big.wmf", FrameMetafile(72));
  struct Probe {
    double x, y;  // in the frame's units
    uint8_t r, g, b;
  } const probes[] = {{500, 250, 255, 0, 0}, {250, 150, 255, 0, 0}, {750, 350, 255, 0, 0},
                      {100, 50, 255, 255, 255}, {900, 450, 255, 255, 255}, {500, 460, 255, 255, 255}};
  struct Case {
    const std::string* file;
    int dpi, width, height;
  } const cases[] = {{&wmf_, 288, 200, 100}, {&wmf_, 0, 67, 33}, {&big, 288, 4000, 2000}};
  for (size_t i = 0; i < std::size(cases); ++i) {
    const FilterLoad got = LoadFile(*cases[i].file, nullptr, true, cases[i].dpi);
    ASSERT_EQ(got.raised, 0) << "case " << i << " " << got.text;
    ASSERT_EQ(got.picture.width, cases[i].width) << "case " << i;
    ASSERT_EQ(got.picture.height, cases[i].height) << "case " << i;
    for (size_t k = 0; k < std::size(probes); ++k) {
      const uint8_t* p = got.picture.At(static_cast<int>(probes[k].x * cases[i].width / 1000),
                                        static_cast<int>(probes[k].y * cases[i].height / 500));
      EXPECT_EQ(int{p[0]}, probes[k].r) << "case " << i << " probe " << k;
      EXPECT_EQ(int{p[1]}, probes[k].g) << "case " << i << " probe " << k;
      EXPECT_EQ(int{p[2]}, probes[k].b) << "case " << i << " probe " << k;
    }
  }
}

// A picture whose bitmap would pass 2^28 pixels raises 17889 once and is drawn by
// nobody: 30,000 units of one inch are 9,000,000 pixels a side at 300 dpi.
TEST_F(MsLogoTest, ABitmapPastThePixelLimitIsRefused) {
  qvGfxMsLogo logo(qvFileId(qvString(dir_.Write("huge.wmf", FrameMetafile(1, true, 30000, 30000)).c_str())), nullptr,
                   nullptr, nullptr, 0, nullptr);
  const FilterLoad first = LoadThroughFilter(logo, true, 300);
  EXPECT_EQ(first.raised, qvGfxMsg::kLogoTooLarge) << first.text;
  EXPECT_NE(first.text.find("too large"), std::string::npos) << first.text;
  EXPECT_EQ(first.picture.width, 0);
  EXPECT_EQ(first.metaW, 30000);
  const FilterLoad again = LoadThroughFilter(logo, true, 300);
  EXPECT_EQ(again.raised, 0) << again.text;
  EXPECT_EQ(again.picture.width, 0);
}

TEST_F(MsLogoTest, TheTypeTextOrTheExtensionChoosesTheFilter) {
  const std::string dat = dir_.Write("drawing.dat", FrameMetafile());
  const qvString wmf(u"wmf"), upper(u"WMF"), cgm(u"cgm"), empty;
  struct Case {
    std::string path;
    const qvString* type;
    uint16_t raised;
    const char* inText;
  } cases[] = {
      {dat, &wmf, 0, ""},
      {dat, &upper, 0, ""},
      {dir_.Write("frame.WMF", FrameMetafile()), nullptr, 0, ""},
      {dir_.Write("frame.Wmf", FrameMetafile()), &empty, 0, ""},
      {dat, nullptr, qvGfxMsg::kNoFilter, "dat"},
      {dat, &cgm, qvGfxMsg::kFilterLoad, "libcgmflt32.so"},
      {dir_.Write("a.cdr", "x"), nullptr, qvGfxMsg::kFilterLoad, "libcdrflt32.so"},
      {dir_.Write("a.wpg", "x"), nullptr, qvGfxMsg::kFilterLoad, "libwpgflt32.so"},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const FilterLoad got = LoadFile(cases[i].path, cases[i].type, false);
    EXPECT_EQ(got.raised, cases[i].raised) << "case " << i << " " << got.text;
    EXPECT_NE(got.text.find(cases[i].inText), std::string::npos) << "case " << i << " " << got.text;
    if (cases[i].raised == qvGfxMsg::kFilterLoad) {
      // The loader's own reason follows the name (dlopen's words name the file again).
      const std::string after = got.text.substr(got.text.find(cases[i].inText) + std::strlen(cases[i].inText));
      EXPECT_EQ(after.rfind(" cannot be loaded: ", 0), 0u) << "case " << i << " " << got.text;
      EXPECT_NE(after.find(cases[i].inText), std::string::npos) << "case " << i << " " << got.text;
    }
    if (cases[i].raised == 0) {
      EXPECT_EQ(got.metaW, 1000) << "case " << i;
    }
  }
}

TEST_F(MsLogoTest, AnErrorIsRaisedOnceAPicture) {
  qvGfxMsLogo logo(qvFileId(qvString(dir_.Write("a.xyz", "x").c_str())), nullptr, nullptr, nullptr, 0, nullptr);
  const FilterLoad first = LoadThroughFilter(logo);
  EXPECT_EQ(first.raised, qvGfxMsg::kNoFilter);
  EXPECT_NE(first.text.find("xyz"), std::string::npos) << first.text;
  HDC memory = 1;
  EXPECT_EQ(logo.LoadMetaFile(0, &memory), 0u);  // silently null
  EXPECT_EQ(memory, 0u);
  EXPECT_EQ(LoadThroughFilter(logo).raised, 0);
  // A copy carries the flag; another picture raises again.
  qvGfxMsLogo copy(logo);
  EXPECT_EQ(LoadThroughFilter(copy).raised, 0);
  EXPECT_EQ(LoadFile(dir_.Path("a.xyz")).raised, qvGfxMsg::kNoFilter);
}

TEST_F(MsLogoTest, AFilterWithoutImportGrRaises17582) {
  // A private installation whose lib/ holds the library under the name of a drawing
  // format's filter.
  GfxTempDir home;
  std::filesystem::create_directory(home.Path("lib"));
  std::filesystem::copy_file(QV_NO_IMPORT_FILTER, home.Path("lib/libhglflt32.so"));
  const char* old = std::getenv("QV_HOME");
  const std::string saved = old != nullptr ? old : "";
  setenv("QV_HOME", home.dir().c_str(), 1);
  const FilterLoad got = LoadFile(dir_.Write("plot.hgl", "x"));
  if (old != nullptr)
    setenv("QV_HOME", saved.c_str(), 1);
  else
    unsetenv("QV_HOME");
  EXPECT_EQ(got.raised, qvGfxMsg::kFilterEntry) << got.text;
}

TEST_F(MsLogoTest, NamesLongerThanTheDescriptorHoldsAreRefused) {
  // 129 bytes of name still fit; 130 are refused, never shortened.
  const std::string base = dir_.dir() + "/";
  struct Case {
    std::size_t length;
    uint16_t raised;
  } cases[] = {{129, 0}, {130, qvGfxMsg::kFilterFailed}, {300, qvGfxMsg::kFilterFailed}};
  for (size_t i = 0; i < std::size(cases); ++i) {
    std::string name = base + std::string(cases[i].length - base.size() - 4, 'n') + ".wmf";
    ASSERT_EQ(name.size(), cases[i].length);
    // Long names need their directories: a component is at most 255 bytes.
    if (name.size() - base.size() > 255) {
      name = base + std::string(200, 'd') + "/" + std::string(cases[i].length - base.size() - 205, 'n') + ".wmf";
      std::filesystem::create_directory(base + std::string(200, 'd'));
    }
    ASSERT_EQ(name.size(), cases[i].length);
    std::ofstream(name, std::ios::binary) << FrameMetafile();
    const FilterLoad got = LoadFile(name, nullptr, false);
    EXPECT_EQ(got.raised, cases[i].raised) << "case " << i << " " << got.text;
    if (cases[i].raised != 0) {
      EXPECT_NE(got.text.find(std::to_string(kFilterNameTooLong)), std::string::npos) << "case " << i << " " << got.text;
    }
  }
}

TEST_F(MsLogoTest, TheLoaderMeasuresAndKeepsNothing) {
  qvGfxMsLogoLoader loader;
  const qvUnitSpan two = In(2), one = In(1);
  std::unique_ptr<qvGfxLogo> logo(loader.Logo(qvFileId(qvString(wmf_.c_str())), &two, &one, 0, nullptr));
  auto* ms = dynamic_cast<qvGfxMsLogo*>(logo.get());
  ASSERT_NE(ms, nullptr);
  EXPECT_EQ(ms->Type(), qvGfxType::kMsLogo);
  EXPECT_EQ(ms->MetaW(), 1000);
  EXPECT_EQ(ms->Resolution(), qvUnitSpan(qvUnitSpan::UnitInch, 144));
  std::unique_ptr<qvGfxLogo> byUnit(loader.Logo(qvFileId(qvString(wmf_.c_str())), qvUnitSpan(qvUnitSpan::UnitInch, 9), 0, nullptr));
  EXPECT_EQ(byUnit->Resolution(), qvUnitSpan(qvUnitSpan::UnitInch, 9));
  EXPECT_EQ(byUnit->Height(), 500u);
  EXPECT_EQ(GfxRaised([&] { delete loader.Logo(qvFileId(qvString(dir_.Path("none.wmf").c_str())), one, 0, nullptr); }),
            qvGfxMsg::kFilterFailed);
}

}  // namespace
