// ESC/Page text: the rotation command, one move for upright text and a move a character
// for turned text, and Asian fonts' runs of full-width single-byte characters and JIS X
// 0208 double-byte characters, each after its width command. The cursor template of the
// fixture form writes a move as "<x,y>".
#include "printagent/drivers/escpage_text.h"
#include "printagent/drivers/field_text.h"
#include "printagent/drivers/output_languages.h"
#include "printagent/drivers/tests/driver_fixture.h"
#include "printagent/drivers/text_output.h"

namespace {

class ESCPageText : public DriverTest {
 protected:
  void SetUp() override {
    DriverTest::SetUp();
    JobState& j = Job();
    j.xdpi = j.ydpi = 300;
    j.regularFonts.resize(3);
    j.regularFonts[1].symbolSet = 2;  // PC-850
    j.regularFonts[1].charWidth = 20;
    j.regularFonts[2].symbolSet = 10;  // Shift-JIS
    j.regularFonts[2].charWidth = 24;
    j.formpages.resize(1);
    j.curpage = 0;
    j.loadedForm.cursorTemplate = FormBlob{true, "<%d,%d>"};
  }
};

TEST_F(ESCPageText, FieldTextLines) {
  struct Case {
    int font;
    std::vector<int32_t> widths;  // the font's width table from character 32
    std::string text;
    int rotation;
    std::string expected;
  } cases[] = {
      // Upright Latin text: one move, the text as it is.
      {1, {}, "AB", 0, "\x1d" "0roF<100,200>AB"},
      // Turned by 90 with a width table: y less by each character's width; "~" lies
      // beyond the table and advances by the character width.
      {1, {5, 6, 7, 8}, "!\"~", 90, "\x1d" "90roF<100,200>!<100,194>\"<100,187>~"},
      // Turned without a table: the fixed character width, 180 runs to the left.
      {1, {}, "ab", 180, "\x1d" "180roF<100,200>a<80,200>b"},
      // Asian: "AB" full width at w, then the Shift-JIS pair 88 9F at 2w as JIS 30 21.
      {2, {}, "AB\x88\x9F", 0, "\x1d" "0roF<100,200>\x1d" "24wmF\x23\x41\x23\x42\x1d" "48wmF\x30\x21"},
      // Turned Asian text: a move for each full-width character, 270 runs down.
      {2, {}, "1\x88\x9F", 270, "\x1d" "270roF\x1d" "24wmF<100,200>\x23\x31\x1d" "48wmF<100,224>\x30\x21"},
      // A lead byte without its second byte: the double-byte run it would start is
      // dropped, the runs before it are written.
      {2, {}, "A\x88", 0, "\x1d" "0roF<100,200>\x1d" "24wmF\x23\x41"},
      {2, {}, "\x88\x9F\x88", 0, "\x1d" "0roF<100,200>"},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    Job().regularFonts[1].widths = cases[i].widths;
    Job().active.fieldsymbolset = cases[i].font == 2 ? 10 : 2;
    const std::string out = Capture(kLangESCPage, [&] {
      Job().currentFont = cases[i].font;
      EXPECT_EQ(drivers::OutputFieldText(cases[i].text.data(), cases[i].text.size(), 100, 200, cases[i].rotation, 0),
                0);
    });
    EXPECT_EQ(out, cases[i].expected) << "case " << i;
  }
}

TEST_F(ESCPageText, SingleByteFullWidthForms) {
  struct Case {
    unsigned char c;
    uint16_t code;
  } cases[] = {{'0', 0x2330}, {'9', 0x2339}, {'A', 0x2341}, {'z', 0x237A}, {'!', 0x212A}, {',', 0x2124},
               {'.', 0x2125}, {'\\', 0x216F}, {'~', 0x2131}, {0xA1, 0x2123}, {0xA6, 0x2572}, {0xB1, 0x2522},
               {0xDD, 0x2573}, {0xDE, 0x212B}, {0xDF, 0x212C}, {' ', 0x2320}, {0x07, 0x2320}, {0xE0, 0x2320}};
  for (std::size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(drivers::SingleToDoubleByte(cases[i].c), cases[i].code) << "case " << i;
}

// The text string driver: text for the current position, no move.
TEST_F(ESCPageText, TextStringsAtTheCurrentPosition) {
  const std::string out = Capture(kLangESCPage, [&] {
    Job().currentFont = 2;
    EXPECT_EQ(drivers::OutputTextString("a\x88\x9F", 3, 2, 0, 0), 0);
  });
  EXPECT_EQ(out, "\x1d" "24wmF\x23\x61\x1d" "48wmF\x30\x21");
}

}  // namespace
