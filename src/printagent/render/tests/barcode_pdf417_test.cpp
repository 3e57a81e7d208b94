// PDF417 and Macro PDF417 symbols: built through libzint, written as PCX files, turned to
// PNG by ImageMagick and read back by ZXingReader; the sizes, the GROUP variables, the
// temporary files and the encoder's failures.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "port/shared_library.h"
#include "printagent/merge/datastream_steps.h"
#include "printagent/merge/jobstate.h"
#include "printagent/merge/pdf417_files.h"
#include "printagent/merge/string_pool.h"
#include "printagent/merge/variables.h"
#include "printagent/render/barcode_field.h"
#include "printagent/render/barcode_symbol.h"
#include "printagent/render/pdf417_zint.h"
#include "printagent/render/tests/barcode_raster.h"
#include "printagent/render/tests/render_fixture.h"

namespace {

namespace fs = std::filesystem;

using barcode_test::Reading;

class BarcodePdf417Test : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    UseBarcodeMessages();
    Job().xdpi = Job().ydpi = 300;
  }
  void TearDown() override {
    DeletePDF417TempFiles();
    RenderTest::TearDown();
  }
  // The program's messages with the barcode texts.
  void UseBarcodeMessages() {
    UseIni("[Messages]\n" + Read((fs::path(QV_SOURCE_DIR) / "messages" / "barcodes.msg").string()));
  }
  static std::string Group(const std::string& name) {
    std::string v;
    GetVar(kScopeGroup, name, v);
    return v;
  }
  Reading Read417(const std::string& pcx) {
    // netpbm reads the file by its palette (ImageMagick takes a 1-bit PCX the other way
    // round whatever the palette says).
    if (!barcode_test::HaveTool("pcxtoppm") || !barcode_test::HaveTool("pnmpad")) return {};
    const std::string ppm = (dir_ / "symbol.ppm").string(), padded = (dir_ / "padded.ppm").string();
    if (!barcode_test::RunToFile({"pcxtoppm", pcx}, ppm) || !Pad(ppm, padded)) return {};
    return barcode_test::ZXingRead(padded);
  }
  // A quiet zone of 40 pixels round a netpbm image.
  static bool Pad(const std::string& in, const std::string& out) {
    return barcode_test::RunToFile({"pnmpad", "-white", "-left", "40", "-right", "40", "-top", "40", "-bottom", "40", in}, out);
  }
  // The bytes as ZXingReader writes them: two hex digits each, blank-separated.
  static std::string Hex(const std::string& bytes) {
    std::string out;
    static constexpr char kHex[] = "0123456789ABCDEF";
    for (unsigned char c : bytes) {
      if (!out.empty()) out += ' ';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
    return out;
  }
  // PCX header words: xmax + 1, ymax + 1, horizontal resolution.
  static std::array<int, 3> PcxSize(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    unsigned char h[16] = {};
    in.read(reinterpret_cast<char*>(h), 16);
    return {h[8] + 256 * h[9] + 1, h[10] + 256 * h[11] + 1, h[12] + 256 * h[13]};
  }
  std::vector<DriverCall> Calls(const std::string& operation) const {
    std::vector<DriverCall> out;
    for (const DriverCall& c : driver_.calls())
      if (c.operation == operation) out.push_back(c);
    return out;
  }
};

std::string BinaryValue() {
  std::string v = "Invoice 4711: ";
  for (int c = 0; c < 256; c += 7) v.push_back(static_cast<char>(c));
  return v;
}

