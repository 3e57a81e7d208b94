#include "demo/showcase_invoice.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "printagent/merge/testing/sample_invoice.h"

namespace {

// Fonts of the form, the same numbers in every language.
constexpr int kBody = 1;   // Courier 12 points, 10 to the inch: the values and item lines
constexpr int kBold = 2;   // Helvetica-Bold 12 points: labels and headings
constexpr int kSmall = 3;  // Helvetica 9 points: the company's address and the footer
constexpr int kTitle = 4;  // Helvetica-Bold 20 points: the company's name and "INVOICE"
constexpr int kCode128 = 5;
constexpr int kPdf417 = 6;

// Advance widths of the text fonts' characters, codes 32 to 255 of Windows-1252, in
// thousandths of the font's size: the published Helvetica and Helvetica-Bold metrics
// (Courier's are all 600). A printer language that places each character itself (PCL XL)
// is given them, and the form's fonts carry them in dots.
constexpr int16_t kHelveticaWidths[224] = {
    278, 278, 355, 556, 556, 889, 667, 191, 333, 333, 389, 584, 278, 333, 278, 278,
    556, 556, 556, 556, 556, 556, 556, 556, 556, 556, 278, 278, 584, 584, 584, 556,
    1015, 667, 667, 722, 722, 667, 611, 778, 722, 278, 500, 667, 556, 833, 722, 778,
    667, 778, 722, 667, 611, 722, 667, 944, 667, 667, 611, 278, 278, 278, 469, 556,
    333, 556, 556, 500, 556, 556, 278, 556, 556, 222, 222, 500, 222, 833, 556, 556,
    556, 556, 333, 500, 278, 556, 500, 722, 500, 500, 500, 334, 260, 334, 584, 350,
    556, 350, 222, 556, 333, 1000, 556, 556, 333, 1000, 667, 333, 1000, 350, 611, 350,
    350, 222, 222, 333, 333, 350, 556, 1000, 333, 1000, 500, 333, 944, 350, 500, 667,
    278, 333, 556, 556, 556, 556, 260, 556, 333, 737, 370, 556, 584, 333, 737, 333,
    400, 584, 333, 333, 333, 556, 537, 278, 333, 333, 365, 556, 834, 834, 834, 611,
    667, 667, 667, 667, 667, 667, 1000, 722, 667, 667, 667, 667, 278, 278, 278, 278,
    722, 722, 778, 778, 778, 778, 778, 584, 778, 722, 722, 722, 722, 667, 667, 611,
    556, 556, 556, 556, 556, 556, 889, 500, 556, 556, 556, 556, 278, 278, 278, 278,
    556, 556, 556, 556, 556, 556, 556, 584, 611, 556, 556, 556, 556, 500, 556, 500,
};
constexpr int16_t kHelveticaBoldWidths[224] = {
    278, 333, 474, 556, 556, 889, 722, 238, 333, 333, 389, 584, 278, 333, 278, 278,
    556, 556, 556, 556, 556, 556, 556, 556, 556, 556, 333, 333, 584, 584, 584, 611,
    975, 722, 722, 722, 722, 667, 611, 778, 722, 278, 556, 722, 611, 833, 722, 778,
    667, 778, 722, 667, 611, 722, 667, 944, 667, 667, 611, 333, 278, 333, 584, 556,
    333, 556, 611, 556, 611, 556, 333, 611, 611, 278, 278, 556, 278, 889, 611, 611,
    611, 611, 389, 556, 333, 611, 556, 778, 556, 556, 500, 389, 280, 389, 584, 350,
    556, 350, 278, 556, 500, 1000, 556, 556, 333, 1000, 667, 333, 1000, 350, 611, 350,
    350, 278, 278, 500, 500, 350, 556, 1000, 333, 1000, 556, 333, 944, 350, 500, 667,
    278, 333, 556, 556, 556, 556, 280, 556, 333, 737, 370, 556, 584, 333, 737, 333,
    400, 584, 333, 333, 333, 611, 556, 278, 333, 333, 365, 556, 834, 834, 834, 611,
    722, 722, 722, 722, 722, 722, 1000, 722, 667, 667, 667, 667, 278, 278, 278, 278,
    722, 722, 778, 778, 778, 778, 778, 584, 778, 722, 722, 722, 722, 667, 667, 611,
    556, 556, 556, 556, 556, 556, 889, 556, 556, 556, 556, 556, 278, 278, 278, 278,
    611, 611, 611, 611, 611, 611, 611, 584, 611, 611, 611, 611, 611, 556, 611, 556,
};

// The text fonts' sizes in dots (300 to the inch).
constexpr double kFontDots[] = {0, 50, 50, 37.5, 250.0 / 3};

// The advance of character c in font (a text font), in dots.
int AdvanceDots(int font, unsigned char c) {
  if (c < 32) return 0;
  const int thousandths = font == kBody    ? 600
                          : font == kSmall ? kHelveticaWidths[c - 32]
                                           : kHelveticaBoldWidths[c - 32];
  return static_cast<int>(thousandths * kFontDots[font] / 1000 + 0.5);
}

// A text font's width table for the form: the advances of codes 32 to 255.
std::vector<int> FontWidths(int font) {
  std::vector<int> w;
  for (int c = 32; c < 256; ++c) w.push_back(AdvanceDots(font, static_cast<unsigned char>(c)));
  return w;
}

// Columns of an item line in characters of the body font (30 dots each from x 150):
// number, description, quantity, unit price, amount.
constexpr int kLineLeft = 150;
constexpr int kLineRight = 2400;
constexpr int kCharDots = 30;
constexpr int kLineDots = 50;

// Where a text starts and which font it has; y is its baseline.
struct Text {
  int font;
  int x;
  int y;
  std::string text;
};
// A horizontal rule from x1 to x2 with its top at y.
struct Rule {
  int x1;
  int x2;
  int y;
  int width;
};
struct Overlay {
  std::vector<Text> texts;
  std::vector<Rule> rules;
};

void Headings(Overlay& o, int baseline) {
  auto right = [](int column, int dots) { return kLineLeft + column * kCharDots - dots; };
  o.texts.push_back({kBold, kLineLeft, baseline, "Item"});
  o.texts.push_back({kBold, kLineLeft + 5 * kCharDots, baseline, "Description"});
  o.texts.push_back({kBold, right(48, 90), baseline, "Qty"});
  o.texts.push_back({kBold, right(60, 235), baseline, "Unit price"});
  o.texts.push_back({kBold, right(73, 190), baseline, "Amount"});
  o.rules.push_back({kLineLeft, kLineRight, baseline + 18, 4});
}

void Footer(Overlay& o) {
  o.rules.push_back({kLineLeft, kLineRight, 3040, 2});
  o.texts.push_back({kSmall, kLineLeft, 3090,
                     "Orvex Instruments Ltd - registered in England and Wales no. 01234567 - "
                     "VAT GB 123 4567 89 - payment 30 days net"});
}

void CompanyName(Overlay& o, int x, int y) { o.texts.push_back({kTitle, x, y, "Orvex Instruments Ltd"}); }

Overlay FirstPage() {
  Overlay o;
  CompanyName(o, 430, 210);
  o.texts.push_back({kSmall, 430, 265, "12 Quay Street - Harbour Town HT1 4QX - United Kingdom"});
  o.texts.push_back({kSmall, 430, 310, "+44 1632 960417 - accounts@orvex.example - www.orvex.example"});
  o.texts.push_back({kTitle, 1700, 210, "INVOICE"});
  o.texts.push_back({kBold, 1700, 300, "Invoice no."});
  o.texts.push_back({kBold, 1700, 350, "Date"});
  o.texts.push_back({kBold, 1700, 400, "Customer no."});
  o.texts.push_back({kBold, 1700, 450, "Page"});
  o.texts.push_back({kSmall, kLineLeft, 600, "Bill to"});
  o.rules.push_back({kLineLeft, 1300, 612, 2});
  Headings(o, 950);
  // The payment block.
  o.rules.push_back({kLineLeft, kLineRight, 2540, 2});
  o.texts.push_back({kBold, kLineLeft, 2600, "Payment"});
  o.texts.push_back({kSmall, 1500, 2600, "Scan the code below with your banking app"});
  Footer(o);
  return o;
}

Overlay MorePage() {
  Overlay o;
  CompanyName(o, kLineLeft, 210);
  o.texts.push_back({kBold, 1700, 300, "Invoice no."});
  o.texts.push_back({kBold, 1700, 350, "Page"});
  Headings(o, 450);
  Footer(o);
  return o;
}

// x y chars lines font kind leading align rotation; kind 2 aligns right, x is then the
// right edge.
std::string Numbers(int x, int y, int chars, int lines, int font, int kind = 0) {
  return std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(chars) + " " + std::to_string(lines) +
         " " + std::to_string(font) + " " + std::to_string(kind) + " 0 0 0";
}

// A numeric field with a number picture (field details of the newer layout: type 1, the
// name and the picture): a floating currency sign, thousands grouped, and nothing at
// all for no value or zero.
MdfFieldSpec Amount(const std::string& name, int y) {
  MdfFieldSpec f{name, Numbers(kLineLeft + 73 * kCharDots, y, 12, 1, kBody, 2)};
  f.detail = "1";
  f.strings = {name, "num$$$,$$$.ZZ"};
  return f;
}

// A graphic field: its value names the image (field details of the newer layout, content
// kind 5 in the 21st number).
MdfFieldSpec Graphic(const std::string& name, int x, int y) {
  MdfFieldSpec f{name, Numbers(x, y, 1, 1, kBody)};
  f.detail = "0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 5";
  f.strings = {name};
  return f;
}

std::vector<MdfFieldSpec> Totals(int top) {
  return {{"TOTALTEXT", Numbers(1500, top, 24, 3, kBold)},
          Amount("NET", top),
          Amount("TAX", top + kLineDots),
          Amount("GROSS", top + 2 * kLineDots)};
}

// The item lines come last on each page: lines that do not fit flow on into the next
// field of the page and then to the next page, whose first field (the globals aside)
// takes them. The totals and the continuation page's heading values are global-variable
// fields, printed at each page end with the values the data last gave them.
std::vector<MdfPageSpec> Pages(const std::string& layout) {
  MdfPageSpec first{"",
                    {{"PAGENO", Numbers(2050, 415, 16, 1, kBody)},
                     Graphic("LOGO", 150, 120),
                     {"INVNO", Numbers(2050, 265, 16, 1, kBody)},
                     {"DATE", Numbers(2050, 315, 16, 1, kBody)},
                     {"CUSTNO", Numbers(2050, 365, 16, 1, kBody)},
                     {"INVCODE", Numbers(1700, 480, 20, 1, kCode128)},
                     {"CUSTOMER", Numbers(kLineLeft, 640, 40, 1, kBold)},
                     {"ADDRESS", Numbers(kLineLeft, 700, 40, 4, kBody)},
                     {"PAYTEXT", Numbers(kLineLeft, 2640, 40, 5, kBody)},
                     {"PAYCODE", Numbers(1500, 2650, 120, 1, kPdf417)}},
                    layout,
                    "first"};
  for (MdfFieldSpec& f : Totals(985 + kShowcaseFirstPageItems * kLineDots + 60)) first.fields.push_back(f);
  first.fields.push_back({"ITEMS", Numbers(kLineLeft, 985, 75, kShowcaseFirstPageItems, kBody)});
  MdfPageSpec more{"",
                   {{"INVREF", Numbers(2050, 265, 16, 1, kBody)},
                    {"PAGENO", Numbers(2050, 315, 16, 1, kBody)}},
                   layout,
                   "more"};
  for (MdfFieldSpec& f : Totals(485 + kShowcaseMorePageItems * kLineDots + 60)) more.fields.push_back(f);
  more.fields.push_back({"ITEMS", Numbers(kLineLeft, 485, 75, kShowcaseMorePageItems, kBody)});
  return {first, more};
}

// The barcode descriptions: Code 128 B, no text line, modules of 3 dots; PDF417 with rows
// three modules high, modules of 3 dots, security level 2, six data columns.
void Barcodes(std::vector<MdfFontSpec>& fonts) {
  fonts[kCode128].numbers = "0 110 30 0 5 0";
  fonts[kCode128].barcode = "14 0 0 3 6 9 0 3 6 9 0";
  fonts[kPdf417].numbers = "0 50 30 0 5 0";
  fonts[kPdf417].barcode = "21 0 3 3 2 6 0 0 0 0 0";
}

// Height, width and flags of the text fonts (the form's numbers for them).
// The proportional fonts carry a width table (224 entries, codes 32 up).
const char* const kFontNumbers[] = {"0 50 30 0 5 0", "0 50 30 0 5 0", "0 50 30 224 5 0", "0 38 21 224 5 0",
                                    "0 83 50 224 5 0"};

// A text font of the form: its numbers, its selection and, when proportional, its widths.
MdfFontSpec TextFont(int font, const std::string& numbers, const std::string& descriptor) {
  MdfFontSpec f{numbers, "", descriptor};
  if (font != kBody) f.widths = FontWidths(font);
  return f;
}

// The fonts of a language whose printer has them resident: descriptor(n) selects text
// font n; the barcode fonts select the body font for their text.
std::vector<MdfFontSpec> DeviceFonts(std::string (*descriptor)(int font)) {
  std::vector<MdfFontSpec> fonts = {MdfFontSpec{kFontNumbers[0], "", ""}};
  for (int f = kBody; f <= kTitle; ++f) fonts.push_back(TextFont(f, kFontNumbers[f], descriptor(f)));
  for (int f = kCode128; f <= kPdf417; ++f) fonts.push_back(MdfFontSpec{kFontNumbers[kBody], "", descriptor(kBody)});
  Barcodes(fonts);
  return fonts;
}

std::string Escaped(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '(' || c == ')' || c == '\\') out += '\\';
    out += c;
  }
  return out;
}

