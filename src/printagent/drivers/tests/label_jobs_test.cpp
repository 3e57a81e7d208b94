// Label jobs end to end: the built qvmerge merges a Code 128, an EAN-13, a QR code (ZPL
// and TEC) and a logo into a label form of each language whose printer draws the
// barcodes (ZPL, TEC, IPL, DPL, MPCL, PRESCRIBE; MPCL prints no images), on portrait and landscape
// pages with the barcode fields at 0 to 270 degrees. Each language's test-only reader
// accepts the stream, the barcode data it decodes equals the field values, and the images
// it rebuilds equal the source, turned by 270 degrees where the writer turns them
// (inline ZPL and TEC on landscape pages). The logos are made by ImageMagick (a BMP) and
// netpbm (a TIFF of pbmtext's lettering); the source bitmaps are their PBM forms.
#include <cctype>
#include <fstream>

#include "printagent/drivers/output_languages.h"
#include "printagent/drivers/tests/dpl_stream_check.h"
#include "printagent/drivers/tests/driver_fixture.h"
#include "printagent/drivers/tests/ipl_stream_check.h"
#include "printagent/drivers/tests/mpcl_stream_check.h"
#include "printagent/drivers/tests/prescribe_stream_check.h"
#include "printagent/drivers/tests/tec_stream_check.h"
#include "printagent/drivers/tests/zpl_stream_check.h"