TEST_F(BarcodePdf417Test, SymbolsReadBackWithTheirSettings) {
  struct Case {
    std::string value;
    int mode;                         // description word 3
    std::array<int32_t, 4> bars;      // X, security level, columns, rows
    std::array<int32_t, 4> spaces;    // R, -, -, rotation
    int moduleDots;                   // expected module width in dots
    int modulePixels;                 // and in image pixels
    int resolution;                   // of the image
    std::string ecLevel;
    int cursorDx, cursorDy;           // where the symbol's corner moves by the rotation (x module dots)
  } cases[] = {
      {"Hello PDF417", 1, {3, 2, 4, 0}, {300, 0, 0, 0}, 3, 3, 300, "2", 0, 0},
      {BinaryValue(), 1, {3, 5, 6, 0}, {300, 0, 0, 0}, 3, 3, 300, "5", 0, 0},
      // 600 dpi and X 3: 6 dots a module, an image of 300 dpi with 3 pixels a module.
      {"R600", 3, {3, 1, 3, 0}, {600, 0, 0, 0}, 6, 3, 300, "1", 0, 0},
      // 200 dpi and X 2: (250 div 100) x 2 div 3 = 1 dot, 1 pixel.
      {"R200", 3, {2, 1, 3, 0}, {200, 0, 0, 0}, 1, 1, 200, "1", 0, 0},
      {"Turned 90", 1, {3, 2, 3, 0}, {300, 0, 0, 90}, 3, 3, 300, "2", 0, -1},
      {"Turned 180", 1, {3, 2, 3, 0}, {300, 0, 0, 180}, 3, 3, 300, "2", -1, -2},
      {"Turned 270", 1, {3, 2, 3, 0}, {300, 0, 0, 270}, 3, 3, 300, "2", -2, 0},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    driver_.Clear();
    SetCurrentBarcodePlacement(FormField{});
    std::array<int32_t, 4> bars = c.bars, spaces = c.spaces;
    // Measured first: width, columns, rows and height in modules.
    const int modulesWide = BuildBarcodeSymbol(c.value, 100, 500, 0, 0, 0, 0, -kBarPDF417, bars, spaces, c.mode);
    const int columns = bars[2], rows = bars[3], modulesHigh = spaces[3];
    EXPECT_EQ(modulesWide, 17 * (columns + 4) + 1) << "case " << i;
    EXPECT_EQ(modulesHigh, rows * (c.mode < 3 ? 3 : c.mode)) << "case " << i;
    EXPECT_EQ(driver_.Count("DrawRule"), 0) << "case " << i;

    bars = c.bars, spaces = c.spaces;
    const int width = BuildBarcodeSymbol(c.value, 100, 500, 0, 0, 0, 0, kBarPDF417, bars, spaces, c.mode);
    EXPECT_EQ(width, modulesWide * c.moduleDots) << "case " << i;
    const std::string file = Group("PDF_0");
    ASSERT_TRUE(fs::exists(file)) << "case " << i;
    EXPECT_EQ(Group("PDF_RES"), std::to_string(c.resolution)) << "case " << i;
    const bool across = c.spaces[3] == 90 || c.spaces[3] == 270;
    const std::array<int, 3> size = PcxSize(file);
    EXPECT_EQ(size[0], (across ? modulesHigh : modulesWide) * c.modulePixels) << "case " << i;
    EXPECT_EQ(size[1], (across ? modulesWide : modulesHigh) * c.modulePixels) << "case " << i;
    EXPECT_EQ(size[2], c.resolution) << "case " << i;
    // The cursor goes to the corner that keeps the turned symbol on the field's corner:
    // dx, dy count symbol widths (1) or heights (2).
    auto along = [&](int k) { return k == -1 ? -modulesWide * c.moduleDots : k == -2 ? -modulesHigh * c.moduleDots : 0; };
    const std::vector<DriverCall> moves = Calls("MoveCursor");
    ASSERT_EQ(moves.size(), 1u) << "case " << i;
    EXPECT_EQ(moves[0].args[0], std::to_string(100 + along(c.cursorDx))) << "case " << i;
    EXPECT_EQ(moves[0].args[1], std::to_string(500 + along(c.cursorDy))) << "case " << i;

    const Reading r = Read417(file);
    // The rows that reached the image writer through the PCX reader read back too.
    const std::vector<std::string>& printed = driver_.imageRows();
    ASSERT_EQ(printed.size(), static_cast<std::size_t>(size[1])) << "case " << i;
    {
      const std::string pbm = (dir_ / "printed.pbm").string();
      std::ofstream out(pbm, std::ios::binary);
      out << "P4\n" << size[0] << " " << size[1] << "\n";
      for (const std::string& row : printed) out << row.substr(0, static_cast<std::size_t>((size[0] + 7) / 8));
    }
    ASSERT_TRUE(Pad((dir_ / "printed.pbm").string(), (dir_ / "printed_padded.pbm").string())) << "case " << i;
    ASSERT_TRUE(barcode_test::RunToFile({"pnmtopng", (dir_ / "printed_padded.pbm").string()}, (dir_ / "printed.png").string()))
        << "case " << i;
    const Reading p = barcode_test::ZXingRead((dir_ / "printed.png").string());
    EXPECT_EQ(p.count("Bytes") ? p.at("Bytes") : "", Hex(c.value)) << "case " << i << " as printed";
    EXPECT_EQ(r.count("Format") ? r.at("Format") : "", "PDF417") << "case " << i;
    EXPECT_EQ(r.count("Bytes") ? r.at("Bytes") : "", Hex(c.value)) << "case " << i;
    EXPECT_EQ(r.count("EC Level") ? r.at("EC Level") : "", c.ecLevel) << "case " << i;
  }
}

