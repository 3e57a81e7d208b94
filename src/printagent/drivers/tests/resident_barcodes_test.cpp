// Printer-resident barcodes of PRESCRIBE, ZPL II and Monarch MPCL with the recording
// driver standing in for the cursor primitives: the command bytes are the recording's
// output, the cursor moves its calls. ZPL output is read back by the test-only checker.
#include "printagent/drivers/resident_barcodes.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>

#include "printagent/drivers/label_fields.h"
#include "printagent/drivers/testing/recording_driver.h"
#include "printagent/drivers/tests/dpl_stream_check.h"
#include "printagent/drivers/tests/ipl_stream_check.h"
#include "printagent/drivers/tests/mpcl_stream_check.h"
#include "printagent/drivers/tests/prescribe_stream_check.h"
#include "printagent/drivers/tests/tec_stream_check.h"
#include "printagent/drivers/tests/zpl_stream_check.h"
#include "printagent/merge/jobstate.h"
#include "printagent/merge/string_pool.h"
#include "printagent/merge/datastream_steps.h"
#include "printagent/render/barcode_symbol.h"
#include "runtime/log.h"
#include "runtime/nvlist.h"
#include "runtime/profile.h"
#include "runtime/tests/temp_dir_test.h"

namespace {

// The document variables of the TEC tests.
std::map<std::string, std::string> g_docVars;
// Returns -1 for an absent name and leaves `value` as it was, and returns 0 after filling it. With
// the map empty, TEC output starts at bar number 00 and uses brace framing, which the TEC cases
// without variables rely on.
int TestDocVar(const char* name, std::string& value) {
  const auto it = g_docVars.find(name);
  if (it == g_docVars.end()) return -1;
  value = it->second;
  return 0;
}
// Copies the default step table and replaces the document variable lookup alone, so the other
// steps behave as they do outside the tests.
FormStepTable DocVarSteps() {
  FormStepTable t = DefaultFormSteps();
  t.GetDocVar = TestDocVar;
  return t;
}

// Builds a one-page job around the recording driver. A test picks the language and rotation with
// `Prepare`, describes a symbol with `Barcode`, sends it through `Call`, then compares the
// recorded bytes and cursor moves. The job, label state and barcode counters are process-wide, so
// `SetUp` resets them before each test; within one test the counters run on, and expected field
// numbers depend on the order of calls.
class ResidentBarcodeTest : public TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    ProfileSetFile(Write("qvmerge.ini", "[Messages]\nMsg431=20 refused @P1: @P2.\nMsg432=10 dropped @P1.\n"));
    LogInit("BarcodeTest");
    LogSetFile(Path("barcode.log"));
    LogSetVerbosity(-1000);
    Job() = JobState{};
    label::ResetLabelState();
    drivers::ResetResidentBarcodeCounters();
    JobState& j = Job();
    // The resolution enters the expected numbers: 100 dots at 300 dpi become 033 hundredths of an
    // inch in a DPL head and 0084 tenths of a millimetre in a TEC command, both with the fraction
    // cut off.
    j.xdpi = j.ydpi = 300;
    FormPage page;
    page.number = 1;
    page.printWidth = 1200;
    page.printHeight = 1800;
    FormField field;
    field.nameId = StrPoolIntern("PARCEL");
    page.fields.push_back(field);
    page.details.resize(1);
    j.formpages.push_back(page);
    // Two entries, because the tests print with font 1 and index 0 stays at its defaults. The
    // height of 40 and width of 20 decide where text lines land.
    j.regularFonts.resize(2);
    j.regularFonts[1].height = 40;
    j.regularFonts[1].charWidth = 20;
    j.regularFonts[1].descriptor = "F1";
  }
  // The job is emptied before the string pool is freed, because its field holds a pool id. The
  // base class comes last, after the log in its directory has been closed.
  void TearDown() override {
    Job() = JobState{};
    label::ResetLabelState();
    StrPoolFree();
    ProfileFreeCache();
    LogClose();
    NVListFree(nullptr);
    TempDirTest::TearDown();
  }
  // Clears the recording and sets what the barcode code reads from the job: language 9 is
  // PRESCRIBE, 90 ZPL, 91 DPL, 92 MPCL, 93 IPL and 94 TEC. It leaves the barcode counters and
  // `ExtendedBarcode` alone, so a loop over cases keeps counting and must set the escape flag
  // itself.
  void Prepare(int lang, bool landscape, int rotation) {
    driver_.Clear();
    Job().OutputLanguage = lang;
    Job().formpages[0].orientation = landscape ? 1 : 0;
    Job().formpages[0].fields[0].rotation = rotation;
  }
  // Gives the standard symbol at (100,300), 100 dots high in font 1. The expected positions below
  // are worked out from these numbers. The text arrives as a view, so the caller's string has to
  // stay alive until `Call` has run.
  static drivers::ResidentBarcode Barcode(std::string_view text, int type, int mode, std::array<int32_t, 4> bars,
                                          int check = 0) {
    drivers::ResidentBarcode b;
    b.text = text;
    b.x = 100;
    b.y = 300;
    b.font = 1;
    b.type = type;
    b.height = 100;
    b.textMode = mode;
    b.bars = bars;
    b.spaces = {2, 5, 3, 0};
    b.checkMode = check;
    return b;
  }
  // Passes the description on as separate arguments, with the orientation taken from the page that
  // `Prepare` set. The temporary string supplies the terminating NUL and lives until the call
  // returns; as no length goes along, a value can't carry a NUL byte. An accepted value gives 1
  // for PRESCRIBE and 0 for the other languages, a refused one -431.
  int Call(const drivers::ResidentBarcode& b) {
    return drivers::OutputResidentBarcode(std::string(b.text).c_str(), b.x, b.y, b.font, 1,
                                          Job().formpages[0].orientation, b.type, b.height, b.textMode,
                                          b.bars.data(), b.spaces.data(), b.checkMode);
  }
  // Looks for the message number in brackets, such as `[431]`. The whole log file is searched, so
  // once a number has been logged it is found for the rest of the test.
  bool Reported(int n) const {
    return Read(Path("barcode.log")).find("[" + std::to_string(n) + "]") != std::string::npos;
  }

  // The order of these members matters: the scoped installers are built after the driver they
  // refer to and destroyed before it, so the installed services don't outlive the recording.
  RecordingDriver driver_;
  ScopedDriverServices installed_{driver_};
  ScopedFormSteps steps_{DocVarSteps()};
};

