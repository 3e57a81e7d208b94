// Label printer images through the recording driver: ZPL rows and graphics read back by
// the test-only ZPL checker, TEC SG rasters and IPL graphic columns decoded here from
// their command layouts.
#include "printagent/drivers/label_images.h"

#include <gtest/gtest.h>

#include "printagent/drivers/label_fields.h"
#include "printagent/drivers/testing/recording_driver.h"
#include "printagent/drivers/tests/ipl_stream_check.h"
#include "printagent/drivers/tests/tec_stream_check.h"
#include "printagent/drivers/tests/zpl_stream_check.h"
#include "printagent/merge/jobstate.h"
#include "printagent/merge/string_pool.h"
#include "printagent/render/image_row.h"
#include "runtime/log.h"
#include "runtime/nvlist.h"
#include "runtime/profile.h"
#include "runtime/tests/temp_dir_test.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Rows = std::vector<Bytes>;

// A test pattern: rows of bytesPerRow bytes, the pixels beyond width clear.
Rows Pattern(int width, int rows) {
  // Rounds up to whole bytes, so a width of 21 takes three bytes with the last three bits as
  // padding.
  const int bpr = (width + 7) / 8;
  Rows out(static_cast<std::size_t>(rows), Bytes(static_cast<std::size_t>(bpr), 0));
  // The leftmost pixel is the high bit of its byte. Row 0 of an 8-pixel pattern sets columns 0, 2,
  // 5 and 7, giving 0xA5, and row 1 is the same sequence one pixel further right (0x52). A
  // transposed bitmap therefore does not match its source.
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < width; ++c)
      if ((r * 7 + c * 3) % 5 < 2 || c == r) out[r][c / 8] |= static_cast<uint8_t>(0x80 >> (c % 8));
  return out;
}

// A column past the row's bytes reads as clear, but the row index is not checked, so callers
// assert the row count first. Column 10 is bit 5 of byte 1.
bool Pixel(const Rows& rows, int r, int c) {
  return c / 8 < static_cast<int>(rows[r].size()) && (rows[r][c / 8] >> (7 - c % 8)) & 1;
}

class LabelImageTest : public TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    // Short message texts with a placeholder for the graphic's name; the row-limit test looks for
    // the expanded 434 text in the log.
    ProfileSetFile(Write("qvmerge.ini", "[Messages]\nMsg403=20 outside @P1.\nMsg434=10 cut @P1.\n"));
    LogInit("ImageTest");
    LogSetFile(Path("image.log"));
    LogSetVerbosity(-1000);
    // The job and label state outlive a test, so they are reset here and again in TearDown;
    // otherwise a printer option set by one test would change how the next one sends its images.
    Job() = JobState{};
    label::ResetLabelState();
    JobState& j = Job();
    // At 203 dpi the page below is 4 by 6 inches; the landscape TEC position is worked out from
    // that height.
    j.xdpi = j.ydpi = 203;
    FormPage page;
    page.number = 1;
    page.printWidth = 812;
    page.printHeight = 1218;
    j.formpages.push_back(page);
  }
  void TearDown() override {
    Job() = JobState{};
    label::ResetLabelState();
    StrPoolFree();
    ProfileFreeCache();
    // The log file lies in the test's directory, so it is closed before the base class tears down.
    LogClose();
    NVListFree(nullptr);
    TempDirTest::TearDown();
  }
  // Clears the recorded output, so later checks see one image at a time. The loaded form is left
  // alone, and options set before this call stay in force. Needs the page that SetUp adds.
  void Prepare(int lang, bool landscape) {
    driver_.Clear();
    Job().OutputLanguage = lang;
    Job().formpages[0].orientation = landscape ? 1 : 0;
  }
  using Writer = int (*)(int, const uint8_t*, int, int, ImageRecord&);
  // Drives a writer through its three steps: 0 opens the image with the name passed as the data
  // pointer, 1 takes one row, 2 closes it. The same record goes to every step. A result other than
  // 1 stops the sequence: the remaining rows and the closing call are skipped and that result is
  // returned.
  int Send(Writer writer, const Rows& rows, int width, int x, int y, const char* name = "logo.pcx") {
    ImageRecord image;
    image.kind = 1;
    image.bitsPerPixel = 1;
    image.width = width;
    image.bytesPerRow = (width + 7) / 8;
    image.height = static_cast<int>(rows.size());
    int r = writer(0, reinterpret_cast<const uint8_t*>(name), x, y, image);
    for (const Bytes& row : rows)
      if (r == 1) r = writer(1, row.data(), x, y, image);
    return r == 1 ? writer(2, nullptr, x, y, image) : r;
  }

  // Declared before installed_, which refers to it, so the driver is built first and destroyed
  // last.
  RecordingDriver driver_;
  ScopedDriverServices installed_{driver_};
};

