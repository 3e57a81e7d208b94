// Xerox Metacode output: rules as characters of rule fonts, one record each, and
// images as printer image files with their DJDE records. Read back by the test's own
// Metacode stream reader.
#include <functional>

#include <fstream>

#include "printagent/drivers/metacode_images.h"
#include "printagent/drivers/output_languages.h"
#include "printagent/drivers/rules.h"
#include "printagent/drivers/tests/driver_fixture.h"
#include "printagent/drivers/tests/metacode_stream_check.h"
#include "printagent/render/graphic_ref.h"
#include "printagent/render/image_row.h"

namespace {

class Metacode : public DriverTest {
 protected:
  void SetUp() override {
    DriverTest::SetUp();
    JobState& j = Job();
    j.xdpi = j.ydpi = 300;
    j.formpages.resize(1);
    j.formpages[0].printHeight = 3300;
    j.formpages[0].printWidth = 2550;
    j.curpage = 0;
  }
};

struct Piece {
  int first, second;
  uint16_t code;
  int font;
};

std::vector<Piece> Pieces(const MetaCheck& check) {
  std::vector<Piece> out;
  for (const MetaRecord& r : check.records) {
    EXPECT_EQ(r.payload.size(), 4u);
    EXPECT_EQ(r.payload[0], '\x08');
    EXPECT_EQ(r.kind, 0);
    out.push_back({r.first, r.second,
                   static_cast<uint16_t>(static_cast<uint8_t>(r.payload[1]) | (static_cast<uint8_t>(r.payload[2]) << 8)),
                   static_cast<uint8_t>(r.payload[3])});
  }
  return out;
}

// Pieces worked out from the rule code (low 9 bits 512 - side b, high 7 bits 128 - side
// a / 8) and the placement (first b + 21, second a + 100).
TEST_F(Metacode, RulesAsRuleFontCharacters) {
  struct Case {
    const char* what;
    int x, y1, y2, width, angle;
    std::vector<Piece> pieces;
  } cases[] = {
      // Vertical, 10 wide, 300 long on a portrait page: a 296-dot piece and an 8-dot end.
      {"vertical", 100, 200, 500, 10, 0, {{122, 2900, 0xB7F6, 40}, {122, 3192, 0xFFF6, 40}}},
      // Horizontal (a rule turned by 90), 600 long and 3 thick: thin pieces of 512 and 88.
      {"thin", 300, 600, 1200, 3, 90, {}},
      // 1500 long and 20 thick: strips of 512, 512 and 476, each 16 + an 8-dot end.
      {"block", 300, 600, 2100, 20, 90, {}},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    // A horizontal rule from the turned bar: pivot at its top left.
    const std::string out =
        Capture(kLangMetacode, [&] { drivers::DrawRule(c.x, c.y1, c.y2, c.width, c.angle, c.x, c.y1, 0); });
    const MetaCheck check = CheckMetacodeStream(out);
    ASSERT_TRUE(check.problems.empty()) << c.what << ": " << check.problems.front();
    const std::vector<Piece> got = Pieces(check);
    if (!c.pieces.empty()) {
      ASSERT_EQ(got.size(), c.pieces.size()) << c.what;
      for (std::size_t p = 0; p < got.size(); ++p) {
        EXPECT_EQ(got[p].first, c.pieces[p].first) << c.what << " piece " << p;
        EXPECT_EQ(got[p].second, c.pieces[p].second) << c.what << " piece " << p;
        EXPECT_EQ(got[p].code, c.pieces[p].code) << c.what << " piece " << p;
        EXPECT_EQ(got[p].font, c.pieces[p].font) << c.what << " piece " << p;
      }
    }
    // Side b of each piece, 512 - the low 9 bits (0 meaning 512); side a, 8 x (128 - the
    // high 7 bits).
    std::vector<int> sideB, sideA;
    for (const Piece& p : got) {
      sideB.push_back(512 - (p.code & 0x1FF));
      sideA.push_back(8 * (128 - (p.code >> 9)));
    }
    if (std::string(c.what) == "thin") {
      EXPECT_EQ(sideB, (std::vector<int>{512, 88}));
      EXPECT_EQ(sideA, (std::vector<int>{8, 8}));
      for (const Piece& p : got) EXPECT_EQ(p.font, 22);
    }
    if (std::string(c.what) == "block") {
      EXPECT_EQ(sideB, (std::vector<int>{512, 512, 512, 512, 476, 476}));
      EXPECT_EQ(sideA, (std::vector<int>{16, 8, 16, 8, 16, 8}));
      for (const Piece& p : got) EXPECT_EQ(p.font, 40);
    }
    for (const MetaRecord& r : check.records) EXPECT_EQ(r.colour, -1) << c.what;
  }
}

// On a colour device (low byte of the device flags 128 or more) each record carries
// 0C for a rule of colour 1 and 0D otherwise.
TEST_F(Metacode, ColourDevicesMarkTheRuleColour) {
  Job().deviceFlags = 0x80;
  for (int colour : {0, 1, 3}) {
    const std::string out = Capture(kLangMetacode, [&] { drivers::DrawRule(100, 200, 500, 10, 0, 0, 0, colour); });
    const MetaCheck check = CheckMetacodeStream(out);
    ASSERT_EQ(check.records.size(), 2u);
    for (const MetaRecord& r : check.records) EXPECT_EQ(r.colour, colour == 1 ? 0x0C : 0x0D) << colour;
  }
}

TEST_F(Metacode, Radix40Names) {
  struct Case {
    const char* name;
    uint16_t first, second;
  } cases[] = {
      {"QV0007", 28110, 49237},             // (17 x 40 + 22) x 40 + 30, (30 x 40 + 30) x 40 + 37
      {"QV0000", 28110, 49230},
      {"AB", (1 * 40 + 2) * 40, 0},         // padded with blanks
      {"$Z9", (27 * 40 + 26) * 40 + 39, 0},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    uint16_t words[2] = {};
    drivers::EncodeRadix40Name(cases[i].name, words);
    EXPECT_EQ(words[0], cases[i].first) << "case " << i;
    EXPECT_EQ(words[1], cases[i].second) << "case " << i;
  }
}

// The image file of 10 rows of 3 bytes: 6 pad rows, 40 bytes of row records, L = 54,
// B = 1, so 1024 bytes follow the label; read back, the rows are the rows sent. The
// graphic's image table entry gets the image: a second use places it by name only.
TEST_F(Metacode, ImageFilesAndTheirPlacement) {
  struct Case {
    int orientation;
    std::string placement;
  } cases[] = {
      // Portrait: y, then x. Landscape: printable width - 24 - x, then y.
      {0, "IMAGE=(QV%,200 DOTS,100 DOTS),"},
      {1, "IMAGE=(QV%,2426 DOTS,200 DOTS),"},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    Job().formpages[0].orientation = cases[i].orientation;
    Job().imageList.clear();
    ImageRecord im;
    im.kind = kImageBilevel;
    im.bitsPerPixel = 1;
    im.width = 24;
    im.bytesPerRow = 3;
    im.height = 10;
    const std::string out = Capture(kLangMetacode, [&] {
      ASSERT_EQ(AddImageName("logo.pcx"), 1);
      ASSERT_EQ(drivers::OutputImageDJDE(0, reinterpret_cast<const uint8_t*>("logo.pcx"), 100, 200, im), 1);
      for (int r = 0; r < 10; ++r) {
        const uint8_t row[3] = {static_cast<uint8_t>(r), 0xA5, static_cast<uint8_t>(0xF0 | r)};
        ASSERT_EQ(drivers::OutputImageDJDE(1, row, 100, 200, im), 1);
      }
      ASSERT_EQ(drivers::OutputImageDJDE(2, nullptr, 100, 200, im), 1);
      ASSERT_GE(FindImageName("LOGO.PCX"), 0);
      ASSERT_EQ(drivers::OutputImageDJDE(3, reinterpret_cast<const uint8_t*>("LOGO.PCX"), 100, 200, im), 1);
    });
    const MetaCheck check = CheckMetacodeStream(out);
    ASSERT_TRUE(check.problems.empty()) << "case " << i << ": " << check.problems.front();
    ASSERT_EQ(check.djde.size(), 3u) << "case " << i;
    ASSERT_EQ(check.images.size(), 1u) << "case " << i;
    const MetaImageFile& f = check.images[0];
    const std::string name = f.labelName;
    EXPECT_EQ(check.djde[0], "FILE=(" + name + ",IMG,L,D),") << "case " << i;
    std::string placement = cases[i].placement;
    placement.replace(placement.find("QV%"), 3, name);
    EXPECT_EQ(check.djde[1], placement) << "case " << i;
    EXPECT_EQ(check.djde[2], placement) << "case " << i;  // the second use: the same name
    EXPECT_EQ(f.type, "IMG");
    EXPECT_EQ(f.paddedRows, 16);
    EXPECT_EQ(f.widthBits, 24);
    EXPECT_EQ(f.dataLength, 54);
    EXPECT_EQ(f.bytesAfterLabel, 1024);
    EXPECT_EQ(f.blocks, 2);
    EXPECT_EQ(f.lastBlockBytes, 512);
    uint16_t words[2];
    drivers::EncodeRadix40Name(name, words);
    EXPECT_EQ(f.radix40[0], words[0]);
    EXPECT_EQ(f.radix40[1], words[1]);
    ASSERT_EQ(f.rows.size(), 10u);
    for (int r = 0; r < 10; ++r)
      EXPECT_EQ(f.rows[static_cast<std::size_t>(r)],
                std::string({static_cast<char>(r), '\xA5', static_cast<char>(0xF0 | r)}))
          << "row " << r;
  }
}

// One graphic used twice in a qvmerge job: its file goes out once, both uses place it.
TEST_F(Metacode, JobSendsEachGraphicOnce) {
  ASSERT_EQ(RunTool({"convert", "-size", "20x6", "xc:black", "-units", "PixelsPerInch", "-density", "300",
                     "PNG24:" + Path("logo.png")})
                .code,
            0);
  Write("job.ini", Read(std::string(QV_BIN_DIR) + "/qvmerge.ini"));
  MdfSpec s;
  s.deviceType = 99;
  s.xdpi = s.ydpi = 300;
  s.macronum = -1;
  s.library = true;
  MdfPageSpec p;
  p.layout = "0 0 2550 3300 2550 3300";
  p.name = "P1";
  p.fields = {{"A", "300 450 30 1 1 0 0 0 0"}, {"B", "300 900 30 1 1 0 0 0 0"}};
  s.pages.push_back(p);
  s.fonts = {MdfFontSpec{}, MdfFontSpec{}};
  std::ofstream(Path("meta.mdf"), std::ios::binary) << BuildDriverForm(s, FormTexts{});
  Write("data.dat", "^field A\n \n^graph " + Path("logo.png") + "\n^field B\n \n^graph " + Path("logo.png") + "\n");
  ASSERT_EQ(RunQvMerge({"meta", "data.dat", "-z" + Path("out.met")}, Path("job.ini")), 0) << Read(Path("qvmerge.log"));
  const MetaCheck check = CheckMetacodeStream(Read(Path("out.met")));
  ASSERT_TRUE(check.problems.empty()) << check.problems.front();
  ASSERT_EQ(check.images.size(), 1u);
  std::vector<std::string> placements;
  for (const std::string& d : check.djde)
    if (d.rfind("IMAGE=(", 0) == 0) placements.push_back(d.substr(0, d.find(',')));
  EXPECT_EQ(placements, (std::vector<std::string>{"IMAGE=(" + check.images[0].labelName,
                                                  "IMAGE=(" + check.images[0].labelName}));
  ASSERT_EQ(check.images[0].rows.size(), 6u);
  EXPECT_EQ(check.images[0].rows[0], std::string("\xFF\xFF\xF0", 3));  // 20 black pixels
}

}  // namespace