// The four bar widths and then the four space widths follow the sizes, hence `2,5,0,0,2,5,3,0`. A
// value is put in double quotes unless it holds one; then single quotes go round it, as in
// `'5"X'`.
TEST_F(ResidentBarcodeTest, PrescribeBarcodeCommands) {
  struct Case {
    int rotation;
    std::string value;
    int type, mode;
    std::string output;
  } cases[] = {
      {0, "AB12", 4, 3, "PDIR 0;BARC 4,Y,\"AB12\",100,100,2,5,0,0,2,5,3,0;PDIR 0;"},
      {90, "AB12", 4, 3, "PDIR 90;BARC 4,Y,\"AB12\",100,100,2,5,0,0,2,5,3,0;PDIR 0;"},
      {0, "AB12", 39, 3, "PDIR 0;BARC 39,N,\"AB12\";PDIR 0;"},  // no sizes, no text
      {0, "5\"X", 4, 0, "PDIR 0;BARC 4,N,'5\"X',100,100,2,5,0,0,2,5,3,0;PDIR 0;"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value + " at " + std::to_string(c.rotation));
    Prepare(9, false, c.rotation);
    EXPECT_EQ(Call(Barcode(c.value, c.type, c.mode, {2, 5, 0, 0})), 1);
    EXPECT_EQ(driver_.output(), c.output);
    // `rfind` with position 0 tests for a prefix: the cursor move must be the first driver call,
    // so that the bars start at the field's position.
    EXPECT_EQ(driver_.Trace().rfind("MoveCursor(100,300,1)", 0), 0u);
  }
  // A value with both quote characters cannot be quoted: refused, nothing written.
  Prepare(9, false, 0);
  EXPECT_EQ(Call(Barcode("5\"X'", 4, 3, {2, 5, 0, 0})), -431);
  EXPECT_EQ(driver_.output(), "");
  EXPECT_TRUE(Reported(431));
}

