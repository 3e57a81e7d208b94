// The test-only readers of the label languages on hand-made streams: each accepts a
// well-formed stream and decodes it, and names what is wrong with a broken one, so that a
// writer fault cannot pass them unnoticed.
#include <gtest/gtest.h>

#include "printagent/drivers/tests/dpl_stream_check.h"
#include "printagent/drivers/tests/epl_stream_check.h"
#include "printagent/drivers/tests/ipl_stream_check.h"
#include "printagent/drivers/tests/mpcl_stream_check.h"
#include "printagent/drivers/tests/prescribe_stream_check.h"
#include "printagent/drivers/tests/tec_stream_check.h"

namespace {

// An empty error would match whatever the reader answers, so each case has to spell out some of
// the complaint.
struct Malformed {
  std::string stream;
  std::string error;  // the start of the reader's complaint
};

// Works with any reader whose result has a string member named error. The templated parameter lets
// each language pass its own Read function, although their Stream types differ.
template <typename Reader>
void ExpectRefused(Reader read, const std::vector<Malformed>& cases) {
  for (const Malformed& c : cases) {
    // The check below sits in one shared line, so the trace is what tells which stream of the
    // table failed.
    SCOPED_TRACE(c.stream);
    const std::string error = read(c.stream).error;
    // Only as many characters as the case gives are compared, so a complaint may go on with
    // details. A stream that is accepted leaves error empty and fails here, as does a complaint
    // shorter than the expected start.
    EXPECT_EQ(error.substr(0, c.error.size()), c.error) << error;
  }
}

TEST(LabelStreamChecks, TecCommandsBarcodesAndRasters) {
  // The fields 0012 and 0002 go with four data bytes, which must come back as two rows of two
  // bytes each.
  const std::string raster = std::string("SG;0010,0020,0012,0002,1,") + "\xF0\x10" "\x0F\x20";
  const teccheck::Stream s = teccheck::Read("{D0500,0400,0450|}\r\n{XB03;0084,0254,A,1,02,0,0084=>6A>8B|}{" +
                                            raster + "|}");
  ASSERT_EQ(s.error, "");
  ASSERT_EQ(s.barcodes.size(), 1u);
  EXPECT_EQ(s.barcodes[0].number, 3);
  EXPECT_EQ(s.barcodes[0].params[2], "A");
  std::string error;
  // The leading >6 gives no text of its own, and >8 comes back as the two characters \1.
  EXPECT_EQ(teccheck::Code128Value(s.barcodes[0].data, error), "A\\1B");
  EXPECT_EQ(error, "");
  ASSERT_EQ(s.graphics.size(), 1u);
  EXPECT_EQ(s.graphics[0].rows, (std::vector<std::vector<uint8_t>>{{0xF0, 0x10}, {0x0F, 0x20}}));
  // Here >0 stands for the > sign itself, while > before another character gives that character
  // less 0x40: A (0x41) becomes 0x01 and ] (0x5D) becomes 0x1D.
  EXPECT_EQ(teccheck::ControlValue("A>0>A>]", error), "A>\x01\x1d");
  // The closing NUL is added as a string of its own because a literal converted to std::string
  // ends at its first NUL.
  EXPECT_TRUE(teccheck::Read("\x1bXB00;1,2=A\n" + std::string(1, '\0')).escFrames);
  // The two SG cases are the good raster from above with its last byte cut off and with one byte
  // too many.
  ExpectRefused(teccheck::Read, {
      {"{XB32;0084,0254,A=>6A|}", "bar code number above 31"},
      {"{XB01;0084,0254,A=A\rB|}", "a control or frame byte"},
      {"{XB01;0084=AB|}C|}", "a byte outside a command"},
      {"{XB01;0084=AB", "a command not closed"},
      {"{XB01;1=A|}\x1bXB02;1=B\n" + std::string(1, '\0'), "both framings"},
      {"{" + raster.substr(0, raster.size() - 1) + "|}", "an SG raster"},
      {"{" + raster + "X|}", "an SG raster longer"},
  });
  // The result is not needed, since the complaint comes back through the error argument.
  teccheck::Code128Value("AB", error);
  EXPECT_EQ(error, "Code 128 data without a start code");
}

TEST(LabelStreamChecks, IplFieldsAndGraphicColumns) {
  // Two columns of seven rows: column 0 rows 0 and 6, column 1 row 1.
  const iplcheck::Stream s = iplcheck::Read(
      "\x02" "B1;c6,0,0;h100;d3,A\x1a;B;\x03\r\n"
      "\x02G9,logo;x2;y7;\x03\r\n\x02u0,\x41\x41;\x03\r\n\x02u1,\x42\x40;\x03\r\n\x02R\x03\r\n");
  ASSERT_EQ(s.error, "");
  ASSERT_EQ(s.fields.size(), 1u);
  EXPECT_EQ(s.fields[0].kind, 'B');
  // The byte 0x1A makes the next semicolon part of the data; the one after B has none before it
  // and ends the field.
  EXPECT_EQ(s.fields[0].data, "A;B");
  EXPECT_EQ(s.fields[0].commands, (std::vector<std::string>{"c6,0,0", "h100"}));
  ASSERT_EQ(s.graphics.size(), 1u);
  EXPECT_EQ(s.graphics[0].name, "logo");
  // Each u byte holds six rows in its low bits, the lowest bit uppermost, with bit 6 set as a
  // marker. Column 0 is 0x41 0x41: bit 0 of the first byte is row 0 and bit 0 of the second is row
  // 6. In column 1, 0x42 is row 1. Column 0 ends up in the top bit of each row byte.
  EXPECT_EQ(s.graphics[0].rows,
            (std::vector<std::vector<uint8_t>>{{0x80}, {0x40}, {0}, {0}, {0}, {0}, {0x80}}));
  // The literal is split because 1B are hex digits and would otherwise be drawn into the \x1a
  // escape.
  EXPECT_EQ(iplcheck::Code128Value("A\x1a\x1a" "1B"), "A\\1B");
  // Seven rows need two bytes a column and six rows only one, which decides the length cases. In
  // the last case 0x60 sets bit 5, that is row 5, in a graphic of four rows.
  ExpectRefused(iplcheck::Read, {
      {"B1;d3,A;\x03", "a byte outside a packet"},
      {"\x02" "B1;d3,A;", "a packet without ETX"},
      {"\x02G9,logo;x1;y7;\x03\x02u0,\x01\x41;\x03", "a graphic byte without bit 6"},
      {"\x02G9,logo;x1;y7;\x03\x02u0,\x41;\x03", "graphic column 0 of the wrong length"},
      {"\x02G9,logo;x2;y6;\x03\x02u1,\x41;\x03", "graphic column out of order"},
      {"\x02G9,logo;x2;y6;\x03\x02u0,\x41;\x03\x02R\x03", "a graphic with missing columns"},
      {"\x02G9,logo;x1;y4;\x03\x02u0,\x60;\x03", "ink below the graphic"},
  });
}

TEST(LabelStreamChecks, DplRecordsAndCode128Specials) {
  const dplcheck::Stream s = dplcheck::Read("\x02n\r\n\x02L\r\nD11\r\n1e520330100005" "0BA&GB\r\n1Y1100000200030LOGO\r\nE\r\n");
  ASSERT_EQ(s.error, "");
  EXPECT_EQ(s.labels, 1);
  ASSERT_EQ(s.records.size(), 2u);
  EXPECT_EQ(s.records[0].type, 'e');
  // After 1e52 and the height 033 come four digits of row, 0100, and four of column, 0050; the
  // data starts behind these 15 characters.
  EXPECT_EQ(s.records[0].row, 100);
  EXPECT_EQ(s.records[0].column, 50);
  std::string error;
  // The data is BA&GB: its first letter is taken as the start code and not as text, and &G becomes
  // \1.
  EXPECT_EQ(dplcheck::Code128Value(s.records[0].data, error), "A\\1B");
  // The leading A is again the start code; &F becomes \4, &D becomes \C and &E becomes \B.
  EXPECT_EQ(dplcheck::Code128Value("A&F12&D34&E", error), "\\412\\C34\\B");
  EXPECT_EQ(error, "");
  EXPECT_EQ(s.records[1].data, "LOGO");
  ExpectRefused(dplcheck::Read, {
      {"\x02L\r\n1e52033010000050BAB\r\n", "a label format not closed"},
      {"\x02L\r\n1e5203301000BAB\r\nE\r\n", "a record without its row and column"},
      {"\x02L\r\n1e52X3301000050BAB\r\nE\r\n", "a bar code record without its height"},
      {"\x02L\r\n1e52033010000050B\x02" "AB\r\nE\r\n", "a control byte"},
      {"\x02L\r\nwhat\r\nE\r\n", "an unknown format line"},
      {"AB\r\n", "a byte outside a command"},
  });
}

TEST(LabelStreamChecks, MpclFieldsAndTheirData) {
  const mpclcheck::Stream s = mpclcheck::Read(
      "{F,1,A,R,E,600,400,\"LBL\" |\r\nB,30,12,F,1400,100,1,0,100,8,L,0 |\r\nR,1,\"012345678900\" |\r\n"
      "C,1356,120,0,F1,B,L,0,0,\"A,B\" |\r\n}\r\n{B,1,N,1 |}");
  ASSERT_EQ(s.error, "");
  EXPECT_EQ(s.packets, 2);
  // The second packet also has a B record, but it must not be counted as a bar code field.
  ASSERT_EQ(s.barcodes.size(), 1u);
  EXPECT_EQ(s.barcodes[0].field, 30);
  // The B record only describes the field; its data comes from the R record after it.
  EXPECT_EQ(s.barcodes[0].data, "012345678900");
  // Index 3 is the C record, after F, B and R. The comma inside the quotes must not split the
  // parameter.
  EXPECT_EQ(s.records[3].params.back(), "A,B");
  // Four characters are wrong for the F field because it wants exactly 12, and for the V field
  // because they exceed its 2.
  ExpectRefused(mpclcheck::Read, {
      {"{F,1 |B,30,12,F,1,2 |\r\nR,1,\"0123\" |}", "bar code data of 4 characters in a field of 12"},
      {"{F,1 |B,30,2,V,1,2 |\r\nR,1,\"0123\" |}", "bar code data of 4 characters in a field of 2"},
      {"{F,1 |B,30,2,V,1,2 |}", "a bar code field without its data"},
      {"{R,1,\"A\"B\" |}", "text after a string"},
      {"{C,1,2,\"AB |}", "a record not ended"},
      {"{C,1,2,\"AB\" |", "a packet not closed"},
      {"C,1 |", "a byte outside a packet"},
  });
}

TEST(LabelStreamChecks, PrescribeCommandModeAndBarcodes) {
  const prescribecheck::Stream s =
      prescribecheck::Read("\x1b" "E!R! MAP 100,300;PDIR 90;BARC 4,Y,'5\"X',100;PDIR 0;EXIT;\x1b*r0A");
  ASSERT_EQ(s.error, "");
  ASSERT_EQ(s.barcodes.size(), 1u);
  EXPECT_EQ(s.barcodes[0].params, (std::vector<std::string>{"4", "Y", "5\"X", "100"}));
  // The direction is the one in force when BARC is met; the later PDIR 0 must not change it.
  EXPECT_EQ(s.barcodes[0].direction, 90);
  // Only what lies outside !R! and EXIT; is kept as text.
  EXPECT_EQ(s.text, "\x1b" "E\x1b*r0A");
  // 0x0000 0x0102 and 0xF00F, 0x0003: the raster rows.
  const prescribecheck::Stream r = prescribecheck::Read("!R! STR 203;SRO 1;RVRD;4;0P2;4;\x7C\x40?3;ENDR;SRO 0;EXIT;");
  ASSERT_EQ(r.error, "");
  ASSERT_EQ(r.rasters.size(), 1u);
  // Each 16-bit word is written as characters from 0x40 up with six bits each, closed by one from
  // 0x30 to 0x3F with the low four. P2 is 0x10 x 16 + 2 = 0x0102; 0x7C 0x40 ? gives 0x3C, 0 and
  // 15, which make 0xF00F.
  EXPECT_EQ(r.rasters[0].rows, (std::vector<std::vector<uint8_t>>{{0, 0, 1, 2}, {0xF0, 0x0F, 0, 3}}));
  // In the raster cases, one word fills only two bytes of a four-byte row, and three leading
  // characters would carry more bits than a 16-bit word holds.
  ExpectRefused(prescribecheck::Read, {
      {"!R! BARC 4,Y,\"AB;PDIR 0;EXIT;", "a string not closed"},
      {"!R! BARC 4,Y,\"AB\"", "a command not ended"},
      {"!R! PDIR 45;EXIT;", "PDIR of an unknown direction"},
      {"!R! BARC 4;EXIT;", "BARC without"},
      {"!R! PDIR 0;", "command mode not closed"},
      {"!R! 12;EXIT;", "a command without a name"},
      {"!R! RVRD;4;0;ENDR;EXIT;", "a raster row of 2 bytes, not 4"},
      {"!R! RVRD;2;\x41\x41\x41\x30;ENDR;EXIT;", "an unexpected character"},
      {"!R! RVRD;2;0;EXIT;", "raster data not ended by ENDR"},
  });
}

TEST(LabelStreamChecks, EplCommandsAndVariableData) {
  const eplcheck::Stream s = eplcheck::Read("N\r\nFR\"LBL\"\r\n?\r\nAB12\r\n4006381333931\r\nGG10,20,\"logo\"\r\nP1\r\n");
  ASSERT_EQ(s.error, "");
  // Lines after the ? command are data even when they look like a command, as the GG line does; P1
  // is a command again.
  EXPECT_EQ(s.data, (std::vector<std::string>{"AB12", "4006381333931", "GG10,20,\"logo\""}));
  ASSERT_EQ(s.commands.size(), 4u);
  EXPECT_EQ(s.commands[1].params, (std::vector<std::string>{"LBL"}));
  EXPECT_EQ(eplcheck::Read("GG10,20,\"lo\\\"go\"\n").commands[0].params[2], "lo\"go");
  // The digits in the last case are refused because no ? came before them; in the good stream such
  // a line is data.
  ExpectRefused(eplcheck::Read, {
      {"N\r\nP1", "a line not ended by LF"},
      {"GG10,20,\"logo\"P1\r\n", "text after a string"},
      {"GG10,\"logo\"\r\n", "GG without its position and name"},
      {"A10,\"AB\r\n", "a string not closed"},
      {"12\r\n", "a line without a command"},
  });
}

}  // namespace
