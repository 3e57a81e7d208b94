// The drawing primitives per output language: cursor moves, text runs, font selection,
// rules and rotated fields, checked against the bytes each language defines.
#include <algorithm>
#include <functional>

#include "printagent/drivers/colour_select.h"
#include "printagent/drivers/document_end.h"
#include "printagent/drivers/driver_state.h"
#include "printagent/drivers/field_text.h"
#include "printagent/drivers/output_channel.h"
#include "printagent/drivers/output_languages.h"
#include "printagent/drivers/pclxl_encoder.h"
#include "printagent/drivers/rules.h"
#include "printagent/drivers/subform_device.h"
#include "printagent/drivers/tests/driver_fixture.h"
#include "printagent/drivers/tests/pcl_stream_check.h"
#include "printagent/drivers/tests/pclxl_stream_check.h"
#include "printagent/drivers/text_output.h"
#include "printagent/merge/string_pool.h"

namespace {

class Primitives : public DriverTest {
 protected:
  void SetUp() override {
    DriverTest::SetUp();
    JobState& j = Job();
    j.xdpi = j.ydpi = 300;
    j.active.fieldsymbolset = 2;
    j.regularFonts.resize(2);
    j.regularFonts[1].descriptor = "<font1>";
    j.regularFonts[1].symbolSet = 2;
    j.regularFonts[1].height = 40;
    j.regularFonts[1].charWidth = 24;
    j.regularFontInfo.resize(2);
    j.regularFontInfo[1].S = 120;
    j.formpages.resize(1);
    j.curpage = 0;
  }
  // The bytes the primitives write in language lang, with the form's cursor template.
  std::string Capture(int lang, const std::function<void()>& draw, const std::string& cursor = "<%d,%d>") {
    Job().loadedForm.cursorTemplate = FormBlob{!cursor.empty(), cursor};
    return DriverTest::Capture(lang, draw);
  }

};

TEST_F(Primitives, CursorMoves) {
  struct Case {
    int lang;
    int x, y;
    std::string out;
  } cases[] = {
      {kLangPCL, 300, 600, "\x1b*p300x600Y"},
      {kLangPCL, 0, 0, "\x1b*p0x0Y"},
      {kLangPCL, -5, 10, "\x1b*p0x0Y\x1b*p-5x+10Y"},
      {kLangBracket, 300, 600, B({0x1B, 0x5B, 0x51, 0x06, 0x00, 0x01, 0x04, 0x01, 0x2C, 0x02, 0x58})},
      {kLangPCLXL, 105, 500, B({0xD1, 0x69, 0x00, 0xF4, 0x01, 0xF8, 0x4C, 0x6B})},
      {kLangPostScript, 12, 34, "<12,34>"},
      {kLangPDF, 12, 34, ""},
      {kLangMetacode, 100, 200, std::string("![META]\x06\x79\x00\x04", 11) + B({0x58, 0x0C, 0x09})},
  };
  // Metacode on a portrait page 3300 high: A = x + 21 (121), B = 3300 - 40 - y + 100 (3160).
  Job().formpages[0].printHeight = 3300;
  Job().currentFont = 1;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const std::string out = Capture(cases[i].lang, [&] { EXPECT_EQ(drivers::MoveCursor(cases[i].x, cases[i].y, 1), 1); });
    EXPECT_EQ(out, cases[i].out) << "case " << i;
  }
}

TEST_F(Primitives, ColourCommands) {
  // Palette 0: black, and a red of 200/255 with green 51 and blue 0.
  ColourPalette palette;
  palette.colours = {PaletteColour{}, PaletteColour{}};
  palette.colours[1].red = 200;
  palette.colours[1].green = 51;
  Job().loadedForm.palettes = {palette};
  struct Case {
    int lang;
    int n;
    std::string out;
  } cases[] = {
      {kLangPostScript, 1, "0.784 0.200 0.000 setrgbcolor\r\n"},
      {kLangPCL, 1, "\x1b*v2S"},
      {kLangPDF, 0, "0 g \r\n"},
      {kLangPDF, 1, "0.784 0.200 0.000 rg \r\n"},
      {kLangCSI, 1, "\x1b[?10;0;784;200;0%p"},
      {kLangZPL, 1, ""},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const std::string out = Capture(cases[i].lang, [&] { EXPECT_EQ(drivers::OutputColour(cases[i].n), 0); });
    EXPECT_EQ(out, cases[i].out) << "case " << i;
  }
}

