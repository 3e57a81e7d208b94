// Test support: a one-page PDF form for printing rich text through the print agent, with a
// tall field NOTE and the one-line fields PATH and TOTAL, and the Helvetica family in
// regular, bold, italic and bold italic and Courier regular and bold, all at 12 point, so
// that \b. \i. and \fn"Courier". find a face. Font 1 (Helvetica) is the fields' font.
#pragma once

#include <string>

#include "printagent/merge/testing/mdf_builder.h"
#include "printagent/merge/testing/sample_invoice.h"

inline MdfSpec RichTextPdfForm() {
  MdfSpec s;
  s.deviceType = 98;  // PDF
  s.xdpi = s.ydpi = 300;
  s.macronum = 1;
  s.prologue = PdfInvoicePrologue();
  s.pageStart = "![PAGE] 0 0 %d %d\n";
  s.pageEnd = "![PGCT]\n";
  s.epilogue = "%% %d pages\n";
  MdfPageSpec page;
  page.layout = "0 0 2550 3300 2550 3300";
  page.name = "rich";
  page.content = PdfOverlayRecord(1, "0 G 2 w 150 250 m 2400 250 l S\n");
  // x y chars lines font kind leading align rotation
  page.fields = {{"NOTE", "150 300 90 40 1 0 10 0 0"}, {"PATH", "150 2900 60 1 1 0 0 0 0"},
                 {"TOTAL", "150 3000 60 1 1 0 0 0 0"}};
  s.pages = {page};
  struct Face {
    const char* family;
    const char* base;
    int bold;
    int italic;
  };
  const Face faces[] = {{"Helvetica", "Helvetica", 0, 0},         {"Helvetica", "Helvetica-Bold", 1, 0},
                        {"Helvetica", "Helvetica-Oblique", 0, 1}, {"Helvetica", "Helvetica-BoldOblique", 1, 1},
                        {"Courier", "Courier", 0, 0},             {"Courier", "Courier-Bold", 1, 0}};
  MdfFontSpec none{"0 50 30 0 2 0", "", ""};
  none.name = "none";
  s.fonts = {none};
  int id = 1;
  for (const Face& f : faces) {
    const std::string res = "/F" + std::to_string(id);
    MdfFontSpec font{"0 50 30 0 2 0",
                     PdfPreparationRecord("FONT", "/Type /Font /Subtype /Type1 /BaseFont /" + std::string(f.base) +
                                                      " /Encoding 2 0 R\n", res),
                     res};
    font.name = f.family;
    font.nameNumbers = std::to_string(id) + " " + std::to_string(f.bold) + " " + std::to_string(f.italic) + " 120 0 0 0";
    s.fonts.push_back(font);
    ++id;
  }
  s.library = true;
  s.icfName = "RICH";
  return s;
}
