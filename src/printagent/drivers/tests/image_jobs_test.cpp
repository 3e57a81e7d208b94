// Graphics end to end: qvmerge prints a PNG, a GIF, a TIFF and a JPEG named by ^graph on
// PostScript, PDF, PCL and PCL XL forms, and the pixels that come out are the source's.
// PostScript and PDF are rendered by Ghostscript at the forms' 300 dpi (PDF also passes
// qpdf --check and renders in poppler's pdftoppm without a complaint), the
// image's box found by trimming the white page; PCL and PCL XL rasters are decoded by
// the test's stream checkers. ImageMagick compares each with the decoded source (the
// number of differing pixels, "compare -metric AE"). Sources are made by ImageMagick
// with a black frame, so the trimmed box is the image's.
#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>

#include "printagent/drivers/image_output.h"
#include "printagent/drivers/output_languages.h"
#include "printagent/drivers/tests/driver_fixture.h"
#include "printagent/drivers/tests/pcl_stream_check.h"
#include "printagent/drivers/tests/pdf_fixture.h"
#include "printagent/drivers/tests/pclxl_stream_check.h"
#include "printagent/merge/tests/loopback_server.h"
#include "printagent/render/image_row.h"

namespace {

constexpr int kFlagColour = 0x80;
constexpr int kFlagPSPalettes = 0x4000;

struct LanguageForm {
  const char* name;
  std::string form;
  std::string output;  // the output file's extension
};

std::string PostScriptForm() {
  MdfSpec s = PostScriptSpec(1);
  s.pages[0].fields.push_back(MdfFieldSpec{"Logo", "300 450 30 1 1 0 0 0 0"});
  FormTexts t = PostScriptTexts();
  t.deviceFlags = kFlagPSPalettes;
  return BuildDriverForm(s, t);
}

// A PostScript form that offers no palettes (an indexed colour space): palette pictures
// are printed as RGB.
std::string PostScriptFormWithoutPalettes() {
  MdfSpec s = PostScriptSpec(1);
  s.pages[0].fields.push_back(MdfFieldSpec{"Logo", "300 450 30 1 1 0 0 0 0"});
  FormTexts t = PostScriptTexts();
  t.deviceFlags = 0;
  return BuildDriverForm(s, t);
}

std::string PdfForm() {
  MdfSpec s = LogoPageSpec(98, PdfTest::Header() + PdfTest::Encoding() + PdfTest::Helvetica(), "![PGCT]\n");
  s.pages[0].content = PdfTest::FormXObject("Fm0001", "0 0 m\n");  // an overlay that draws nothing
  FormTexts t;
  // Letter in points; the page start turns the content into dots from the top left.
  t.pageStart = "![PAGE] 0 0 612 792\n";
  return BuildDriverForm(s, t);
}

std::string PclForm() {
  MdfSpec s = LogoPageSpec(1, "\x1b" "E", "\x0c");
  FormTexts t;
  t.deviceFlags = kFlagColour;
  t.epilogue = "\x1b" "E";
  t.macroBegin = "\x1b&f%dY\x1b&f0X";
  t.macroEnd = "\x1b&f1X";
  return BuildDriverForm(s, t);
}

class ImageJobs : public DriverTest {
 protected:
  // The number of pixels in which two images differ (fuzz in percent), -1 when the
  // comparison does not run.
  long Differing(const std::string& a, const std::string& b, int fuzz = 0) {
    const ToolRun r = RunTool({"compare", "-fuzz", std::to_string(fuzz) + "%", "-metric", "AE", a, b, "null:"});
    if (r.code != 0 && r.code != 1) {
      ADD_FAILURE() << r.out;
      return -1;
    }
    return std::atol(r.out.c_str());
  }
  // Writes an RGB raster as a binary PPM.
  void WritePPM(const std::string& name, int width, int height, const std::vector<uint8_t>& rgb) {
    std::ofstream out(Path(name), std::ios::binary);
    out << "P6\n" << width << ' ' << height << "\n255\n";
    out.write(reinterpret_cast<const char*>(rgb.data()), static_cast<std::streamsize>(rgb.size()));
  }
  // The image of the printed page, trimmed to its ink, as PNG name; false when the
  // output could not be read back.
  bool PrintedImage(const LanguageForm& lang, const std::string& out, const std::string& name) {
    const std::string bytes = Read(out);
    if (std::string(lang.output) == "ps" || std::string(lang.name) == "PDF") {
      if (std::string(lang.name) == "PDF") {
        // Structure and a second renderer: poppler resamples image edges, so the pixels
        // are Ghostscript's.
        const ToolRun check = RunTool({"qpdf", "--check", out});
        EXPECT_EQ(check.code, 0) << check.out;
        const ToolRun poppler = RunTool({"pdftoppm", "-r", "300", "-png", "-singlefile", out, Path("poppler")});
        EXPECT_EQ(poppler.code, 0) << poppler.out;
        EXPECT_EQ(poppler.out, "");
      }
      const ToolRun r = RunTool({"gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sPAPERSIZE=letter", "-r300",
                                 "-sDEVICE=png16m", "-sOutputFile=" + Path("page.png"), out});
      if (r.code != 0 || !r.out.empty()) {
        ADD_FAILURE() << r.out;
        return false;
      }
      return RunTool({"convert", Path("page.png"), "-trim", "+repage", Path(name)}).code == 0;
    }
    if (std::string(lang.name) == "PCL") {
      const std::vector<PCLRaster> rasters = DecodePCLRasters(CheckPCLStream(bytes));
      if (rasters.size() != 1) return false;
      EXPECT_EQ(rasters[0].x, 300);
      WritePPM("raster.ppm", rasters[0].width, rasters[0].height, rasters[0].rgb);
    } else {
      XLCheck check = CheckPCLXLStream(bytes);
      std::vector<XLImage> images = DecodeXLImages(check);
      EXPECT_TRUE(check.problems.empty()) << check.problems.front();
      if (images.size() != 1) return false;
      const XLImage& im = images[0];
      EXPECT_EQ(im.originX, 300);
      EXPECT_EQ(im.destWidth, im.sourceWidth);
      std::vector<uint8_t> rgb;
      for (const std::vector<uint8_t>& row : im.rows)
        for (uint8_t v : row)
          for (int k = 0; k < 3; ++k) {
            if (im.colourMapping == 1) rgb.push_back(static_cast<uint8_t>(im.palette[static_cast<std::size_t>(v * 3 + k)]));
            else rgb.push_back(im.colourDepth == 0 ? (v ? 255 : 0) : v);
          }
      WritePPM("raster.ppm", static_cast<int>(im.sourceWidth), static_cast<int>(im.sourceHeight), rgb);
    }
    return RunTool({"convert", Path("raster.ppm"), Path(name)}).code == 0;
  }
};

// Group 3 and Group 4 TIFFs (made by tiffcp) on a PCL printer that takes CCITT data
// (device flag 0x8000): the strip goes out unchanged behind the form's templates, with
// the compression of the coding.
TEST_F(ImageJobs, CCITTStripsPassThroughUnchanged) {
  ASSERT_EQ(RunTool({"convert", "-size", "64x20", "pattern:checkerboard", "-monochrome", "-depth", "1", "-compress",
                     "none", "TIFF:" + Path("plain.tif")})
                .code,
            0);
  std::string ini = Read(std::string(QV_BIN_DIR) + "/qvmerge.ini");
  Write("job.ini", ini);
  MdfSpec spec = LogoPageSpec(1, "\x1b" "E", "\x0c");
  FormTexts texts;
  texts.deviceFlags = 0x8000;
  texts.macroBegin = "\x1b&f%dY\x1b&f0X";
  texts.macroEnd = "\x1b&f1X";
  std::ofstream(Path("fax.mdf"), std::ios::binary) << BuildDriverForm(spec, texts);
  struct Case {
    const char* coding;
    const char* compression;  // ESC*b#M
  } cases[] = {{"g4", "*b99M"}, {"g3:2d", "*b98M"}, {"g3", "*b98M"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.coding);
    ASSERT_EQ(RunTool({"tiffcp", "-c", c.coding, "-r", "100", Path("plain.tif"), Path("fax.tif")}).code, 0);
    Write("data.dat", "^field Logo\n \n^graph " + Path("fax.tif") + "\n");
    ASSERT_EQ(RunQvMerge({"fax", "data.dat", "-z" + Path("fax.pcl")}, Path("job.ini")), 0) << Read(Path("qvmerge.log"));
    const PCLCheck check = CheckPCLStream(Read(Path("fax.pcl")));
    ASSERT_TRUE(check.problems.empty()) << check.problems.front();
    EXPECT_EQ(check.count(c.compression), 1);
    EXPECT_EQ(check.count("*r20T"), 1);
    EXPECT_EQ(check.count("*r64S"), 1);
    const PCLCommand* data = nullptr;
    for (const PCLCommand& cmd : check.commands)
      if (cmd.text.rfind("*b", 0) == 0 && cmd.text.back() == 'W') data = &cmd;
    ASSERT_NE(data, nullptr);
    ASSERT_FALSE(data->data.empty());
    // One strip: its bytes stand in the TIFF file as they were sent.
    EXPECT_NE(Read(Path("fax.tif")).find(data->data), std::string::npos);
  }
}

TEST_F(ImageJobs, GraphicsPrintTheirSourcePixels) {
  const std::string density = "-density";
  // 40 x 30 pixels at 300 dpi inside a black frame: a colour gradient with a white
  // square and a blue bar; the palette and the monochrome versions of it.
  ASSERT_EQ(RunTool({"convert", "-size", "38x28", "gradient:red-yellow", "-fill", "white", "-draw",
                     "rectangle 5,5 12,12", "-fill", "blue", "-draw", "rectangle 20,3 24,25", "-bordercolor",
                     "black", "-border", "1", "-units", "PixelsPerInch", density, "300", "PNG24:" + Path("logo.png")})
                .code,
            0);
  ASSERT_EQ(RunTool({"convert", Path("logo.png"), "-colors", "16", "-units", "PixelsPerInch", density, "300",
                     Path("logo.gif")})
                .code,
            0);
  ASSERT_EQ(RunTool({"convert", Path("logo.png"), "-colors", "16", "PNG8:" + Path("palette.png")}).code, 0);
  ASSERT_EQ(RunTool({"convert", Path("logo.png"), "-compress", "none", Path("logo.tif")}).code, 0);
  ASSERT_EQ(RunTool({"convert", Path("logo.png"), "-quality", "98", Path("logo.jpg")}).code, 0);
  ASSERT_EQ(RunTool({"convert", Path("logo.png"), "-threshold", "60%", "-monochrome", "-compress", "Group4",
                     Path("mono.tif")})
                .code,
            0);
  // The program's own INI file in the test directory, which makes that directory
  // trusted for graphics; every graphic printed at 300 dpi (GIF has no resolution).
  std::string ini = Read(std::string(QV_BIN_DIR) + "/qvmerge.ini");
  const std::size_t options = ini.find("[Options]\n");
  ASSERT_NE(options, std::string::npos);
  ini.insert(options + 10, "DefaultBitmapResolution=YES\n");
  Write("job.ini", ini);
  const LanguageForm languages[] = {
      {"PostScript", PostScriptForm(), "ps"},
      {"PostScript without palettes", PostScriptFormWithoutPalettes(), "ps"},
      {"PDF", PdfForm(), "pdf"},
      {"PCL", PclForm(), "pcl"},
      {"PCL XL", PclxlLogoForm(), "pxl"},
  };
  struct Source {
    const char* file;
    int fuzz;      // percent: JPEG samples decoded by two decoders
    bool rgb;      // read as RGB (PCL XL prints it as grey, rounded its own way)
  } sources[] = {{"logo.png", 0, true},  {"palette.png", 0, false}, {"logo.gif", 0, true},
                 {"logo.tif", 0, true},  {"logo.jpg", 3, true},     {"mono.tif", 0, false}};
  for (const LanguageForm& lang : languages) {
    std::ofstream(Path("img.mdf"), std::ios::binary | std::ios::trunc) << lang.form;
    for (const Source& src : sources) {
      SCOPED_TRACE(std::string(lang.name) + " " + src.file);
      const std::string out = Path(std::string("out.") + lang.output);
      std::filesystem::remove(out);
      Write("data.dat", "^field Logo\n \n^graph " + Path(src.file) + "\n");
      ASSERT_EQ(RunQvMerge({"img", "data.dat", "-z" + out}, Path("job.ini")), 0) << Read(Path("qvmerge.log"));
      ASSERT_TRUE(PrintedImage(lang, out, "printed.png"));
      // What the source holds, decoded by ImageMagick; PCL XL prints RGB as grey.
      const bool grey = std::string(lang.name) == "PCL XL" && src.rgb;
      std::vector<std::string> decode = {"convert", Path(src.file)};
      if (grey) decode.insert(decode.end(), {"-grayscale", "Rec601Luma"});
      decode.push_back("PNG24:" + Path("source.png"));
      ASSERT_EQ(RunTool(decode).code, 0);
      const int fuzz = std::max(src.fuzz, grey ? 2 : 0);
      EXPECT_EQ(Differing(Path("printed.png"), Path("source.png"), fuzz), 0);
    }
  }
}

// A logo named by an http URL: fetched through the URL cache by the first job (HEAD and
// GET in python's server log), checked with HEAD alone by the second, printed with the
// source's pixels both times.
TEST_F(ImageJobs, UrlLogoThroughTheCache) {
  std::filesystem::create_directories(Path("www"));
  ASSERT_EQ(RunTool({"convert", "-size", "38x28", "gradient:blue-green", "-fill", "white", "-draw",
                     "rectangle 4,4 10,10", "-bordercolor", "black", "-border", "1", "-units", "PixelsPerInch",
                     "-density", "300", "PNG24:" + Path("www/logo.png")})
                .code,
            0);
  const int port = loopback::FreePort();
  loopback::Server server({"/bin/sh", "-c", "exec python3 -m http.server --bind 127.0.0.1 " + std::to_string(port) +
                                                " --directory '" + Path("www") + "' 2>'" + Path("server.log") + "'"},
                          [port] { return port; });
  // URLs allowed (SecurityLevel without 4) and the cache in the test directory.
  std::string ini = Read(std::string(QV_BIN_DIR) + "/qvmerge.ini");
  const std::size_t level = ini.find("SecurityLevel=309\n");
  ASSERT_NE(level, std::string::npos);
  ini.replace(level, 18, "SecurityLevel=305\n");
  ini.insert(ini.find("[Options]\n") + 10, "DefaultBitmapResolution=YES\n");
  ini += "[URLCache]\nUrlCacheDir=" + Path("cache") + "\n";
  Write("job.ini", ini);
  const LanguageForm ps{"PostScript", PostScriptForm(), "ps"};
  std::ofstream(Path("img.mdf"), std::ios::binary) << ps.form;
  Write("data.dat", "^field Logo\n \n^graph " + server.Url("/logo.png") + "\n");
  ASSERT_EQ(RunTool({"convert", Path("www/logo.png"), "PNG24:" + Path("source.png")}).code, 0);
  // The server log's requests for the logo in order, with their statuses.
  const auto requests = [&] {
    std::string seen;
    std::istringstream log(Read(Path("server.log")));
    for (std::string line; std::getline(log, line);)
      for (const std::string m : {"HEAD", "GET"}) {
        const std::string key = "\"" + m + " /logo.png HTTP/1.1\" ";
        if (const std::size_t at = line.find(key); at != std::string::npos)
          seen += m + " " + line.substr(at + key.size(), 3) + " ";
      }
    return seen;
  };
  std::string first;
  for (const char* expected : {"HEAD 200 GET 200 ", "HEAD 200 GET 200 HEAD 304 "}) {
    SCOPED_TRACE(expected);
    const std::string out = Path("out.ps");
    std::filesystem::remove(out);
    ASSERT_EQ(RunQvMerge({"img", "data.dat", "-z" + out}, Path("job.ini")), 0) << Read(Path("qvmerge.log"));
    ASSERT_TRUE(PrintedImage(ps, out, "printed.png"));
    EXPECT_EQ(Differing(Path("printed.png"), Path("source.png")), 0);
    EXPECT_EQ(requests(), expected);
    if (first.empty()) first = Read(out);
    else EXPECT_EQ(Read(out), first);
  }
}

}  // namespace