TEST_F(Primitives, TextRuns) {
  struct Case {
    int lang;
    std::string text;
    std::string out;
  } cases[] = {
      {kLangPostScript, "ab\rcd", "gsave (ab) show grestore\r\n(cd) show\r\n"},
      {kLangPostScript, "a(b)\\\r", "(a\\(b\\)\\\\) show\r\n"},
      {kLangPDF, "x(y)", "(x\\(y\\)) Tj ET\r\n"},
      {kLangXML, "a<b&c", "\n\t\t<Text Length=\"5\">a&lt;b&amp;c</Text>\n"},
      {kLangXML, "a\x01" "b", "\n\t\t<Text Length=\"3\">ab</Text>\n"},
      // Data cannot end the field and start a command of its own.
      {kLangZPL, "a^XZ~JR_", "^FH_^FDa_5EXZ_7EJR_5F^FS\r\n"},
      {kLangIPL, "a;b", std::string("a\x1a;b;\x03\r\n")},
      {kLangPrescribe, "hi", "EXIT;hi!R!"},
      {kLangDPL, "hi", "hi\r\n"},
      {kLangPCL, "plain", "plain"},
      {kLangMetacode, "m", std::string("\0\x01m\x01![META]", 11)},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const std::string out = Capture(cases[i].lang, [&] {
      Job().currentFont = 1;
      EXPECT_EQ(drivers::OutputTextString(cases[i].text.data(), cases[i].text.size(), 1, 0, 1), 0) << "case " << i;
    });
    EXPECT_EQ(out, cases[i].out) << "case " << i;
  }
  // Without a current font nothing is written, and selecting font 0 writes nothing.
  const std::string none = Capture(kLangPostScript, [&] {
    Job().currentFont = 0;
    EXPECT_EQ(drivers::OutputTextString("abc", 3, 0, 0, 1), 0);
    EXPECT_EQ(drivers::SelectDeviceFont(0), 0);
    EXPECT_EQ(Job().currentFont, 0);
    EXPECT_EQ(drivers::OutputFieldText("abc", 3, 1, 1, 0, 0), 0);
  });
  EXPECT_EQ(none, "");
}

TEST_F(Primitives, FontSelection) {
  const std::string pcl = Capture(kLangPCL, [&] { EXPECT_EQ(drivers::SelectDeviceFont(1), 0); });
  EXPECT_EQ(pcl, "<font1>");
  EXPECT_EQ(Job().currentFont, 1);
  Job().regularFonts[1].downloaded = false;
  // The download goes into global VM only on printers that keep it (device flag 0x4000).
  const std::string ps = Capture(kLangPostScript, [&] { EXPECT_EQ(drivers::SelectDeviceFont(1), 0); });
  EXPECT_EQ(ps, "<font1>");
  Job().regularFonts[1].downloaded = false;
  Job().deviceFlags = 0x4000;
  const std::string global = Capture(kLangPostScript, [&] { EXPECT_EQ(drivers::SelectDeviceFont(1), 0); });
  EXPECT_EQ(global, "globaldict begin true setglobal\r\nfalse setglobal end\r\n<font1>");
  Job().deviceFlags = 0;
  // Line-data PDF opens one text object for many lines.
  Job().active.datamode = 3;
  const std::string pdf = Capture(kLangPDF, [&] { EXPECT_EQ(drivers::SelectDeviceFont(1), 0); });
  EXPECT_EQ(pdf, "BT 1 0 0 -1 0 50.000 Tm 50.000 TL\r\n<font1> 50.000 Tf\r\n");
  const std::string zpl = Capture(kLangMetacode, [&] { EXPECT_EQ(drivers::SelectDeviceFont(1), 0); });
  EXPECT_EQ(zpl, "");
}

