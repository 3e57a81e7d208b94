/*
 * Builds a compiled form as one string, filling a 248-byte header in place while the body grows
 * and storing each section's offset in the header just before that section is appended.
 */
#include "printagent/merge/tests/mdf_builder.h"

#include <cstdio>
#include <cstring>

// For 248 the digits are 000000F8, and the first byte, '0' (0x30), becomes 0xB0.
std::string MdfHexNumber(uint32_t v) {
  char b[9];
  std::snprintf(b, sizeof b, "%08X", v);
  b[0] = static_cast<char>(b[0] | 0x80);
  return std::string(b, 8);
}

namespace {

// Text running past the end of rec lengthens it, which would shift whatever follows.
void Put(std::string& rec, std::size_t at, const std::string& text) { rec.replace(at, text.size(), text); }

std::string Decimal(int v, int width) {
  char b[32];
  std::snprintf(b, sizeof b, "%*d", width, v);
  return b;
}

}  // namespace

std::string BuildMdf(const MdfSpec& s) {
  std::string header(248, '\0');
  std::string body;  // everything after the header; offsets are 248 + position
  // Call before appending a section: with an empty body it gives 248, the first byte after the
  // header.
  auto here = [&] { return static_cast<uint32_t>(248 + body.size()); };
  Put(header, 0, s.magic);
  header[23] = static_cast<char>(s.scramble);
  Put(header, 24, Decimal(static_cast<int>(s.pages.size()), 4));
  Put(header, 156, Decimal(s.deviceType, 4));
  Put(header, 226, Decimal(s.xdpi, 6));
  Put(header, 232, Decimal(s.ydpi, 8));
  header[129] = '^';
  Put(header, 68, MdfHexNumber(here()));
  for (const MdfPageSpec& p : s.pages) body += MdfHexNumber(static_cast<uint32_t>(p.content.size())) + p.content;
  Put(header, 84, MdfHexNumber(here()));
  Put(header, 92, Decimal(static_cast<int>(s.fonts.size()), 4));
  for (const MdfFontSpec& f : s.fonts) {
    std::string rec(40, ' ');
    Put(rec, 9, f.numbers);
    body += rec + MdfHexNumber(static_cast<uint32_t>(f.download.size())) + f.download +
            MdfHexNumber(static_cast<uint32_t>(f.descriptor.size())) + f.descriptor;
  }
  Put(header, 76, MdfHexNumber(here()));
  for (const MdfPageSpec& p : s.pages) {
    body += MdfHexNumber(static_cast<uint32_t>(p.fields.size()));
    for (const MdfFieldSpec& f : p.fields) {
      std::string rec(60, '\0');
      Put(rec, 0, f.name);
      std::string nums = f.numbers;
      // Pads with blanks or cuts to 40, so the record stays 60 bytes.
      nums.resize(40, ' ');
      Put(rec, 20, nums);
      body += rec;
    }
  }
  // Without a library the offset at 240 stays eight zero bytes.
  if (s.library) {
    Put(header, 240, MdfHexNumber(here()));
    std::string rec(632, '\0');
    Put(rec, 192, s.icfName);
    body += rec;
  }
  return header + body;
}
