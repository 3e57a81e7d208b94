// The font and the width of each one-byte character of a layout, kept for that layout.
// Line breaking asks for both at every character, and for the font of the character
// before it; within one layout the fonts, their widths and the symbol sets stay as they
// are, so a character of one byte gets the same answers each time. A new layout starts a
// new generation instead of clearing the tables.
#pragma once

#include <cstdint>
#include <string_view>

class LayoutCharMemo {
 public:
  LayoutCharMemo();
  LayoutCharMemo(const LayoutCharMemo&) = delete;
  LayoutCharMemo& operator=(const LayoutCharMemo&) = delete;

  // As GetFontForChar(font, text).
  int FontFor(int font, std::string_view text);
  // Whether the last FontFor would give the same font again without a message.
  bool FontRepeats() const { return fontRepeats_; }
  // As MeasureChar(text, font), the shift state it leaves included.
  int Width(std::string_view text, int font);

 private:
  uint32_t generation_;
  bool fontRepeats_ = true;
};
