/*
 * Fills a text with printf-like fields, one argument at a time. The constructor copies plain text
 * into result_ up to the first field. Each << then reads that field with LoadFormat, appends its
 * value and calls FindNextFormat to copy on to the next one. Between calls position_ stands just
 * after the % of the next open field, or at the end of the text. Arguments must therefore come in
 * the order of the fields.
 */
#include <algorithm>
#include <cstdio>
#include <string>

#include "lib/core/qvformat.h"

namespace {

// The clamp bounds the size of the output and also keeps the digit loop from overflowing, since
// the next step is at most 1000 * 10 + 9.
constexpr uint32_t kMaxFieldWidth = 1000;  // widths and precisions above count as this

enum NumberKind { kNumSigned, kNumUnsigned, kNumHex };

// The printf conversion for field ("%", then digits and dots): an optional zero flag, the
// width, the precision (both clamped), then the length and the letter.
std::string PrintfFormat(const qvString& field, const char* tail) {
  bool zero = false, sawDot = false, sawWidth = false, sawPrecision = false;
  uint32_t width = 0, precision = 0;
  for (uint32_t i = 1; i < field.Length(); ++i) {
    char16_t c = field.Char(i);
    if (c == u'.') {
      if (sawDot) break;  // a second dot ends what printf could take
      sawDot = true;
      continue;
    }
    // Digits go to the width before the dot and to the precision after it. This name hides the
    // parameter for the rest of the loop body.
    uint32_t& field = sawDot ? precision : width;
    // Only zeros ahead of the first width digit are the flag; in %10 the zero belongs to the
    // width.
    if (!sawDot && !sawWidth && c == u'0') {
      zero = true;
      continue;
    }
    (sawDot ? sawPrecision : sawWidth) = true;
    field = std::min(kMaxFieldWidth, field * 10 + (c - u'0'));
  }
  std::string f = "%";
  if (zero) f += '0';
  if (sawWidth) f += std::to_string(width);
  // A dot without digits means precision 0, as printf has it.
  if (sawDot) f += "." + std::to_string(sawPrecision ? precision : 0);
  f += tail;
  return f;
}

template <class V>
qvString Printed(const std::string& format, V v) {
  // The first call only measures. The second needs one byte more for the terminator, which the
  // resize then cuts off.
  int n = std::snprintf(nullptr, 0, format.c_str(), v);
  if (n <= 0) return qvString();
  std::string out(static_cast<size_t>(n) + 1, '\0');
  std::snprintf(out.data(), out.size(), format.c_str(), v);
  out.resize(static_cast<size_t>(n));
  return qvString(out.c_str());
}

}  // namespace

qvFormat::qvFormat(uint16_t id) : id_(id) {
  source_.LoadResource(id);
  FindNextFormat();
}

qvFormat::qvFormat(const qvString& text) : source_(text) { FindNextFormat(); }

void qvFormat::FindNextFormat() {
  const uint32_t n = source_.Length();
  while (position_ < n) {
    if (source_.Char(position_) == u'%') {
      ++position_;
      // For %% the first sign is skipped and the second is copied below, so "100%% of %d" yields
      // "100% of " and stops at the d. A single % at the very end is dropped.
      if (position_ < n && source_.Char(position_) != u'%') return;
      if (position_ >= n) return;
    }
    result_ += source_.Char(position_);
    ++position_;
  }
}

// Expects position_ just after a %. At the end of the text it gives a bare % and conversion 0, so
// an argument beyond the last field is still appended in its default form.
void qvFormat::LoadFormat(qvString& field, char16_t& conversion) {
  field = u"%";
  const uint32_t n = source_.Length();
  while (position_ < n) {
    char16_t c = source_.Char(position_);
    if (c != u'.' && (c < u'0' || c > u'9')) break;
    field += c;
    ++position_;
  }
  // The l is skipped because the argument's C++ type decides the length, so %ld and %d act alike.
  if (position_ < n && source_.Char(position_) == u'l') ++position_;
  conversion = position_ < n ? source_.Char(position_) : 0;
  if (position_ < n) ++position_;
}

// Only one of the two values is used: sv for kNumSigned, uv for the other kinds.
void qvFormat::AppendNumber(const qvString& field, const char* length, long long sv, unsigned long long uv, int kind) {
  std::string tail = std::string(length) + (kind == kNumSigned ? "d" : kind == kNumUnsigned ? "u" : "X");
  std::string f = PrintfFormat(field, tail.c_str());
  result_ += kind == kNumSigned ? Printed(f, sv) : Printed(f, uv);
}