std::string Le16(int v) {
  std::string s;
  s += static_cast<char>(v & 0xFF);
  s += static_cast<char>((v >> 8) & 0xFF);
  return s;
}

// ---- PDF: each page's overlay a form XObject in the page's dots (y downwards).


const char* const kPdfFontSizes[] = {"", "50", "50", "37.5", "83"};  // in dots

std::string PdfOverlay(int page, const Overlay& o) {
  std::string ops = "0 G 0 g\n";
  for (const Rule& r : o.rules)
    ops += std::to_string(r.width) + " w " + std::to_string(r.x1) + " " + std::to_string(r.y) + " m " +
           std::to_string(r.x2) + " " + std::to_string(r.y) + " l S\n";
  for (const Text& t : o.texts)
    ops += "BT /F" + std::to_string(t.font) + " " + kPdfFontSizes[t.font] + " Tf 1 0 0 -1 " + std::to_string(t.x) +
           " " + std::to_string(t.y) + " Tm (" + Escaped(t.text) + ") Tj ET\n";
  return PdfOverlayRecord(page, ops);
}

MdfSpec PdfForm() {
  MdfSpec s;
  s.deviceType = 98;
  s.xdpi = s.ydpi = 300;
  s.macronum = 1;  // each page's form XObject goes into the form's resource file
  s.prologue = PdfInvoicePrologue();
  s.pageStart = "![PAGE] 0 0 %d %d\n";
  s.pageEnd = "![PGCT]\n";
  s.epilogue = "%% %d pages\n";
  s.pages = Pages("0 0 2550 3300 2550 3300");
  s.pages[0].content = PdfOverlay(1, FirstPage());
  s.pages[1].content = PdfOverlay(2, MorePage());
  auto font = [](const std::string& numbers, const std::string& base, int id, const std::string& name,
                 const std::string& nameNumbers) {
    const std::string tag = "/F" + std::to_string(id);
    MdfFontSpec f = TextFont(
        id, numbers,
        tag);
    f.download = PdfPreparationRecord("FONT", "/Type /Font /Subtype /Type1 /BaseFont /" + base + " /Encoding 2 0 R\n", tag);
    f.name = name;
    f.nameNumbers = nameNumbers;
    return f;
  };
  MdfFontSpec none{"0 50 30 0 5 0", "", ""};
  none.name = "none";
  MdfFontSpec bars{"0 50 30 0 5 0", "", "/F1"};
  bars.name = "Courier";
  bars.nameNumbers = "1 0 0 120 10 0 0";
  s.fonts = {none,
             font("0 50 30 0 5 1", "Courier", 1, "Courier", "1 0 0 120 10 0 0"),
             font("0 50 30 224 5 1", "Helvetica-Bold", 2, "Helvetica", "2 1 0 120 0 0 0"),
             font("0 38 21 224 5 1", "Helvetica", 3, "Helvetica", "3 0 0 90 0 0 0"),
             font("0 83 50 224 5 1", "Helvetica-Bold", 4, "Helvetica", "4 1 0 200 0 0 0"),
             bars,
             bars};
  Barcodes(s.fonts);
  return s;
}