namespace {

namespace labeljobs {

using namespace std::string_literals;
using Rows = std::vector<std::vector<uint8_t>>;

constexpr int kDpi = 203;
const std::string kCode128 = "AB12\\1CD";  // with an FNC1 (ExtendedBarCode)
const std::string kEan13 = "4006381333931";
const std::string kQR = "https://example.com/p?id=7";

// A binary PBM's rows and width, no rows when the file is not one.
Rows ReadPBM(const std::string& bytes, int& width) {
  std::size_t p = 0;
  auto token = [&]() {
    while (p < bytes.size()) {
      if (bytes[p] == '#') {
        while (p < bytes.size() && bytes[p] != '\n') ++p;
      } else if (std::isspace(static_cast<unsigned char>(bytes[p]))) {
        ++p;
      } else {
        break;
      }
    }
    const std::size_t start = p;
    while (p < bytes.size() && !std::isspace(static_cast<unsigned char>(bytes[p]))) ++p;
    return bytes.substr(start, p - start);
  };
  if (token() != "P4") return {};
  width = std::atoi(token().c_str());
  const int height = std::atoi(token().c_str());
  ++p;  // the one blank before the raster
  const std::size_t rowBytes = static_cast<std::size_t>(width + 7) / 8;
  if (width <= 0 || height <= 0 || p + rowBytes * static_cast<std::size_t>(height) > bytes.size()) return {};
  Rows rows;
  for (int r = 0; r < height; ++r) {
    const auto* row = reinterpret_cast<const uint8_t*>(bytes.data() + p + rowBytes * static_cast<std::size_t>(r));
    rows.emplace_back(row, row + rowBytes);
  }
  return rows;
}

bool Pixel(const Rows& rows, int r, int c) {
  return r >= 0 && r < static_cast<int>(rows.size()) && c >= 0 && c / 8 < static_cast<int>(rows[r].size()) &&
         ((rows[r][c / 8] >> (7 - c % 8)) & 1);
}

// The source turned by 270 degrees: its last row becomes the first column.
Rows Turned(const Rows& source, int width) {
  const int height = static_cast<int>(source.size());
  Rows out(static_cast<std::size_t>(width), std::vector<uint8_t>(static_cast<std::size_t>(height + 7) / 8));
  for (int r = 0; r < width; ++r)
    for (int c = 0; c < height; ++c)
      if (Pixel(source, height - 1 - c, r)) out[r][c / 8] |= static_cast<uint8_t>(0x80 >> (c % 8));
  return out;
}

// The first pixel in which a decoded bitmap differs from the expected one of width
// pixels (the decoded rows may be padded with clear bytes), "" when none does.
std::string Difference(const Rows& decoded, const Rows& expected, int width) {
  if (decoded.size() != expected.size())
    return std::to_string(decoded.size()) + " rows, expected " + std::to_string(expected.size());
  for (std::size_t r = 0; r < decoded.size(); ++r)
    for (int c = 0; c < static_cast<int>(std::max(decoded[r].size(), expected[r].size()) * 8); ++c) {
      const bool want = c < width && Pixel(expected, static_cast<int>(r), c);
      if (Pixel(decoded, static_cast<int>(r), c) != want) return "pixel " + std::to_string(r) + "," + std::to_string(c);
    }
  return "";
}

// What a reader found in a stream.
struct Decoded {
  std::string error;
  std::vector<std::string> values;  // barcode data, escapes undone, in stream order
  std::vector<Rows> images;
  std::vector<std::string> imageNames;  // images recalled from the printer's storage
};

// ZPL QR data: error level, input mode "M" with "B" and a four-digit count, or "A,".
std::string ZPLQRValue(const std::string& data, std::string& error) {
  if (data.size() >= 7 && data[1] == 'M' && data[2] == ',' && data[3] == 'B') {
    const std::string value = data.substr(8);
    if (std::atoi(data.substr(4, 4).c_str()) != static_cast<int>(value.size())) error = "QR byte count differs";
    return value;
  }
  if (data.size() >= 3 && data[1] == 'A' && data[2] == ',') return data.substr(3);
  error = "QR data without its mode";
  return data;
}

Decoded ReadZPL(const std::string& out) {
  Decoded d;
  const zplcheck::Stream s = zplcheck::Read(out);
  d.error = s.error;
  for (const zplcheck::Field& f : s.fields) {
    if (f.commands.find("^BC") != std::string::npos) d.values.push_back(zplcheck::Code128Value(f.data));
    else if (f.commands.find("^BQ") != std::string::npos) d.values.push_back(ZPLQRValue(f.data, d.error));
    else if (f.commands.find("^B") != std::string::npos) d.values.push_back(f.data);
  }
  for (const zplcheck::Graphic& g : s.graphics) d.images.push_back(g.rows);
  return d;
}

Decoded ReadTEC(const std::string& out) {
  Decoded d;
  const teccheck::Stream s = teccheck::Read(out);
  d.error = s.error;
  for (const teccheck::Barcode& b : s.barcodes) {
    const std::string code = b.params.size() > 2 ? b.params[2] : "";
    if (code == "A") d.values.push_back(teccheck::Code128Value(b.data, d.error));
    else if (code == "T" || code == "P") d.values.push_back(teccheck::ControlValue(b.data, d.error));
    else d.values.push_back(b.data);
  }
  for (const teccheck::Graphic& g : s.graphics) d.images.push_back(g.rows);
  return d;
}

Decoded ReadIPL(const std::string& out) {
  Decoded d;
  const iplcheck::Stream s = iplcheck::Read(out);
  d.error = s.error;
  for (const iplcheck::Field& f : s.fields)
    if (f.kind == 'B') d.values.push_back(iplcheck::Code128Value(f.data));
  for (const iplcheck::Graphic& g : s.graphics) d.images.push_back(g.rows);
  return d;
}

Decoded ReadDPL(const std::string& out) {
  Decoded d;
  const dplcheck::Stream s = dplcheck::Read(out);
  d.error = s.error;
  if (s.labels != 1) d.error += " labels: " + std::to_string(s.labels);
  for (const dplcheck::Record& r : s.records) {
    if (r.type == 'e' || r.type == 'E') d.values.push_back(dplcheck::Code128Value(r.data, d.error));
    else if (r.type == 'Y') d.imageNames.push_back(r.data);
    else if (std::isalpha(static_cast<unsigned char>(r.type))) d.values.push_back(r.data);
  }
  return d;
}

Decoded ReadMPCL(const std::string& out) {
  Decoded d;
  const mpclcheck::Stream s = mpclcheck::Read(out);
  d.error = s.error;
  for (const mpclcheck::Barcode& b : s.barcodes) d.values.push_back(b.data);
  return d;
}

Decoded ReadPrescribe(const std::string& out) {
  Decoded d;
  const prescribecheck::Stream s = prescribecheck::Read(out);
  d.error = s.error;
  for (const prescribecheck::Command& b : s.barcodes) d.values.push_back(b.params[2]);
  for (const prescribecheck::Raster& r : s.rasters) d.images.push_back(r.rows);
  return d;
}

struct Language {
  const char* name;
  int deviceType;
  bool qr;
  bool turnsLandscapeImages;
  bool storedImages;  // the printer prints the logo from its own storage
  Decoded (*read)(const std::string&);
};

const Language kLanguages[] = {
    {"ZPL", 90, true, true, false, ReadZPL},         {"TEC", 94, true, true, false, ReadTEC},
    {"IPL", 93, false, false, false, ReadIPL},       {"DPL", 91, false, false, true, ReadDPL},
    {"MPCL", 92, false, false, false, ReadMPCL},     {"PRESCRIBE", 9, false, false, false, ReadPrescribe},
};

// The barcode description of a regular font: type, mode (100 and above: the printer
// draws the symbol), check mode, bar widths, space widths.
std::string BarcodeRecord(const std::string& words) {
  std::string r = words;
  r.resize(56, ' ');
  return r;
}

constexpr const char* kCode128Record = "14 100 0 2 5 0 0 2 5 3 0";

// A one-label form: the Code 128 (font 2), EAN-13 (font 3) and QR (font 4) fields at
// rotation, the logo field (font 1) beneath them; the device texts of the language. The
// Code 128 field has the barcode description code128; TEC labels number their barcodes
// from tecBar.
std::string LabelForm(const Language& lang, bool landscape, int rotation, const std::string& code128 = kCode128Record,
                      const std::string& tecBar = "0") {
  MdfSpec s;
  s.deviceType = lang.deviceType;
  s.xdpi = s.ydpi = kDpi;
  s.macronum = -1;
  s.library = true;
  MdfPageSpec p;
  p.layout = "0 0 812 1218 812 1218";
  p.name = "L1";
  const std::string r = " " + std::to_string(rotation);
  p.fields.push_back(MdfFieldSpec{"Parcel", "300 300 30 1 2 0 0 0" + r});
  p.fields.push_back(MdfFieldSpec{"Article", "300 600 13 1 3 0 0 0" + r});
  if (lang.qr) p.fields.push_back(MdfFieldSpec{"Link", "500 450 30 1 4 0 0 0" + r});
  p.fields.push_back(MdfFieldSpec{"Logo", "300 900 1 1 1 0 0 0 0"});
  MdfFontSpec none, text;
  text.numbers = "0 30 20 0 2 0";
  FormTexts t;
  t.ncopies = 1;
  switch (lang.deviceType) {
    case 90:
      p.content = "^XA\r\n";
      s.pageEnd = "^XZ\r\n";
      t.cursor = "^FO%d,%d";
      t.faxHeader = "ZPLLanguageLevel/2";  // printer option 0: inline graphics
      text.descriptor = "^A0N,30,20";
      break;
    case 94:
      p.content = landscape ? "\x1b" "D0500,0400,0450\n\0\x1b" "C\n\0"s : "{D0500,0400,0450|}{C|}";
      s.pageEnd = landscape ? "\x1bXS;I,%04d,0002C3000\n\0"s : "{XS;I,%04d,0002C3000|}";
      // The portrait labels framed by braces, the landscape ones by ESC ... LF NUL.
      s.docVars = {{"TEC_Cmd_Format", landscape ? "1" : "0"}, {"TEC_BAR_0", tecBar}, {"TEC_Cut_Last", "0"}};
      break;
    case 93:
      t.cursor = "o%d,%d;";
      text.descriptor = "c2";
      break;
    case 91:
      p.content = "\x02L\r\nD11\r\n";
      t.copies = "Q%04d\r\nE\r\n";
      text.descriptor = "2";
      break;
    case 92:
      p.content = "{F,1,A,R,E,1218,812,\"LBL\" |\r\n";
      t.copies = "}\r\n{B,%d,N,%d |\r\n}\r\n";
      text.descriptor = "1";
      break;
    case 9:
      s.prologue = "!R! UNIT D;";
      t.epilogue = "EXIT;";
      t.cursor = "MAP %d,%d;";
      break;
  }
  s.pages.push_back(p);
  s.fonts = {none, text, text, text, text};
  std::string form = BuildDriverForm(s, t);
  if (landscape) form[128] = 1;
  std::string zero;
  for (int i = 0; i < 14; ++i) zero += "0   ";
  form.replace(148, 8, MdfHexNumber(static_cast<uint32_t>(form.size())));
  form += zero + zero + BarcodeRecord(code128) + BarcodeRecord("10 100 0 2 5 0 0 2 5 3 0") +
          BarcodeRecord("91 100 0 4 1 0 0 0 0 0 0");
  return form;
}

}  // namespace labeljobs

class LabelJobs : public DriverTest {
 protected:
  void SetUp() override {
    DriverTest::SetUp();
    Write("job.ini", Read(std::string(QV_BIN_DIR) + "/qvmerge.ini") + "[Special]\nExtendedBarCode=Yes\n");
  }
  // The job's output, "" when qvmerge fails.
  std::string Run(const std::string& form, const std::string& data) {
    std::ofstream(Path("label.mdf"), std::ios::binary | std::ios::trunc) << form;
    Write("data.dat", data);
    std::filesystem::remove(Path("label.out"));
    const int rc = RunQvMerge({"label", "data.dat", "-z" + Path("label.out")}, Path("job.ini"));
    EXPECT_EQ(rc, 0) << Read(Path("qvmerge.log")) << Read(Path("qvmerge.rsp"));
    return rc == 0 ? Read(Path("label.out")) : "";
  }
  // A logo and its bitmap: ImageMagick's drawing as a BMP, or netpbm's lettering as a
  // TIFF, both at the label's 203 dpi.
  bool MakeLogo(bool netpbm, std::string& file, labeljobs::Rows& rows, int& width) {
    const std::string pbm = Path(netpbm ? "text.pbm" : "drawing.pbm");
    file = Path(netpbm ? "text.tif" : "drawing.bmp");
    if (netpbm) {
      if (RunTool({"sh", "-c", "pbmtext -builtin fixed 'F7q' > '" + pbm + "'"}).code != 0) return false;
      if (RunTool({"sh", "-c", "pnmtotiff -xresolution 203 -yresolution 203 '" + pbm + "' > '" + file + "'"}).code != 0)
        return false;
    } else {
      if (RunTool({"convert", "-size", "30x20", "xc:white", "-fill", "black", "-draw", "rectangle 3,2 12,15", "-draw",
                   "line 0,19 29,5", "-monochrome", "PBM:" + pbm})
              .code != 0)
        return false;
      if (RunTool({"convert", pbm, "-density", "203", "-units", "PixelsPerInch", "BMP3:" + file}).code != 0) return false;
    }
    rows = labeljobs::ReadPBM(Read(pbm), width);
    return !rows.empty();
  }
};

TEST_F(LabelJobs, BarcodesAndLogosReadBackInEveryLanguage) {
  std::string logos[2];
  labeljobs::Rows sources[2];
  int widths[2] = {};
  for (int k = 0; k < 2; ++k) ASSERT_TRUE(MakeLogo(k == 1, logos[k], sources[k], widths[k]));
  for (const labeljobs::Language& lang : labeljobs::kLanguages)
    for (bool landscape : {false, true})
      for (int rotation : {0, 90, 180, 270}) {
        SCOPED_TRACE(std::string(lang.name) + (landscape ? " landscape " : " portrait ") + std::to_string(rotation));
        const int logo = rotation / 90 % 2;
        std::string data = "^field Parcel\n" + labeljobs::kCode128 + "\n^field Article\n" + labeljobs::kEan13 + "\n";
        if (lang.qr) data += "^field Link\n" + labeljobs::kQR + "\n";
        data += "^field Logo\n \n^graph " + logos[logo] + "\n";
        const std::string out = Run(labeljobs::LabelForm(lang, landscape, rotation), data);
        ASSERT_FALSE(out.empty());
        const labeljobs::Decoded d = lang.read(out);
        ASSERT_EQ(d.error, "") << out;
        std::vector<std::string> values = {labeljobs::kCode128, labeljobs::kEan13};
        if (lang.qr) values.push_back(labeljobs::kQR);
        EXPECT_EQ(d.values, values) << out;
        if (lang.storedImages) {
          EXPECT_EQ(d.imageNames, std::vector<std::string>{logo == 1 ? "TEXT" : "DRAWING"}) << out;
          continue;
        }
        if (lang.deviceType == 92) continue;  // no image command
        ASSERT_EQ(d.images.size(), 1u) << out;
        const labeljobs::Rows& source = sources[logo];
        const bool turned = landscape && lang.turnsLandscapeImages;
        EXPECT_EQ(labeljobs::Difference(d.images[0], turned ? labeljobs::Turned(source, widths[logo]) : source,
                                        turned ? static_cast<int>(source.size()) : widths[logo]),
                  "");
      }
}

}  // namespace

