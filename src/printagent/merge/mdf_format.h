// The pieces of the compiled form format that every reader of it shares: the number
// fields, the sizes and field offsets of the header and the library record, the font
// table record and the scramble rule. No dependencies, so that an agent can read forms
// without linking the merge engine. The full layout is documented in form_loader.cpp.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>

inline constexpr std::size_t kMdfHeaderSize = 248;
inline constexpr std::size_t kMdfLibrarySize = 632;
inline constexpr std::size_t kMdfFontRecordSize = 40;

// Header fields (offsets into the 248-byte header).
inline constexpr std::size_t kMdfScrambleAt = 23;       // byte
inline constexpr std::size_t kMdfPageCountAt = 24;      // 4 decimal
inline constexpr std::size_t kMdfPageTableAt = 68;      // form number
inline constexpr std::size_t kMdfFieldSectionAt = 76;   // form number
inline constexpr std::size_t kMdfFontTableAt = 84;      // form number
inline constexpr std::size_t kMdfFontCountAt = 92;      // 4 decimal
inline constexpr std::size_t kMdfMultiAt = 134;         // 2 decimal
inline constexpr std::size_t kMdfBarcodeParamsAt = 148; // form number
inline constexpr std::size_t kMdfDeviceTypeAt = 156;    // 4 decimal
inline constexpr std::size_t kMdfDeviceFlagsAt = 160;   // 8 decimal
inline constexpr std::size_t kMdfDescriptionAt = 186;   // form number: the "IfD " block
inline constexpr std::size_t kMdfXdpiAt = 226;          // 6 decimal
inline constexpr std::size_t kMdfYdpiAt = 232;          // 8 decimal
inline constexpr std::size_t kMdfLibraryAt = 240;       // form number

// Library record fields (offsets into the 632-byte record).
inline constexpr std::size_t kMdfLibFieldDetailsOldAt = 32;
inline constexpr std::size_t kMdfLibFontNamesAt = 80;
inline constexpr std::size_t kMdfLibPageLayoutAt = 88;
inline constexpr std::size_t kMdfLibFieldDetailsNewAt = 364;

// A form number: decimal text when the top bit of the first byte is clear, else exactly
// 8 characters read as hexadecimal with that bit cleared. width is the field's width.
int32_t ParseMdfNumber(const char* field, std::size_t width = 8);
// Decimal text: leading blanks, an optional sign, the digits, never beyond width.
int32_t ParseMdfDecimal(const char* field, std::size_t width);

// The next blank-separated number of a record, as strtol (MdfReadInteger) or strtod
// (MdfReadReal) reads it from p, and p moved past it as they move it. The records hold
// small decimal integers one blank apart, which are read without the C library: a sign,
// at most 9 digits (exact in a long and a double) and a blank or a NUL behind them.
// Anything else (other white space, a fraction, an exponent, more digits, none) is read
// by the C library. Inline, as a form load reads nine numbers for each of its fields.
namespace mdf_detail {
// The common number of a record: its value, its sign and its end; false for any other.
[[gnu::always_inline]] inline bool SmallInteger(const char* p, long& value, bool& negative, char*& end) {
  while (*p == ' ') ++p;
  negative = false;
  if (*p == '-' || *p == '+') negative = *p++ == '-';
  const char* const digits = p;
  long v = 0;
  while (*p >= '0' && *p <= '9' && p - digits < 9) v = v * 10 + (*p++ - '0');
  if (p == digits || (*p != ' ' && *p != '\0')) return false;
  value = negative ? -v : v;
  end = const_cast<char*>(p);
  return true;
}
}  // namespace mdf_detail

[[gnu::always_inline]] inline long MdfReadInteger(char*& p) {
  long v = 0;
  bool negative = false;
  if (mdf_detail::SmallInteger(p, v, negative, p)) return v;
  return std::strtol(p, &p, 10);
}

[[gnu::always_inline]] inline double MdfReadReal(char*& p) {
  long v = 0;
  bool negative = false;
  // "-0" is the negative zero, as strtod reads it.
  if (mdf_detail::SmallInteger(p, v, negative, p)) return v == 0 && negative ? -0.0 : static_cast<double>(v);
  return std::strtod(p, &p);
}

// The numbers of a font table record: from offset 9, blank-separated, the first skipped.
struct MdfFontNumbers {
  int32_t height = 0;
  int32_t charWidth = 0;
  int32_t widthCount = 0;
  int32_t symbolSet = 0;
  int32_t flags = 0;
};
// record: the 40 bytes with a NUL behind them.
MdfFontNumbers ParseMdfFontRecord(const char* record);

// Only forms stored plain are read: the scrambling scheme is the form compiler's own.
inline bool MdfScrambleAccepted(unsigned char mode) { return mode == 0; }