// ---- PostScript: coordinates in dots turned into points by "un", y downwards.

// The fonts are the base fonts re-encoded to Windows-1252 (the form's fonts' symbol set
// 5): the prologue defines Courier-1252, Helvetica-1252 and Helvetica-Bold-1252.
const char* const kPsFonts[] = {"", "/Courier-1252 findfont 12", "/Helvetica-Bold-1252 findfont 12",
                                "/Helvetica-1252 findfont 9", "/Helvetica-Bold-1252 findfont 20"};

// The glyph names of Windows-1252 codes 32 to 255.
constexpr const char* kWin1252Glyphs =
    "/space /exclam /quotedbl /numbersign /dollar /percent /ampersand /quotesingle\r\n"
    "/parenleft /parenright /asterisk /plus /comma /hyphen /period /slash\r\n"
    "/zero /one /two /three /four /five /six /seven\r\n"
    "/eight /nine /colon /semicolon /less /equal /greater /question\r\n"
    "/at /A /B /C /D /E /F /G\r\n"
    "/H /I /J /K /L /M /N /O\r\n"
    "/P /Q /R /S /T /U /V /W\r\n"
    "/X /Y /Z /bracketleft /backslash /bracketright /asciicircum /underscore\r\n"
    "/grave /a /b /c /d /e /f /g\r\n"
    "/h /i /j /k /l /m /n /o\r\n"
    "/p /q /r /s /t /u /v /w\r\n"
    "/x /y /z /braceleft /bar /braceright /asciitilde /bullet\r\n"
    "/Euro /bullet /quotesinglbase /florin /quotedblbase /ellipsis /dagger /daggerdbl\r\n"
    "/circumflex /perthousand /Scaron /guilsinglleft /OE /bullet /Zcaron /bullet\r\n"
    "/bullet /quoteleft /quoteright /quotedblleft /quotedblright /bullet /endash /emdash\r\n"
    "/tilde /trademark /scaron /guilsinglright /oe /bullet /zcaron /Ydieresis\r\n"
    "/space /exclamdown /cent /sterling /currency /yen /brokenbar /section\r\n"
    "/dieresis /copyright /ordfeminine /guillemotleft /logicalnot /hyphen /registered /macron\r\n"
    "/degree /plusminus /twosuperior /threesuperior /acute /mu /paragraph /periodcentered\r\n"
    "/cedilla /onesuperior /ordmasculine /guillemotright /onequarter /onehalf /threequarters /questiondown\r\n"
    "/Agrave /Aacute /Acircumflex /Atilde /Adieresis /Aring /AE /Ccedilla\r\n"
    "/Egrave /Eacute /Ecircumflex /Edieresis /Igrave /Iacute /Icircumflex /Idieresis\r\n"
    "/Eth /Ntilde /Ograve /Oacute /Ocircumflex /Otilde /Odieresis /multiply\r\n"
    "/Oslash /Ugrave /Uacute /Ucircumflex /Udieresis /Yacute /Thorn /germandbls\r\n"
    "/agrave /aacute /acircumflex /atilde /adieresis /aring /ae /ccedilla\r\n"
    "/egrave /eacute /ecircumflex /edieresis /igrave /iacute /icircumflex /idieresis\r\n"
    "/eth /ntilde /ograve /oacute /ocircumflex /otilde /odieresis /divide\r\n"
    "/oslash /ugrave /uacute /ucircumflex /udieresis /yacute /thorn /ydieresis\r\n";