namespace {

// A value holding ZPL's own label end and a tilde command goes out as ^FH hex escapes,
// in a barcode field and in a text field alike: the stream keeps its labels, and the
// field data reads back as the value.
TEST_F(LabelJobs, ZPLCommandBytesInAValueStayData) {
  const labeljobs::Language& zpl = labeljobs::kLanguages[0];
  std::string form = labeljobs::LabelForm(zpl, false, 0);
  form[202] = '\n';  // the form's record separator: "~" is data here
  const std::string plain = Run(form, "^field Parcel\nAB12\n^field Logo\nAB12\n");
  const zplcheck::Stream before = zplcheck::Read(plain);
  ASSERT_EQ(before.error, "") << plain;
  const std::string value = "12^XZ~JR34";
  const std::string out = Run(form, "^field Parcel\n" + value + "\n^field Logo\n" + value + "\n");
  const zplcheck::Stream after = zplcheck::Read(out);
  ASSERT_EQ(after.error, "") << out;
  EXPECT_EQ(after.labels, before.labels);
  EXPECT_EQ(out.find("^XZ~"), std::string::npos) << out;
  EXPECT_NE(out.find("12_5EXZ_7EJR34"), std::string::npos) << out;
  ASSERT_EQ(after.fields.size(), 2u) << out;
  EXPECT_EQ(zplcheck::Code128Value(after.fields[0].data), value);
  EXPECT_EQ(after.fields[1].data, value);
}

}  // namespace

