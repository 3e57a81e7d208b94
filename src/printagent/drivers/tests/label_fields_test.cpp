// Label printer coordinates, text records, stored-field data, IPL counters and TEC
// fields, with the recording driver standing in for the cursor and text primitives: the
// bytes these writers send are the recording's output, the primitives its calls.
#include "printagent/drivers/label_fields.h"

#include <gtest/gtest.h>

#include "printagent/drivers/testing/recording_driver.h"
#include "printagent/merge/jobstate.h"
#include "printagent/merge/string_pool.h"
#include "runtime/log.h"
#include "runtime/nvlist.h"
#include "runtime/profile.h"
#include "runtime/tests/temp_dir_test.h"

namespace {

// Gives each test the same job: 300 dpi, two pages of 1200 by 1800 dots with one two-line field
// and one detail each, and font 1 as the current font. The expected numbers in the tests are
// worked out from these values, so changing one here changes many of them.
class LabelFieldsTest : public TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    // Message 166 is the one the EPL test looks for in the log.
    ProfileSetFile(Write("qvmerge.ini", "[Messages]\nMsg166=10 The text of field @P1 does not fit.\n"));
    LogInit("LabelTest");
    LogSetFile(Path("label.log"));
    LogSetVerbosity(-1000);
    // The job and the label state outlive a test, so both are reset here and again in TearDown;
    // numbers and formats would otherwise carry over from the test before.
    Job() = JobState{};
    label::ResetLabelState();
    JobState& j = Job();
    j.xdpi = j.ydpi = 300;
    FormPage page;
    page.number = 1;
    page.printWidth = 1200;
    page.printHeight = 1800;
    FormField field;
    field.nameId = StrPoolIntern("ADDRESS");
    field.lines = 2;
    page.fields.push_back(field);
    page.details.resize(1);
    j.formpages.push_back(page);
    // The second page is a copy with its own number; the TEC test moves on to it to see the field
    // numbering start again.
    j.formpages.push_back(page);
    j.formpages[1].number = 2;
    j.regularFonts.resize(3);
    // Three quarters of this height are the 30 dots by which the "^FO" cases raise the text.
    j.regularFonts[1].height = 40;
    j.regularFonts[1].charWidth = 20;
    j.currentFont = 1;
  }
  void TearDown() override {
    Job() = JobState{};
    label::ResetLabelState();
    StrPoolFree();
    ProfileFreeCache();
    // The log file lies in the test's directory, so it is closed before the base class tears that
    // down.
    LogClose();
    NVListFree(nullptr);
    TempDirTest::TearDown();
  }
  // The tests pair 90 and 14 with the ZPL functions, 15 with EPL, 91 with DPL, 92 with MPCL, 93
  // with IPL and 94 with TEC. Leaving out the second argument sets the pages back to portrait.
  void Language(int lang, bool landscape = false) {
    Job().OutputLanguage = lang;
    for (FormPage& p : Job().formpages) p.orientation = landscape ? 1 : 0;
  }
  // Replaces the selection text of font 1, the font passed to or current in the field tests.
  void Selection(const std::string& text) { Job().regularFonts[1].descriptor = text; }
  // Searches the whole log for the bracketed number, so a test with several cases has to remove
  // the file between them.
  bool Reported(int n) const {
    return Read(Path("label.log")).find("[" + std::to_string(n) + "]") != std::string::npos;
  }

  RecordingDriver driver_;
  // Declared after driver_, so it is built later and destroyed earlier than the driver it refers
  // to.
  ScopedDriverServices installed_{driver_};
};