std::string PsReencodedFonts() {
  return std::string("/Win1252Vector [ 32 {/.notdef} repeat\r\n") + kWin1252Glyphs +
         "] def\r\n/Reencode { findfont dup length dict begin { 1 index /FID ne { def } { pop pop } ifelse } forall"
         " /Encoding Win1252Vector def currentdict end definefont pop } bind def\r\n"
         "/Courier-1252 /Courier Reencode\r\n/Helvetica-1252 /Helvetica Reencode\r\n"
         "/Helvetica-Bold-1252 /Helvetica-Bold Reencode\r\n";
}

std::string PsOverlay(const Overlay& o) {
  std::string ps = "0 792 translate\r\n";
  for (const Rule& r : o.rules)
    ps += std::to_string(r.x1) + " un " + std::to_string(r.y) + " un " + std::to_string(r.x2) + " un " +
          std::to_string(r.y) + " un " + std::to_string(r.width) + " un vect\r\n";
  for (const Text& t : o.texts)
    ps += std::string(kPsFonts[t.font]) + " scalefont setfont " + std::to_string(t.x) + " un " +
          std::to_string(t.y) + " un neg moveto (" + Escaped(t.text) + ") show\r\n";
  return ps;
}

MdfSpec PostScriptForm() {
  MdfSpec s;
  s.deviceType = 10;
  s.xdpi = s.ydpi = 300;
  s.macronum = -1;  // each page's overlay is sent with the page
  // A conforming document (device flag 400: page comments, the trailer at the output's
  // end): its header comments, each page's "%%Page:" comment (the document variable
  // Page_Default), the page count in the trailer.
  s.deviceFlags = 0x400;
  s.prologue = "%!PS-Adobe-3.0\r\n%%BoundingBox: 0 0 612 792\r\n%%Pages: (atend)\r\n%%EndComments\r\n"
               "<< /PageSize [612 792] >> setpagedevice\r\n" +
               InvoicePostScriptProcedures() + PsReencodedFonts() + "save\r\n";
  s.pageEnd = "restore save showpage\r\n";
  s.cursor = "%d un %d un neg moveto\r\n";
  s.epilogue = "restore\r\n%%Trailer\r\n%%Pages: @$PAGE.\r\n%%EOF\r\n";
  s.pages = Pages("0 0 2550 3300 2550 3300");
  s.pages[0].content = PsOverlay(FirstPage());
  s.pages[1].content = PsOverlay(MorePage());
  s.fonts = DeviceFonts([](int font) { return std::string(kPsFonts[font]) + " scalefont setfont\r\n"; });
  return s;
}

