// The EPS filter: PostScript rendered by Ghostscript at the screen's 96 dpi equals what
// Ghostscript renders on its own; a DOS EPS file's TIFF or metafile preview is the
// picture; without Ghostscript the filter fails.
#include <gtest/gtest.h>
#include <stdlib.h>

#include "lib/graphics/filters/tests/filter_fixture.h"
#include "port/gdi/tests/wmf_builder.h"

namespace {

// A picture of 1 x 0.5 inch: a blue disc and a green bar on white.
const char kEps[] =
    "%!PS-Adobe-3.0 EPSF-3.0\n"
    "%%BoundingBox: 0 0 72 36\n"
    "1 1 1 setrgbcolor 0 0 72 36 rectfill\n"
    "0 0 1 setrgbcolor 20 18 14 0 360 arc fill\n"
    "0 0.6 0 setrgbcolor 40 6 28 10 rectfill\n"
    "showpage\n";

void Put32(std::string& s, std::size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) s[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

// A DOS EPS file: the header, the PostScript, then the previews given.
std::string DosEps(const std::string& ps, const std::string& wmf, const std::string& tiff) {
  std::string h(30, '\0');
  Put32(h, 0, 0xC6D3D0C5u);
  Put32(h, 4, 30);
  Put32(h, 8, static_cast<uint32_t>(ps.size()));
  if (!wmf.empty()) Put32(h, 12, static_cast<uint32_t>(30 + ps.size())), Put32(h, 16, static_cast<uint32_t>(wmf.size()));
  if (!tiff.empty())
    Put32(h, 20, static_cast<uint32_t>(30 + ps.size() + wmf.size())), Put32(h, 24, static_cast<uint32_t>(tiff.size()));
  h[28] = '\xFF', h[29] = '\xFF';
  return h + ps + wmf + tiff;
}

TEST(EpsFilter, PostScriptRendersAsGhostscriptRendersIt) {
  GfxTempDir dir;
  const std::string eps = dir.Write("a.eps", kEps);
  const std::string dos = dir.Write("d.EPS", DosEps(kEps, "", ""));
  ASSERT_TRUE(GfxRunTool({"gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-dEPSCrop", "-sDEVICE=ppmraw", "-r96",
                          "-sOutputFile=" + dir.Path("ref.ppm"), eps}));
  const GfxRgbPicture want = GfxReadPpm(GfxReadFile(dir.Path("ref.ppm")));
  ASSERT_EQ(want.width, 96);
  for (const std::string& path : {eps, dos}) {
    const FilterLoad got = LoadFile(path);
    ASSERT_EQ(got.raised, 0) << path << " " << got.text;
    EXPECT_EQ(got.metaW, 96) << path;
    EXPECT_EQ(got.metaH, 48) << path;
    EXPECT_EQ(DifferingPixels(got.picture, want, 0), 0) << path;
  }
  // The filter's units are the rendering's: 1/96 inch.
  qvGfxMsLogo logo(qvFileId(qvString(eps.c_str())), nullptr, nullptr, nullptr, 1, nullptr);
  EXPECT_EQ(LoadThroughFilter(logo, false).unit, qvUnitSpan(qvUnitSpan::UnitInch, 750));
}

TEST(EpsFilter, ADosPreviewIsThePicture) {
  GfxTempDir dir;
  // The preview's resolution is the picture's: at the screen's 96 dpi a pixel of it is one
  // of the screen's.
  ASSERT_TRUE(GfxRunTool({"convert", "-size", "23x17", "plasma:fractal", "-depth", "8", "-compress", "none", "-units",
                          "PixelsPerInch", "-density", "96", "TIFF:" + dir.Path("p.tif")}));
  const GfxRgbPicture want = GfxImageMagickDecode(dir.Path("p.tif"));
  const FilterLoad tiff = LoadFile(dir.Write("t.eps", DosEps(kEps, "", GfxReadFile(dir.Path("p.tif")))));
  ASSERT_EQ(tiff.raised, 0) << tiff.text;
  EXPECT_EQ(DifferingPixels(tiff.picture, want, 0), 0);

  port::gdi::testing::WmfBuilder b;
  b.Rec(0x020C, {10, 30});
  b.Rec(0x02FC, port::gdi::testing::WmfBuilder::Join({{0}, port::gdi::testing::WmfBuilder::Colour(0, 0, 255), {0}}));
  b.Rec(0x012D, {0});
  b.Rec(0x041B, {10, 30, 0, 0});
  const std::vector<uint8_t> wmf = b.Finish(1, false);
  const FilterLoad meta = LoadFile(dir.Write("w.eps", DosEps(kEps, std::string(wmf.begin(), wmf.end()), "")));
  ASSERT_EQ(meta.raised, 0) << meta.text;
  EXPECT_GT(meta.metaW, 0);
  EXPECT_GT(meta.metaH, 0);
}

TEST(EpsFilter, WithoutGhostscriptTheFilterFails) {
  GfxTempDir dir, empty;
  const std::string eps = dir.Write("a.eps", kEps);
  const std::string path = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "";
  setenv("PATH", empty.dir().c_str(), 1);
  const FilterLoad got = LoadFile(eps);
  setenv("PATH", path.c_str(), 1);
  EXPECT_EQ(got.raised, qvGfxMsg::kFilterFailed);
  EXPECT_NE(got.text.find(std::to_string(kFilterNoRenderer)), std::string::npos) << got.text;
  // A box too large for the decoders is refused before anything is rendered.
  std::string huge = kEps;
  huge.replace(huge.find("0 0 72 36"), 9, "0 0 720000 720000");
  const FilterLoad big = LoadFile(dir.Write("big.eps", huge));
  EXPECT_EQ(big.raised, qvGfxMsg::kFilterFailed);
  EXPECT_NE(big.text.find(std::to_string(kFilterRendererFailed)), std::string::npos) << big.text;
}

}  // namespace