// MapLabelPosition changes x and y in place. MPCL portrait gives 1800 - 300 = 1500 for the row.
// DPL works in hundredths of an inch, so the form is 600 by 400 and landscape turns (50,150) into
// 600 - 150 = 450 and 400 - 50 = 350. The "^FO" shift needs both the template and a nonzero font:
// 300 - 30 = 270 in portrait, 1800 - 300 + 10 = 1510 in landscape.
TEST_F(LabelFieldsTest, PointsTurnIntoEachLanguagesCoordinates) {
  struct Case {
    int lang;
    bool landscape;
    std::string cursorTemplate;
    int font;
    int x, y, ex, ey;
  } cases[] = {
      {92, false, "", 0, 100, 300, 100, 1500},  // MPCL counts rows from the bottom
      {92, true, "", 0, 100, 300, 1500, 100},
      {91, false, "", 0, 50, 150, 50, 450},     // DPL in hundredths: H = 600
      {91, true, "", 0, 50, 150, 450, 350},     // W = 400
      {91, false, "", 0, -5, 700, 0, 0},        // clamped at 0
      {93, false, "", 0, 100, 300, 1500, 100},  // IPL turns portrait forms
      {93, true, "", 0, 100, 300, 100, 300},
      {90, true, "", 0, 100, 300, 1500, 100},
      {90, false, "", 0, 100, 300, 100, 300},
      {90, false, "^FO%d,%d", 1, 100, 300, 100, 270},  // raised by 3/4 of the line advance
      {90, true, "^FO%d,%d", 1, 100, 300, 1510, 100},  // no label length: printable height
      {90, true, "^FO%d,%d", 0, 100, 300, 1500, 100},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE("case " + std::to_string(i));
    Language(cases[i].lang, cases[i].landscape);
    // The flag is false for an empty template, so those cases run as a form without one.
    Job().loadedForm.cursorTemplate = FormBlob{!cases[i].cursorTemplate.empty(), cases[i].cursorTemplate};
    int x = cases[i].x, y = cases[i].y;
    label::MapLabelPosition(x, y, cases[i].font);
    EXPECT_EQ(x, cases[i].ex);
    EXPECT_EQ(y, cases[i].ey);
  }
  // A label length in the page's commands replaces the printable height.
  Language(90, true);
  Job().loadedForm.cursorTemplate = FormBlob{true, "^FO%d,%d"};
  // The number in the "^FX" comment comes first and must not be taken for the length, which is the
  // 1350 after "^LL".
  Job().active.pageStartText = "^XA^FX 4.5 ^FS^LL1350";
  int x = 100, y = 300;
  label::MapLabelPosition(x, y, 1);
  EXPECT_EQ(x, 1350 - 300 + 10);
  // Datamax units round away from zero.
  EXPECT_EQ(label::DotsToHundredthsX(150), 50);
  EXPECT_EQ(label::DotsToHundredthsY(450), 150);
  // At 300 dpi a hundredth is 3 dots: -151 / 3 = -50.33 gives -50 and -152 / 3 = -50.67 gives -51,
  // the nearest value on the negative side too.
  EXPECT_EQ(label::DotsToHundredthsX(-151), -50);
  EXPECT_EQ(label::DotsToHundredthsX(-152), -51);
  EXPECT_EQ(label::HundredthsToDotsY(-5), -15);
}

// In ZPL landscape the two values change places and y is negated, so (30,10) becomes -10,30. In
// DPL, 150 dots are column 50 and the row counts from the bottom: (1800 - 450) / 3 = 450. MPCL
// sends nothing and still returns 0.
TEST_F(LabelFieldsTest, LabelOriginPerLanguage) {
  struct Case {
    int lang;
    bool landscape;
    int x, y;
    bool extent;
    std::string output;
  } cases[] = {
      {90, false, 30, 0, false, "^LH30,3\r\n"},
      {90, true, 30, 10, true, "^LH-10,30\r\n"},
      {91, false, 150, 450, false, "C0050\r\nR0450\r\n"},
      {92, false, 150, 450, false, ""},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE("case " + std::to_string(i));
    driver_.Clear();
    Language(cases[i].lang, cases[i].landscape);
    EXPECT_EQ(label::SetLabelHome(cases[i].x, cases[i].y, 0, 0, cases[i].extent), 0);
    EXPECT_EQ(driver_.output(), cases[i].output);
  }
  // IPL: a format of the current page with its origin.
  driver_.Clear();
  Language(93, true);
  label::SetLabelHome(30, 40, 0, 0, false);
  // The literals are split after some hex escapes because a following C, E or F would be read as
  // another hex digit.
  EXPECT_EQ(driver_.output(),
            "\x02\x1b"
            "C\x03\r\n\x02\x1b"
            "P\x03\r\n\x02S1;\x03\r\n\x02Mz,1;\x03\r\n\x02O30,40;\x03\r\n"
            "\x02"
            "F19;\x03\r\n");
}