// ---- PCL 5: the overlay sent with each page, the printer's resident fonts.

// Symbol set 19U (Windows 3.1 Latin 1): the form's fonts' symbol set 5, Windows-1252.
const char* const kPclFonts[] = {"", "\x1b(19U\x1b(s0p10h12v0s0b3T", "\x1b(19U\x1b(s1p12v0s3b4148T",
                                 "\x1b(19U\x1b(s1p9v0s0b4148T", "\x1b(19U\x1b(s1p20v0s3b4148T"};

// PCL 5 positions are taken from the logical page's left edge, a quarter of an inch in
// from the paper's (75 dots), and, with no top margin (ESC&l0E), from the paper's top:
// the form's positions, taken from the paper's edges, less that quarter inch.
constexpr int kPclLogicalLeft = 75;

std::string PclPoint(int x, int y) {
  return "\x1b*p" + std::to_string(x - kPclLogicalLeft) + "x" + std::to_string(y) + "Y";
}

std::string PclOverlay(const Overlay& o) {
  std::string pcl;
  for (const Rule& r : o.rules)
    pcl += PclPoint(r.x1, r.y) + "\x1b*c" + std::to_string(r.x2 - r.x1) + "a" + std::to_string(r.width) + "b0P";
  for (const Text& t : o.texts) pcl += std::string(kPclFonts[t.font]) + PclPoint(t.x, t.y) + t.text;
  return pcl;
}