// The same value on page after page, its settings changed in between: each build writes
// its own temporary file, a symbol of the same value and settings is the same image byte
// for byte, and one whose security level, columns or value changed is a symbol of its
// own (ZXingReader reads each back with its level and bytes).
TEST_F(BarcodePdf417Test, ASymbolOfTheSameValueAndSettingsIsTheSameEachPage) {
  struct Case {
    const char* value;
    std::array<int32_t, 4> bars;  // X, security level, columns, rows
    const char* ecLevel;
  } cases[] = {
      {"Payment 4711", {3, 2, 4, 0}, "2"}, {"Payment 4711", {3, 2, 4, 0}, "2"}, {"Payment 4711", {3, 5, 4, 0}, "5"},
      {"Payment 4711", {3, 2, 6, 0}, "2"}, {"Payment 4712", {3, 2, 4, 0}, "2"}, {"Payment 4711", {3, 2, 4, 0}, "2"},
  };
  std::vector<std::string> images, files;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    driver_.Clear();
    SetCurrentBarcodePlacement(FormField{});
    std::array<int32_t, 4> bars = cases[i].bars, spaces = {300, 0, 0, 0};
    ASSERT_GT(BuildBarcodeSymbol(cases[i].value, 100, 500, 0, 0, 0, 0, kBarPDF417, bars, spaces, 1), 0) << "case " << i;
    const std::string file = Group("PDF_0");
    ASSERT_TRUE(fs::exists(file)) << "case " << i;
    EXPECT_EQ(std::find(files.begin(), files.end(), file), files.end()) << "case " << i << ": a file used before";
    files.push_back(file);
    images.push_back(Read(file));
    EXPECT_FALSE(driver_.imageRows().empty()) << "case " << i << ": not printed";
    const Reading r = Read417(file);
    EXPECT_EQ(r.count("Bytes") ? r.at("Bytes") : "", Hex(cases[i].value)) << "case " << i;
    EXPECT_EQ(r.count("EC Level") ? r.at("EC Level") : "", cases[i].ecLevel) << "case " << i;
  }
  EXPECT_EQ(images[1], images[0]);
  EXPECT_EQ(images[5], images[0]);
  for (std::size_t i : {2u, 3u, 4u}) EXPECT_NE(images[i], images[0]) << "case " << i;
}