namespace {

// Values and settings the printer language cannot carry, through the built qvmerge with
// the program's own INI file. A refusal that fails the job is named in the response by
// its own message (not the quiet catch-all 400, which the INI keeps out of the log and
// the response); a barcode the TEC printer cannot take is left out with a warning there,
// the job printing the rest.
TEST_F(LabelJobs, RefusalsAreNamedInTheResponse) {
  using labeljobs::kLanguages;
  const std::string tall = Path("tall.png");
  // netpbm: ImageMagick's policy refuses a picture this tall.
  ASSERT_EQ(RunTool({"sh", "-c", "pbmmake -black 8 70000 | pnmtopng > '" + tall + "'"}).code, 0);
  MdfSpec faxSpec = PostScriptSpec(1);
  faxSpec.pages[0].fields = {{"Name", "300 600 30 1 1 0 0 0 0"}};
  FormTexts faxTexts = PostScriptTexts();
  faxTexts.deviceFlags = kFlagFaxMode;
  faxTexts.faxHeader = "{}{FAXHEADER\n}FOR{TO @FAX:To_%d.\n}ENDFOR";
  const std::string fax = BuildDriverForm(faxSpec, faxTexts);
  const std::string values = "^field Article\n" + labeljobs::kEan13 + "\n^field Parcel\n";
  struct Case {
    const char* name;
    std::string form;
    std::string data;
    int status;           // the response's status
    std::string message;  // how the response's message begins
    std::string names;    // a text the message holds (the field, the graphic, the count)
  } cases[] = {
      {"MPCL |", labeljobs::LabelForm(kLanguages[4], false, 0), values + "AB|12\n", -431, "[431]", "Parcel"},
      {"PRESCRIBE quotes", labeljobs::LabelForm(kLanguages[5], false, 0), values + "A\"B'C\n", -431, "[431]",
       "Parcel"},
      {"DPL STX", labeljobs::LabelForm(kLanguages[3], false, 0), values + "AB\x02" "12\n", -431, "[431]", "Parcel"},
      {"IPL ETX", labeljobs::LabelForm(kLanguages[2], false, 0), values + "AB\x03" "12\n", -431, "[431]", "Parcel"},
      {"ZPL narrow bar 0", labeljobs::LabelForm(kLanguages[0], false, 0, "14 100 0 0 5 0 0 2 5 3 0"), values + "AB12\n",
       -431, "[431]", "Parcel"},
      {"TEC |}", labeljobs::LabelForm(kLanguages[1], false, 0), values + "AB|}12\n", -431, "[431]", "Parcel"},
      {"fax NumCommands", fax, "^define fax:NumCommands 49999\n^fax To 555\n^field Name\nOrvex\n", -435, "[435]",
       "50000"},
      {"PCL XL 70000 rows", PclxlLogoForm(), "^field Logo\n \n^graph " + tall + "\n", -433, "[433]", tall},
      // From bar number 31 on the page, the second and third barcodes are over the limit.
      {"TEC bar 32", labeljobs::LabelForm(kLanguages[1], false, 0, labeljobs::kCode128Record, "31"),
       "^field Parcel\nAB12\n" + values.substr(0, values.rfind("^field")) + "^field Link\n" + labeljobs::kQR + "\n", 0,
       "[432]", "Link"},
  };
  std::filesystem::create_directories(Path("fax"));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].name);
    std::ofstream(Path("label.mdf"), std::ios::binary | std::ios::trunc) << cases[i].form;
    Write("data.dat", cases[i].data);
    std::filesystem::remove(Path("label.out"));
    const std::string out = cases[i].form == fax ? Path("fax/out.txt") : Path("label.out");
    const int rc = RunQvMerge({"label", "data.dat", "-z" + out}, Path("job.ini"));
    EXPECT_EQ(rc, std::min(-cases[i].status, 255)) << Read(Path("qvmerge.log"));
    const std::string response = Read(Path("qvmerge.rsp"));
    const std::string head = "^field status\n" + std::to_string(cases[i].status) + "\n^field message\n" + cases[i].message;
    EXPECT_EQ(response.substr(0, head.size()), head) << response << Read(Path("qvmerge.log"));
    const std::string message = response.substr(0, response.find("\n^field", head.size()));
    EXPECT_NE(message.find(cases[i].names), std::string::npos) << message;
    if (cases[i].status == 0) {
      // The label prints what the printer can take: the first barcode only.
      const labeljobs::Decoded d = kLanguages[1].read(Read(Path("label.out")));
      EXPECT_EQ(d.error, "");
      EXPECT_EQ(d.values, std::vector<std::string>{"AB12"});
    }
  }
}

}  // namespace
namespace {

// ^subform on a label: the label home moves to the print position, the field at
// (100, 200) dots (for Datamax its column offset in hundredths of an inch at 203 dpi,
// 49), not to that position added to itself.
TEST_F(LabelJobs, SubformsMoveTheLabelHomeToThePrintPosition) {
  struct Case {
    int lang;
    std::string home;
  } cases[] = {{90, "^LH100,200\r\n"}, {91, "C0049\r\n"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lang);
    MdfSpec s;
    s.deviceType = c.lang;
    s.xdpi = s.ydpi = 203;
    s.macronum = -1;
    s.library = true;
    for (int i = 0; i < 2; ++i) {
      MdfPageSpec p;
      p.layout = "0 0 812 1218 812 1218";
      p.name = "L" + std::to_string(i + 1);
      if (i == 0) p.fields.push_back(MdfFieldSpec{"Name", "100 200 30 1 1 0 0 0 0"});
      p.content = c.lang == 90 ? "^XA\r\n" : "\x02L\r\nD11\r\n";
      s.pages.push_back(p);
    }
    s.pageEnd = c.lang == 90 ? "^XZ\r\n" : "E\r\n";
    MdfFontSpec none, text;
    text.numbers = "0 30 20 0 2 0";
    text.descriptor = c.lang == 90 ? "^A0N,30,20" : "2";
    s.fonts = {none, text};
    FormTexts t;
    t.ncopies = 1;
    if (c.lang == 90) t.cursor = "^FO%d,%d";
    std::ofstream(Path("label.mdf"), std::ios::binary | std::ios::trunc) << BuildDriverForm(s, t);
    Write("data.dat", "^field Name\nOrvex\n^subform 2\n");
    ASSERT_EQ(RunQvMerge({"label", "data.dat", "-z" + Path("label.out")}), 0) << Read(Path("qvmerge.log"));
    const std::string out = Read(Path("label.out"));
    const std::size_t field = out.find("Orvex");
    ASSERT_NE(field, std::string::npos) << out;
    EXPECT_NE(out.find(c.home, field), std::string::npos) << out;
  }
}


// Three labels in DPL, MPCL and IPL, each closed by the form's page-end data: the last
// one too (it ends with the document, not with a page change); the DPL and IPL stream
// checkers read well-formed streams (every DPL format closed by E, none left open).
TEST_F(LabelJobs, EveryLabelTheLastIncludedGetsItsPageEnd) {
  struct Case {
    int lang;
    std::string prologue, content, pageEnd, copies, font;
    std::string (*check)(const std::string&);
  } cases[] = {
      {91, "", "\x02L\r\nD11\r\n", "E\r\n", "", "2", [](const std::string& o) { return dplcheck::Read(o).error; }},
      // The label format opened by the form's start text, which stands in for the job end
      // text that opens each next label: nothing opens one after the last.
      {91, "\x02L\r\nD11\r\n", "", "E\r\n", "", "2", [](const std::string& o) { return dplcheck::Read(o).error; }},
      {92, "", "{F,1,A,R,E,1218,812,\"LBL\" |\r\n", "}\r\n", "{B,%d,N,%d |\r\n}\r\n", "1", nullptr},
      {93, "", "\x02\x1b" "C\x03\r\n\x02\x1bP\x03\r\n", "\x02R\x03\x02\x1b" "E1\x03\x02\x17\x03\r\n", "", "c2",
       [](const std::string& o) { return iplcheck::Read(o).error; }},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    MdfSpec s;
    s.deviceType = c.lang;
    s.xdpi = s.ydpi = 203;
    s.macronum = -1;
    s.library = true;
    MdfPageSpec p;
    p.layout = "0 0 812 1218 812 1218";
    p.name = "L1";
    p.content = c.content;
    p.fields.push_back(MdfFieldSpec{"Name", "100 150 30 1 1 0 0 0 0"});
    s.pages.push_back(p);
    s.pageEnd = c.pageEnd;
    s.prologue = c.prologue;
    MdfFontSpec none, text;
    text.numbers = "0 30 20 0 2 0";
    text.descriptor = c.font;
    s.fonts = {none, text};
    FormTexts t;
    t.ncopies = 1;
    t.copies = c.copies;
    if (c.lang == 93) t.cursor = "o%d,%d;";
    const std::string out = Run(BuildDriverForm(s, t), "^field Name\nLABEL1\n^eject\n^field Name\nLABEL2\n^eject\n"
                                                       "^field Name\nLABEL3\n");
    std::size_t at = 0;
    for (int n = 1; n <= 3; ++n) {
      at = out.find("LABEL" + std::to_string(n), at);
      ASSERT_NE(at, std::string::npos) << "case " << i << " label " << n << "\n" << out;
      at = out.find(c.pageEnd, at);
      EXPECT_NE(at, std::string::npos) << "case " << i << ": label " << n << " has no page end\n" << out;
      if (at == std::string::npos) break;
      const std::size_t next = out.find("LABEL" + std::to_string(n + 1), at);
      if (n < 3) {
        EXPECT_NE(next, std::string::npos) << "case " << i << " label " << n << "\n" << out;
      }
    }
    if (c.check != nullptr) {
      EXPECT_EQ(c.check(out), "") << "case " << i << "\n" << out;
    }
  }
}

}  // namespace