// Rotation 90 on a portrait form gives the letter B, and rotation 0 on a landscape form gives R.
// The letter replaces the N of the selection or is put in where there is none.
TEST_F(LabelFieldsTest, ZplFieldsSelectTheirRotatedFontAndEscapeTheirData) {
  Language(90);
  Selection("^A0N,30,20");
  label::ZPLSelectFont(1, 90);
  EXPECT_EQ(driver_.output(), "^A0B,30,20");
  driver_.Clear();
  Selection("^A0,30,20");
  Language(90, true);
  label::ZPLSelectFont(1, 0);
  EXPECT_EQ(driver_.output(), "^A0R,30,20");

  // With a "^FO" template an unrotated field has no font command; its data goes to the
  // text output as it is, which escapes it once (the text runs of the primitives test).
  driver_.Clear();
  Language(90);
  Job().loadedForm.cursorTemplate = FormBlob{true, "^FO%d,%d"};
  const std::string data = "a^FS^XA~JR_";
  label::ZPLFieldText(data.data(), data.size(), 10, 20, 0, 0);
  EXPECT_EQ(driver_.output(), "");
  EXPECT_EQ(driver_.Trace(), "MoveCursor(10,20,1)\nOutputTextString(a^FS^XA~JR_,11,1,0,1)\n");
  driver_.Clear();
  Selection("^A0N,30,20");
  label::ZPLFieldText("x", 1, 100, 100, 90, 0);
  // The cursor moves from (100,100) to 100 - 30 = 70 and 100 + 10 = 110. WriteOutput(10) is the
  // font command, "^A0B,30,20" being ten characters long.
  EXPECT_EQ(driver_.Trace(), "MoveCursor(70,110,1)\nWriteOutput(10)\nOutputTextString(x,1,1,0,1)\n");
}

// The first digit of a record is the rotation: 0, 90 and 180 give 1, 4 and 3. The cases must keep
// their order, since the label state is not reset between them and the fourth takes its height 12
// from those before it.
TEST_F(LabelFieldsTest, DatamaxRecordsFollowTheFontSelectionAndLanguageLevel) {
  struct Case {
    std::string selection;
    std::string levelOption;
    int rotation;
    std::string output;
  } cases[] = {
      {"9,12", "DMXLANGUAGELEVEL/x/2", 0, "1911A12"},
      {"9,12", "", 0, "1911012"},
      {"1,12,2,5", "", 90, "41212012"},
      {"1", "", 0, "1111012"},  // no height: 1, then the last one of the job (12)
      {"100", "", 0, "1911100"},
      {"24,14", "dmxlanguagelevel/y/3", 180, "3911S24P014P014"},
  };
  Language(91);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE("case " + std::to_string(i));
    driver_.Clear();
    Selection(cases[i].selection);
    // The option name counts in either letter case, and its last part is the level that changes
    // how the height is written.
    Job().loadedForm.printerOptions[3] = FormBlob{!cases[i].levelOption.empty(), cases[i].levelOption};
    label::DPLFieldText("T\r\nX", 4, 30, 60, cases[i].rotation, 0);
    EXPECT_EQ(driver_.output(), cases[i].output);
    // CR and LF each become a blank, so the text keeps its length of 4.
    EXPECT_NE(driver_.Trace().find("OutputTextString(T  X,4,1,0,1)"), std::string::npos) << driver_.Trace();
  }
  Job().loadedForm.printerOptions[3] = FormBlob{true, "DMXLANGUAGELEVEL/x/3"};
  EXPECT_EQ(label::DPLLanguageLevel(), 3);
}

