// Test support, not part of the print agent: lays out compiled form files from a
// description, independently of the loader. Offsets and sizes are written as the
// hexadecimal form numbers, every other number as text. Used by the merge engine's tests
// and the demonstration's sample form.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct MdfFieldSpec {
  std::string name{};
  std::string numbers;  // "x y chars lines font kind leading align rotation"
  // With field details (MdfSpec::detailLayout): the numbers text and the counted strings
  // (newer layout: the long name first, then the picture).
  std::string detail = "0";
  std::vector<std::string> strings{};
};

struct MdfPageSpec {
  std::string content;  // fixed page data
  std::vector<MdfFieldSpec> fields;
  // With a library record: the page layout text "x y width height pagewidth pageheight"
  // and the page's name; empty layout keeps the loader's defaults.
  std::string layout{};
  std::string name{};
};

struct MdfFontSpec {
  std::string numbers = "0 30 20 0 2 0";  // skipped, height, width, w, symbol set, flags
  std::string download;
  std::string descriptor;
  std::vector<int> widths{};  // width entries (numbers' fourth value must give their count)
  // With a library record: the font's entry in the font name list, the name and the
  // numbers "id weight italic size-in-decipoints pitch F seventh". Any font with a name
  // gives the form a list (the PDF driver takes text sizes from it).
  std::string name{};
  std::string nameNumbers = "0 0 0 0 0 0 0";
  // The font's barcode description, words 1 to 11 ("type mode check bars... spaces..."),
  // its bar height being the font's height; empty: a text font. Any font with one gives
  // the form its barcode section (one 56-character record per font).
  std::string barcode{};
};

struct MdfSpec {
  std::string magic = "iMf";
  uint8_t scramble = 0;
  int deviceType = 1;
  int xdpi = 0;
  int ydpi = 0;
  int repeatPage = 0;
  int macronum = 0;
  std::string prologue;      // header blob: document prologue
  std::string pageEnd;       // header blob: page-end data
  std::string macroBegin{};  // header blob: the macro-begin format
  std::string macroEnd{};    // header blob: the macro-end format
  std::string pageStart{};   // header blob: the macro-call format, the page-start data
  std::string cursor{};      // header blob: the cursor-positioning template
  std::string printCommand{};  // header blob: the print (copies) command template
  std::string beginPage{};   // header blob: sent at every page start
  uint32_t deviceFlags = 0;
  int ncopies = 0;
  std::vector<MdfPageSpec> pages;
  std::vector<MdfFontSpec> fonts;
  bool library = false;
  std::string icfName;
  std::string epilogue{};  // library blob: the document epilogue (else the prologue stands in)
  std::vector<std::pair<std::string, std::string>> docVars;  // named items (needs library)
  // Field details (needs library): 0 none, 1 the older layout (record field 32), 2 the
  // newer one (record field 364).
  int detailLayout = 0;
  // The form description block "IfD " at header offset 186: the form's name and
  // description, the page names of the pages and the properties (name, value).
  bool description = false;
  std::string formName{};
  std::string formDescription{};
  std::vector<std::pair<std::string, std::string>> properties{};
};

// An 8-character form number of v in its hexadecimal form (top bit set).
std::string MdfHexNumber(uint32_t v);
std::string BuildMdf(const MdfSpec& spec);
// Writes BuildMdf(spec) to path; false when the file cannot be written.
bool WriteMdfFile(const std::string& path, const MdfSpec& spec);
