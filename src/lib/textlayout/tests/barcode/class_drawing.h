// Test support for the concrete barcode classes: one table row per data case, checked the
// same way for every class.
//
// - The valid text (TextField()), Width() and Height() in units (72,000 an inch); a class
//   that shows a text is as tall as its bars plus its text (TextHeight()).
// - The module string: the rectangles a recording driver received from GfxDraw, each
//   bar and gap divided by the narrow width, against the first row of `zint --dump` of
//   the same data (zint draws the wide elements of Code 39 and Codabar 2 modules, so runs
//   of 3 are compared as 2; Matrix 2 of 5 compares its data characters; the EAN/UPC
//   margins are not in zint's dump). Postal codes: the tall bars against zint's first row,
//   every bar against its second.
// - The decoded text: GfxDraw through qvGfxMsEnv on a 300-dpi raster page, half an inch
//   in from its corner, written as PNG and read by zbarimg and ZXingReader.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "lib/graphics/driver.h"
#include "lib/graphics/msenv.h"
#include "lib/graphics/testing/recording_driver.h"
#include "lib/textlayout/bc_base.h"
#include "lib/textlayout/bc_field.h"
#include "lib/textlayout/bc_symbol_steps.h"
#include "symbology/testing/barcode_tools.h"

namespace barcode_class_test {

using MakeBarcode = std::function<std::unique_ptr<qvBarcode>(const qvString& data)>;

template <class Barcode>
MakeBarcode Make() {
  return [](const qvString& data) { return std::make_unique<Barcode>(data); };
}

// What the symbol is compared with: zint's options and data, and which modules count.
struct ZintReference {
  std::vector<std::string> args;  // none: no zint reference (zint cannot draw the same symbol)
  std::string data;
  int wide = 3;                   // zint's modules for a wide element (the classes draw 3)
  std::size_t skipStart = 0, skipStop = 0;          // the class's modules left out
  std::size_t zintSkipStart = 0, zintSkipStop = 0;  // zint's modules left out
  bool trim = false;              // light modules at either end left out of both
  bool postal = false;
};

struct ClassCase {
  const char* name;
  MakeBarcode make;
  std::u16string data;
  std::u16string valid;
  int32_t width;       // units
  int32_t barHeight;   // units: the height without text
  int textHalves;      // the height adds this many halves of the text's height (text
                       // below: 2; text code 35, above with a gap: 3; no text: 0)
  std::u16string shown = u"";  // the text printed, blanks left out; empty: the valid text
                               // when the class prints one (textHalves or digits), else none
  bool digits = false;         // EAN/UPC: the digits are printed round the guards
  ZintReference zint = {};
  std::string modules = {};       // where zint cannot draw the symbol: the modules worked by hand
  std::vector<std::string> zbar = {};  // expected zbarimg lines; none: not read (no decoder here)
  std::vector<std::string> zbarOptions = {};
  std::string zxing = {};         // expected text; empty: ZXingReader reads nothing
  std::string zxingId = {};       // expected symbology identifier, when checked
  bool decode = true;             // false: no decoder reads the symbology here
};

inline qvString Q(std::u16string_view s) { return qvString(s.data(), static_cast<uint32_t>(s.size())); }

// One filled rectangle in units, right and bottom exclusive.
struct FilledBar {
  long left, top, right, bottom;
  bool operator==(const FilledBar&) const = default;
};

// The bars GfxDraw filled, left to right. A text is drawn over a fill of its background,
// so a fill right before a text is not a bar.
inline std::vector<FilledBar> RecordedFills(qvBarcode& barcode) {
  qvGfxRecordingDriver driver(2550, 3300, 300);
  qvGfxRecordingEnv env(&driver);
  barcode.GfxDraw(env);
  const std::vector<std::string>& log = driver.Log();
  std::vector<FilledBar> fills;
  for (std::size_t i = 0; i < log.size(); ++i) {
    FilledBar f{};
    const bool beforeText = i + 1 < log.size() && log[i + 1].rfind("text ", 0) == 0;
    if (!beforeText && std::sscanf(log[i].c_str(), "fill %ld,%ld %ld,%ld", &f.left, &f.top, &f.right, &f.bottom) == 4)
      fills.push_back(f);
  }
  std::sort(fills.begin(), fills.end(), [](const FilledBar& a, const FilledBar& b) { return a.left < b.left; });
  return fills;
}

// units in narrow widths, rounded; an overlap (a negative gap) shows as '?'.
inline std::string Repeat(long units, long narrow, char c) {
  if (units < 0 || narrow <= 0) return "?";
  return std::string(static_cast<std::size_t>((units + narrow / 2) / narrow), c);
}

// The characters of the texts GfxDraw printed, in the order drawn, blanks left out.
inline std::string RecordedText(qvBarcode& barcode) {
  qvGfxRecordingDriver driver(2550, 3300, 300);
  qvGfxRecordingEnv env(&driver);
  barcode.GfxDraw(env);
  std::string text;
  for (const std::string& line : driver.Log()) {
    if (line.rfind("text \"", 0) != 0) continue;
    const std::size_t end = line.rfind("\" at ");
    for (char c : line.substr(6, end - 6))
      if (c != ' ') text += c;
  }
  return text;
}

inline std::string Printable(std::u16string_view s) {
  std::string out;
  for (char16_t c : s)
    if (c != u' ') out += static_cast<char>(c);
  return out;
}

// Bars and the gaps between them in narrow widths, rounded.
inline std::string ModulesOf(const std::vector<FilledBar>& fills, long narrow) {
  std::string s;
  for (std::size_t i = 0; i < fills.size(); ++i) {
    if (i > 0) s += Repeat(fills[i].left - fills[i - 1].right, narrow, '0');
    s += Repeat(fills[i].right - fills[i].left, narrow, '1');
  }
  return s;
}

// Runs of 3 like modules as runs of wide.
inline std::string WideAs(const std::string& modules, int wide) {
  if (wide == 3) return modules;
  std::string out;
  for (std::size_t i = 0; i < modules.size();) {
    std::size_t j = i;
    while (j < modules.size() && modules[j] == modules[i]) ++j;
    out.append(j - i == 3 ? static_cast<std::size_t>(wide) : j - i, modules[i]);
    i = j;
  }
  return out;
}

inline std::string Trim(std::string s) {
  s.erase(0, s.find_first_not_of('0'));
  s.erase(s.find_last_not_of('0') + 1);
  return s;
}

inline std::string Middle(const std::string& s, std::size_t start, std::size_t stop) {
  return s.size() >= start + stop ? s.substr(start, s.size() - start - stop) : std::string("(too short)");
}

// Postal rows as zint dumps them (a bar and a space one module each): the tall bars, and
// every bar.
inline std::vector<std::string> PostalRows(const std::vector<FilledBar>& fills) {
  long tallest = 0;
  for (const FilledBar& f : fills) tallest = std::max(tallest, f.bottom - f.top);
  std::string tall, all;
  for (std::size_t i = 0; i < fills.size(); ++i) {
    if (i > 0) tall += '0', all += '0';
    tall += fills[i].bottom - fills[i].top == tallest ? '1' : '0';
    all += '1';
  }
  tall.erase(tall.find_last_not_of('0') + 1);
  return {tall, all};
}

// A private directory for the images, removed with the object.
class ImageDir {
 public:
  ImageDir() : dir_(std::filesystem::temp_directory_path() / ("qvbcclass-" + std::to_string(::getpid()))) {
    std::filesystem::create_directories(dir_);
  }
  ~ImageDir() { std::filesystem::remove_all(dir_); }
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }

 private:
  std::filesystem::path dir_;
};

// The barcode drawn through the Windows environment on a 300-dpi Letter raster, half an
// inch in from the top-left corner (the quiet zone), written as PNG.
inline bool DrawnPng(qvBarcode& barcode, const std::string& path) {
  const HDC raster = qvCreateRasterDC(300, 1);
  {
    qvGfxMsEnv env(raster, 0, 0);
    qvGfxDriver* driver = env.DriverAttach();
    driver->PushOffset(1, qvCoordPair(qvUnitSpan(qvUnitSpan::UnitInch, 36000), qvUnitSpan(qvUnitSpan::UnitInch, 36000)));
    barcode.GfxDraw(env);
    driver->PopOffset();
    env.DriverDetach();
  }
  const bool written = qvWriteRasterPng(raster, path.c_str()) != 0;
  DeleteDC(raster);
  return written;
}

inline void CheckModules(const ClassCase& c, qvBarcode& barcode, long narrow, const std::string& where) {
  const std::vector<FilledBar> fills = RecordedFills(barcode);
  ASSERT_FALSE(fills.empty()) << where;
  if (!c.modules.empty()) { EXPECT_EQ(ModulesOf(fills, narrow), c.modules) << where; }
  const ZintReference& z = c.zint;
  if (z.args.empty()) return;
  const std::vector<std::string> rows = barcode_test::ZintRowsOf(z.args, z.data);
  ASSERT_FALSE(rows.empty()) << where;
  if (z.postal) {
    ASSERT_GE(rows.size(), 2u) << where;
    EXPECT_EQ(PostalRows(fills), (std::vector<std::string>{rows[0], rows[1]})) << where;
    return;
  }
  std::string mine = WideAs(ModulesOf(fills, narrow), z.wide);
  std::string theirs = rows[0];
  if (z.trim) mine = Trim(mine), theirs = Trim(theirs);
  EXPECT_EQ(Middle(mine, z.skipStart, z.skipStop), Middle(theirs, z.zintSkipStart, z.zintSkipStop)) << where;
}