// The pages with each field's x (its numbers' first value) less the logical page's left.
std::vector<MdfPageSpec> PclPages(std::vector<MdfPageSpec> pages) {
  for (MdfPageSpec& p : pages)
    for (MdfFieldSpec& f : p.fields) {
      const std::size_t space = f.numbers.find(' ');
      f.numbers = std::to_string(std::stoi(f.numbers.substr(0, space)) - kPclLogicalLeft) + f.numbers.substr(space);
    }
  return pages;
}

MdfSpec PclForm() {
  MdfSpec s;
  s.deviceType = 1;
  s.xdpi = s.ydpi = 300;
  s.macronum = -1;
  // Reset, letter paper (ESC&l2A), no top margin (ESC&l0E).
  s.prologue = "\x1b%-12345X@PJL JOB NAME=\"invoice\"\r\n@PJL ENTER LANGUAGE = PCL\r\n\x1b" "E\x1b&l2A\x1b&l0E";
  s.pageEnd = "\x0c";
  s.epilogue = "\x1b" "E\x1b%-12345X@PJL EOJ\r\n\x1b%-12345X";
  s.pages = PclPages(Pages("0 0 2550 3300 2550 3300"));
  s.pages[0].content = PclOverlay(FirstPage());
  s.pages[1].content = PclOverlay(MorePage());
  s.fonts = DeviceFonts([](int font) { return std::string(kPclFonts[font]); });
  return s;
}

// ---- PCL XL: the overlay's operators after the page's set-up records, 300 units an inch.

// SetFont: FontName (A8, 16 bytes), CharSize (A6, in units), SymbolSet (AA, 629: 19U,
// Windows 3.1 Latin 1, the form's fonts' symbol set 5).
std::string XlFont(const std::string& name, int units) {
  std::string n = name;
  n.resize(16, ' ');
  return std::string("\xC8\xC1\x10\x00", 4) + n + "\xF8\xA8\xC1" + Le16(units) + "\xF8\xA6\xC1\x75\x02\xF8\xAA\x6F";
}

std::string XlFontOf(int font) {
  switch (font) {
    case kBody: return XlFont("Courier", 50);
    case kBold: return XlFont("Helvetica     Bd", 50);
    case kSmall: return XlFont("Helvetica", 38);
    default: return XlFont("Helvetica     Bd", 83);
  }
}

std::string XlPoint(int x, int y) { return "\xD1" + Le16(x) + Le16(y); }

// Text (A8): TextData (AB), then XSpacingData (AF), each character's advance: without
// it a printer draws every character at the one cursor position.
std::string XlText(int font, const std::string& text) {
  const int n = static_cast<int>(text.size());
  std::string xl = "\xC8\xC1" + Le16(n) + text + "\xF8\xAB\xCB\xC1" + Le16(n);
  for (char c : text) xl += Le16(AdvanceDots(font, static_cast<unsigned char>(c)));
  return xl + "\xF8\xAF\xA8";
}

std::string PclXlOverlay(const Overlay& o) {
  std::string xl;
  for (const Rule& r : o.rules)
    xl += "\x85\xC1" + Le16(r.width) + "\xF8\x4B\x7A" + XlPoint(r.x1, r.y) + "\xF8\x4C\x6B" + XlPoint(r.x2, r.y) +
          "\xF8\x45\x9B\x86";
  for (const Text& t : o.texts)
    xl += XlFontOf(t.font) + XlPoint(t.x, t.y) + "\xF8\x4C\x6B" + XlText(t.font, t.text);
  // The set-up records come first: their length as 8 characters, one media size (letter).
  const std::string records("\x01\x03\x04\xC0\x00\xF8\x25", 7);
  char length[9];
  std::snprintf(length, sizeof length, "%8zu", records.size());
  return std::string(length) + records + xl;
}

MdfSpec PclXlForm() {
  MdfSpec s;
  s.deviceType = 13;
  s.xdpi = s.ydpi = 300;
  s.macronum = -1;
  s.ncopies = 1;
  // Stream header, BeginSession (300 units an inch), OpenDataSource (binary, low byte first).
  s.prologue = std::string("\x1b%-12345X@PJL ENTER LANGUAGE = PCLXL\r\n) HP-PCL XL;2;0;Vorlane demo\n") +
               std::string("\xD1\x2C\x01\x2C\x01\xF8\x89\xC0\x00\xF8\x86\xC0\x00\xF8\x8F\x41"
                           "\xC0\x00\xF8\x88\xC0\x01\xF8\x82\x48",
                           25);
  s.epilogue = "\x49\x42\x1b%-12345X";  // CloseDataSource, EndSession, UEL
  s.macroBegin = ") HP-PCL XL;2;0\n";
  s.macroEnd = "\x5D";
  s.pages = Pages("0 0 2550 3300 2550 3300");
  s.pages[0].content = PclXlOverlay(FirstPage());
  s.pages[1].content = PclXlOverlay(MorePage());
  s.fonts = DeviceFonts(XlFontOf);
  return s;
}