TEST_F(ResidentBarcodeTest, ZPLCommandsAndData) {
  // Literals with `\x1d` are split before the digits, because a hex escape takes in every hex
  // digit that follows. In the UCC/EAN-128 cases the data is 19 digits long: 10 digits get `00` in
  // front and seven zeros behind, the 20th digit is dropped, and from a blank onwards zeros are
  // put in. `>7` in the Code 128 C case appears twice: first it switches to set A, then, already
  // in A, it means FNC4.
  struct Case {
    std::string name;
    bool landscape;
    int rotation, type, mode, check;
    std::string value;
    bool extended;
    std::string commands;  // the commands of the field as the checker reads them
    std::string data;      // the ^FD data after ^FH decoding
  } cases[] = {
      {"Code 39 portrait", false, 0, 4, 3, 0, "AB12", false, "^BY2,2.5,81^B3N,N,100,Y,N", "AB12"},
      {"landscape page, field at 90: N", true, 90, 4, 4, 1, "AB12", false, "^BY2,2.5,81^B3N,Y,100,Y,Y", "AB12"},
      {"portrait 270: R", false, 270, 10, 0, 0, "400638133393", false, "^BY2,2.5,81^BER,100,N,N",
       "400638133393"},
      {"Code 128 B escapes", false, 0, 14, 3, 1, "A\\1B", true, "^BY2,2.5,81^BCN,100,Y,N,Y", ">:A>8B"},
      {"Code 128 B without escapes", false, 0, 14, 3, 1, "A\\1B", false, "^BY2,2.5,81^BCN,100,Y,N,Y", ">:A\\1B"},
      {"Code 128 C to A", false, 0, 15, 0, 0, "12\\A\\4", true, "^BY2,2.5,81^BCN,100,N,N,N", ">;12>7>7"},
      {"UCC/EAN-128 of 10", false, 0, 18, 3, 0, "1234567890", false, "^BY2,2.5,81^A0N,30,20^BCN,100,Y,N,N,U",
       "(00) 1 2345678 900000000 "},
      {"UCC/EAN-128 of 20", false, 0, 18, 3, 0, "12345678901234567890", false, "^BY2,2.5,81^A0N,30,20^BCN,100,Y,N,N,U",
       "(12) 3 4567890 123456789 "},
      {"UCC/EAN-128 with a blank", false, 0, 18, 3, 0, "1234567890 23456789", false,
       "^BY2,2.5,81^A0N,30,20^BCN,100,Y,N,N,U", "(12) 3 4567890 000000000 "},
      {"terminators in the value", false, 0, 4, 0, 0, "12^XZ~JR34", false, "^BY2,2.5,81^B3N,N,100,N,N",
       "12^XZ~JR34"},
      {"QR byte mode", false, 0, 91, 0, 0, "AB\x1d" "12", false, "^BY2,0.5,81^BQN,1,4", "MM,B0005AB\x1d" "12"},
  };
  // ZPL font descriptors are commands themselves; this one turns up in the expected output of the
  // UCC/EAN-128 cases in front of `^BC`.
  Job().regularFonts[1].descriptor = "^A0N,30,20";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Prepare(90, c.landscape, c.rotation);
    Job().active.ExtendedBarcode = c.extended ? 1 : 0;
    // `^BY` carries the ratio of wide to narrow, 5/2 = 2.5. The QR case sets the wide bar to 1,
    // which gives 1/2 = 0.5, and its data states the byte count: `0005` for A, B, 0x1D, 1 and 2.
    std::array<int32_t, 4> bars = {2, 5, 0, c.type == 91 ? 4 : 0};
    if (c.type == 91) bars[1] = 1;
    EXPECT_EQ(Call(Barcode(c.value, c.type, c.mode, bars, c.check)), 0);
    // The field is wrapped in a label of its own for the checker. One label and one field coming
    // back shows that a `^XZ` inside the value was encoded and did not end the label early.
    const zplcheck::Stream s = zplcheck::Read("^XA" + driver_.output() + "^XZ");
    ASSERT_EQ(s.error, "") << driver_.output();
    EXPECT_EQ(s.labels, 1);
    ASSERT_EQ(s.fields.size(), 1u);
    EXPECT_EQ(s.fields[0].commands, c.commands);
    EXPECT_EQ(s.fields[0].data, c.data);
    // Reads the Code 128 characters back into the backslash escapes of the input, so `>:A>8B` has
    // to return `A\1B`.
    if (c.type == 14 && c.extended) {
      EXPECT_EQ(zplcheck::Code128Value(s.fields[0].data), c.value);
    }
  }
}

// A narrow bar of 0 dots can't be drawn and would also be the divisor of the wide to narrow ratio,
// so the call must fail before it writes a byte.
TEST_F(ResidentBarcodeTest, ZPLRefusesANarrowBarBelowOneDot) {
  Prepare(90, false, 0);
  EXPECT_EQ(Call(Barcode("AB12", 4, 3, {0, 5, 0, 0})), -431);
  EXPECT_EQ(driver_.output(), "");
  EXPECT_TRUE(Reported(431));
}