// The first call opens the field with its number from values[0]; a second call adds a "\&" line
// break and goes on in the same field. "^" is sent as _5E, its hex code after the "^FH" character.
// Closing twice writes "^FS" once.
TEST_F(LabelFieldsTest, ZplStoredFieldsOpenOnceAndCloseAtTheEnd) {
  Language(14);
  FieldDetail& d = Job().formpages[0].details[0];
  d.values[0] = 7;
  EXPECT_EQ(label::ZPLStoredFieldData("one"), 1);
  EXPECT_EQ(label::ZPLStoredFieldData("two^XA"), 1);
  EXPECT_EQ(driver_.output(), "^FN7^FH_^FDone\\&two_5EXA");
  EXPECT_EQ(label::ZPLEndStoredField(), 0);
  EXPECT_EQ(label::ZPLEndStoredField(), 0);
  EXPECT_EQ(driver_.output(), "^FN7^FH_^FDone\\&two_5EXA^FS\r\n");

  // With paramFlag set the data goes out as "^SN" with an increment. An offset of 10000 away from
  // zero turns the last parameter to Y and is taken off again: 10005 gives 5,Y and -10002 gives
  // -2,Y.
  struct Case {
    int increment;
    std::string tail;
  } cases[] = {{10005, ",5,Y"}, {-3, ",-3,N"}, {-10002, ",-2,Y"}};
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE("case " + std::to_string(i));
    driver_.Clear();
    d.paramFlag = 1;
    d.values[1] = cases[i].increment;
    Job().active.ZebraHexControlChar = '%';
    label::ZPLStoredFieldData("100");
    label::ZPLEndStoredField();
    EXPECT_EQ(driver_.output(), "^FN7^FH%^SN100" + cases[i].tail + "^FS\r\n");
  }
  // Without a detail for the field nothing is taken and the result is 0. The reference d is no
  // longer valid from here on.
  Job().formpages[0].details.clear();
  EXPECT_EQ(label::ZPLStoredFieldData("x"), 0);
}

// The field has two lines. "a\r\n" fills one, loses its CR, and the padding adds "\r\n" for the
// other. In the first case the third line is left out and reported.
TEST_F(LabelFieldsTest, EplVariablesKeepTheirNumberOfLines) {
  Language(15);
  struct Case {
    std::string value;
    std::string output;
    bool reported;
  } cases[] = {
      {"a\nb\nc\n", "a\nb\n", true},  // both lines filled: nothing to pad
      {"a\nb\nc", "a\nb\nc", false},
      {"a\r\n", "a\n\r\n", false},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE("case " + std::to_string(i));
    driver_.Clear();
    // Removes the last case's log, or its message would count for this one.
    std::filesystem::remove(Path("label.log"));
    EXPECT_EQ(label::EPLStoredFieldLine(cases[i].value.c_str()), 1);
    EXPECT_EQ(label::EPLPadStoredFields(), 0);
    EXPECT_EQ(driver_.output(), cases[i].output);
    EXPECT_EQ(Reported(166), cases[i].reported);
  }
  // The page has a single field, so index 5 is out of range.
  Job().curfield = 5;
  EXPECT_EQ(label::EPLPadStoredFields(), -99);
}

