// The Windows printer's fonts: every scalable font of the font layer enumerated into a
// list when the document opens; font requests of the form and of the in-line commands
// (face, bold, italic, size, symbol set) are matched against it with a tolerant face
// comparison, a matched font becomes a form font, and its widths are measured for text
// layout. Output language 6 measures form fonts against these fonts; 20 keeps the
// widths stored in the form.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct FontInfo;
struct FontDef;

namespace winprint {

// Font type bits of an enumerated font.
inline constexpr int32_t kRasterFontType = 1;
inline constexpr int32_t kDeviceFontType = 2;
inline constexpr int32_t kTrueTypeFontType = 4;

// One enumerated font.
struct WindowsFontEntry {
  std::string face;  // at most 31 characters
  int32_t weight = 400;
  bool italic = false;
  int32_t charSet = 0;
  int32_t pitchAndFamily = 0;
  // Text metrics at the enumerated size, in device units.
  int32_t height = 0;
  int32_t ascent = 0;
  int32_t descent = 0;
  int32_t internalLeading = 0;
  int32_t externalLeading = 0;
  int32_t averageWidth = 0;
  int32_t fontType = 0;
  bool scalable = false;
  int32_t size = 0;  // tenths of a point
  bool singleSize = false;
  int32_t symbolSet = 0;  // of the character set, 0 when none
};

// What the device says of its fonts, remembered at enumeration.
struct FontDeviceCaps {
  bool rasterScalable = false;
  int32_t logPixelsX = 600;
  int32_t logPixelsY = 600;
};

// A font request: bold and italic -2 any, -1 or 1 yes, 0 no; size in tenths of a point;
// symbol set -1 or 103 for any.
struct FontRequest {
  std::string face;
  int32_t bold = -2;
  int32_t italic = -2;
  int32_t size = 0;
  int32_t symbolSet = -1;
};

struct WindowsFontList {
  std::vector<WindowsFontEntry> entries;
  FontDeviceCaps caps;
};

// Adds one enumerated font (face, metrics, type, character set filled in) to the list:
// vertical faces ("@") and fonts of exactly 72 points are left out; a raster font is
// scalable only when the device scales raster fonts; a font enumerated in a second size
// of the same face and style is no longer single-size. False when it was left out.
bool AddEnumeratedFont(WindowsFontList& list, WindowsFontEntry entry);

// The index of the best entry for the request, or -1: strict faces, then (unless
// exactOnly) strict with any bold and italic, relaxed faces, relaxed with any style.
int FindWindowsFont(const WindowsFontList& list, const FontRequest& request, bool exactOnly);

// The three shortenings of a face tried as prefixes: the last word cut to its first
// letter (X becomes E, Ex becomes X), the face cut at its last blank, its first four
// characters. Empty strings for those that do not apply.
std::vector<std::string> ShortenedFaces(std::string_view face);
// Faces equal without blanks, without a parenthesised tail, or without a trailing "ATT".
bool SimilarFaces(std::string_view a, std::string_view b);
// The size in tenths of a point of a font with this cell height and internal leading,
// rounded to half points.
int32_t FontSizeTenths(int32_t height, int32_t internalLeading, int32_t logPixelsY);

// The identifier of a form font named face (regular, then scalable, case ignored) with a
// positive identifier; otherwise a new one counting from 16777216.
int32_t GetWindowsFontId(std::string_view face);
void ResetWindowsFontIds();

// The device's fonts into the list of the open document (one trace line each); false
// when the device could not list them.
bool BuildWindowsFontList();
void FreeWindowsFontList();
// Finds the font for a form font description, registers it as a form font and gives its
// face; 0, or -1 when none matches or it cannot be registered.
int MatchWindowsFont(const FontInfo& description, bool exactOnly, std::string& faceOut);
// Appends a form font built from list entry index (regular tables, or the scalable ones
// for a scalable font); 1, 0 after message -4, -1 when its widths cannot be measured.
int RegisterWindowsFontAsFormFont(int index);
// Measures list entry index at size (tenths of a point) into def: 224 widths of codes 32
// to 255, or for symbol set 102 the width ranges of all 65536 codes of regular form font
// formFont; 0, or -1.
int LoadFontWidths(int index, int size, FontDef& def, int formFont, int symbolSet);
// Output language 6: the widths of the Windows font matching regular form font formFont;
// 0, or -1 when no font matches.
int LoadWindowsFontWidths(int formFont);
// The symbol set of every listed font.
void ListWindowsFontSymbolSets(std::vector<int32_t>& symbolSets);
// The request a form font description makes.
FontRequest RequestOf(const FontInfo& description);

}  // namespace winprint
