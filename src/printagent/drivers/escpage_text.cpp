// ESC/Page text strings. The commands (GS is 0x1D):
//
//   GS <angle> roF       character rotation for the text that follows
//   GS <width> wmF       the advance of the full-width characters that follow
//   (the cursor moves are the form's, MoveCursor)
//
// With an Asian font, single-byte characters go out as their full-width JIS X 0208
// forms, two bytes each, at the font's character width; double-byte characters are
// taken from Shift-JIS to JIS X 0208 and advance twice that width.
#include "printagent/drivers/escpage_text.h"

#include <utility>

#include "printagent/drivers/device_text.h"
#include "printagent/drivers/output_writer.h"
#include "printagent/drivers/text_output.h"
#include "printagent/merge/jobstate.h"
#include "runtime/symset.h"
#include "runtime/symset_translation.h"

namespace drivers {

namespace {

const FontDef* CurrentFontDef() {
  const JobState& j = Job();
  if (j.currentFont < 0 || static_cast<std::size_t>(j.currentFont) >= j.regularFonts.size()) return nullptr;
  return &j.regularFonts[static_cast<std::size_t>(j.currentFont)];
}
int FontCharWidth() {
  const FontDef* f = CurrentFontDef();
  return f != nullptr ? f->charWidth : 0;
}

void WidthCommand(int width) {
  std::string cmd = "\x1d";
  AppendInt(cmd, width);
  cmd += "wmF";
  WriteOutputText(cmd);
}

// JIS X 0201 punctuation and half-width katakana with their full-width forms.
constexpr std::pair<unsigned char, uint16_t> kFullWidth[] = {
    {'!', 0x212A},  {'"', 0x2149},  {'#', 0x2174},  {'$', 0x2170},  {'%', 0x2173},  {'&', 0x2175},
    {'\'', 0x2147}, {'(', 0x214A},  {')', 0x214B},  {'*', 0x2176},  {'+', 0x215C},  {',', 0x2124},
    {'-', 0x215D},  {'.', 0x2125},  {'/', 0x213F},  {':', 0x2127},  {';', 0x2128},  {'<', 0x2163},
    {'=', 0x2161},  {'>', 0x2164},  {'?', 0x2129},  {'@', 0x2177},  {'[', 0x214E},  {'\\', 0x216F},
    {']', 0x214F},  {'^', 0x2130},  {'_', 0x2132},  {'`', 0x212E},  {'{', 0x2150},  {'|', 0x2143},
    {'}', 0x2151},  {'~', 0x2131},
    // Half-width katakana 0xA1 to 0xDF.
    {0xA1, 0x2123}, {0xA2, 0x2156}, {0xA3, 0x2157}, {0xA4, 0x2122}, {0xA5, 0x2126}, {0xA6, 0x2572},
    {0xA7, 0x2521}, {0xA8, 0x2523}, {0xA9, 0x2525}, {0xAA, 0x2527}, {0xAB, 0x2529}, {0xAC, 0x2563},
    {0xAD, 0x2565}, {0xAE, 0x2567}, {0xAF, 0x2543}, {0xB0, 0x213C}, {0xB1, 0x2522}, {0xB2, 0x2524},
    {0xB3, 0x2526}, {0xB4, 0x2528}, {0xB5, 0x252A}, {0xB6, 0x252B}, {0xB7, 0x252D}, {0xB8, 0x252F},
    {0xB9, 0x2531}, {0xBA, 0x2533}, {0xBB, 0x2535}, {0xBC, 0x2537}, {0xBD, 0x2539}, {0xBE, 0x253B},
    {0xBF, 0x253D}, {0xC0, 0x253F}, {0xC1, 0x2541}, {0xC2, 0x2544}, {0xC3, 0x2546}, {0xC4, 0x2548},
    {0xC5, 0x254A}, {0xC6, 0x254B}, {0xC7, 0x254C}, {0xC8, 0x254D}, {0xC9, 0x254E}, {0xCA, 0x254F},
    {0xCB, 0x2552}, {0xCC, 0x2555}, {0xCD, 0x2558}, {0xCE, 0x255B}, {0xCF, 0x255E}, {0xD0, 0x255F},
    {0xD1, 0x2560}, {0xD2, 0x2561}, {0xD3, 0x2562}, {0xD4, 0x2564}, {0xD5, 0x2566}, {0xD6, 0x2568},
    {0xD7, 0x2569}, {0xD8, 0x256A}, {0xD9, 0x256B}, {0xDA, 0x256C}, {0xDB, 0x256D}, {0xDC, 0x256F},
    {0xDD, 0x2573}, {0xDE, 0x212B}, {0xDF, 0x212C},
};

}  // namespace

uint16_t SingleToDoubleByte(unsigned char c) {
  if (c >= '0' && c <= '9') return static_cast<uint16_t>(0x2330 + (c - '0'));
  if (c >= 'A' && c <= 'Z') return static_cast<uint16_t>(0x2341 + (c - 'A'));
  if (c >= 'a' && c <= 'z') return static_cast<uint16_t>(0x2361 + (c - 'a'));
  for (const auto& [single, full] : kFullWidth)
    if (single == c) return full;
  return 0x2320;
}

void ConvertDoubleByteChar(char* pair) {
  const uint16_t sjis = static_cast<uint16_t>((static_cast<uint8_t>(pair[0]) << 8) | static_cast<uint8_t>(pair[1]));
  const uint16_t jis = SymSetShiftJISCodeToJIS(sjis);
  pair[0] = static_cast<char>(jis >> 8);
  pair[1] = static_cast<char>(jis & 0xFF);
}

void AdvanceByRotation(int& x, int& y, int width, int rotation) {
  switch (rotation) {
    case 90: y -= width; break;
    case 180: x -= width; break;
    case 270: y += width; break;
    default: break;
  }
}

int ESCPageWritePerCharFixed(const char* text, std::size_t length, int& x, int& y, int width, int rotation,
                             int bytesPerChar) {
  const std::size_t step = bytesPerChar == 2 ? 2 : 1;
  for (std::size_t i = 0; i + step <= length; i += step) {
    MoveCursor(x, y, Job().currentFont);
    WriteOutput(text + i, step);
    AdvanceByRotation(x, y, width, rotation);
  }
  return 0;
}

int ESCPageWritePerCharWidths(const char* text, std::size_t length, int x, int y, int rotation) {
  const FontDef* f = CurrentFontDef();
  for (std::size_t i = 0; i < length; ++i) {
    const int c = static_cast<unsigned char>(text[i]);
    MoveCursor(x, y, Job().currentFont);
    WriteOutput(text + i, 1);
    // A character outside the width table advances by the font's character width.
    const bool listed = f != nullptr && c >= 32 && static_cast<std::size_t>(c - 32) < f->widths.size();
    AdvanceByRotation(x, y, listed ? f->widths[static_cast<std::size_t>(c - 32)] : FontCharWidth(), rotation);
  }
  return 0;
}

int ESCPageWriteText(const char* text, std::size_t length, int rotation, int x, int y) {
  if (rotation == 0) {
    MoveCursor(x, y, Job().currentFont);
    WriteOutput(text, length);
    return 0;
  }
  const FontDef* f = CurrentFontDef();
  if (f != nullptr && !f->widths.empty()) return ESCPageWritePerCharWidths(text, length, x, y, rotation);
  return ESCPageWritePerCharFixed(text, length, x, y, FontCharWidth(), rotation, 1);
}

int ESCPageWriteSingleByteRun(const char* text, std::size_t count, int rotation, int& x, int& y) {
  std::string mapped;
  mapped.reserve(count * 2);
  for (std::size_t i = 0; i < count; ++i) {
    const uint16_t code = SingleToDoubleByte(static_cast<unsigned char>(text[i]));
    mapped += static_cast<char>(code >> 8);
    mapped += static_cast<char>(code & 0xFF);
  }
  const int width = FontCharWidth();
  WidthCommand(width);
  if (rotation != 0) return ESCPageWritePerCharFixed(mapped.data(), mapped.size(), x, y, width, rotation, 2);
  WriteOutputText(mapped);
  return 0;
}

int ESCPageWriteDoubleByteRun(const char* text, std::size_t count, int rotation, int& x, int& y) {
  const int width = 2 * FontCharWidth();
  WidthCommand(width);
  if (rotation != 0) return ESCPageWritePerCharFixed(text, count, x, y, width, rotation, 2);
  WriteOutput(text, count);
  return 0;
}

int ESCPageWriteMixedText(char* text, std::size_t length, int symbolSet, int rotation, int x, int y, bool skipMove) {
  if (rotation == 0 && !skipMove) MoveCursor(x, y, Job().currentFont);
  std::size_t start = 0;
  bool doubleRun = false;
  auto flush = [&](std::size_t end) {
    if (end <= start) return 0;
    return doubleRun ? ESCPageWriteDoubleByteRun(text + start, end - start, rotation, x, y)
                     : ESCPageWriteSingleByteRun(text + start, end - start, rotation, x, y);
  };
  std::size_t i = 0;
  while (i < length) {
    const bool lead = SymSetIsLeadByte(symbolSet, static_cast<unsigned char>(text[i]));
    if (lead && i + 1 >= length) break;  // a lead byte without its second byte ends the text
    if (lead != doubleRun) {
      if (int r = flush(i); r < 0) return r;
      start = i;
      doubleRun = lead;
    }
    if (lead) {
      ConvertDoubleByteChar(text + i);
      i += 2;
    } else {
      ++i;
    }
  }
  // A pending double-byte run cut by a lone lead byte is not written.
  if (i < length && doubleRun) return 0;
  return flush(i);
}

int ESCPageOutputText(const char* text, std::size_t length, int x, int y, int rotation) {
  std::string cmd = "\x1d";
  AppendInt(cmd, rotation);
  cmd += "roF";
  WriteOutputText(cmd);
  const int set = FontSymbolSetOf(Job().currentFont);
  if (!SymSetIsAsian(set)) return ESCPageWriteText(text, length, rotation, x, y);
  std::string copy(text, length);
  return ESCPageWriteMixedText(copy.data(), length, set, rotation, x, y, false);
}

}  // namespace drivers