TEST_F(Primitives, Rules) {
  struct Case {
    int lang;
    std::function<void()> draw;
    std::string out;
  } cases[] = {
      // A barcode: one set-up call, the first bar with its width, the rest reuse it.
      {kLangPCL,
       [] {
         drivers::DrawRule(100, 200, 300, 0, 0, 100, 200, 0);
         drivers::DrawRule(100, 200, 300, 4, 0, 100, 200, 0);
         drivers::DrawRule(110, 200, 300, 4, 0, 100, 200, 0);
       },
       "\x1b*p200Y\x1b*c101B\x1b*p100X\x1b*c4a0P\x1b*p110X\x1b*c0P"},
      // A horizontal rule: turned by 90 degrees about its start.
      {kLangPCL,
       [] {
         drivers::DrawRule(100, 200, 600, 0, 90, 100, 200, 0);
         drivers::DrawRule(100, 200, 600, 3, 90, 100, 200, 0);
       },
       "\x1b*p100X\x1b*c401A\x1b*p197Y\x1b*c3b0P"},
      {kLangPostScript, [] { drivers::DrawRule(100, 200, 300, 0, 0, 100, 200, 0); }, "[] 0 setdash\r\n"},
      {kLangPostScript, [] { drivers::DrawRule(100, 200, 300, 6, 0, 100, 200, 1); },
       "103 un 200 un 103 un 300 un 6 un 0 ind_color vect\r\n"},
      {kLangPDF, [] { drivers::DrawRule(100, 200, 300, 0, 0, 100, 200, 0); }, "[] 0 d\r\n"},
      {kLangPDF, [] { drivers::DrawRule(100, 200, 300, 6, 0, 100, 200, 0); }, "6 w 103 200 m 103 300 l S\r\n"},
      {kLangPrescribe,
       [] {
         drivers::DrawRule(10, 20, 30, 2, 0, 10, 20, 0);
         drivers::DrawRule(12, 20, 30, 2, 0, 10, 20, 0);
         drivers::DrawRule(10, 20, 30, 0, 0, 10, 20, 0);
         drivers::DrawRule(14, 20, 30, 2, 0, 10, 20, 0);
       },
       "SPD 2;MZP 11,20;NEWP;PDRP 0,10;STRK;MZP 13,20;NEWP;PDRP 0,10;STRK;PAT 1;DPAT 1;"
       "SPD 2;MZP 15,20;NEWP;PDRP 0,10;STRK;"},
      {kLangPCLXL, [] { drivers::DrawRule(100, 200, 300, 0, 0, 100, 200, 0); }, ""},
      {kLangPCLXL, [] { drivers::DrawRule(100, 200, 300, 4, 0, 100, 200, 0); },
       B({0x85, 0xC1, 0x04, 0x00, 0xF8, 0x4B, 0x7A, 0xD1, 0x66, 0x00, 0xC8, 0x00, 0xF8, 0x4C, 0x6B, 0xD1, 0x66,
          0x00, 0x2C, 0x01, 0xF8, 0x45, 0x9B, 0x86})},
      {kLangXML, [] { drivers::DrawRule(1, 2, 3, 4, 90, 0, 0, 0); },
       "\n\t\t<VerticalBar X=\"1\" Y1=\"2\" Y2=\"3\" LineWidth=\"4\" Angle=\"90\"/>"},
      {kLangXML, [] { drivers::DrawRule(1, 2, 3, 0, 0, 0, 0, 0); }, ""},
      {kLangBracket, [] { drivers::DrawRule(10, 20, 30, 5, 0, 10, 20, 0); },
       std::string("\x1b[Q\x06\x00\x01\x04\x00\x0a\x00\x14\x1b[i\x06\x00\x01\x00\x00\x05\x00\x0b", 22)},
      // An odd angle leaves the ESC/Page rectangle out, but not its mode commands.
      {kLangESCPage, [] { drivers::DrawRule(10, 20, 30, 5, 45, 10, 20, 0); }, "\x1d" "0tsE\x1d" "1dmG\x1d"},
      {kLangCharPrinter, [] { drivers::DrawRule(10, 20, 30, 5, 0, 10, 20, 0); }, ""},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    Drivers().lastPCLRuleWidth = 0;
    Drivers().lastPrescribePenWidth = 0;
    EXPECT_EQ(Capture(cases[i].lang, cases[i].draw), cases[i].out) << "case " << i;
  }
  // A rule turned by 90 degrees about its own top-left corner lies above the pivot.
  int x1 = 100, y1 = 200, x2 = 103, y2 = 600;
  drivers::RotateRect(90, 100, 200, x1, y1, x2, y2);
  EXPECT_EQ(std::vector<int>({x1, y1, x2, y2}), std::vector<int>({100, 197, 500, 200}));
}