// The field's letter plays no part here: a double is printed in fixed notation with the given
// width and precision.
void qvFormat::AppendDouble(const qvString& field, double v) { result_ += Printed(PrintfFormat(field, "lf"), v); }

void qvFormat::FormatSigned(long long v) {
  qvString field;
  char16_t conv = 0;
  LoadFormat(field, conv);
  // Under c the value is one UTF-16 unit. Under x it is first cut to 32 bits, so -1 gives FFFFFFFF
  // and not sixteen digits.
  if (conv == u'c') result_ += static_cast<char16_t>(v);
  else if (conv == u'x') AppendNumber(field, "ll", 0, static_cast<uint32_t>(v), kNumHex);
  else AppendNumber(field, "ll", v, 0, kNumSigned);
  FindNextFormat();
}

// Unlike the signed form, x keeps all 64 bits here.
void qvFormat::FormatUnsigned(unsigned long long v) {
  qvString field;
  char16_t conv = 0;
  LoadFormat(field, conv);
  if (conv == u'c') result_ += static_cast<char16_t>(v);
  else AppendNumber(field, "ll", 0, v, conv == u'x' ? kNumHex : kNumUnsigned);
  FindNextFormat();
}

void qvFormat::FormatText(const qvString& s) {
  qvString field;
  char16_t conv = 0;
  // The field is read to move past it; its width and precision do not change the text.
  LoadFormat(field, conv);
  result_ += s;
  FindNextFormat();
}

// A char is a number under d and x, else one character (its byte value: widening it with
// its sign would turn every byte above 0x7F into a unit near U+FFFF).
qvFormat& qvFormat::operator<<(char v) {
  qvString field;
  char16_t conv = 0;
  LoadFormat(field, conv);
  if (conv == u'd') AppendNumber(field, "", static_cast<signed char>(v), 0, kNumSigned);
  else if (conv == u'x') AppendNumber(field, "", 0, static_cast<uint32_t>(static_cast<signed char>(v)), kNumHex);
  else result_ += static_cast<char16_t>(static_cast<unsigned char>(v));
  FindNextFormat();
  return *this;
}

qvFormat& qvFormat::operator<<(unsigned char v) {
  qvString field;
  char16_t conv = 0;
  LoadFormat(field, conv);
  if (conv == u'd' || conv == u'x') AppendNumber(field, "", 0, v, conv == u'x' ? kNumHex : kNumUnsigned);
  else result_ += static_cast<char16_t>(v);
  FindNextFormat();
  return *this;
}

// A text under d and x gives its address as a number, as the C heritage of the format has it.
qvFormat& qvFormat::operator<<(const char* v) {
  qvString field;
  char16_t conv = 0;
  LoadFormat(field, conv);
  if (conv == u'd' || conv == u'x')
    AppendNumber(field, "ll", 0, reinterpret_cast<uintptr_t>(v), conv == u'x' ? kNumHex : kNumUnsigned);
  else if (v) result_ += qvString(v);
  // Runs even when a null pointer added nothing, so the next argument meets the next field.
  FindNextFormat();
  return *this;
}

qvFormat& qvFormat::operator<<(const unsigned char* v) { return *this << reinterpret_cast<const char*>(v); }
// The integer overloads widen to 64 bits by signedness and share two helpers; the comma returns
// the object for chaining.
qvFormat& qvFormat::operator<<(int v) { return FormatSigned(v), *this; }
qvFormat& qvFormat::operator<<(unsigned int v) { return FormatUnsigned(v), *this; }
qvFormat& qvFormat::operator<<(short v) { return FormatSigned(v), *this; }
qvFormat& qvFormat::operator<<(unsigned short v) { return FormatUnsigned(v), *this; }
qvFormat& qvFormat::operator<<(long v) { return FormatSigned(v), *this; }
qvFormat& qvFormat::operator<<(unsigned long v) { return FormatUnsigned(v), *this; }
qvFormat& qvFormat::operator<<(const float& v) { return *this << static_cast<double>(v); }

qvFormat& qvFormat::operator<<(const double& v) {
  qvString field;
  char16_t conv = 0;
  LoadFormat(field, conv);
  AppendDouble(field, v);
  FindNextFormat();
  return *this;
}

qvFormat& qvFormat::operator<<(const qvString& v) {
  FormatText(v);
  return *this;
}