// Mode word 0 with columns 120 and rows 40 asks for the aspect ratio 12:4: the symbol is
// about three times as wide as it is high.
TEST_F(BarcodePdf417Test, AspectRatioChoosesTheColumns) {
  const std::string value(300, 'x');
  for (const auto& [columns, rows, ratio] : {std::tuple{120, 40, 3.0}, std::tuple{10, 10, 1.0}, std::tuple{4, 1, 4.0}}) {
    std::array<int32_t, 4> bars = {3, 2, columns, rows}, spaces = {300, 0, 0, 0};
    const int wide = BuildBarcodeSymbol(value.c_str(), 0, 0, 0, 0, 0, 0, -kBarPDF417, bars, spaces, 0);
    const double shape = static_cast<double>(wide) / spaces[3];
    // The next column count up or down moves the shape by more than the distance left.
    EXPECT_LT(std::fabs(std::log(shape / ratio)), 0.35) << columns << ":" << rows << " gave " << wide << "x" << spaces[3];
  }
}

TEST_F(BarcodePdf417Test, EncoderFailuresAreReported) {
  struct Case {
    std::string value;
    std::array<int32_t, 4> bars;
    int message;
  } cases[] = {
      {"columns 31", {3, 2, 31, 0}, -224},
      {"level 9", {3, 9, 3, 0}, -224},
      {std::string(400, '7') + "too long for three rows", {3, 8, 1, 3}, -222},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    driver_.Clear();
    std::array<int32_t, 4> bars = cases[i].bars, spaces = {300, 0, 0, 0};
    EXPECT_EQ(BuildBarcodeSymbol(cases[i].value.c_str(), 0, 0, 0, 0, 0, 0, kBarPDF417, bars, spaces, 1), cases[i].message)
        << "case " << i;
    EXPECT_EQ(Reports(cases[i].message), 1) << "case " << i << "\n" << LogText();
    EXPECT_EQ(driver_.Count("MoveCursor"), 0) << "case " << i;
    // The field passes the failure on, so the job fails rather than print without it.
    bars = cases[i].bars, spaces = {300, 0, 0, 0};
    EXPECT_EQ(DrawBarcodeField(cases[i].value, 0, 0, 0, 0, 0, 0, kBarPDF417, 0, 0, bars, spaces, 1), cases[i].message)
        << "case " << i;
    UseBarcodeMessages();
  }
}

// The module width comes from the form: a symbol larger than the page can hold is
// refused before its image is written (one of 86 x 90 modules of 700 dots took minutes to
// write). With a form page the symbol must fit it in one orientation or the other;
// without one its image must be a picture the graphic readers take.
TEST_F(BarcodePdf417Test, SymbolsLargerThanThePageAreRefused) {
  struct Case {
    int type;
    int mode;                       // description word 3: the row height
    std::array<int32_t, 4> bars;    // X, security level, columns, rows
    std::array<int32_t, 4> spaces;  // R, -, -, rotation
    int pageWidth, pageHeight;      // the form page in dots at 300 dpi; 0 none
    int result;                     // -227, or 0 for a symbol that is printed
  } cases[] = {
      // 86 x 90 modules of 700 pixels: 60,200 x 63,000, inside the PCX sides.
      {kBarPDF417, 10, {700, 0, 1, 9}, {300, 0, 0, 0}, 0, 0, -227},
      {kBarMacroPDF417, 10, {700, 0, 1, 9}, {300, 0, 0, 0}, 0, 0, -227},
      // 660 dpi and X 127: 296 dots and 135 pixels a module.
      {kBarPDF417, 10, {127, 0, 1, 9}, {660, 0, 0, 90}, 2550, 3300, -227},
      {kBarPDF417, 3, {127, 0, 1, 9}, {660, 0, 0, 90}, 0, 0, 0},
      // 86 modules of 40 dots are 3,440 dots: longer than an 11-inch page, in either
      // orientation; 30 dots give 2,580, which fits the page's length.
      {kBarPDF417, 3, {40, 0, 1, 0}, {300, 0, 0, 0}, 2550, 3300, -227},
      {kBarPDF417, 3, {40, 0, 1, 0}, {300, 0, 0, 180}, 3300, 2550, -227},
      {kBarPDF417, 3, {30, 0, 1, 0}, {300, 0, 0, 0}, 2550, 3300, 0},
      {kBarPDF417, 3, {3, 2, 4, 0}, {300, 0, 0, 0}, 2550, 3300, 0},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    driver_.Clear();
    DeletePDF417TempFiles();
    UseBarcodeMessages();
    Job().formpages.clear();
    Job().curpage = -1;
    if (c.pageWidth > 0) {
      Job().formpages.resize(1);
      Job().formpages[0].pageWidth = c.pageWidth;
      Job().formpages[0].pageHeight = c.pageHeight;
      Job().curpage = 0;
    }
    std::array<int32_t, 4> bars = c.bars, spaces = c.spaces;
    const int result = BuildBarcodeSymbol("4711", 100, 100, 0, 0, 0, 0, c.type, bars, spaces, c.mode);
    if (c.result < 0) {
      EXPECT_EQ(result, c.result) << "case " << i;
      EXPECT_EQ(Reports(c.result), 1) << "case " << i << "\n" << LogText();
      EXPECT_EQ(driver_.Count("MoveCursor"), 0) << "case " << i;
      EXPECT_EQ(PDF417TempFileCount(), 0) << "case " << i;
    } else {
      EXPECT_GT(result, 0) << "case " << i << "\n" << LogText();
      EXPECT_EQ(driver_.Count("MoveCursor"), 1) << "case " << i;
      EXPECT_TRUE(fs::exists(Group("PDF_0"))) << "case " << i;
    }
  }
}