TEST_F(Primitives, LinesAsRules) {
  struct Case {
    int x1, y1, x2, y2, width;
    std::string out;  // PDF rules: the centre lines drawn
  } cases[] = {
      {100, 200, 500, 201, 3, "[] 0 d\r\n3 w 100 198 m 500 198 l S\r\n"},  // horizontal at 200
      {100, 200, 500, 203, 6, "[] 0 d\r\n6 w 100 198 m 500 198 l S\r\n"},  // nearly: at 201
      {100, 200, 500, 204, 6, ""},                                          // too steep
      {100, 200, 101, 600, 2, "[] 0 d\r\n2 w 101 200 m 101 600 l S\r\n"},  // vertical
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    EXPECT_EQ(Capture(kLangPDF, [&] { drivers::DrawLineAsRule(c.x1, c.y1, c.x2, c.y2, c.width, 1, 0); }), c.out)
        << "case " << i;
  }
  EXPECT_EQ(Capture(kLangPDF, [&] { drivers::DrawLineAsRule(1, 2, 300, 2, 3, 2, 0); }), "");  // not solid
}

TEST_F(Primitives, RotatedFields) {
  Job().currentFont = 1;
  const std::string ps = Capture(kLangPostScript, [&] {
    Job().currentFont = 1;
    EXPECT_EQ(drivers::OutputFieldText("ab", 2, 300, 600, 90, 0), 0);
  }, "%d un %d un neg moveto\r\n");
  EXPECT_EQ(ps, "gsave\r\n300 un 600 un neg translate\r\n90 rotate\r\n0 un 0 un neg moveto\r\n(ab) show\r\ngrestore\r\n");
  const std::string pcl = Capture(kLangPCL, [&] {
    Job().currentFont = 1;
    EXPECT_EQ(drivers::OutputFieldText("ab", 2, 30, 60, 270, 0), 0);
  });
  EXPECT_EQ(pcl, "\x1b*p30x60Y\x1b&a270Pab\x1b&a0P");
  const PCLCheck check = CheckPCLStream(pcl);
  EXPECT_TRUE(check.problems.empty()) << check.problems.front();
  EXPECT_EQ(check.text, "ab");
  // An unrotated PDF field: the field record, the text object, the colour once per page.
  Job().formpages[0].fields.resize(1);
  Job().curfield = -1;
  const std::string pdf = Capture(kLangPDF, [&] {
    Job().currentFont = 1;
    EXPECT_EQ(drivers::OutputFieldText("ab", 2, 30, 60, 0, 0), 0);
    EXPECT_EQ(drivers::OutputFieldText("cd", 2, 30, 90, 0, 0), 0);
  });
  EXPECT_EQ(pdf,
            "![FELD]  2 \nBT 1 0 0 -1 30 60 Tm \r\n0.000 0.000 0.000 rg\r\n<font1> 50 Tf\r\n(ab) Tj ET\r\n"
            "![FELD]  2 \nBT 1 0 0 -1 30 90 Tm \r\n<font1> 50 Tf\r\n(cd) Tj ET\r\n");
  // A turned one: its comment (the field name, none here) and turned text object, then the
  // text as a run; the colour line again for a new colour.
  const std::string turned = Capture(kLangPDF, [&] {
    Job().currentFont = 1;
    EXPECT_EQ(drivers::OutputFieldText("e(f", 3, 30, 60, 90, 1), 0);
  });
  EXPECT_EQ(turned, "%  \nBT 0 -1 -1 0  30 60 Tm 0.000 0.000 0.000 rg\r\n<font1> 50 Tf\r\n(e\\(f) Tj ET\r\n");
}