TEST_F(LabelFieldsTest, IplCountersWrapAndStartNewFormats) {
  Language(93);
  label::IPLResetCounters();
  // A format holds 199 fields, and numbering them sends nothing. The next request opens format 18
  // and starts again at 1.
  for (int i = 1; i <= 199; ++i) ASSERT_EQ(label::IPLNextFieldNumber(), i);
  EXPECT_EQ(driver_.output(), "");
  EXPECT_EQ(label::IPLNextFieldNumber(), 1);
  EXPECT_EQ(driver_.output(),
            "\x02\x1b"
            "C\x03\r\n\x02\x1b"
            "P\x03\r\n\x02S1;\x03\r\n\x02My,18;\x03\r\n"
            "\x02"
            "E18;F18;\x03\r\n");
  int format = 18;
  // The 18th new format of a page wraps from 2 back to 19.
  for (int i = 0; i < 16; ++i) format = label::IPLNextFormat(false);
  EXPECT_EQ(format, 2);
  EXPECT_EQ(label::IPLNextFormat(false), 19);
  // Graphic numbers count down from 98 to 0 and then go on at 99.
  for (int i = 98; i >= 0; --i) ASSERT_EQ(label::IPLNextGraphicNumber(), i);
  EXPECT_EQ(label::IPLNextGraphicNumber(), 99);

  driver_.Clear();
  label::IPLResetCounters();
  Selection("c1,h2,w2");
  // ETX would end the packet early, so it becomes a blank; the ";" is passed on to the text output
  // unchanged.
  label::IPLFieldText("a;b\x03", 4, 10, 20, 90, 0);
  EXPECT_EQ(driver_.output(), "\x02H1;f0;c1,h2,w2;d3,");
  EXPECT_NE(driver_.Trace().find("OutputTextString(a;b ,4,1,0,1)"), std::string::npos) << driver_.Trace();
}

// A tenth of a millimetre is 1/254 inch and fractions are cut off: 118 * 254 / 300 = 99.9 gives
// 0099 and 236 gives 0199. The characters "{", "|" and "}" frame TEC commands, so in the data they
// become blanks.
TEST_F(LabelFieldsTest, TecFieldsAreNumberedPerPageInTenthsOfAMillimetre) {
  Language(94);
  Selection("0,B,2,3");
  label::TECFieldText("12{|}", 5, 118, 236, 0, 0);
  EXPECT_EQ(driver_.output(), "{PC000;0099,0199,2,3,B,11,B=|}");
  EXPECT_NE(driver_.Trace().find("OutputTextString(12   ,5,1,0,1)"), std::string::npos) << driver_.Trace();

  driver_.Clear();
  Selection("1,C");
  Job().regularFontInfo.resize(3);
  Job().regularFontInfo[1].S = 100;
  label::TECFieldText("x", 1, 118, 236, 0, 0);
  // PV fields have a counter of their own: this one is 00 after PC000, and the next bitmap field
  // is still PC001.
  EXPECT_EQ(driver_.output(), "{PV00;0099,0199,0034,0034,C,11,B=|}");

  // A position past four digits keeps all its digits; a short font selection is read
  // only as far as it goes.
  driver_.Clear();
  Selection("0");
  label::TECFieldText("x", 1, 12000, 5, 0, 0);
  EXPECT_EQ(driver_.output(), "{PC001;10160,0004,1,1,A,11,B=|}");

  // Past 200 bitmap fields a page takes no more.
  Selection("0");
  // PC000 and PC001 are taken, so these 198 fields bring the page to its 200.
  for (int i = 2; i < 200; ++i) label::TECFieldText("x", 1, 0, 0, 0, 0);
  driver_.Clear();
  EXPECT_EQ(label::TECFieldText("x", 1, 0, 0, 0, 0), -402);
  EXPECT_EQ(driver_.output(), "{");
  // A new page loads its numbers again.
  Job().curpage = 1;
  Job().curfield = 0;
  driver_.Clear();
  label::TECFieldText("x", 1, 0, 0, 0, 0);
  EXPECT_EQ(driver_.output(), "{PC000;0000,0000,1,1,A,11,B=|}");
}

}  // namespace