// The row height setting goes to 10 modules; the encoder refuses a larger one rather
// than size the module matrix by it.
// An aspect ratio takes the columns whose symbol's shape (width over height in modules)
// comes nearest to it, the fewer columns of two as near: the same as the symbol of each
// of the 30 column counts encoded in turn would give, for short and long values, several
// ratios, row heights and security levels.
TEST(PDF417Encoder, AspectRatioTakesTheNearestOfAllColumns) {
  int cases = 0;
  for (std::size_t length : {1u, 20u, 150u, 600u, 1800u})
    for (const auto& [a, b] : {std::pair{1, 1}, std::pair{3, 1}, std::pair{1, 4}, std::pair{12, 4}, std::pair{40, 1}})
      for (int rowHeight : {3, 7})
        for (int level : {-1, 2, 5}) {
          std::string value;
          for (std::size_t k = 0; value.size() < length; ++k) value += static_cast<char>('A' + (k * 7) % 26);
          PDF417Settings settings;
          settings.aspectWidth = a;
          settings.aspectHeight = b;
          settings.rowHeight = rowHeight;
          settings.securityLevel = level;
          PDF417Symbol chosen;
          const int status = PDF417Encoder(value, settings).EncodeNext(chosen);
          // Every column count in turn, as the reference.
          const double wanted = std::log(static_cast<double>(a) / b);
          double best = std::numeric_limits<double>::infinity();
          int bestColumns = 0;
          for (int c = 1; c <= 30; ++c) {
            PDF417Settings one = settings;
            one.aspectWidth = one.aspectHeight = 0;
            one.columns = c;
            PDF417Symbol s;
            if (PDF417Encoder(value, one).EncodeNext(s) != 1) continue;
            const double d = std::fabs(std::log(static_cast<double>(s.width) / s.height) - wanted);
            if (d < best) best = d, bestColumns = c;
          }
          const std::string where = "length " + std::to_string(length) + " ratio " + std::to_string(a) + ":" +
                                    std::to_string(b) + " row height " + std::to_string(rowHeight) + " level " +
                                    std::to_string(level);
          if (bestColumns == 0) {
            EXPECT_LT(status, 0) << where;
            continue;
          }
          ASSERT_EQ(status, 1) << where;
          EXPECT_EQ(chosen.columns, bestColumns) << where;
          ++cases;
        }
  EXPECT_GT(cases, 100);
}

