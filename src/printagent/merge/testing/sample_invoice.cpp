#include "printagent/merge/testing/sample_invoice.h"

namespace {

// x y chars lines font kind leading align rotation
std::vector<MdfPageSpec> InvoicePages(const std::string& layout) {
  return {{"",
           {{"CUSTOMER", "150 300 40 1 2 0 0 0 0"},
            {"ADDRESS", "150 370 40 3 1 0 10 0 0"},
            {"INVNO", "1800 300 12 1 1 0 0 0 0"},
            {"DATE", "1800 370 12 1 1 0 0 0 0"},
            {"ITEMS", "150 700 60 5 1 0 20 0 0"}},
           layout,
           "first"},
          {"", {{"ITEMS", "150 300 60 10 1 0 20 0 0"}}, layout, "more"}};
}

MdfSpec PclInvoice() {
  MdfSpec s;
  s.deviceType = 2;  // PCL 5
  s.prologue = "\x1b" "E";
  // Each page's overlay becomes a printer macro: its number, start and end of the
  // definition; the page start calls it.
  s.macroBegin = "\x1b&f%dY\x1b&f0X";
  s.macroEnd = "\x1b&f1X";
  // Font 0 selects nothing on the device; the fields use fonts 1 and 2.
  s.fonts = {{"0 50 30 0 2 0", "", ""},
             {"0 50 30 0 2 0", "", "Courier 12"},
             {"0 60 36 0 2 1", "SOFTFONT-DATA", "Helvetica 14 bold"}};
  s.pages = InvoicePages("75 75 2400 3075 2400 3075");
  s.pages[0].content = "[first page overlay]";
  s.pages[1].content = "[continuation overlay]";
  return s;
}

// Coordinates are dots at 300 to the inch; "un" turns them into points, and the page's
// origin is its top left corner, so y runs downwards as a negative number.
MdfSpec PostScriptInvoice() {
  MdfSpec s;
  s.deviceType = 10;  // PostScript
  s.xdpi = 300;
  s.ydpi = 300;
  s.macronum = -1;  // no overlay macros: each page's overlay is sent with the page
  s.prologue = "%!PS-Adobe-3.0\r\n" + InvoicePostScriptProcedures() + "save\r\n";
  s.pageEnd = "restore showpage\r\n";
  s.cursor = "%d un %d un neg moveto\r\n";
  s.epilogue = "%%EOF\r\n";
  s.pages = InvoicePages("0 0 2550 3300 2550 3300");
  s.pages[0].content =
      "0 792 translate\r\n"
      "/Helvetica-Bold findfont 24 scalefont setfont 1800 un 200 un neg moveto (INVOICE) show\r\n"
      "150 600 2400 600 2 vect\r\n";
  s.pages[1].content =
      "0 792 translate\r\n"
      "/Helvetica-Bold findfont 14 scalefont setfont 150 un 200 un neg moveto (Invoice, continued) show\r\n"
      "150 230 2400 230 2 vect\r\n";
  // Font 2 is a copy of Helvetica-Bold under its own name, defined by its download.
  s.fonts = {{"0 50 30 0 2 0", "", ""},
             {"0 50 30 0 2 0", "", "/Courier findfont 12 scalefont setfont\r\n"},
             {"0 60 36 0 2 1",
              "/Helvetica-Bold findfont dup length dict begin {1 index /FID ne {def} {pop pop} ifelse} forall\r\n"
              "currentdict end /InvoiceBold exch definefont pop\r\n",
              "/InvoiceBold findfont 14 scalefont setfont\r\n"}};
  return s;
}


MdfSpec PdfInvoice() {
  MdfSpec s;
  s.deviceType = 98;  // PDF
  s.xdpi = 300;
  s.ydpi = 300;
  // Overlay macros from 1: each page's form XObject goes into the form's resource file
  // before the page start first names it.
  s.macronum = 1;
  s.prologue = PdfInvoicePrologue();
  s.pageStart = "![PAGE] 0 0 %d %d\n";
  s.pageEnd = "![PGCT]\n";
  // The job end text takes the page count; a PDF comment between the objects.
  s.epilogue = "%% %d pages\n";
  s.pages = InvoicePages("0 0 2550 3300 2550 3300");
  s.pages[0].content = PdfOverlayRecord(1, "0.8 g 1800 180 600 60 re f 0 G 4 w 150 600 m 2400 600 l S\n");
  s.pages[1].content = PdfOverlayRecord(2, "0 G 4 w 150 230 m 2400 230 l S\n");
  auto font = [](const std::string& base, const std::string& name) {
    return PdfPreparationRecord("FONT", "/Type /Font /Subtype /Type1 /BaseFont /" + base + " /Encoding 2 0 R\n", name);
  };
  MdfFontSpec none{"0 50 30 0 2 0", "", ""};
  none.name = "none";
  MdfFontSpec courier{"0 50 30 0 2 0", font("Courier", "/F1"), "/F1"};
  courier.name = "Courier";
  courier.nameNumbers = "1 0 0 120 10 0 0";
  MdfFontSpec bold{"0 60 36 0 2 1", font("Helvetica-Bold", "/F2"), "/F2"};
  bold.name = "Helvetica";
  bold.nameNumbers = "2 1 0 140 0 0 0";
  s.fonts = {none, courier, bold};
  return s;
}

}  // namespace