inline void CheckDecoded(const ClassCase& c, qvBarcode& barcode, const ImageDir& dir, std::size_t i) {
  const std::string where = std::string(c.name) + " case " + std::to_string(i);
  const std::string png = dir.Path("case" + std::to_string(i) + ".png");
  ASSERT_TRUE(DrawnPng(barcode, png)) << where;
  EXPECT_EQ(barcode_test::Zbar(png, c.zbarOptions), c.zbar) << where;
  const barcode_test::Reading r = barcode_test::ZXingRead(png, {"-noscale"});
  EXPECT_EQ(r.count("Text") ? r.at("Text") : "", c.zxing.empty() ? "" : "\"" + c.zxing + "\"") << where;
  if (!c.zxingId.empty()) {
    EXPECT_EQ(r.count("Identifier") ? r.at("Identifier") : "", c.zxingId) << where;
  }
}

// The narrow width of a varying-width class: its width table's entry i, in units.
using NarrowWidth = std::function<long(qvBarcode&)>;
inline NarrowWidth WidthEntry(unsigned i) {
  return [i](qvBarcode& b) { return static_cast<long>(static_cast<qvBcVarWidth&>(b).BarWidth(i).ValueAsUnit(qvUnitSpan::UnitInch)); };
}

// Every check of every case; narrow gives the class's module width (units) in a case.
inline void CheckCases(const std::vector<ClassCase>& cases, const NarrowWidth& narrow) {
  const ImageDir dir;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const ClassCase& c = cases[i];
    const std::string where = std::string(c.name) + " case " + std::to_string(i);
    const std::unique_ptr<qvBarcode> barcode = c.make(Q(c.data));
    EXPECT_EQ(qvbc::StreamText(*barcode->TextField()), c.valid) << where;
    EXPECT_EQ(qvbc::StreamText(*barcode->Field()), c.data) << where << ": the data is kept";
    EXPECT_EQ(barcode->Width().ValueAsUnit(qvUnitSpan::UnitInch), c.width) << where;
    const int32_t text = barcode->TextHeight().ValueAsUnit(qvUnitSpan::UnitInch);
    if (c.textHalves > 0) { EXPECT_GT(text, 0) << where << ": the text has a height"; }
    EXPECT_EQ(barcode->Height().ValueAsUnit(qvUnitSpan::UnitInch), c.barHeight + c.textHalves * text / 2) << where;
    const bool prints = c.textHalves > 0 || c.digits;
    EXPECT_EQ(RecordedText(*barcode), Printable(!c.shown.empty() ? c.shown : prints ? c.valid : u"")) << where;
    CheckModules(c, *barcode, narrow ? narrow(*barcode) : 0, where);
    if (c.decode) CheckDecoded(c, *barcode, dir, i);
  }
}

}  // namespace barcode_class_test
