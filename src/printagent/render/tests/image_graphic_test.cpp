// Choosing the reader for a graphic reference, and what each reader does with files that
// are short, wrong or unusual: message numbers, resolutions and the CCITT pass-through;
// a decoder library that cannot be loaded.
#include <string>

#include "port/shared_library.h"
#include "printagent/merge/variables.h"
#include "printagent/render/graphic_ref.h"
#include "printagent/render/image_decoders.h"
#include "printagent/render/image_readers.h"
#include "printagent/render/tests/image_fixture.h"

namespace {

class ImageGraphicTest : public ImageTest {
 protected:
  // A logo raster of w x h pixels, all rows 0xFF.
  std::string Logo(const std::string& name, int w, int h, int rowsWritten = -1) {
    std::string data = "iLg\0\0\0\0\0";
    data.resize(8);
    data += static_cast<char>(w & 0xFF);
    data += static_cast<char>((w >> 8) & 0xFF);
    data += static_cast<char>(h & 0xFF);
    data += static_cast<char>((h >> 8) & 0xFF);
    const int rows = rowsWritten < 0 ? h : rowsWritten;
    data += std::string(static_cast<std::size_t>(rows * ((w + 7) / 8)), '\xFF');
    return Write(name, data);
  }
  int Print(const std::string& text) {
    GraphicSpec spec;
    if (ParseGraphicSpec(text, spec) != 1) return -1000;
    return PrintGraphicFile(&spec);
  }
  std::string WrittenName() const {
    for (const DriverCall& c : driver_.calls())
      if ((c.operation == "OutputImage" || c.operation == "OutputColourImage") && c.args[0] == "0") return c.args[1];
    return "";
  }
};

TEST_F(ImageGraphicTest, ReaderByTypeWordAndExtension) {
  Job().active.zLogoFilePath = dir_.string();
  Logo("LOGO1.lgo", 9, 2);
  WritePattern("p.ppm", 5, 4, 4);
  ASSERT_TRUE(Tool("convert p.ppm chart.TIF"));
  ASSERT_TRUE(Tool("pamtogif p.ppm > chart.dat"));
  ASSERT_TRUE(Tool("pamtogif p.ppm > photo.jpeg"));
  struct Case {
    const char* reference;
    const char* read;  // the file the writer was given, "" none
    int message;       // reported, 0 none
  } cases[] = {
      {"LOGO1", "LOGO1.lgo", 0},
      {"chart.TIF", "chart.TIF", 0},
      {"chart.dat,type,GIF", "chart.dat", 0},
      {"photo.jpeg", "", -129},  // the extension is "jpe": the logo raster reader
      {"photo.jpeg,type,gifxyz", "photo.jpeg", 0},
      {"missing.xyz", "", -127},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    UseImageIni("");
    driver_.Clear();
    Print(cases[i].reference);
    EXPECT_EQ(WrittenName(), cases[i].read[0] ? Path(cases[i].read) : "") << "case " << i;
    if (cases[i].message != 0) {
      EXPECT_EQ(Reports(cases[i].message), 1) << "case " << i;
    }
    if (cases[i].read[0]) {
      EXPECT_EQ(driver_.calls().front().operation, "ComputeImageScale") << "case " << i;
    }
  }
}

// Graphics named by data are read only inside the trusted directories (the INI file's and
// those TrustedPaths lists). Every reader refuses a file elsewhere with the reason, not as a
// file it cannot open or read.
TEST_F(ImageGraphicTest, FilesOutsideTrustedDirectoriesAreNotRead) {
  char tmpl[] = "/tmp/qvuntrusted-XXXXXX";
  const std::filesystem::path outside = mkdtemp(tmpl);
  WritePattern("p.ppm", 5, 4, 4);
  ASSERT_TRUE(Tool("pamtogif p.ppm > " + (outside / "x.gif").string()));
  for (const char* name : {"x.gif", "x.bmp", "x.png", "x.tif", "x.jpg", "x.pcx", "x.eps", "x.lgo"}) {
    const std::string file = (outside / name).string();
    if (!std::filesystem::exists(file)) std::filesystem::copy_file(outside / "x.gif", file);
    UseImageIni("");
    driver_.Clear();
    EXPECT_EQ(Print(file), 0) << name;
    EXPECT_NE(LogText().find("[616]The file " + file +
                             " named by a graphic reference is outside the trusted directories; TrustedPaths in "
                             "section [Vorlane] adds a directory."),
              std::string::npos)
        << name << "\n" << LogText();
    EXPECT_EQ(Reports(-127) + Reports(-128) + Reports(-129), 0) << name << "\n" << LogText();
    EXPECT_EQ(driver_.Count("OutputColourImage") + driver_.Count("OutputImage"), 0) << name;
  }
  // A directory TrustedPaths lists lets the same file in.
  UseImageIni("[Vorlane]\nTrustedPaths=" + outside.string() + "\n");
  driver_.Clear();
  EXPECT_EQ(Print((outside / "x.gif").string()), 1);  // printed
  EXPECT_EQ(Reports(616), 0) << LogText();
  EXPECT_GT(driver_.Count("OutputColourImage"), 0);
  std::filesystem::remove_all(outside);
}

TEST_F(ImageGraphicTest, PositionResolutionAndLanguages) {
  Job().active.zLogoFilePath = dir_.string();
  Logo("L.lgo", 8, 1);
  WritePattern("p.ppm", 5, 4, 4);
  ASSERT_TRUE(Tool("convert p.ppm -density 72 -units PixelsPerInch photo.png"));
  Print("L");
  std::vector<std::string> begin = driver_.calls()[1].args;
  EXPECT_EQ(begin[2], "100");  // the print position
  EXPECT_EQ(begin[3], "200");
  EXPECT_EQ(begin[9], "300");  // logo rasters are 300 dpi

  driver_.Clear();
  Print("photo.png");
  EXPECT_EQ(Written().resolution, 72);
  UseImageIni("[Options]\nDefaultBitmapResolution=yes\n");
  driver_.Clear();
  Print("photo.png");
  EXPECT_EQ(Written().resolution, 300);
  driver_.Clear();
  Print("photo.png,resolution,150");
  EXPECT_EQ(Written().resolution, 300);  // the INI setting wins
  UseImageIni("");
  driver_.Clear();
  Print("photo.png,resolution,150");
  EXPECT_EQ(Written().resolution, 150);

  // EPL stored-form mode names the stored graphic and reads nothing.
  driver_.Clear();
  Job().OutputLanguage = 15;
  Print("L");
  EXPECT_EQ(driver_.Trace(), "RecallStoredGraphic(L,100,200)\n");

  // Metacode: the second use of a graphic places the image sent before.
  driver_.Clear();
  Job().OutputLanguage = 99;
  Print("L");
  Print("L");
  EXPECT_EQ(driver_.Count("OutputImage"), 3);
  EXPECT_EQ(driver_.Count("OutputImageDJDE"), 1);
  EXPECT_EQ(FindImageName("L"), 0);
}

TEST_F(ImageGraphicTest, GraphicFieldGivesRotationAndBox) {
  Job().active.zLogoFilePath = dir_.string();
  Logo("L.lgo", 8, 2);
  JobState& j = Job();
  j.formpages.resize(1);
  j.formpages[0].fields.resize(1);
  j.formpages[0].details.resize(1);
  j.formpages[0].fields[0].rotation = 90;
  j.formpages[0].fields[0].lineSpacing100 = 5000;
  j.formpages[0].details[0].values[2] = 5;
  j.formpages[0].details[0].values[3] = 600;
  j.formpages[0].details[0].values[4] = 300;
  j.curpage = 0;
  j.curfield = 0;
  Print("L");
  EXPECT_EQ(driver_.calls()[1].args[10], "90");

  // A field with line spacing 0 prints no picture.
  driver_.Clear();
  j.formpages[0].fields[0].lineSpacing100 = 0;
  EXPECT_EQ(Print("L"), 0);
  EXPECT_EQ(driver_.Count("OutputImage"), 0);
}

TEST_F(ImageGraphicTest, LogoRaster) {
  struct Case {
    std::string data;
    int result;
    int message;
    int rows;
    int rowBytes;
  } cases[] = {
      {Read(Logo("a.lgo", 9, 3)), 1, 0, 3, 2},
      {std::string("iLg\0\0\0\0\0\x00\x80\x01\x00", 12), 0, -129, 0, 0},  // width negative
      {std::string("iLg\0\0\0\0\0\x01\x00\x00\x00", 12), 0, -129, 0, 0},  // height 0
      {std::string("GIF89a\0\0\x01\x00\x01\x00", 12), 0, -129, 0, 0},
      {std::string("iLg\0\0", 5), 0, -128, 0, 0},
      {Read(Logo("b.lgo", 16, 4, 2)), 1, -128, 2, 2},  // rows missing: the image ends early
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    UseImageIni("");
    driver_.Clear();
    Write("t.lgo", cases[i].data);
    ImageRecord r;
    EXPECT_EQ(PrintLogoRaster(Path("t.lgo").c_str(), 0, 0, r), cases[i].result) << "case " << i;
    EXPECT_EQ(driver_.imageRows().size(), static_cast<std::size_t>(cases[i].rows)) << "case " << i;
    if (cases[i].rows > 0) {
      EXPECT_EQ(driver_.imageRows()[0].size(), static_cast<std::size_t>(cases[i].rowBytes)) << "case " << i;
      EXPECT_EQ(driver_.Count("OutputImage"), cases[i].rows + 2) << "case " << i;
    }
    if (cases[i].message != 0) {
      EXPECT_EQ(Reports(cases[i].message), 1) << "case " << i;
    }
  }
  // Width 9: the seven bits after the last pixel are cleared.
  UseImageIni("");
  driver_.Clear();
  ImageRecord r;
  PrintLogoRaster(Logo("c.lgo", 9, 1).c_str(), 0, 0, r);
  EXPECT_EQ(driver_.imageRows().at(0), "\xFF\x80");
}

TEST_F(ImageGraphicTest, PCXEdges) {
  // A 1-bit PCX of width 10 and one row whose data is the run C5 00 (five 0xFF bytes
  // once complemented): the second byte keeps its first two bits.
  std::string header(128, '\0');
  header[0] = 10;
  header[1] = 5;
  header[2] = 1;
  header[3] = 1;   // bits per pixel
  header[8] = 9;   // xmax
  header[65] = 1;  // planes
  header[66] = 2;  // bytes per line
  ImageRecord r;
  PrintPCX(Write("a.pcx", header + std::string("\xC5\x00", 2)).c_str(), 0, 0, r);
  ASSERT_EQ(driver_.imageRows().size(), 1u);
  EXPECT_EQ(driver_.imageRows()[0], "\xFF\xC0");

  // 256 colours without the palette marker: nothing printed, nothing reported.
  driver_.Clear();
  UseImageIni("");
  header[3] = 8;
  header[66] = 10;
  ImageRecord q;
  EXPECT_EQ(PrintPCX(Write("b.pcx", header + std::string(800, '\x01')).c_str(), 0, 0, q), 0);
  EXPECT_EQ(driver_.calls().size(), 0u);
  EXPECT_EQ(Reports(-129) + Reports(-127) + Reports(-128), 0);

  // A line too short for the width is refused.
  header[3] = 1;
  header[66] = 1;
  ImageRecord s;
  EXPECT_EQ(PrintPCX(Write("c.pcx", header + std::string(2, '\0')).c_str(), 0, 0, s), 0);
  EXPECT_EQ(Reports(-129), 1);
}

// A writer's failure is the reader's result, also where the pipeline turns the image
// and the writer starts only at its end (rotation 90 on PCL), so the job fails with it.
TEST_F(ImageGraphicTest, WriterFailureIsTheReadersResult) {
  WritePattern("p.ppm", 6, 4);
  ASSERT_TRUE(Tool("convert p.ppm bmp3:p.bmp"));
  ASSERT_TRUE(Tool("convert p.ppm p.pcx"));
  ASSERT_TRUE(Tool("pamtogif p.ppm > p.gif"));
  ASSERT_TRUE(Tool("convert p.ppm p.tif"));
  ASSERT_TRUE(Tool("convert p.ppm p.png"));
  ASSERT_TRUE(Tool("convert p.ppm p.jpg"));
  const std::string logo = Logo("p.lgo", 9, 2);
  struct Case {
    std::string file;
    int (*reader)(const char*, int, int, ImageRecord&);
  } cases[] = {
      {logo, PrintLogoRaster}, {Path("p.bmp"), PrintBMP}, {Path("p.pcx"), PrintPCX}, {Path("p.gif"), PrintGIF},
      {Path("p.tif"), PrintTIFF}, {Path("p.png"), PrintPNG}, {Path("p.jpg"), PrintJPEG},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i)
    for (int rotation : {0, 90}) {
      UseImageIni("");
      driver_.Clear();
      driver_.SetResult("OutputImage", -99);
      driver_.SetResult("OutputColourImage", -99);
      Job().OutputLanguage = 0;
      ImageRecord r;
      r.rotation = rotation;
      EXPECT_EQ(cases[i].reader(cases[i].file.c_str(), 0, 0, r), -99) << "case " << i << " rotation " << rotation;
    }
}

TEST_F(ImageGraphicTest, BMPEdges) {
  WritePattern("p.ppm", 3, 2);
  ASSERT_TRUE(Tool("convert p.ppm -density 72 -units PixelsPerInch bmp3:a.bmp"));
  ASSERT_TRUE(Tool("convert p.ppm -define bmp:subtype=RGB565 b.bmp"));
  ASSERT_TRUE(Tool("convert p.ppm -type TrueColorAlpha bmp:c.bmp"));
  ImageRecord r;
  EXPECT_EQ(PrintBMP(Path("a.bmp").c_str(), 0, 0, r), 0);
  EXPECT_EQ(Written().resolution, 72);
  EXPECT_EQ(Reports(-127), 0);
  for (const char* decoded : {"b.bmp", "c.bmp"}) {  // 16 bits; 32 bits with masks
    UseImageIni("");
    driver_.Clear();
    ImageRecord q;
    EXPECT_EQ(PrintBMP(Path(decoded).c_str(), 0, 0, q), 0) << decoded;
    EXPECT_EQ(Reports(-127), 0) << decoded;
    EXPECT_EQ(driver_.imageRows().size(), 2u) << decoded;
  }
  // A header of 100,000 x 100,000 pixels: the size message, which names the limit.
  UseImageIni("");
  std::string huge = Read(Path("a.bmp"));
  for (std::size_t at : {std::size_t{18}, std::size_t{22}}) {
    const uint32_t v = 100000;
    for (int k = 0; k < 4; ++k) huge[at + static_cast<std::size_t>(k)] = static_cast<char>(v >> (8 * k) & 0xFF);
  }
  ImageRecord big;
  EXPECT_EQ(PrintBMP(Write("huge.bmp", huge).c_str(), 0, 0, big), 0);
  EXPECT_EQ(Reports(-244), 1) << LogText();
  EXPECT_NE(LogText().find("268,435,456 pixels"), std::string::npos) << LogText();
  // Cut inside the pixel data: the rows are read from the top of the picture, which the
  // file stores last, so nothing is printed before -129 and result 2.
  UseImageIni("");
  driver_.Clear();
  WritePattern("big.ppm", 40, 30);
  ASSERT_TRUE(Tool("ppmtobmp -bpp=24 big.ppm > d.bmp"));
  const std::string whole = Read(Path("d.bmp"));
  Write("e.bmp", whole.substr(0, whole.size() - 120 * 5 - 1));
  ImageRecord s;
  EXPECT_EQ(PrintBMP(Path("e.bmp").c_str(), 0, 0, s), 2);
  EXPECT_EQ(driver_.imageRows().size(), 0u);
  EXPECT_EQ(driver_.Count("OutputColourImage"), 2);
  EXPECT_EQ(Reports(-129), 1);
}

TEST_F(ImageGraphicTest, GIFEdges) {
  WritePattern("p.ppm", 6, 5, 4);
  WritePattern("q.ppm", 9, 7, 4);
  ASSERT_TRUE(Tool("pamtogif p.ppm > a.gif"));
  ASSERT_TRUE(Tool("pamtogif q.ppm > b.gif"));
  ASSERT_TRUE(Tool("convert a.gif b.gif two.gif"));
  ImageRecord r;
  PrintGIF(Path("two.gif").c_str(), 0, 0, r);
  EXPECT_EQ(Written().width, 6);
  EXPECT_EQ(Written().resolution, 96);

  std::string wrong = Read(Path("a.gif"));
  wrong[4] = '8';  // GIF88a
  UseImageIni("");
  ImageRecord q;
  EXPECT_EQ(PrintGIF(Write("c.gif", wrong).c_str(), 0, 0, q), 0);
  EXPECT_EQ(Reports(-129), 1);

  // Codes 2 and 3 of a two-colour map print as its last colour: a 4 x 1 image coded as
  // clear, 0, 1, 2 in 3 bits, then 3 and end in 4 bits (the table has reached 8 codes).
  std::string gif("GIF89a\x04\x00\x01\x00\x80\x00\x00", 13);
  gif += std::string("\xFF\x00\x00\x00\x00\xFF", 6);  // red, blue
  gif += std::string(",\0\0\0\0\x04\x00\x01\x00\x00", 10);
  uint32_t bits = 0;
  int n = 0;
  std::string data;
  const int codes[6][2] = {{4, 3}, {0, 3}, {1, 3}, {2, 3}, {3, 4}, {5, 4}};
  for (const auto& [code, width] : codes) {
    bits |= static_cast<uint32_t>(code) << n;
    n += width;
    while (n >= 8) {
      data += static_cast<char>(bits & 0xFF);
      bits >>= 8;
      n -= 8;
    }
  }
  if (n > 0) data += static_cast<char>(bits & 0xFF);
  gif += '\x02';
  gif += static_cast<char>(data.size());
  gif += data;
  gif += std::string("\0;", 2);
  UseImageIni("");
  driver_.Clear();
  ImageRecord s;
  EXPECT_EQ(PrintGIF(Write("d.gif", gif).c_str(), 0, 0, s), 1);
  ASSERT_EQ(driver_.imageRows().size(), 1u);
  // Complemented: red 00 FF FF, blue FF FF 00.
  EXPECT_EQ(driver_.imageRows()[0], std::string("\x00\xFF\xFF\xFF\xFF\x00\xFF\xFF\x00\xFF\xFF\x00", 12));
}

TEST_F(ImageGraphicTest, TIFFEdges) {
  WriteBilevelPattern("m.pbm", 40, 30);
  WritePattern("p.ppm", 8, 6);
  ASSERT_TRUE(Tool("convert p.ppm -compress none a0.tif && tiffcp -c lzw a0.tif a.tif"));
  ASSERT_TRUE(Tool("convert p.ppm -density 118 -units PixelsPerCentimeter -compress none b.tif"));
  ASSERT_TRUE(Tool("convert m.pbm -compress none c0.tif && tiffcp -c g4 -r 10 c0.tif c.tif"));
  // LZW is decoded by the TIFF library like every compression it knows.
  ImageRecord r;
  EXPECT_EQ(PrintTIFF(Path("a.tif").c_str(), 0, 0, r), 1);
  EXPECT_EQ(Reports(-129), 0);
  EXPECT_EQ(static_cast<int>(driver_.imageRows().size()), 6);
  ImageRecord q;
  EXPECT_EQ(PrintTIFF(Path("b.tif").c_str(), 0, 0, q), 1);
  EXPECT_EQ(Written().resolution, 300);

  // Group 4 on a device that takes CCITT data: the strips go out undecoded.
  driver_.Clear();
  Job().deviceFlags = 0x8000;
  ImageRecord s;
  EXPECT_EQ(PrintTIFF(Path("c.tif").c_str(), 5, 6, s), 1);
  EXPECT_EQ(driver_.calls().front().operation, "PCLOutputCCITTImage");
  EXPECT_EQ(driver_.calls().front().args[2], "4");
  std::string total;
  ASSERT_EQ(GetGlobalVar("$ccitt_dl", total), 0);
  std::size_t sent = 0;
  for (const std::string& piece : driver_.imageRows()) sent += piece.size();
  EXPECT_EQ(std::to_string(sent), total);
  EXPECT_GT(sent, 0u);
  EXPECT_EQ(driver_.Count("PSOutputCCITTImage"), static_cast<int>(driver_.imageRows().size()) + 2);
  Job().deviceFlags = 0;

  // A header whose directory lies outside the file.
  UseImageIni("");
  driver_.Clear();
  ASSERT_TRUE(Tool("convert m.pbm -compress none d.tif"));
  const std::string whole = Read(Path("d.tif"));
  std::string bad = whole.substr(0, 8);
  bad[4] = '\xFF';
  ImageRecord t;
  EXPECT_EQ(PrintTIFF(Write("e.tif", bad).c_str(), 0, 0, t), 0);
  EXPECT_EQ(Reports(-129), 1);
  // The library's own reason comes with it.
  EXPECT_GE(Reports(-400), 1);
  EXPECT_NE(LogText().find("TIFFFetchDirectory"), std::string::npos) << LogText();
}

// A decoder library that cannot be loaded fails the job with message 243, which names
// it; pictures that need no library still print without it.
TEST_F(ImageGraphicTest, ADecoderLibraryThatCannotBeLoadedFailsTheJob) {
  WritePattern("p.ppm", 7, 5);
  WriteBilevelPattern("m.pbm", 40, 30);
  ASSERT_TRUE(Tool("convert p.ppm a.png && pnmtojpeg p.ppm > a.jpg"));
  ASSERT_TRUE(Tool("convert m.pbm -compress none u.tif && tiffcp -c g4 u.tif g4.tif"));
  struct Case {
    const char* file;
    int (*reader)(const char*, int, int, ImageRecord&);
    const char* library;
    int result;  // with the library refused
  } cases[] = {
      {"a.png", PrintPNG, "libpng", kImageLibraryMissing},
      {"a.jpg", PrintJPEG, "libjpeg", kImageLibraryMissing},
      {"g4.tif", PrintTIFF, "libtiff", kImageLibraryMissing},
      {"u.tif", PrintTIFF, "libtiff", kImageLibraryMissing},  // every TIFF is read by the library
      {"a.jpg", PrintJPEG, "libtiff", 1},                     // a JPEG needs no TIFF library
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    UseImageIni("");
    driver_.Clear();
    ImageRecord r;
    {
      port::ScopedLibraryRefusal refused(cases[i].library);
      EXPECT_EQ(cases[i].reader(Path(cases[i].file).c_str(), 0, 0, r), cases[i].result) << "case " << i;
    }
    const bool missing = cases[i].result == kImageLibraryMissing;
    EXPECT_EQ(Reports(kImageLibraryMissing), missing ? 1 : 0) << "case " << i << LogText();
    if (missing) {
      EXPECT_NE(LogText().find("image library " + std::string(cases[i].library)), std::string::npos) << LogText();
      EXPECT_TRUE(driver_.imageRows().empty()) << "case " << i;
    }
    // Once the library is there again, the same file prints.
    ImageRecord again;
    EXPECT_EQ(cases[i].reader(Path(cases[i].file).c_str(), 0, 0, again), 1) << "case " << i << LogText();
  }
}

TEST_F(ImageGraphicTest, PNGAndJPEGEdges) {
  Write("seven.png", "\x89PNG\r\n\x1a");
  ImageRecord r;
  EXPECT_EQ(PrintPNG(Path("seven.png").c_str(), 0, 0, r), 0);
  EXPECT_EQ(Reports(-129), 1);

  WritePattern("p.ppm", 7, 5);
  ASSERT_TRUE(Tool("convert p.ppm -density 300 -units PixelsPerInch a.png"));
  ASSERT_TRUE(Tool("convert p.ppm -strip b.png"));
  ASSERT_TRUE(Tool("pnmtojpeg p.ppm > a.jpg"));
  WritePattern("big.ppm", 120, 90);
  ASSERT_TRUE(Tool("pnmtojpeg big.ppm > big.jpg"));
  ASSERT_TRUE(Tool("pnmtojpeg -density=118x118dpcm p.ppm > b.jpg"));
  struct Case {
    const char* file;
    int resolution;
  } cases[] = {{"a.png", 300}, {"b.png", 75}, {"a.jpg", 72}, {"b.jpg", 299}};
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    driver_.Clear();
    ImageRecord q;
    const std::string name = Path(cases[i].file);
    if (name.ends_with(".png"))
      PrintPNG(name.c_str(), 0, 0, q);
    else
      PrintJPEG(name.c_str(), 0, 0, q);
    EXPECT_EQ(Written().resolution, cases[i].resolution) << "case " << i;
  }

  // An interlaced PNG taller than 1040 rows.
  driver_.Clear();
  WritePattern("tall.ppm", 3, 1500);
  ASSERT_TRUE(Tool("convert tall.ppm -interlace PNG PNG24:tall.png"));
  ImageRecord t;
  EXPECT_EQ(PrintPNG(Path("tall.png").c_str(), 0, 0, t), 1);
  EXPECT_EQ(driver_.imageRows().size(), 1500u);

  // A JPEG cut in half: the library's complaint is reported and the image still ends.
  UseImageIni("");
  driver_.Clear();
  const std::string whole = Read(Path("big.jpg"));
  Write("c.jpg", whole.substr(0, whole.size() / 2));
  ImageRecord u;
  PrintJPEG(Path("c.jpg").c_str(), 0, 0, u);
  EXPECT_GE(Reports(-128), 1);
  EXPECT_EQ(driver_.imageRows().size(), 90u);
  ImageRecord v;
  UseImageIni("");
  EXPECT_EQ(PrintJPEG(Write("d.jpg", "not a jpeg").c_str(), 0, 0, v), 0);
  EXPECT_EQ(Reports(-128), 1);
}

}  // namespace