TEST(PDF417Encoder, RowHeightAboveTenIsRefused) {
  struct Case {
    int rowHeight;
    int status;  // of the first EncodeNext
  } cases[] = {{10, 1}, {11, -224}, {1 << 30, -224}};
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    PDF417Settings settings;
    settings.columns = 2;
    settings.rowHeight = cases[i].rowHeight;
    PDF417Encoder encoder("row height", settings);
    PDF417Symbol symbol;
    const int status = encoder.EncodeNext(symbol);
    EXPECT_EQ(status < 0 ? PDF417StatusMessage(status) : status, cases[i].status) << "case " << i;
    if (status > 0) {
      EXPECT_EQ(symbol.height, symbol.rows * cases[i].rowHeight) << "case " << i;
    }
  }
}

// A symbol whose image the output refuses fails the build with the output's result.
TEST_F(BarcodePdf417Test, RefusedSymbolImageFailsTheBuild) {
  driver_.SetResult("OutputImage", -99);
  std::array<int32_t, 4> bars = {3, 2, 4, 0}, spaces = {300, 0, 0, 0};
  EXPECT_EQ(BuildBarcodeSymbol("4711", 100, 500, 0, 0, 0, 0, kBarPDF417, bars, spaces, 3), -99) << LogText();
  EXPECT_EQ(driver_.Count("OutputImage"), 1);
}

// Without libzint no symbol is made: the build fails with message 229, once, naming the
// library, for a plain symbol and for a Macro document alike.
TEST_F(BarcodePdf417Test, WithoutTheLibraryTheBuildFails) {
  const std::string longValue(3000, '7');
  struct Case {
    const char* value;
    int type;
  } cases[] = {{"4711", kBarPDF417}, {longValue.c_str(), kBarMacroPDF417}};
  port::ScopedLibraryRefusal refused("libzint");
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    UseBarcodeMessages();
    driver_.Clear();
    std::array<int32_t, 4> bars = {3, 2, 4, 0}, spaces = {300, 0, 0, 0};
    EXPECT_EQ(BuildBarcodeSymbol(cases[i].value, 100, 500, 0, 0, 0, 0, cases[i].type, bars, spaces, 3),
              kPDF417LibraryMissing)
        << "case " << i;
    EXPECT_EQ(Reports(kPDF417LibraryMissing), 1) << "case " << i << LogText();
    EXPECT_NE(LogText().find("barcode library libzint"), std::string::npos) << "case " << i << LogText();
    EXPECT_EQ(driver_.Count("OutputImage"), 0) << "case " << i;
  }
}

// A Macro PDF417 value too long for one symbol goes into several, each carrying the
// document's file id and its place; only the first is printed.
TEST_F(BarcodePdf417Test, MacroSymbolsCarryTheDocument) {
  std::string value;
  for (int i = 0; value.size() < 2500; ++i) value += "Line " + std::to_string(i) + " of the document; ";
  std::string firstId;
  for (int document = 0; document < 2; ++document) {
    driver_.Clear();
    std::array<int32_t, 4> bars = {2, 3, 10, 30}, spaces = {300, 0, 0, 0};
    BuildBarcodeSymbol(value.c_str(), 0, 0, 0, 0, 0, 0, kBarMacroPDF417, bars, spaces, 1);
    const int count = std::stoi(Group("MPDF_COUNT"));
    ASSERT_GE(count, 2);
    EXPECT_EQ(Group("MPDF_" + std::to_string(count)), "");
    EXPECT_EQ(Group("MPDF_RES"), "300");
    EXPECT_EQ(Group("MPDF_COUNTER"), "1");
    EXPECT_EQ(PDF417TempFileCount(), count);
    EXPECT_EQ(driver_.Count("MoveCursor"), 1);
    std::string joined, id;
    for (int s = 0; s < count; ++s) {
      const Reading r = Read417(Group("MPDF_" + std::to_string(s)));
      const std::string sa = r.count("Structured Append") ? r.at("Structured Append") : "";
      const std::string place = "symbol " + std::to_string(s + 1) + " of " + std::to_string(count);
      EXPECT_EQ(sa.substr(0, place.size()), place) << "symbol " << s << ": " << sa;
      const std::size_t quote = sa.find('\'');
      const std::string thisId = quote == std::string::npos ? "" : sa.substr(quote + 1, sa.rfind('\'') - quote - 1);
      if (s == 0) id = thisId;
      EXPECT_EQ(thisId, id) << "symbol " << s;
      joined += r.count("Text") ? r.at("Text").substr(1, r.at("Text").size() - 2) : "";
    }
    EXPECT_EQ(joined, value);
    EXPECT_FALSE(id.empty());
    if (document == 0) {
      firstId = id;
    } else {
      EXPECT_NE(id, firstId) << "each document gets its own file id";
    }
  }
}

