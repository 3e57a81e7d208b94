// Text measurement: the width in dots of a character, a run and a string in a form font,
// after converting the character from the data's symbol set into the font's; width
// ranges built from a device's width table; and the choice of another form font for a
// character that the requested font cannot show, with a cache of 512 choices.
//
// Widths come only from the compiled form's font definitions (the job state's regular
// fonts): the per-character width table for codes 32 and up, the width ranges, or the
// font's one character width. No system font is consulted.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "runtime/symset.h"

struct WidthRange {
  int32_t first = 0;
  int32_t last = 0;
  int32_t width = 0;
};

// The width ranges of a font and the symbol set their codes are meant in. The ranges
// cover codes 0 up without a gap, so the width of a code is also read from byCode.
struct FontWidthRanges {
  std::vector<WidthRange> ranges;
  std::vector<int32_t> byCode;
  SymSetId symbolSet = kSymSetNone;
};

// The symbol-set lists of the loaded form, each ended by -1: the override sets (120 to
// 139) and every other set that the form's fonts use. None before a form's lists are
// built.
struct FormSymbolSetLists {
  std::optional<std::vector<SymSetId>> overrideSets;
  std::optional<std::vector<SymSetId>> fontSets;
};
FormSymbolSetLists& FormFontSymbolSets();

// Width of the character at the start of text, read in the field symbol set.
int MeasureChar(std::string_view text, int font);
// Width of the character at the start of text, read in symbol set dataSet.
int GetCharWidth(std::string_view text, int font, SymSetId dataSet);
// Width of the range holding the (converted) character's code; 0 when none.
int GetRangeWidth(std::string_view converted, int font);
// Compresses widths[0..count-1] (codes 0 up) into ranges for the font. 0, or -1 with
// message -4.
int BuildWidthRanges(const int32_t* widths, int count, SymSetId symbolSet, int font);
// The ranges of a font, or null.
const FontWidthRanges* GetWidthRanges(int font);
// Drops every font's ranges (a new form).
void ClearWidthRanges();

int MeasureString(std::string_view text, int font);
int MeasureRun(std::string_view text, std::size_t length, int font);

// Whether the character measured last was double-byte in its font's symbol set.
void SetShiftState(bool doubleByte);
bool GetShiftState();

// The font that prints the character at the start of text (see the cache above).
int GetFontForChar(int font, std::string_view text);
// The same; repeatable tells whether asking again gives the same font without a message,
// as when the choice is in the cache.
int GetFontForChar(int font, std::string_view text, bool& repeatable);
// The font GetFontForChar gives when it is known without a search (nothing to choose, or
// a choice remembered): asking for it reports nothing and remembers nothing. None when a
// search would have to run.
std::optional<int> KnownFontForChar(int font, std::string_view text);
// The font GetFontForChar gives when that needs no message: known, or found by a search
// that is remembered as GetFontForChar remembers it (while the cache has room). None,
// with nothing reported or remembered, when no font prints the character or the cache is
// full: GetFontForChar then asks again and reports as before.
std::optional<int> FontForCharQuietly(int font, std::string_view text);
void ClearCharFontCache();
// Counts ClearCharFontCache: a font KnownFontForChar gave stands while this count, the
// font and the data's set stay as they are.
uint64_t CharFontChoicesCleared();
// Counts the choices a later form's load must make anew: the reports that no font prints
// a character (-391, -392), and the choices of a font that prints the character only
// through the PDF form's encoding (a PDF font's text is given in the set its encoding
// shows, which can hold characters that no font's own set holds). Only characters that
// the set a font's text is given in cannot show are reported.
uint64_t NoFontForCharReports();