std::string InvoicePostScriptProcedures() {
  return "/un {72 mul 300 div} bind def\r\n"
         "/ind_color {pop 0 setgray} bind def\r\n"
         "/vect {setlinewidth /y2 exch def /x2 exch def /y1 exch def /x1 exch def\r\n"
         " newpath x1 y1 neg moveto x2 y2 neg lineto stroke} bind def\r\n"
         "/vect_c {setrgbcolor vect} bind def\r\n";
}

// A record of the PDF preparation data whose first argument is the length of its body.
std::string PdfPreparationRecord(const std::string& kind, const std::string& body, const std::string& more) {
  return "![" + kind + "] " + std::to_string(body.size()) + (more.empty() ? "" : " " + more) + "\n" + body;
}

std::string PdfInvoicePrologue() {
  return PdfPreparationRecord("HEDR", "%PDF-1.4\n%Vorlane PDF Support Version 2.3.0\n") +
         PdfPreparationRecord("ENCD", "2 0 obj\n<< /Type /Encoding /BaseEncoding /WinAnsiEncoding >>\nendobj\n");
}

std::string PdfOverlayRecord(int page, const std::string& ops) {
  const std::string name = (page < 10 ? "Fm000" : "Fm00") + std::to_string(page);
  return PdfPreparationRecord("XOBJ",
                              "/Type /XObject /Subtype /Form /BBox [0 0 2550 3300] /Name /" + name + " /Length " +
                                  std::to_string(ops.size()) + ">>\r\nstream\r\n" + ops + "endstream\r\n",
                              "/" + name);
}

MdfSpec SampleInvoiceForm(InvoicePrinter printer) {
  MdfSpec s = printer == InvoicePrinter::kPostScript ? PostScriptInvoice()
              : printer == InvoicePrinter::kPdf      ? PdfInvoice()
                                                     : PclInvoice();
  s.repeatPage = 1;
  s.library = true;
  s.icfName = "INVOICE";
  s.docVars = {{"Title", "Invoice"}};
  return s;
}

std::string SampleInvoiceData(int items) {
  std::string d = "^job invoice\n^field CUSTOMER\nOrvex Instruments Ltd\n^field ADDRESS\n12 Quay Street\n"
                  "Harbour Town\nHT1 4QX\n^field INVNO\nINV-2026-0417\n^field DATE\n17.12.2026\n^field ITEMS\n";
  for (int i = 1; i <= items; ++i) d += "Item " + std::to_string(i) + "  Calibration service   120.00\n";
  return d;
}