// Two or more Macro symbols raise the field's entry and overflow events, so that the
// form can print the others.
TEST_F(BarcodePdf417Test, MacroSymbolsRaiseTheFieldEvents) {
  static unsigned char eventState = 0;
  eventState = 0;
  FormStepTable steps = DefaultFormSteps();
  steps.CurrentField = [] {
    CurrentFieldInfo f;
    f.exists = true;
    f.name = "Label";
    f.eventState = &eventState;
    return f;
  };
  ScopedFormSteps scoped(steps);
  Job().active.ITCReformat = 1;
  Job().active.VariableSubstAllowed = 1;
  SetVar(kScopeGroup, "Label!OnEntry", "\\entry.");
  SetVar(kScopeGroup, "Label!OnOverflow", "\\overflow.");
  FormField field;
  field.nameId = StrPoolIntern("Label");
  SetCurrentBarcodePlacement(field);
  std::array<int32_t, 4> bars = {2, 3, 10, 30}, spaces = {300, 0, 0, 0};
  std::string value;
  for (int i = 0; value.size() < 2500; ++i) value += "Line " + std::to_string(i) + "; ";
  BuildBarcodeSymbol(value, 0, 0, 0, 0, 0, 0, kBarMacroPDF417, bars, spaces, 1);
  ASSERT_GE(std::stoi(Group("MPDF_COUNT")), 2);
  const std::string queued = Job().deferredText ? *Job().deferredText : std::string();
  EXPECT_NE(queued.find("entry"), std::string::npos) << queued;
  EXPECT_NE(queued.find("overflow"), std::string::npos) << queued;
  EXPECT_EQ(eventState, 2);
}

// The symbol files are the agent's own: the next build removes them, and a name the data
// put into PDF_0 or MPDF_n is never removed.
TEST_F(BarcodePdf417Test, OnlyTheAgentsOwnFilesAreRemoved) {
  const std::string canary = Write("keep.txt", "not a symbol");
  std::array<int32_t, 4> bars = {3, 2, 3, 0}, spaces = {300, 0, 0, 0};
  BuildBarcodeSymbol("first", 0, 0, 0, 0, 0, 0, kBarPDF417, bars, spaces, 1);
  const std::string first = Group("PDF_0");
  ASSERT_TRUE(fs::exists(first));
  SetVar(kScopeGroup, "PDF_0", canary.c_str());
  SetVar(kScopeGroup, "MPDF_COUNT", "1");
  SetVar(kScopeGroup, "MPDF_0", canary.c_str());
  BuildBarcodeSymbol("second", 0, 0, 0, 0, 0, 0, kBarPDF417, bars, spaces, 1);
  EXPECT_FALSE(fs::exists(first));
  EXPECT_TRUE(fs::exists(Group("PDF_0")));
  DeletePDF417TempFiles();
  EXPECT_TRUE(fs::exists(canary));
  EXPECT_EQ(PDF417TempFileCount(), 0);
}

TEST(PDF417FileId, DigitsInGroupsBelow900) {
  for (int i = 0; i < 50; ++i) {
    const std::string id = NewPDF417FileId();
    ASSERT_EQ(id.size(), 15u) << id;
    for (std::size_t g = 0; g < id.size(); g += 3) EXPECT_LT(std::stoi(id.substr(g, 3)), 900) << id;
  }
}

}  // namespace