std::string Padded(const std::string& text, std::size_t width, bool right) {
  if (text.size() >= width) return text.substr(0, width);
  const std::string pad(width - text.size(), ' ');
  return right ? pad + text : text + pad;
}

std::string Grouped(long cents) {
  std::string whole = std::to_string(cents / 100);
  for (int at = static_cast<int>(whole.size()) - 3; at > 0; at -= 3) whole.insert(static_cast<std::size_t>(at), ",");
  const long c = cents % 100;
  return whole + "." + (c < 10 ? "0" : "") + std::to_string(c);
}

}  // namespace

MdfSpec ShowcaseInvoiceForm(ShowcasePrinter printer) {
  MdfSpec s = printer == ShowcasePrinter::kPdf          ? PdfForm()
              : printer == ShowcasePrinter::kPostScript ? PostScriptForm()
              : printer == ShowcasePrinter::kPcl        ? PclForm()
                                                        : PclXlForm();
  if (s.ncopies == 0) s.ncopies = 1;
  s.repeatPage = 1;
  s.library = true;
  s.icfName = "INVOICE";
  s.docVars = {{"Title", "Invoice"}};
  if (printer == ShowcasePrinter::kPostScript) {
    s.docVars.push_back({"Page_Default", "%%Page: @$PAGE. @$PAGE."});
    s.docVars.push_back({"EndSetup", "%%EndSetup"});
  }
  s.detailLayout = 2;
  return s;
}

MdfSpec ShowcaseLabelForm() {
  // A 4 by 6 inch label at 203 dots to the inch: the ship-to lines and the invoice
  // number as a Code 128 that the printer draws (text mode 100: printer-resident).
  MdfSpec s;
  s.deviceType = 90;
  s.xdpi = s.ydpi = 203;
  s.macronum = -1;
  s.library = true;
  s.ncopies = 1;
  s.icfName = "LABEL";
  MdfPageSpec p;
  p.layout = "0 0 812 1218 812 1218";
  p.name = "L1";
  p.content = "^XA\r\n^FO40,40^GB732,4,4^FS\r\n^FO40,60^A0N,40,30^FDOrvex Instruments Ltd^FS\r\n"
              "^FO40,110^A0N,24,18^FD12 Quay Street, Harbour Town HT1 4QX^FS\r\n^FO40,150^GB732,4,4^FS\r\n"
              "^FO40,180^A0N,24,18^FDSHIP TO^FS\r\n";
  p.fields = {{"SHIPTO", "40 220 32 5 1 0 0 0 0"},
              {"PARCEL", "40 520 32 1 1 0 0 0 0"},
              {"CODE", "60 600 30 1 2 0 0 0 0"}};
  s.pages = {p};
  s.pageEnd = "^XZ\r\n";
  s.cursor = "^FT%d,%d";  // a field typeset at its baseline, with its font command
  MdfFontSpec none;
  MdfFontSpec text{"0 40 28 0 2 0", "", "^A0N,36,28"};
  MdfFontSpec code{"0 160 20 0 2 0", "", "^A0N,36,28"};
  code.barcode = "14 100 0 3 6 9 0 3 6 9 0";
  s.fonts = {none, text, code};
  return s;
}

long ShowcaseCustomer::NetCents() const {
  long net = 0;
  for (const ShowcaseItem& i : items) net += i.quantity * i.unitCents;
  return net;
}

long ShowcaseCustomer::TaxCents() const { return (NetCents() * 20 + 50) / 100; }

int ShowcaseCustomer::Pages() const {
  const int more = static_cast<int>(items.size()) - kShowcaseFirstPageItems;
  return more <= 0 ? 1 : 1 + (more + kShowcaseMorePageItems - 1) / kShowcaseMorePageItems;
}