// The numbers of an unrotated PDF text object's start are written in place: the widest
// ones (sign and ten digits) come out whole, and the print position is left as a cursor
// move to the text's point leaves it.
TEST_F(Primitives, PdfTextStartNumbers) {
  Job().formpages[0].fields.resize(1);
  Job().curfield = -1;
  struct Case {
    int set;
    int x;
    int y;
    std::string start;  // the record and the text object's start, up to the colour
  } cases[] = {
      {2, 0, 0, "![FELD]  2 \nBT 1 0 0 -1 0 0 Tm \r\n"},
      {-2147483647 - 1, 2147483647, -2147483647 - 1,
       "![FELD]  -2147483648 \nBT 1 0 0 -1 2147483647 -2147483648 Tm \r\n"},
      {1000000000, -7, 99999, "![FELD]  1000000000 \nBT 1 0 0 -1 -7 99999 Tm \r\n"},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    Job().regularFonts[1].symbolSet = c.set;
    int px = -1, py = -1, mx = -2, my = -2;
    const std::string pdf = Capture(kLangPDF, [&] {
      Job().currentFont = 1;
      drivers::MoveCursor(1, 1, 1);
      EXPECT_EQ(drivers::OutputFieldText("ab", 2, c.x, c.y, 0, 0), 0) << "case " << i;
      drivers::GetCurrentPositionDots(px, py);
      drivers::MoveCursor(1, 1, 1);
      drivers::MoveCursor(c.x, c.y, 1);
      drivers::GetCurrentPositionDots(mx, my);
    });
    EXPECT_EQ(pdf.substr(0, c.start.size()), c.start) << "case " << i;
    EXPECT_NE(pdf.find("(ab) Tj ET\r\n"), std::string::npos) << "case " << i;
    EXPECT_EQ(px, mx) << "case " << i;
    EXPECT_EQ(py, my) << "case " << i;
  }
}

// An unturned PDF field's record carries the field's name and its text object the font's
// selection, each as it stands whatever its length.
TEST_F(Primitives, PdfFieldNamesAndFontLines) {
  struct Case {
    std::string name;
    std::string selection;
  } cases[] = {
      {.name = "A", .selection = "/F"},
      {.name = "A", .selection = "/G"},  // each selection after one as long, another byte
      {.name = "AB", .selection = "/F1"},
      {.name = "AB", .selection = "/F2"},
      {.name = "ABC", .selection = "/F12"},
      {.name = "ABC", .selection = "/G12"},
      {.name = "ABCD", .selection = "/F123"},
      {.name = "ABCD", .selection = "/F124"},
      {.name = "ABCDEFG", .selection = "/F12345"},
      {.name = "ABCDEFG", .selection = "/F12845"},
      {.name = "ABCDEFGH", .selection = "/F123456"},
      {.name = "ABCDEFGH", .selection = "/F123457"},
      {.name = "ABCDEFGHI", .selection = "/F1234567"},
      {.name = "ABCDEFGHI", .selection = "/F1234568"},
      {.name = "ABCDEFGHI", .selection = "/F1204567"},
      {.name = "INVOICE_NUMBER16", .selection = "/Helvetica-Bold"},
      {.name = "INVOICE_NUMBER_17", .selection = "/Helvetica-Oblique"},
      {.name = "INVOICE_NUMBER_17", .selection = "/Helvetica-Obliquf"},
      {.name = std::string(200, 'N'), .selection = "/" + std::string(100, 'S')},
      {.name = std::string(200, 'N'), .selection = "/" + std::string(50, 'S') + "T" + std::string(49, 'S')},
  };
  Job().formpages[0].fields.resize(1);
  Job().curfield = 0;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    Job().formpages[0].fields[0].nameId = StrPoolIntern(c.name);
    Job().regularFonts[1].descriptor = c.selection;
    const std::string pdf = Capture(kLangPDF, [&] {
      Job().currentFont = 1;
      EXPECT_EQ(drivers::OutputFieldText("ab", 2, 30, 60, 0, 0), 0) << "case " << i;
    });
    // The colour line only for the first field: the colour stays.
    const std::string colour = i == 0 ? "0.000 0.000 0.000 rg\r\n" : "";
    EXPECT_EQ(pdf, "![FELD] " + c.name + " 2 \nBT 1 0 0 -1 30 60 Tm \r\n" + colour + c.selection +
                       " 50 Tf\r\n(ab) Tj ET\r\n")
        << "case " << i;
  }
  Job().regularFonts[1].descriptor = "<font1>";
  Job().curfield = -1;
}

