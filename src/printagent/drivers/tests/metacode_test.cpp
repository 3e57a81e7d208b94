// Xerox Metacode output: rules as characters of rule fonts, one record each, and
// images as printer image files with their DJDE records. Read back by the test's own
// Metacode stream reader.
#include <functional>

#include "printagent/drivers/output_languages.h"
#include "printagent/drivers/rules.h"
#include "printagent/drivers/tests/driver_fixture.h"
#include "printagent/drivers/tests/metacode_stream_check.h"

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

}  // namespace