std::vector<ShowcaseCustomer> ShowcaseCustomers() {
  static const ShowcaseItem kCatalogue[] = {
      {"Calibration service, pressure gauge", 1, 12000},  {"Thermocouple type K, 300 mm", 5, 4250},
      {"Site visit and report", 1, 31000},                {"Replacement seal kit", 2, 1875},
      {"Digital manometer DM-200", 1, 48900},             {"Pressure transducer 0-16 bar", 3, 21450},
      {"Temperature logger, 8 channels", 1, 63500},       {"Calibration certificate, UKAS", 1, 8500},
      {"Hose assembly, 1 m, stainless", 4, 2290},         {"Annual service contract, quarter", 1, 45000},
  };
  auto items = [](int count, int offset) {
    std::vector<ShowcaseItem> list;
    for (int i = 0; i < count; ++i) {
      ShowcaseItem item = kCatalogue[(i + offset) % std::size(kCatalogue)];
      item.quantity += (i * 7 + offset) % 4;
      list.push_back(item);
    }
    return list;
  };
  return {
      {"Babbage & Sons Engineering Ltd", {"Difference House", "4 Engine Row", "Cambridge CB2 1TN"}, "C-10471",
       "INV-2026-0417", items(40, 0)},
      {"Harbour Town Council", {"Town Hall, Market Square", "Harbour Town", "HT1 1AA"}, "C-20033", "INV-2026-0418",
       items(5, 3)},
      {"Lovelace Analytical LLP", {"Unit 7, Science Park", "Milton Road", "Cambridge CB4 0FY"}, "C-30815",
       "INV-2026-0419", items(18, 6)},
  };
}

std::string ShowcaseAmount(long cents) {
  const long c = cents % 100;
  return std::to_string(cents / 100) + "." + (c < 10 ? "0" : "") + std::to_string(c);
}

std::string ShowcaseGlobals() {
  std::string d;
  for (const char* name : {"PAGENO", "INVREF", "TOTALTEXT", "NET", "TAX", "GROSS"})
    d += std::string("^global ") + name + "\n";
  return d;
}

std::string ShowcaseInvoiceData(const std::vector<ShowcaseCustomer>& customers, const std::string& logo) {
  // The job card lets ^field fill the global variables (-aafgd) and formats the fields by
  // their pictures (-apf).
  std::string d = "^job invoice -apfyes -aafgdyes\n";
  int before = 0;  // pages of the invoices before this one
  for (std::size_t n = 0; n < customers.size(); ++n) {
    const ShowcaseCustomer& c = customers[n];
    // Each invoice after the first is a new copy of the form; its pages are numbered
    // from 1, the job's page number less the pages before it (worked out as the page
    // prints). Its totals are zero, which their pictures print as nothing, until its
    // items are all printed: only its last page shows them.
    if (n > 0) d += "^form invoice\n";
    const std::string page = before == 0 ? "@$PAGE." : "@(@$PAGE.-" + std::to_string(before) + ")";
    d += "^field PAGENO\n" + page + " of " + std::to_string(c.Pages()) + "\n";
    before += c.Pages();
    d += "^field INVREF\n" + c.invoice + "\n";
    d += "^field TOTALTEXT\n \n^field NET\n0\n^field TAX\n0\n^field GROSS\n0\n";
    d += "^field LOGO\n" + logo + " resolution 300\n";
    d += "^field INVNO\n" + c.invoice + "\n^field DATE\n17 Dec 2026\n^field CUSTNO\n" + c.number + "\n";
    d += "^field INVCODE\n" + c.invoice + "\n";
    d += "^field CUSTOMER\n" + c.name + "\n^field ADDRESS\n";
    for (const std::string& line : c.address) d += line + "\n";
    d += "^field PAYTEXT\nBank: Harbour Town Savings Bank\nIBAN: GB29 HTSB 6016 1331 9268 19\nReference: " +
         c.invoice + "\nAmount due: $" + Grouped(c.GrossCents()) + " by 16 Jan 2027\n";
    d += "^field PAYCODE\nPAY|Orvex Instruments Ltd|GB29HTSB60161331926819|USD" + ShowcaseAmount(c.GrossCents()) +
         "|" + c.invoice + "|2027-01-16\n";
    d += "^field ITEMS\n";
    for (std::size_t i = 0; i < c.items.size(); ++i) {
      const ShowcaseItem& item = c.items[i];
      d += Padded(std::to_string(i + 1), 3, true) + "  " + Padded(item.description, 38, false) +
           Padded(std::to_string(item.quantity), 5, true) + "  " + Padded(Grouped(item.unitCents), 10, true) + "  " +
           Padded(Grouped(item.quantity * item.unitCents), 11, true) + "\n";
    }
    d += "^field TOTALTEXT\nNet amount\nVAT 20%\nTotal due\n";
    d += "^field NET\n" + ShowcaseAmount(c.NetCents()) + "\n^field TAX\n" + ShowcaseAmount(c.TaxCents()) +
         "\n^field GROSS\n" + ShowcaseAmount(c.GrossCents()) + "\n";
  }
  return d;
}

std::string ShowcaseLabelData(const ShowcaseCustomer& c) {
  std::string d = "^job label\n^field SHIPTO\n" + c.name + "\n";
  for (const std::string& line : c.address) d += line + "\n";
  d += "^field PARCEL\nInvoice " + c.invoice + " - parcel 1 of 1\n^field CODE\n" + c.invoice + "\n";
  return d;
}