namespace {

// A netpbm file's raster: P4 (bits, 1 black), P5 (grey) or P6 (RGB).
struct Netpbm {
  int width = 0, height = 0, rowBytes = 0;
  std::vector<uint8_t> data;
};
Netpbm ReadNetpbm(const std::string& bytes) {
  Netpbm p;
  std::size_t at = 2;
  std::vector<int> numbers;
  const int wanted = bytes[1] == '4' ? 2 : 3;
  while (static_cast<int>(numbers.size()) < wanted) {
    while (std::isspace(static_cast<unsigned char>(bytes[at]))) ++at;
    std::size_t end = at;
    while (std::isdigit(static_cast<unsigned char>(bytes[end]))) ++end;
    numbers.push_back(std::atoi(bytes.substr(at, end - at).c_str()));
    at = end;
  }
  ++at;  // the one white-space character before the raster
  p.width = numbers[0];
  p.height = numbers[1];
  p.rowBytes = bytes[1] == '4' ? (p.width + 7) / 8 : bytes[1] == '5' ? p.width : p.width * 3;
  p.data.assign(bytes.begin() + static_cast<long>(at), bytes.end());
  return p;
}

// The source in the writers' row form: kind, depth, colour map and rows in ink polarity.
struct WriterImage {
  ImageRecord record;
  std::vector<std::vector<uint8_t>> rows;
};
WriterImage FromNetpbm(const Netpbm& p, int kind, int bits) {
  WriterImage w;
  ImageRecord& r = w.record;
  r.kind = kind;
  r.width = p.width;
  r.height = p.height;
  r.resolution = 300;
  r.bitsPerPixel = kind == kImageRGB ? 24 : bits;
  r.bytesPerRow = kind == kImagePalette ? (p.width * bits + 7) / 8 : p.rowBytes;
  for (int y = 0; y < p.height; ++y) {
    const uint8_t* src = p.data.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(p.rowBytes);
    std::vector<uint8_t> row(static_cast<std::size_t>(r.bytesPerRow), 0);
    if (kind == kImageBilevel) {
      std::copy(src, src + p.rowBytes, row.begin());
    } else if (kind == kImagePalette) {
      for (int x = 0; x < p.width; ++x) {
        const uint8_t* px = src + x * 3;
        int index = 0;
        for (; index * 3 < static_cast<int>(r.colourMap.size()); ++index)
          if (std::equal(px, px + 3, r.colourMap.begin() + index * 3)) break;
        if (index * 3 == static_cast<int>(r.colourMap.size())) r.colourMap.insert(r.colourMap.end(), px, px + 3);
        const int stored = (1 << bits) - 1 - index;
        row[static_cast<std::size_t>(x * bits / 8)] |= static_cast<uint8_t>(stored << (8 - bits - x * bits % 8));
      }
    } else {
      for (int i = 0; i < p.rowBytes; ++i) row[static_cast<std::size_t>(i)] = static_cast<uint8_t>(255 - src[i]);
    }
    w.rows.push_back(row);
  }
  r.colourMapSize = static_cast<int32_t>(r.colourMap.size());
  return w;
}

// Rotations and a box, drawn by the PostScript and PDF writers themselves: the pixels of
// each kind and depth, turned counter-clockwise by the angle and scaled to the box, are
// the source's turned and scaled by ImageMagick.
// A graphic URL that cannot be had says why in the response: no connection (nothing
// listens on the port; a host name the resolver refuses without asking any server), or
// a URL outside the prefixes the INI file allows. Only loopback addresses are used.
TEST_F(ImageJobs, UnreachableAndRefusedUrlsSayWhy) {
  std::string ini = Read(std::string(QV_BIN_DIR) + "/qvmerge.ini");
  const std::size_t level = ini.find("SecurityLevel=309\n");
  ASSERT_NE(level, std::string::npos);
  ini.replace(level, 18, "SecurityLevel=305\n");  // URLs allowed
  std::ofstream(Path("img.mdf"), std::ios::binary) << PostScriptForm();
  const std::string closed = "http://127.0.0.1:" + std::to_string(loopback::FreePort()) + "/logo.png";
  struct Case {
    std::string url;
    std::string urlCache;  // the [URLCache] section's lines
    std::string message;   // how the response's message begins
  } cases[] = {
      {closed, "", "[268]No connection can be made for the URL " + closed},
      {"http://no..such.host/logo.png", "", "[268]No connection can be made for the URL http://no..such.host/logo.png"},
      {closed, "UrlPrefixes=http://127.0.0.2/\n", "[430]The URL " + closed + " is not under any of the prefixes"},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    Write("job.ini", ini + "[URLCache]\n" + cases[i].urlCache);
    Write("data.dat", "^field Logo\n \n^graph " + cases[i].url + "\n");
    std::filesystem::remove(Path("qvmerge.log"));
    const int rc = RunQvMerge({"img", "data.dat", "-z" + Path("out.ps")}, Path("job.ini"));
    const std::string response = Read(Path("qvmerge.rsp"));
    const std::string log = Read(Path("qvmerge.log"));
    const std::size_t message = response.find("^field message\n");
    ASSERT_NE(message, std::string::npos) << "case " << i << response;
    EXPECT_EQ(response.substr(message + 15, cases[i].message.size()), cases[i].message)
        << "case " << i << " exit " << rc << "\n" << response << log;
    EXPECT_EQ(log.find("[127]"), std::string::npos) << "case " << i << log;
    EXPECT_EQ(log.find("SecurityLevel"), std::string::npos) << "case " << i << log;
  }
  EXPECT_NE(Read(Path("qvmerge.rsp")).find("UrlPrefixes"), std::string::npos);
}

TEST_F(ImageJobs, TurnedAndScaledImagesKeepTheirPixels) {
  ASSERT_EQ(RunTool({"convert", "-size", "22x14", "gradient:blue-orange", "-fill", "white", "-draw",
                     "rectangle 3,3 8,8", "-bordercolor", "black", "-border", "1", "PNG24:" + Path("src.png")})
                .code,
            0);
  struct Kind {
    const char* name;
    int kind, bits;
    std::vector<std::string> convert;  // ImageMagick options making the netpbm source
    const char* format;
  } kinds[] = {
      {"bilevel", kImageBilevel, 1, {"-threshold", "50%"}, "pbm:"},
      {"palette 2", kImagePalette, 2, {"+dither", "-colors", "4"}, "ppm:"},
      {"palette 4", kImagePalette, 4, {"+dither", "-colors", "16"}, "ppm:"},
      {"palette 8", kImagePalette, 8, {"+dither", "-colors", "200"}, "ppm:"},
      {"grey", kImageGrey, 8, {"-colorspace", "gray"}, "pgm:"},
      {"RGB", kImageRGB, 24, {}, "ppm:"},
  };
  struct Placement {
    int rotation;
    int boxWidth, boxHeight;  // 0: none
    std::vector<std::string> reference;
  } placements[] = {
      {0, 0, 0, {}},
      {90, 0, 0, {"-rotate", "-90"}},
      {180, 0, 0, {"-rotate", "180"}},
      {270, 0, 0, {"-rotate", "90"}},
      {0, 48, 40, {"-scale", "200%"}},  // box ratios 2 and 2.5: scale 2
  };
  Job().xdpi = Job().ydpi = 300;
  Job().deviceFlags = 0x4000;  // PostScript palettes
  for (const Kind& k : kinds) {
    std::vector<std::string> make = {"convert", Path("src.png")};
    make.insert(make.end(), k.convert.begin(), k.convert.end());
    make.push_back(std::string(k.format) + Path("src.pnm"));
    ASSERT_EQ(RunTool(make).code, 0);
    const WriterImage source = FromNetpbm(ReadNetpbm(Read(Path("src.pnm"))), k.kind, k.bits);
    for (const Placement& p : placements) {
      std::vector<std::string> reference = {"convert", Path("src.pnm")};
      reference.insert(reference.end(), p.reference.begin(), p.reference.end());
      reference.push_back("PNG24:" + Path("reference.png"));
      ASSERT_EQ(RunTool(reference).code, 0);
      for (int lang : {kLangPostScript, kLangPDF}) {
        SCOPED_TRACE(std::string(k.name) + (lang == kLangPDF ? " PDF " : " PostScript ") +
                     std::to_string(p.rotation) + (p.boxWidth ? " box" : ""));
        ImageRecord im = source.record;
        im.rotation = p.rotation;
        im.boxWidth = p.boxWidth;
        im.boxHeight = p.boxHeight;
        const std::string drawn = Capture(lang, [&] {
          auto call = [&](int phase, const uint8_t* b) {
            return k.kind == kImageBilevel ? drivers::OutputImage(phase, b, 600, 900, im)
                                           : drivers::OutputColourImage(phase, b, 600, 900, im);
          };
          ASSERT_EQ(call(kImageBegin, reinterpret_cast<const uint8_t*>("src.pnm")), 1) << LogText();
          for (const std::vector<uint8_t>& row : source.rows) call(kImageRow, row.data());
          call(kImageEnd, nullptr);
        });
        std::string out;
        if (lang == kLangPostScript) {
          // A page of 250 by 300 points keeps the renders small.
          out = Write("img.ps", "%!PS\n<< /PageSize [250 300] >> setpagedevice\n/un {72 mul 300 div} bind def\n"
                                "0 300 translate\n" + drawn + "showpage\n");
        } else {
          const std::string form = Write("QVRimg", PdfTest::Header() + PdfTest::Encoding() + PdfTest::Helvetica());
          pdf::PDFPassSettings settings;
          settings.prepFileName = Write("QVMprep", "![FORM] img " + form + "\n![PAGE] 0 0 250 300\n" +
                                                       "0.24 0 0 -0.24 0 300 cm\n" + drawn + "![PGCT]\n");
          settings.pdfFileName = out = Path("img.pdf");
          ASSERT_EQ(pdf::PDFWritePass(settings), 0) << LogText();
          const ToolRun check = RunTool({"qpdf", "--check", out});
          EXPECT_EQ(check.code, 0) << check.out;
        }
        const ToolRun r = RunTool({"gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-r300", "-sDEVICE=png16m",
                                   "-sOutputFile=" + Path("page.png"), out});
        ASSERT_EQ(r.code, 0) << r.out;
        ASSERT_EQ(r.out, "");
        // The box: 600, 900 is its top left corner whatever the angle.
        const int w = static_cast<int>(p.rotation % 180 ? im.height * im.scale : im.width * im.scale);
        const int h = static_cast<int>(p.rotation % 180 ? im.width * im.scale : im.height * im.scale);
        const std::string box = std::to_string(w) + "x" + std::to_string(h) + "+600+900";
        EXPECT_EQ(Differing(Path("page.png") + "[" + box + "]", Path("reference.png")), 0);
        // Nothing drawn outside the box.
        const ToolRun rest = RunTool({"convert", Path("page.png"), "-fill", "white", "-draw",
                                      "rectangle 600,900 " + std::to_string(600 + w - 1) + "," +
                                          std::to_string(900 + h - 1),
                                      "-format", "%[fx:minima.intensity]", "info:"});
        EXPECT_EQ(rest.out, "1");
      }
    }
  }
}


// A monochrome picture 177 pixels wide (not a whole number of bytes): a Code 128 made by
// zint, one pixel a module, printed on a PCL XL page at 300 dpi. GhostPCL renders it
// with the source's pixels, no column squeezed out, and zbarimg reads the code back.
TEST_F(ImageJobs, PclxlPictureOfAnOddWidthKeepsItsPixels) {
  const std::string gpcl6 = Gpcl6Path();
  if (gpcl6.empty()) GTEST_SKIP() << "gpcl6 (shared/tools/pcl-interpreter) is not there";
  ASSERT_EQ(RunTool({"zint", "--barcode=20", "-d", "INV-2026-0417", "--notext", "--height=30", "--scale=0.5",
                     "-o", Path("code.png")})
                .code,
            0);
  ASSERT_EQ(RunTool({"convert", Path("code.png"), "-background", "white", "-gravity", "center", "-extent", "177x40",
                     "-monochrome", "-units", "PixelsPerInch", "-density", "300", "PNG:" + Path("code177.png")})
                .code,
            0);
  ASSERT_EQ(RunTool({"identify", "-format", "%w", Path("code177.png")}).out, "177");
  std::string ini = Read(std::string(QV_BIN_DIR) + "/qvmerge.ini");
  const std::size_t options = ini.find("[Options]\n");
  ASSERT_NE(options, std::string::npos);
  ini.insert(options + 10, "DefaultBitmapResolution=YES\n");
  Write("job.ini", ini);
  std::ofstream(Path("img.mdf"), std::ios::binary) << PclxlLogoForm();
  Write("data.dat", "^field Logo\n \n^graph " + Path("code177.png") + "\n");
  ASSERT_EQ(RunQvMerge({"img", "data.dat", "-z" + Path("out.pxl")}, Path("job.ini")), 0) << Read(Path("qvmerge.log"));
  const ToolRun render = RunTool({gpcl6, "-dNOPAUSE", "-dBATCH", "-sDEVICE=pnggray", "-r300",
                                  "-sOutputFile=" + Path("page.png"), Path("out.pxl")});
  ASSERT_EQ(render.code, 0) << render.out;
  EXPECT_EQ(render.out.find("rror"), std::string::npos) << render.out;
  // zbarimg's one result line (the tool may say more on its error stream, which RunTool
  // joins).
  const std::string scan = RunTool({"zbarimg", "--quiet", "-Sdisable", "-Scode128.enable", Path("page.png")}).out;
  const std::string result = "CODE-128:INV-2026-0417\n";
  EXPECT_TRUE(scan.size() >= result.size() && scan.compare(scan.size() - result.size(), result.size(), result) == 0 &&
              scan.find("CODE-128:") == scan.size() - result.size())
      << scan;
  // The ink of the page and of the source, each trimmed to its bars: the same pixels.
  ASSERT_EQ(RunTool({"convert", Path("page.png"), "-trim", "+repage", "PNG24:" + Path("printed.png")}).code, 0);
  ASSERT_EQ(RunTool({"convert", Path("code177.png"), "-trim", "+repage", "PNG24:" + Path("source.png")}).code, 0);
  EXPECT_EQ(RunTool({"identify", "-format", "%wx%h", Path("printed.png")}).out,
            RunTool({"identify", "-format", "%wx%h", Path("source.png")}).out);
  EXPECT_EQ(Differing(Path("printed.png"), Path("source.png")), 0);
}

}  // namespace
