/*
 * Turns an enhanced metafile into lines of text that a test can compare. EmfListing copies the
 * picture's bits into a buffer and walks them by the type and byte size that open a record,
 * reading the 32-bit fields through At. Common records go through a table of layouts, while
 * polygons, fonts, clips, text and blits have branches of their own. EmfLines then narrows a
 * finished listing to the record names a test cares about.
 */
#include "lib/graphics/testing/emf_listing.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>

namespace {

// Copies the bytes out because an offset in the buffer need not suit an integer's alignment. A
// field that would pass the end reads as 0: with 10 bytes, offset 6 is read and offset 7 gives 0.
int32_t At(const std::vector<uint8_t>& b, std::size_t o) {
  if (o + 4 > b.size()) return 0;
  uint32_t v;
  std::memcpy(&v, &b[o], 4);
  return static_cast<int32_t>(v);
}

// Keeps the low 24 bits, so the top byte of a colour value never shows: 255 becomes 0x0000FF.
std::string Hex(int32_t v) {
  char s[16];
  std::snprintf(s, sizeof s, "0x%06X", static_cast<unsigned>(v) & 0xFFFFFFu);
  return s;
}

}  // namespace

std::vector<std::string> EmfListing(HMETAFILE picture) {
  // The call with a null buffer answers the size needed; the second call fills the buffer.
  std::vector<uint8_t> b(GetEnhMetaFileBits(picture, 0, nullptr));
  GetEnhMetaFileBits(picture, static_cast<UINT>(b.size()), b.data());
  // Record type: name and how many 32-bit values follow (-1: special), colour positions.
  struct Layout {
    const char* name;
    int values;
    // Counted from 0 after the type and size: CREATEPEN has 4, so its fifth value is printed in
    // hex and the four before it in decimal.
    int colourAt;  // index of a colour among the values, -1 none
  };
  static const std::map<uint32_t, Layout> layouts = {
      {13, {"SETBRUSHORGEX", 2, -1}},   {18, {"SETBKMODE", 1, -1}},       {19, {"SETPOLYFILLMODE", 1, -1}},
      {22, {"SETTEXTALIGN", 1, -1}},    {24, {"SETTEXTCOLOR", 1, 0}},     {25, {"SETBKCOLOR", 1, 0}},
      {27, {"MOVETOEX", 2, -1}},        {54, {"LINETO", 2, -1}},          {33, {"SAVEDC", 0, -1}},
      {34, {"RESTOREDC", 1, -1}},       {37, {"SELECTOBJECT", 1, -1}},    {40, {"DELETEOBJECT", 1, -1}},
      {38, {"CREATEPEN", 5, 4}},        {39, {"CREATEBRUSHINDIRECT", 4, 2}}, {42, {"ELLIPSE", 4, -1}},
      {43, {"RECTANGLE", 4, -1}},       {44, {"ROUNDRECT", 6, -1}},       {45, {"ARC", 8, -1}},
      {17, {"SETMAPMODE", 1, -1}},      {21, {"SETSTRETCHBLTMODE", 1, -1}},
      {9, {"SETWINDOWEXTEX", 2, -1}},   {10, {"SETWINDOWORGEX", 2, -1}},  {11, {"SETVIEWPORTEXTEX", 2, -1}},
      {12, {"SETVIEWPORTORGEX", 2, -1}},
  };
  std::vector<std::string> out;
  for (std::size_t at = 0; at + 8 <= b.size();) {
    const auto type = static_cast<uint32_t>(At(b, at));
    const auto size = static_cast<uint32_t>(At(b, at + 4));
    // A size below 8 cannot cover its own type and size, and a size of 0 would keep the loop on
    // the same record for ever. A record that passes the end of the buffer also stops the walk;
    // the lines gathered so far are still returned.
    if (size < 8 || at + size > b.size()) break;
    std::string line;
    if (auto it = layouts.find(type); it != layouts.end()) {
      line = it->second.name;
      for (int i = 0; i < it->second.values; ++i) {
        const int32_t v = At(b, at + 8 + 4 * static_cast<std::size_t>(i));
        // The high bit marks a stock object rather than an index in the picture's own object
        // table: 0x80000005 is listed as stock5, and 5 as plain 5.
        if (type == 37 || type == 40) line += (v & 0x80000000) != 0 ? " stock" + std::to_string(v & 0x7FFFFFFF) : " " + std::to_string(v);
        else line += " " + (i == it->second.colourAt ? Hex(v) : std::to_string(v));
      }
    } else if (type == 3 || type == 4) {
      // POLYGON, POLYLINE: bounds, count, points
      const int32_t n = At(b, at + 24);
      line = type == 3 ? "POLYGON" : "POLYLINE";
      // Bounded by the record's size as well as its count: a record of 44 bytes that claims 5
      // points lists 2, since the third would need 52 bytes.
      for (int32_t i = 0; i < n && at + 28 + 8 * static_cast<std::size_t>(i) + 8 <= at + size; ++i)
        line += " " + std::to_string(At(b, at + 28 + 8 * static_cast<std::size_t>(i))) + "," +
                std::to_string(At(b, at + 32 + 8 * static_cast<std::size_t>(i)));
    } else if (type == 82) {
      // EXTCREATEFONTINDIRECTW: index, height, width, escapement, orientation, weight, face
      line = "FONT " + std::to_string(At(b, at + 8)) + " height " + std::to_string(At(b, at + 12)) + " escapement " +
             std::to_string(At(b, at + 20)) + " orientation " + std::to_string(At(b, at + 24)) + " weight " +
             std::to_string(At(b, at + 28)) + " charset " + std::to_string(b[at + 35]) + " out " + std::to_string(b[at + 36]) +
             " clip " + std::to_string(b[at + 37]) + " pitch " + std::to_string(b[at + 39]) + " face ";
      // The face is up to 32 two-byte units; the low byte of each becomes a character, and the
      // first zero low byte ends the name.
      for (std::size_t i = 0; i < 32 && b[at + 40 + 2 * i] != 0; ++i) line += static_cast<char>(b[at + 40 + 2 * i]);
    } else if (type == 75) {
      // EXTSELECTCLIPRGN: size, mode, then the rectangles
      const int32_t cb = At(b, at + 8);
      // With a region size of 0 no region data follows the mode, so the count is given as 0
      // instead of being read from bytes that belong to the next record.
      line = "CLIP mode " + std::to_string(At(b, at + 12)) + " rects " + std::to_string(cb == 0 ? 0 : At(b, at + 24));
    } else if (type == 84) {
      // EXTTEXTOUTW: reference point and characters
      const int32_t n = At(b, at + 44), off = At(b, at + 48);
      // The offset of the characters counts from the start of the record, not from the field that
      // holds it.
      line = "TEXT " + std::to_string(At(b, at + 36)) + " " + std::to_string(At(b, at + 40)) + " \"";
      for (int32_t i = 0; i < n; ++i) {
        const uint16_t c = static_cast<uint16_t>(b[at + static_cast<std::size_t>(off) + 2 * static_cast<std::size_t>(i)] |
                                                 b[at + static_cast<std::size_t>(off) + 2 * static_cast<std::size_t>(i) + 1] << 8);
        line += c < 0x80 ? std::string(1, static_cast<char>(c)) : "\\u" + std::to_string(c);
      }
      line += "\"";
    } else if (type == 76) {
      // Lists the destination's x, y, width and height; the raster operation and any source are
      // left out of the line.
      line = "PATBLT " + std::to_string(At(b, at + 24)) + " " + std::to_string(At(b, at + 28)) + " " +
             std::to_string(At(b, at + 32)) + " " + std::to_string(At(b, at + 36));
    } else if (type != 1 && type != 14) {
      // A type without a layout still gets a line with its number, so an unexpected record shows
      // up in a comparison. Types 1 and 14 leave the line empty and are dropped below.
      line = "RECORD " + std::to_string(type);
    }
    if (!line.empty()) out.push_back(line);
    at += size;
  }
  return out;
}

// Keeps the listing's order. A name must match the whole first word: RECT does not pick a line
// starting RECTANGLE. The break adds a line once even if names holds its name twice.
std::vector<std::string> EmfLines(const std::vector<std::string>& listing, std::initializer_list<const char*> names) {
  std::vector<std::string> out;
  for (const std::string& l : listing)
    for (const char* n : names)
      if (l.compare(0, std::strlen(n), n) == 0 && (l.size() == std::strlen(n) || l[std::strlen(n)] == ' ')) {
        out.push_back(l);
        break;
      }
  return out;
}