TEST_F(ResidentBarcodeTest, ZPLPlacesTheFieldOriginByRotation) {
  // Without a ^FO template the origin moves below the bars (rotation 0) or beside them.
  struct Case {
    int rotation;
    std::string move;
  } cases[] = {{0, "MoveCursor(100,400,1)"}, {90, "MoveCursor(200,300,1)"}, {180, "MoveCursor(100,200,1)"},
               {270, "MoveCursor(0,300,1)"}};
  // The bar height of 100 is added to or taken from one coordinate of (100,300): y becomes 400 at
  // 0 degrees and 200 at 180, x becomes 200 at 90 and 0 at 270.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rotation);
    Prepare(90, false, c.rotation);
    Call(Barcode("AB12", 4, 0, {2, 5, 0, 0}));
    EXPECT_NE(driver_.Trace().find(c.move), std::string::npos) << driver_.Trace();
  }
  // With a ^FO template a field at 180 moves back by the symbol's size, written as ^FO.
  Prepare(90, false, 180);
  Job().loadedForm.cursorTemplate = FormBlob{true, "^FO%d,%d"};
  std::array<int32_t, 4> bars = {2, 5, 0, 0}, spaces = {2, 5, 3, 0};
  // Measures the symbol with the same widths that `Call` passes, so the expected x is 100 - w
  // without a fixed number. The y is 300 - 100 = 200. The recording is cleared afterwards so that
  // only the output of `Call` is compared.
  const int w = BuildBarcodeSymbol("AB12", 100, 300, 100, 100, 32767, 32767, -4, BarWidths(bars), BarWidths(spaces), 0);
  driver_.Clear();
  Call(Barcode("AB12", 4, 0, {2, 5, 0, 0}));
  EXPECT_NE(driver_.output().find("^FO" + std::to_string(100 - w) + ",200^B3I"), std::string::npos)
      << driver_.output();
}

TEST_F(ResidentBarcodeTest, MPCLRecords) {
  // The row is counted from the bottom: 1800 - 300 - 100 = 1400. Digits are fitted to the declared
  // length: UPC-A of 10 gets a zero at both ends, and 14 digits are cut to 11 with a zero for the
  // check digit. In the add-on case `1234567` is filled to `000000001234567`, then the 13th digit,
  // the check digit's place, becomes 0 while `67` stays as the add-on.
  struct Case {
    std::string name;
    int type;
    std::string value;
    std::string output;
  } cases[] = {
      {"UPC-A of 10 digits", 7, "1234567890", "B,30,12,F,1400,100,1,0,100,8,L,0 |\r\nR,1,\"012345678900\" |\r\n"},
      {"UPC-A of 14 digits", 7, "12345678901234", "B,31,12,F,1400,100,1,0,100,8,L,0 |\r\nR,1,\"123456789010\" |\r\n"},
      {"UPC-A of 12 digits", 7, "123456789012", "B,32,12,F,1400,100,1,0,100,8,L,0 |\r\nR,1,\"123456789012\" |\r\n"},
      {"EAN-13 with 2 add-on", 63, "1234567", "B,33,15,F,1400,100,16,0,100,8,L,0 |\r\nR,1,\"000000001234067\" |\r\n"},
      {"Codabar", 5, "123", "B,34,5,V,1400,100,5,0,100,8,L,0 |\r\nR,1,\"A123A\" |\r\n"},
      {"Postnet", 11, "1234", "B,35,9,F,1400,100,22,0,0,8,L,0 |\r\nR,1,\"000001234\" |\r\n"},
      {"no record", 1, "1234", ""},
  };
  // Called once, ahead of the loop, since the cases share language and rotation. The field number
  // goes up with each one, from 30 to 35, and the case without a record uses up 36, which is why
  // the landscape record below is number 37. Adding or moving a case changes the numbers after it.
  Prepare(92, false, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    driver_.Clear();
    EXPECT_EQ(Call(Barcode(c.value, c.type, 0, {2, 5, 0, 0})), 0);
    EXPECT_EQ(driver_.output(), c.output);
    // Fixed fields hold exactly their declared length, variable ones no more.
    EXPECT_EQ(mpclcheck::Read("{F,1 |" + driver_.output() + "}").error, "");
  }
  // Landscape pages count rows from the page's right edge.
  Prepare(92, true, 90);
  // Here the row is 1200 - 100 - 100 = 1000 and the column 1800 - 300 = 1500. The fourth bar
  // value, 3, shows up after the type code, where the records above have 0.
  Call(Barcode("AB", 4, 0, {2, 5, 0, 3}));
  EXPECT_EQ(driver_.output(), "B,37,2,V,1000,1500,4,3,100,0,L,0 |\r\nR,1,\"AB\" |\r\n");
  // Quotes and bars would end the record: refused.
  Prepare(92, false, 0);
  EXPECT_EQ(Call(Barcode("A|B", 4, 3, {2, 5, 0, 0})), -431);
  EXPECT_EQ(driver_.output(), "");
}

