// The font and the width of each one-byte character in a form font, kept from one layout
// to the next. Line breaking asks for both at every character of every field; a form's
// values use a few dozen characters in a few fonts, so nearly every answer was given
// before.
//
// An answer stands while everything that decided it stands, which is checked rather than
// assumed: at the start of each layout the job's part (the data's and the input's symbol
// sets, UTF-8 text conversion, the output language, the copy option of conversions,
// whether the form has override sets, the clears of the font choices remembered per form,
// the symbol sets' epoch), and at a font's first use in a layout the font's part (whether
// it exists, its symbol set, character width and width table by value, the set its widths
// are measured in). A difference forgets the answers it touches. A font with width
// ranges keeps its answers for one layout only (the ranges are not compared). Choices of
// a font that GetFontForChar cannot repeat without a message are never kept.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

class LayoutCharMemo {
 public:
  // One layout's use of the memo.
  LayoutCharMemo();
  LayoutCharMemo(const LayoutCharMemo&) = delete;
  LayoutCharMemo& operator=(const LayoutCharMemo&) = delete;

  // As GetFontForChar(font, text).
  int FontFor(int font, std::string_view text);
  // Whether the last FontFor would give the same font again without a message.
  bool FontRepeats() const { return fontRepeats_; }
  // As MeasureChar(text, font), the shift state it leaves included.
  int Width(std::string_view text, int font);
  // True and the width of text in the font as Width gives it character by character (and
  // the shift state so left), when every character is of one byte, none a control
  // character (below 32), and, where fonts are chosen per character (autoFonts), printed in
  // the font itself; false, width untouched, for any other text and as soon as the width
  // passes limit. Reports nothing: a font choice not yet known is made as the general line
  // breaker would make it (FontForCharQuietly), so that a form loaded again, which forgets
  // the choices, still lays its values out here. (The answer is a flag and a width written
  // to the caller's place, not an optional: one composed in memory by stores of its parts
  // and read back whole stalls the processor on every field.)
  bool OneFontWidth(std::string_view text, int font, bool autoFonts, int64_t limit, int64_t& width);

 private:
  bool fontRepeats_ = true;
};