// An unturned PDF field is made straight in the output's buffer when it has the room,
// else aside and written: the first field of a job (no buffer yet), fields that meet a
// full buffer and a field longer than the buffer come out as the bytes of the others. A
// suppressed page's field writes nothing; a field in another set is shown converted.
TEST_F(Primitives, PdfFieldTextWhereverMade) {
  Job().formpages[0].fields.resize(1);
  Job().curfield = -1;
  struct Field {
    std::string text;
    int fontSet = 2;
    bool suppressed = false;
    std::string shown = {};  // the string as written, where it is not just the text escaped
  } fields[] = {
      {.text = "a(b)c"},
      {.text = "12345678"},
      {.text = std::string(30000, 'x') + "(" + std::string(30000, 'y')},
      {.text = "\\"},
      {.text = std::string(20000, ')')},  // 40,001 bytes escaped: over the room left
      {.text = "hidden", .suppressed = true},
      {.text = std::string(70000, 'z')},  // longer than the buffer
      {.text = "\x82(", .fontSet = 5, .shown = "(\xe9\\("},  // PC-850 to Windows Latin 1
      {.text = "end"},
  };
  std::string expected;
  int y = 100;
  for (const Field& f : fields) {
    y += 10;
    if (f.suppressed) continue;
    expected += "![FELD]  " + std::to_string(f.fontSet) + " \nBT 1 0 0 -1 30 " + std::to_string(y) + " Tm \r\n";
    if (&f == &fields[0]) expected += "0.000 0.000 0.000 rg\r\n";
    expected += "<font1> 50 Tf\r\n";
    if (f.shown.empty()) {
      expected += '(';
      for (char c : f.text) {
        if (c == '(' || c == ')' || c == '\\') expected += '\\';
        expected += c;
      }
    } else {
      expected += f.shown;
    }
    expected += ") Tj ET\r\n";
  }
  const std::string pdf = Capture(kLangPDF, [&] {
    Job().currentFont = 1;
    y = 100;
    for (std::size_t i = 0; i < std::size(fields); ++i) {
      const Field& f = fields[i];
      y += 10;
      Job().regularFonts[1].symbolSet = f.fontSet;
      Job().outputSuppressed = f.suppressed ? 1 : 0;
      EXPECT_EQ(drivers::OutputFieldText(f.text.data(), f.text.size(), 30, y, 0, 0), 0) << "field " << i;
    }
    Job().outputSuppressed = 0;
  });
  Job().regularFonts[1].symbolSet = 2;
  // Shown where they part, since the whole is too long to read.
  const std::size_t at = static_cast<std::size_t>(
      std::mismatch(pdf.begin(), pdf.end(), expected.begin(), expected.end()).first - pdf.begin());
  EXPECT_EQ(at, expected.size()) << "written " << pdf.size() << " bytes, parting at " << at << ": \""
                                 << pdf.substr(at > 40 ? at - 40 : 0, 80) << "\"";
  EXPECT_EQ(pdf.size(), expected.size());
}