MdfSpec BulkInvoiceForm(InvoicePrinter printer) {
  MdfSpec s = SampleInvoiceForm(printer);
  MdfPageSpec page = s.pages[0];
  page.fields = {{"CUSTOMER", "150 300 40 1 2 0 0 0 0"}, {"STREET", "150 340 40 1 1 0 0 0 0"},
                 {"TOWN", "150 380 40 1 1 0 0 0 0"},     {"POSTCODE", "150 420 12 1 1 0 0 0 0"},
                 {"INVNO", "1800 300 14 1 1 0 0 0 0"},   {"DATE", "1800 340 12 1 1 0 0 0 0"},
                 {"CUSTNO", "1800 380 12 1 1 0 0 0 0"},  {"TERMS", "1800 420 20 1 1 0 0 0 0"}};
  for (int line = 1; line <= 30; ++line) {
    const std::string y = std::to_string(700 + (line - 1) * 70);
    const std::string n = std::to_string(line);
    page.fields.push_back({"DESC" + n, "150 " + y + " 40 1 1 0 0 0 0"});
    page.fields.push_back({"QTY" + n, "1500 " + y + " 6 1 1 0 0 0 0"});
    page.fields.push_back({"AMT" + n, "1900 " + y + " 10 1 1 0 0 0 0"});
  }
  page.fields.push_back({"TOTAL", "1900 2850 12 1 2 0 0 0 0"});
  if (printer == InvoicePrinter::kPcl) {
    // A document a PCL printer prints as the other languages' pages: the fonts resident
    // ones chosen by their selection escapes (Roman-8; Courier 4099 at 10 characters to
    // the inch and 12 points, Arial 16602 bold at 14 points), the overlay the grey box and
    // rule the PDF form draws (a 20% shaded and a solid rectangle, in dots), and a form
    // feed ending every page.
    s.fonts = {{"0 50 30 0 2 0", "", ""},
               {"0 50 30 0 2 0", "", "(8U(s0p10h12v0s0b4099T"},
               {"0 60 36 0 2 0", "", "(8U(s1p14v0s3b16602T"}};
    page.content = "*p1800x180Y*c600a60b20g2P*p150x598Y*c2250a4b0P";
    s.pageEnd = "";
  }
  s.pages = {page};
  s.repeatPage = 0;
  return s;
}

std::string BulkInvoiceData(int invoices) {
  static const char* const kServices[] = {"Calibration service", "Pressure gauge, 0-16 bar", "Thermocouple type K",
                                          "Site visit and report", "Replacement seal kit"};
  std::string d = "^job bulk\n";
  for (int i = 1; i <= invoices; ++i) {
    if (i > 1) d += "^eject\n";
    const std::string n = std::to_string(i);
    d += "^field CUSTOMER\nCustomer " + n + " Trading Ltd\n^field STREET\n" + n + " Quay Street\n";
    d += "^field TOWN\nHarbour Town\n^field POSTCODE\nHT" + std::to_string(i % 97) + " 4QX\n";
    d += "^field INVNO\nINV-2026-" + n + "\n^field DATE\n17.12.2026\n^field CUSTNO\nC" + n + "\n";
    d += "^field TERMS\n30 days net\n";
    long total = 0;
    for (int line = 1; line <= 30; ++line) {
      const std::string l = std::to_string(line);
      const int qty = 1 + (i + line) % 9;
      const long cents = 1250L * (1 + (i * line) % 17);
      total += qty * cents;
      d += "^field DESC" + l + "\n" + kServices[(i + line) % 5] + "\n^field QTY" + l + "\n" + std::to_string(qty) +
           "\n^field AMT" + l + "\n" + std::to_string(qty * cents / 100) + "." +
           std::to_string(qty * cents % 100 / 10) + std::to_string(qty * cents % 10) + "\n";
    }
    d += "^field TOTAL\n" + std::to_string(total / 100) + "." + std::to_string(total % 100 / 10) +
         std::to_string(total % 10) + "\n";
  }
  return d;
}