// A comma fills the rest of a row with zeros and an exclamation mark fills it with ones, both
// starting at a whole byte: A0 00 00 keeps the zero digit of its first byte and becomes "A0,".
// Zeros before other data are counted instead, as in "H0" for two of them.
TEST_F(LabelImageTest, ZPLRowCompression) {
  struct Case {
    Bytes row;
    std::string text;
  } cases[] = {
      {{0x00, 0x00, 0x00, 0x00}, ",\r\n"},
      {{0xA0, 0x00, 0x00}, "A0,\r\n"},
      {{0xFF, 0xFF, 0xFF, 0xFF}, "!\r\n"},
      {{0x12, 0x34}, "1234\r\n"},
      {{0x00, 0xFF}, "H0!\r\n"},
      {{0xF0, 0x0F, 0x00}, "FH0F,\r\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(drivers::ZPLEncodeRow(c.row.data(), c.row.size()), c.text);
    std::string error;
    // The checker takes the row without its CR LF, hence the two characters cut off.
    EXPECT_EQ(zplcheck::DecodeGraphicRow(c.text.substr(0, c.text.size() - 2), static_cast<int>(c.row.size()), error),
              c.row)
        << error;
  }
  // Counts add up: h is 40 and K is 5, so 45 threes become "hK3". The largest single count is zY,
  // 400 + 19, so longer runs are split.
  std::string run(45, '3');
  drivers::ZPLCompressRuns(run);
  EXPECT_EQ(run, "hK3");
  std::string longRun(839, 'A');  // 419 + 419 + 1
  drivers::ZPLCompressRuns(longRun);
  EXPECT_EQ(longRun, "zYAzYAGA");
}

TEST_F(LabelImageTest, ZPLStoredGraphicsAreRecalledByName) {
  Prepare(90, false);
  // With no language level set, the rows are accepted but not written; the name loses its
  // directory and extension and is put in capitals.
  EXPECT_EQ(Send(drivers::ZPLOutputImage, Pattern(16, 3), 16, 40, 60, "/forms/logos/company1.pcx"), 1);
  EXPECT_EQ(driver_.output(), "^FO40,60^XGCOMPANY1.GRF,1,1^FS\r\n");
  // Stored-format and stored-form modes name the graphic without reading it.
  Prepare(14, false);
  // Language 14 takes its position from this template. Language 15 below writes its own
  // coordinates although the template is still set.
  Job().loadedForm.cursorTemplate = FormBlob{true, "^FO%d,%d"};
  EXPECT_EQ(drivers::RecallStoredGraphic("logos/company1.pcx", 10, 20), 1);
  EXPECT_EQ(driver_.output(), "^FO10,20^XGcompany1.GRF,1,1^FS\n");
  Prepare(15, false);
  drivers::RecallStoredGraphic("logos/company1.pcx", 10, 20);
  EXPECT_EQ(driver_.output(), "GG10,20,\"company1\"");
}

TEST_F(LabelImageTest, ZPLInlineGraphicsDecodeToTheSource) {
  // Level 2 switches the writer from recalling a stored graphic to sending the bitmap inline.
  Job().loadedForm.printerOptions[2] = FormBlob{true, "ZPLLanguageLevel/2"};
  ASSERT_EQ(drivers::GetZPLLanguageLevel(), 2);
  // Neither 21 nor 9 is a multiple of 8, so rows end in padding bits both before and after the
  // turn.
  const int width = 21;
  const Rows source = Pattern(width, 9);
  for (bool landscape : {false, true}) {
    SCOPED_TRACE(landscape ? "landscape" : "portrait");
    Prepare(90, landscape);
    ASSERT_EQ(Send(drivers::ZPLOutputImage, source, width, 40, 60), 1);
    // The writer emits just the field, so the label start and end are added for the reader.
    const zplcheck::Stream s = zplcheck::Read("^XA" + driver_.output() + "^XZ");
    ASSERT_EQ(s.error, "") << driver_.output();
    ASSERT_EQ(s.graphics.size(), 1u);
    const zplcheck::Graphic& g = s.graphics[0];
    if (!landscape) {
      EXPECT_EQ(g.rows, source);
      continue;
    }
    // Turned by 270 degrees: the source's last row is the new first column.
    ASSERT_EQ(g.rows.size(), static_cast<std::size_t>(width));
    for (int r = 0; r < width; ++r)
      for (int c = 0; c < 9; ++c) {
        // The turned pixel (0,0) is the source's (8,0), the start of its last row.
        EXPECT_EQ(Pixel(g.rows, r, c), Pixel(source, 8 - c, r)) << r << "," << c;
      }
  }
}

// A row wider than a ZPL inline row holds is cut to 1021 bytes, with a warning naming
// the graphic.
TEST_F(LabelImageTest, ZPLRowsPastTheirLimitAreCutWithAWarning) {
  Job().loadedForm.printerOptions[2] = FormBlob{true, "ZPLLanguageLevel/2"};
  Prepare(90, false);
  // 1030 bytes a row, nine more than fit.
  const int width = 8 * 1030;
  ASSERT_EQ(Send(drivers::ZPLOutputImage, Pattern(width, 2), width, 40, 60, "wide.pcx"), 1);
  const zplcheck::Stream s = zplcheck::Read("^XA" + driver_.output() + "^XZ");
  ASSERT_EQ(s.error, "");
  ASSERT_EQ(s.graphics.size(), 1u);
  ASSERT_EQ(s.graphics[0].rows.size(), 2u);
  EXPECT_EQ(s.graphics[0].rows[0].size(), 1021u);
  EXPECT_NE(Read(Path("image.log")).find("cut wide.pcx"), std::string::npos) << Read(Path("image.log"));
}

TEST_F(LabelImageTest, TECRasterInTenthsOfAMillimetre) {
  // 800 dots are 1000.98 tenths of a millimetre; the fraction is dropped.
  EXPECT_EQ(drivers::TECTenthsMm(800, 203), 1000);
  const Rows source = Pattern(12, 3);
  Prepare(94, false);
  ASSERT_EQ(Send(drivers::TECOutputImage, source, 12, 800, 400), 1);
  std::string expected = "{SG;1000,0500,0012,0003,1,";
  for (const Bytes& row : source) expected.append(row.begin(), row.end());
  EXPECT_EQ(driver_.output(), expected + "|}");
  // Landscape: turned, and placed from the printable height.
  Prepare(94, true);
  ASSERT_EQ(Send(drivers::TECOutputImage, source, 12, 800, 400), 1);
  // The vertical position is the 1524 tenths of page height less 500 for y and 3 for the image's
  // rows, giving 1021. The 26 characters compared end just before the raster.
  EXPECT_EQ(driver_.output().substr(0, 26), "{SG;" + std::to_string(1524 - 500 - 3) + ",1000,0003,0012,1,");
  // Off the label: dropped with a message, nothing written.
  Prepare(94, true);
  // 1300 dots lie below the 1218-dot page, so the opening call fails and Send passes its result on
  // without sending rows.
  EXPECT_EQ(Send(drivers::TECOutputImage, source, 12, 800, 1300), -99);
  EXPECT_EQ(driver_.output(), "");
}

TEST_F(LabelImageTest, IPLGraphicColumnsHoldSixRowGroups) {
  const Rows source = Pattern(8, 7);
  Prepare(93, false);
  ASSERT_EQ(Send(drivers::IPLOutputImage, source, 8, 30, 50), 1);
  const std::string& out = driver_.output();
  EXPECT_NE(out.find("\x02G98,logo;x8;y7;\x03\r\n"), std::string::npos);
  EXPECT_NE(out.find("c98;f3\x03\r\n"), std::string::npos);
  // Each column: two characters (two groups), bit L the pixel of row 6 g + L, bit 6 set.
  for (int c = 0; c < 8; ++c) {
    const std::string head = "\x02u" + std::to_string(c) + ",";
    const std::size_t p = out.find(head);
    ASSERT_NE(p, std::string::npos);
    const std::string chars = out.substr(p + head.size(), 2);
    EXPECT_EQ(out.substr(p + head.size() + 2, 4), ";\x03\r\n");
    for (int g = 0; g < 2; ++g) {
      const int ch = static_cast<unsigned char>(chars[g]);
      EXPECT_EQ(ch & 0xC0, 0x40);
      for (int l = 0; l < 6; ++l) {
        const int r = g * 6 + l;
        // Rows 7 to 11 do not exist in the source; the bound keeps Pixel from reading them and
        // expects clear bits.
        EXPECT_EQ((ch >> l) & 1, r < 7 && Pixel(source, r, c) ? 1 : 0) << "column " << c << " row " << r;
      }
    }
  }
}

// The readers rebuild the bitmaps from the SG rows and the IPL columns: the source, turned
// by 270 degrees for a TEC landscape page (IPL sends the image as it is and turns the
// field).
TEST_F(LabelImageTest, TECAndIPLGraphicsDecodeToTheSource) {
  const int width = 13, height = 8;
  const Rows source = Pattern(width, height);
  struct Case {
    int lang;
    bool landscape;
  } cases[] = {{94, false}, {94, true}, {93, false}, {93, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.lang) + (c.landscape ? " landscape" : " portrait"));
    Prepare(c.lang, c.landscape);
    ASSERT_EQ(Send(c.lang == 94 ? drivers::TECOutputImage : drivers::IPLOutputImage, source, width, 80, 40), 1);
    Rows rows;
    if (c.lang == 94) {
      const teccheck::Stream s = teccheck::Read(driver_.output());
      ASSERT_EQ(s.error, "");
      ASSERT_EQ(s.graphics.size(), 1u);
      rows = s.graphics[0].rows;
    } else {
      const iplcheck::Stream s = iplcheck::Read(driver_.output());
      ASSERT_EQ(s.error, "");
      ASSERT_EQ(s.graphics.size(), 1u);
      EXPECT_EQ(s.graphics[0].width, 16);  // whole bytes of the row
      rows = s.graphics[0].rows;
      ASSERT_FALSE(s.fields.empty());
      EXPECT_EQ(s.fields.back().kind, 'U');
      // The IPL bitmap is the same on both pages, so the orientation shows up in the field's last
      // command.
      EXPECT_EQ(s.fields.back().commands.back(), c.landscape ? "f0" : "f3");
    }
    const bool turned = c.lang == 94 && c.landscape;
    // Must hold before the loop, since Pixel indexes rows unchecked.
    ASSERT_EQ(rows.size(), static_cast<std::size_t>(turned ? width : height));
    for (int r = 0; r < (turned ? width : height); ++r)
      for (int col = 0; col < (turned ? height : width); ++col) {
        EXPECT_EQ(Pixel(rows, r, col), turned ? Pixel(source, height - 1 - col, r) : Pixel(source, r, col))
            << r << "," << col;
      }
  }
}

TEST_F(LabelImageTest, DPLNamesTheStoredImage) {
  Prepare(91, false);
  // The nine-letter name is cut to eight characters and put in capitals, after the path and
  // extension are removed.
  ASSERT_EQ(Send(drivers::DPLOutputImage, Pattern(16, 4), 16, 30, 50, "c:\\logos\\shiplogo2.bmp"), 1);
  EXPECT_EQ(driver_.output(), "1Y11000SHIPLOGO\r\n");
  // The cursor goes to the image's lower edge: y 50 plus 4 rows is 54.
  EXPECT_NE(driver_.Trace().find("MoveCursor(30,54,0)"), std::string::npos);
}

}  // namespace