// PCL XL: the encoder's byte forms, and a field's text commands as a printer reads them.
TEST_F(Primitives, PCLXLEncoding) {
  std::string b;
  drivers::PutUInt16XY(b, 105, 500);
  EXPECT_EQ(b, B({0xD1, 0x69, 0x00, 0xF4, 0x01}));
  b.clear();
  drivers::PutUInt16XY(b, -100, 0);
  EXPECT_EQ(b, B({0xD1, 0x9C, 0xFF, 0x00, 0x00}));
  b.clear();
  drivers::PutSInt16XY(b, -100, 7);
  EXPECT_EQ(b, B({0xD3, 0x9C, 0xFF, 0x07, 0x00}));
  b.clear();
  drivers::PutUInt32(b, 0x01020304);
  drivers::PutSInt16(b, -2);
  EXPECT_EQ(b, B({0xC2, 0x04, 0x03, 0x02, 0x01, 0xC3, 0xFE, 0xFF}));
  b.clear();
  const uint8_t wide[] = {0x30, 0x42, 0x82, 0xA0};
  drivers::PutUInt16ArrayFromBigEndian(b, wide, 4);
  EXPECT_EQ(b, B({0xC9, 0xC1, 0x02, 0x00, 0x42, 0x30, 0xA0, 0x82}));
  b.clear();
  EXPECT_TRUE(drivers::PutSInt16Array(b, nullptr, 0));
  EXPECT_EQ(b, B({0xCB, 0xC1, 0x00, 0x00}));
  const std::string big(70000, 'x');
  EXPECT_FALSE(drivers::PutUByteArray(b, reinterpret_cast<const uint8_t*>(big.data()), big.size()));

  struct Units {
    const char* text;
    int units;
  } units[] = {{"0", 600}, {"", 600}, {"-5", 600}, {"1200", 1200}, {"abc", 600}};
  for (std::size_t i = 0; i < std::size(units); ++i) {
    drivers::SetPCLXLUnits(units[i].text);
    EXPECT_EQ(drivers::GetPCLXLUnits(), units[i].units) << "case " << i;
  }
  drivers::SetPCLXLUnits("600");

  // A field: char angle, cursor, text data, spacing, Text. Framed as a page, the stream
  // checker reads it as a printer would.
  Job().regularFonts[1].charWidth = 24;
  const std::string field = Capture(kLangPCLXL, [&] {
    Job().currentFont = 1;
    EXPECT_EQ(drivers::OutputFieldText("Hi", 2, 105, 500, 0, 0), 0);
  });
  const std::string page = std::string(") HP-PCL XL;2;0\n") + B({0xD1, 0x58, 0x02, 0x58, 0x02, 0xF8, 0x89, 0xC0, 0x00, 0xF8, 0x86, 0x41}) +
                           B({0xC0, 0x00, 0xF8, 0x28, 0x43}) + field + B({0x44, 0x42});
  const XLCheck check = CheckPCLXLStream(page);
  EXPECT_TRUE(check.problems.empty()) << check.problems.front();
  EXPECT_EQ(check.count(0x64), 1);  // SetCharAngle
  EXPECT_EQ(check.count(0x6B), 1);  // SetCursor
  EXPECT_EQ(check.count(0xA8), 1);  // Text
  ASSERT_GE(field.size(), 8u);
  EXPECT_EQ(field.substr(0, 6), B({0xC3, 0x00, 0x00, 0xF8, 0xA1, 0x64}));
  EXPECT_NE(field.find(B({0xC8, 0xC1, 0x02, 0x00, 'H', 'i', 0xF8, 0xAB})), std::string::npos);
}

TEST_F(Primitives, SubformOrigin) {
  Job().formpages.resize(3);
  Job().formpages[1].name = "BACK";
  struct Case {
    int lang;
    std::string ref;
    int page;
    std::string out;
  } cases[] = {
      {kLangPDF, "2", 2, "q \r\n 1 0 0 1 300 450 cm\r\n"},
      {kLangPDF, "back rest", 2, "q \r\n 1 0 0 1 300 450 cm\r\n"},
      {kLangPostScript, "3", 3, "<300,450>gsave\r\n300 un 450 un neg translate\r\n"},
      {kLangMetacode, "2", 2, "![SUBF][C P:0002 S:  300 D: -450]"},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    int page = 0;
    // Without a current field the print position is the page offsets: 1 and 1.5 inches.
    Job().active.xoffset = 1000000;
    Job().active.yoffset = 1500000;
    const std::string out = Capture(cases[i].lang, [&] {
      EXPECT_EQ(drivers::PlaceSubformOnDevice(cases[i].ref.c_str(), page), 0) << "case " << i;
    });
    EXPECT_EQ(out, cases[i].out) << "case " << i;
    EXPECT_EQ(page, cases[i].page) << "case " << i;
  }
  // Landscape Metacode pages swap the two and pad with zeros.
  Job().formpages[0].orientation = 1;
  int page = 0;
  Job().active.xoffset = 400000;   // 120 dots
  Job().active.yoffset = 1133334;  // 340 dots
  EXPECT_EQ(Capture(kLangMetacode, [&] {
              drivers::PlaceSubformOnDevice("2", page);
            }),
            "![SUBF][C P:0002 S:00340 D:00120]");
  // A name that is no page: -401; nothing is written.
  EXPECT_EQ(Capture(kLangPDF, [&] { EXPECT_EQ(drivers::PlaceSubformOnDevice("nowhere", page), -99); }), "");
  EXPECT_TRUE(Reported(-401));
}

}  // namespace