TEST_F(ResidentBarcodeTest, MPCLCentresTheCode39TextUnderTheBars) {
  Prepare(92, false, 0);
  std::array<int32_t, 4> bars = {2, 5, 0, 0}, spaces = {2, 5, 3, 0};
  const int w = BuildBarcodeSymbol("AB12", 100, 300, 100, 100, 32767, 32767, -4, BarWidths(bars), BarWidths(spaces), 0);
  driver_.Clear();
  Call(Barcode("AB12", 4, 3, {2, 5, 0, 0}));
  // Four characters of 20 dots make 80 dots of text; half of the remaining symbol width goes to
  // its left. The text row is 1400 - 40 - 2 * 2 = 1356.
  const int s = (w - 4 * 20) / 2;
  // Row: the bar row less the line height and twice the narrow space.
  EXPECT_EQ(driver_.output(), "B,30,4,V,1400,100,4,0,100,0,L,0 |\r\nR,1,\"AB12\" |\r\nC,1356," +
                                  std::to_string(100 + s) + ",0,F1,B,L,0,0,\"AB12\" |\r\n");
}

// --- Datamax DPL, Intermec IPL, TEC ------------------------------------------------------

TEST_F(ResidentBarcodeTest, DPLRecords) {
  // The head reads rotation, type letter, wide bar, narrow bar and height, so `1A52033` is 5 to 2
  // with 33 hundredths. A capital letter asks for the text line. Widths above 9 go on as letters,
  // A for 10 up to O for 24; 30 is held at O and -1 at 0. The cursor goes to the foot of the bars,
  // 300 + 100 = 400, and 30 lower when there is a text line.
  struct Case {
    std::string name;
    int type, mode, check;
    std::string value;
    std::array<int32_t, 4> bars;
    std::string output;  // the record head, then the data after the cursor move
    std::string move;
  } cases[] = {
      {"Code 39 with text", 4, 3, 0, "AB12", {2, 5, 0, 0}, "1A52033AB12\r\n", "MoveCursor(100,430,1)"},
      {"Code 39 check, no text", 4, 0, 1, "AB12", {2, 5, 0, 0}, "1h52033AB12\r\n", "MoveCursor(100,400,1)"},
      {"wide above 24", 4, 0, 0, "AB12", {2, 30, 0, 0}, "1aO2033AB12\r\n", "MoveCursor(100,400,1)"},
      {"negative wide", 4, 0, 0, "AB12", {2, -1, 0, 0}, "1a02033AB12\r\n", "MoveCursor(100,400,1)"},
      {"Postnet never capital", 11, 3, 0, "12345", {2, 5, 0, 0}, "1p52033" "12345\r\n", "MoveCursor(100,430,1)"},
      {"type 67 filled to 19", 67, 0, 0, "1234567890", {2, 5, 0, 0}, "1q52033" "0000000001234567890\r\n",
       "MoveCursor(100,400,1)"},
      {"PDF417 parameters", 21, 0, 0, "PDF", {2, 3, 4, 12}, "1z00033F34C1204PDF\r\n", "MoveCursor(100,400,1)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Prepare(91, false, 0);
    drivers::ResidentBarcode b = Barcode(c.value, c.type, c.mode, c.bars, c.check);
    b.spaces[3] = 10;  // a text line of 10 hundredths: 30 dots
    EXPECT_EQ(drivers::DPLBarcode(b), 0);
    EXPECT_EQ(driver_.output(), c.output);
    EXPECT_NE(driver_.Trace().find(c.move), std::string::npos) << driver_.Trace();
  }
  Prepare(91, false, 0);
  // A line end closes a DPL record, so a value that holds one would be cut in two; it is refused
  // before any output.
  EXPECT_EQ(Call(Barcode("AB\r\n12", 4, 0, {2, 5, 0, 0})), -431);
  EXPECT_EQ(driver_.output(), "");
}

TEST_F(ResidentBarcodeTest, DPLCode128StripsTheSubsetLetterWhenAsked) {
  Prepare(91, false, 0);
  EXPECT_EQ(drivers::DPLCode128Data("B12", 14, 'B'), "BB12");
  // The new file has the same name as the one from `SetUp`, so the cached profile has to go first
  // for the `[Special]` entry to be seen.
  ProfileFreeCache();
  ProfileSetFile(Write("qvmerge.ini", "[Special]\nDMX128StripChar=YES\n"));
  EXPECT_EQ(drivers::DPLCode128Data("B12", 14, 'B'), "B12");
  EXPECT_EQ(drivers::DPLCode128Data("12", 14, 'B'), "B12");
  Job().active.ExtendedBarcode = 1;
  // The escapes of the input become `&` pairs: `\1` turns into `&G` and `\C` into `&D`, while
  // plain characters between them are copied.
  EXPECT_EQ(drivers::DPLCode128Escapes("\\1A\\C12\\S\\D", 13), "&GA&D12&\\D");
}

TEST_F(ResidentBarcodeTest, IPLBarcodeAndTextFields) {
  Prepare(93, false, 0);
  // Check mode 1 shows up as the second number of `c2,1`. The height and narrow width are written
  // in dots, and `r2.5` is again 5/2.
  EXPECT_EQ(Call(Barcode("1234", 2, 0, {2, 5, 0, 0}, 1)), 0);
  EXPECT_EQ(driver_.output(), "\x02" "B1;c2,1;i0;h100;f3;r2.5;w2;d3,1234;\x03\r\n");
  // A ";" in the value goes after the escape byte; Code 128 escapes become 0x1A pairs.
  Job().active.ExtendedBarcode = 1;
  driver_.Clear();
  Call(Barcode("A;\\1B", 14, 0, {2, 5, 0, 0}));
  EXPECT_EQ(driver_.output(), "\x02" "B2;c6,0,0;i0;h100;f3;r2.5;w2;d3,A\x1a;\x1a\x1a" "1B;\x03\r\n");
  // Text wider than the symbol starts left of the bars.
  Job().regularFonts[1].charWidth = 200;
  // Bar and text fields draw on one running number: after B1 and B2 this call takes 3 for the bars
  // and 4 for the text, hence `H4`. The first cursor move places the bars and the second the text.
  // At 200 dots a character the text is 800 wide, so centring it takes x below zero.
  driver_.Clear();
  Call(Barcode("AB12", 4, 3, {2, 5, 0, 0}));
  const std::string trace = driver_.Trace();
  const std::size_t second = trace.find("MoveCursor(", trace.find("MoveCursor(") + 1);
  ASSERT_NE(second, std::string::npos);
  EXPECT_EQ(trace.compare(second, 12, "MoveCursor(-"), 0) << trace;
  EXPECT_NE(trace.find(",404,1)", second), std::string::npos) << trace;  // below: h + 2 spaces
  EXPECT_NE(driver_.output().find("\x02H4;f3;F1;d3,AB12;\x03\r\n"), std::string::npos) << driver_.output();
  // Values holding framing bytes are refused before anything is written.
  driver_.Clear();
  EXPECT_EQ(Call(Barcode("12\x03", 4, 0, {2, 5, 0, 0})), -431);
  EXPECT_EQ(driver_.output(), "");
}

TEST_F(ResidentBarcodeTest, TECCommands) {
  // Positions are in tenths of a millimetre: 100 dots give 100 * 254 / 300 = 84, and 300 dots give
  // 254. UPC-A digits are filled with zeros on the right, to 12 for c = 1 and to 10 for c = 4,
  // while an odd interleaved value gets a zero in front. In the QR data `>` becomes `>0` and 0x01
  // becomes `>A`, the byte plus 64.
  struct Case {
    std::string name;
    int type, check;
    std::string value;
    std::string output;
  } cases[] = {
      {"UPC-A with c = 1", 7, 0, "12345", "{XB00;0084,0254,K,1,02,0,0084,+0000000000,000,0,00=123450000000|}"},
      {"UPC-A with c = 4", 7, 4, "12345", "{XB01;0084,0254,K,4,02,0,0084,+0000000000,000,0,00=1234500000|}"},
      {"I2of5 odd length", 2, 0, "12345",
       "{XB02;0084,0254,2,1,02,02,05,05,00,0,0084,+0000000000,0,00=012345|}"},
      {"Code 128 B", 14, 0, "AB", "{XB03;0084,0254,A,1,02,0,0084,+0000000000,000,0,00=>6AB|}"},
      {"QR", 91, 0, "A>\x01", "{XB04;0084,0254,T,M,02,M,0,M1,K0=A>0>A|}"},
      {"no command", 6, 0, "12", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Prepare(94, false, 0);
    std::array<int32_t, 4> bars = {2, 5, 0, 0};
    // The QR case needs the wide bar value 1 in place of 5; the other types keep the usual 2 and
    // 5.
    if (c.type == 91) bars[1] = 1;
    EXPECT_EQ(Call(Barcode(c.value, c.type, 0, bars, c.check)), 0);
    EXPECT_EQ(driver_.output(), c.output);
  }
  // Control bytes in a linear code's value are refused.
  Prepare(94, false, 0);
  EXPECT_EQ(Call(Barcode("1\r2", 4, 0, {2, 5, 0, 0})), -431);
  EXPECT_EQ(driver_.output(), "");
}

TEST_F(ResidentBarcodeTest, TECBarNumbersAndFraming) {
  Prepare(94, false, 0);
  // Numbers start at the 10 given here and end at 31, so exactly 22 bar codes fit on the page.
  // Format 1 selects ESC framing, where a command ends with a line feed and a NUL.
  g_docVars = {{"TEC_BAR_0", "10"}, {"TEC_Cmd_Format", "1"}};
  Job().numpagesprinted = 1;
  for (int i = 0; i < 22; ++i) Call(Barcode("AB", 4, 0, {2, 5, 0, 0}));
  EXPECT_NE(driver_.output().find("\x1bXB31;"), std::string::npos);
  // The length is given because the NUL would otherwise end the literal after the line feed.
  EXPECT_EQ(driver_.output().substr(driver_.output().size() - 2), std::string("\n\0", 2));
  // Kept for two checks: the dropped bar code must add nothing, and its size marks where the next
  // page's output begins.
  const std::string before = driver_.output();
  EXPECT_EQ(Call(Barcode("AB", 4, 0, {2, 5, 0, 0})), 0);  // the 23rd: bar number 32
  EXPECT_EQ(driver_.output(), before);
  EXPECT_TRUE(Reported(432));
  // The next page reads its number again.
  Job().numpagesprinted = 2;
  Call(Barcode("AB", 4, 0, {2, 5, 0, 0}));
  EXPECT_EQ(driver_.output().compare(before.size(), 6, "\x1bXB10;"), 0);
  // `SetUp` and `TearDown` don't touch this map; entries left here would change bar numbers and
  // framing in later TEC tests.
  g_docVars.clear();
}

// A value that would end its command early is refused with a message and nothing is
// written; the same value where the language's framing does not end on it reads back.
TEST_F(ResidentBarcodeTest, ValuesThatWouldEndTheCommandAreRefused) {
  // An IPL escape byte at the end of the value would take the closing `;` as data. In TEC the pair
  // `|}` closes a command only under braces, so the same value is refused with format 0 and
  // accepted with format 1.
  struct Case {
    const char* name;
    int lang, type;
    std::string value;
    std::string tecFormat;  // TEC_Cmd_Format
    bool refused;
  } cases[] = {
      {"IPL escape byte before the closing separator", 93, 4, "AB\x1a", "", true},
      {"IPL escape byte inside Code 128", 93, 14, "A\x1a\x1a" "1", "", true},
      {"TEC brace end under braces", 94, 14, "A|}B", "0", true},
      {"TEC brace end in a QR code under braces", 94, 91, "A|}B", "0", true},
      {"TEC brace end under ESC framing", 94, 14, "A|}B", "1", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Prepare(c.lang, false, 0);
    g_docVars = {{"TEC_BAR_0", "0"}, {"TEC_Cmd_Format", c.tecFormat}};
    std::array<int32_t, 4> bars = {2, 5, 0, 0};
    if (c.type == 91) bars = {2, 1, 0, 4};
    EXPECT_EQ(Call(Barcode(c.value, c.type, 0, bars)), c.refused ? -431 : 0);
    // A refused value leaves no stream to read, so the loop moves on. Accepted cases have to come
    // back from the TEC reader unchanged, with `|}` intact.
    if (c.refused) {
      EXPECT_EQ(driver_.output(), "");
      EXPECT_TRUE(Reported(431));
      continue;
    }
    const teccheck::Stream s = teccheck::Read(driver_.output());
    ASSERT_EQ(s.error, "") << driver_.output();
    ASSERT_EQ(s.barcodes.size(), 1u);
    std::string error;
    EXPECT_EQ(teccheck::Code128Value(s.barcodes[0].data, error), c.value);
  }
  g_docVars.clear();
}

// Each language's reader takes the command in its framing and decodes the data after the
// language's own escapes: the value comes back as it was given. The DPL cursor move is
// written as the driver writes it (row and column, four digits each), so that the record
// is whole.
TEST_F(ResidentBarcodeTest, DataReadsBackAsTheValue) {
  struct Case {
    const char* name;
    int lang, type;
    std::string value;
    bool extended;
  } cases[] = {
      {"PRESCRIBE Code 39", 9, 4, "AB12", false},
      {"PRESCRIBE with a double quote", 9, 14, "A\"B", false},
      {"MPCL Code 39", 92, 4, "AB12", false},
      {"MPCL Code 128", 92, 14, "Ab;12", false},
      {"DPL Code 39", 91, 4, "AB12", false},
      {"DPL Code 128 B with FNC1", 91, 14, "A\\1B", true},
      {"DPL Code 128 C to B", 91, 15, "12\\B34", true},
      {"IPL Code 39 with a separator", 93, 4, "AB;12", false},
      {"IPL Code 128 with FNC1 and a separator", 93, 14, "A;\\1B", true},
      {"TEC Code 39", 94, 4, "AB12", false},
      {"TEC Code 128 B with FNC1", 94, 14, "A\\1B", true},
      {"TEC Code 128 A to C", 94, 13, "AB\\C12", true},
      {"TEC QR with control bytes", 94, 91, "A>\x01\x1d" "B", false},
  };
  // The recording driver notes a cursor move without writing bytes, but a DPL record carries its
  // position between head and data. The hook adds it as row, then column, so (100,400) becomes
  // `04000100`. Other languages are skipped, as the digits would spoil their commands.
  driver_.SetCallHook([this](const DriverCall& call) {
    if (call.operation != "MoveCursor" || Job().OutputLanguage != 91) return;
    char position[16];
    std::snprintf(position, sizeof position, "%04d%04d", std::atoi(call.args[1].c_str()), std::atoi(call.args[0].c_str()));
    driver_.WriteOutputString(position);
  });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Prepare(c.lang, false, 0);
    Job().active.ExtendedBarcode = c.extended ? 1 : 0;
    std::array<int32_t, 4> bars = {2, 5, 0, 0};
    if (c.type == 91) bars = {2, 1, 0, 4};
    const int expected = c.lang == 9 ? 1 : 0;
    // An assertion, because a refused value has no output and the readers below would only report
    // errors that follow from that.
    ASSERT_EQ(Call(Barcode(c.value, c.type, 0, bars)), expected);
    const std::string& out = driver_.output();
    std::string data, error;
    // Each branch adds the frame that surrounds a barcode in a real job, such as the MPCL format
    // header, and takes the raw data out of the one barcode found. Decoding of escapes is a second
    // step, needed where the language writes them.
    switch (c.lang) {
      case 9: {
        const prescribecheck::Stream s = prescribecheck::Read("!R!" + out + "EXIT;");
        ASSERT_EQ(s.error, "") << out;
        ASSERT_EQ(s.barcodes.size(), 1u);
        // The third parameter of `BARC` is the value, after the type and the text flag.
        data = s.barcodes[0].params[2];
        break;
      }
      case 92: {
        const mpclcheck::Stream s = mpclcheck::Read("{F,1,A,R,E,600,400,\"LBL\" |\r\n" + out + "}");
        ASSERT_EQ(s.error, "") << out;
        ASSERT_EQ(s.barcodes.size(), 1u);
        data = s.barcodes[0].data;
        break;
      }
      case 91: {
        const dplcheck::Stream s = dplcheck::Read("\x02L\r\n" + out + "E\r\n");
        ASSERT_EQ(s.error, "") << out;
        ASSERT_EQ(s.records.size(), 1u);
        EXPECT_EQ(s.records[0].row, 400);  // the bars grow up from the record's row
        EXPECT_EQ(s.records[0].column, 100);
        data = c.type == 4 ? s.records[0].data : dplcheck::Code128Value(s.records[0].data, error);
        break;
      }
      case 93: {
        const iplcheck::Stream s = iplcheck::Read(out);
        ASSERT_EQ(s.error, "") << out;
        ASSERT_EQ(s.fields.size(), 1u);
        EXPECT_EQ(s.fields[0].kind, 'B');
        data = iplcheck::Code128Value(s.fields[0].data);
        break;
      }
      default: {
        const teccheck::Stream s = teccheck::Read(out);
        ASSERT_EQ(s.error, "") << out;
        ASSERT_EQ(s.barcodes.size(), 1u);
        const std::string& raw = s.barcodes[0].data;
        // QR data uses the control byte escapes and Code 128 its own set characters, both
        // introduced by `>`; Code 39 data is compared as it stands.
        data = c.type == 91 ? teccheck::ControlValue(raw, error)
               : c.type == 4 ? raw
                             : teccheck::Code128Value(raw, error);
      }
    }
    // The decoders report through this string and still return what they have read, so it is
    // checked along with the value.
    EXPECT_EQ(error, "");
    EXPECT_EQ(data, c.value) << out;
  }
}

}  // namespace
