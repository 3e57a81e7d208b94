/*
 * Turns the text numbers of a compiled form into integers; the form-number reader falls back on
 * the decimal one, while the font record reader walks a pointer along its record.
 */
#include "printagent/merge/mdf_format.h"

#include <cstdlib>

int32_t ParseMdfDecimal(const char* field, std::size_t width) {
  std::size_t i = 0;
  while (i < width && field[i] == ' ') ++i;
  bool negative = false;
  if (i < width && (field[i] == '-' || field[i] == '+')) negative = field[i++] == '-';
  int64_t v = 0;
  for (; i < width && field[i] >= '0' && field[i] <= '9'; ++i) {
    v = v * 10 + (field[i] - '0');
    if (v > INT32_MAX) v = INT32_MAX;  // a field wider than 10 digits cannot overflow
  }
  return static_cast<int32_t>(negative ? -v : v);
}

int32_t ParseMdfNumber(const char* field, std::size_t width) {
  const auto first = static_cast<unsigned char>(field[0]);
  if ((first & 0x80) == 0) return ParseMdfDecimal(field, width);
  uint32_t v = 0;
  // Up to 8 bytes are read whatever width says, stopping at the first non-hex character: byte B1,
  // then "F4" and a blank, gives 0x1F4 = 500.
  for (std::size_t i = 0; i < 8; ++i) {
    const int c = i == 0 ? (first & 0x7F) : static_cast<unsigned char>(field[i]);
    int d = 0;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
    else break;
    v = v * 16 + static_cast<uint32_t>(d);
  }
  return static_cast<int32_t>(v);
}

MdfFontNumbers ParseMdfFontRecord(const char* record) {
  int values[6] = {};
  char* p = const_cast<char*>(record + 9);  // only read
  // Each read moves p on; at the closing NUL it stays put and yields 0, so a short record leaves
  // zeros.
  for (int& v : values) v = static_cast<int>(MdfReadInteger(p));
  return MdfFontNumbers{values[1], values[2], values[3], values[4], values[5]};
}
