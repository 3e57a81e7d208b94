// qvStreamFile: fixed-width numbers (least significant byte first) and variable-length
// numbers (see stream_file.h).
#include "lib/platform/stream_file.h"

namespace {

// Turns integers into bytes and back on top of the stream's Read and Write. Variable-length
// numbers go out in groups of seven bits, highest first, with 0x80 set on each byte but the last;
// a signed number's last byte holds six bits and the sign in 0x40. The ReadNum overloads share
// ReadVariable and add their own range checks.
constexpr uint16_t kNumberTooLarge = 16650;
constexpr uint16_t kNumberCut = 16651;

}  // namespace

// bytes must be 1 to 4, the size of the buffer; 0x1234 in two bytes goes out as 34 12.
qvStreamFile& qvStreamFile::Fixed(uint32_t v, int bytes) {
  unsigned char b[4];
  for (int i = 0; i < bytes; ++i) b[i] = static_cast<unsigned char>(v >> (8 * i));
  Write(static_cast<const void*>(b), static_cast<uint32_t>(bytes));
  return *this;
}

// A short read is no error: the end-of-file flag tells.
uint32_t qvStreamFile::ReadFixed(int bytes) {
  // Zeroed so that bytes a short read does not deliver count as 0.
  unsigned char b[4] = {0, 0, 0, 0};
  Read(static_cast<void*>(b), static_cast<uint32_t>(bytes));
  uint32_t v = 0;
  for (int i = bytes; i-- > 0;) v = v << 8 | b[i];
  return v;
}

qvStreamFile& qvStreamFile::operator>>(int16_t& v) { return v = static_cast<int16_t>(ReadFixed(2)), *this; }
qvStreamFile& qvStreamFile::operator>>(uint16_t& v) { return v = static_cast<uint16_t>(ReadFixed(2)), *this; }
qvStreamFile& qvStreamFile::operator>>(int32_t& v) { return v = static_cast<int32_t>(ReadFixed(4)), *this; }
qvStreamFile& qvStreamFile::operator>>(uint32_t& v) { return v = ReadFixed(4), *this; }

// Filled from the back, as the lowest group comes last: 300 gives 82 2C. 32 bits need at most five
// bytes.
void qvStreamFile::WriteNum(uint32_t v) {
  unsigned char b[5];
  int n = 0;
  b[4] = v & 0x7F;
  for (v >>= 7, n = 1; v; v >>= 7, ++n) b[4 - n] = static_cast<unsigned char>(0x80 | (v & 0x7F));
  Write(static_cast<const void*>(b + 5 - n), static_cast<uint32_t>(n));
}

void qvStreamFile::WriteNum(int32_t v) {
  const bool negative = v < 0;
  // The complement of a negative number is stored, so INT32_MIN fits too: -1 is 40, and -100
  // becomes 99, written as 81 63.
  uint32_t m = negative ? ~static_cast<uint32_t>(v) : static_cast<uint32_t>(v);
  unsigned char b[6];
  b[5] = static_cast<unsigned char>((m & 0x3F) | (negative ? 0x40 : 0));
  int n = 1;
  for (m >>= 6; m; m >>= 7, ++n) b[5 - n] = static_cast<unsigned char>(0x80 | (m & 0x7F));
  Write(static_cast<const void*>(b + 6 - n), static_cast<uint32_t>(n));
}

// The magnitude is refused as soon as it passes 32 bits, so a run of continuation bytes
// ends early.
int64_t qvStreamFile::ReadVariable(int isSigned) {
  uint64_t acc = 0;
  for (;;) {
    unsigned char b = 0;
    if (!Read(&b)) Error(kNumberCut, 1, nullptr);
    if (b & 0x80) {
      acc = acc << 7 | (b & 0x7F);
    } else if (isSigned) {
      acc = acc << 6 | (b & 0x3F);
      // One limit serves both signs, since the complement of INT32_MAX is INT32_MIN.
      if (acc > INT32_MAX) Error(kNumberTooLarge, 1, nullptr);
      return (b & 0x40) ? ~static_cast<int64_t>(acc) : static_cast<int64_t>(acc);
    } else {
      acc = acc << 7 | b;
      if (acc > UINT32_MAX) Error(kNumberTooLarge, 1, nullptr);
      return static_cast<int64_t>(acc);
    }
    // Checked after each continuation byte, so that the next shift cannot overflow the 64 bits.
    if (acc > UINT32_MAX) Error(kNumberTooLarge, 1, nullptr);
  }
}

void qvStreamFile::ReadNum(uint32_t* v) { *v = static_cast<uint32_t>(ReadVariable(0)); }

void qvStreamFile::ReadNum(uint16_t* v) {
  const int64_t n = ReadVariable(0);
  *v = static_cast<uint16_t>(n);
  if (n > UINT16_MAX) Error(kNumberTooLarge, 1, nullptr);
}

void qvStreamFile::ReadNum(unsigned char* v) {
  const int64_t n = ReadVariable(0);
  *v = static_cast<unsigned char>(n);
  // The cut value is already stored when the error is raised: 300 leaves 44 in v.
  if (n > UINT8_MAX) Error(kNumberTooLarge, 1, nullptr);
}

void qvStreamFile::ReadNum(int32_t* v) { *v = static_cast<int32_t>(ReadVariable(1)); }

void qvStreamFile::ReadNum(int16_t* v) {
  const int64_t n = ReadVariable(1);
  *v = static_cast<int16_t>(n);
  if (n < INT16_MIN || n > INT16_MAX) Error(kNumberTooLarge, 1, nullptr);
}

void qvStreamFile::ReadNum(char* v) {
  const int64_t n = ReadVariable(1);
  *v = static_cast<char>(n);
  if (n < INT8_MIN || n > INT8_MAX) Error(kNumberTooLarge, 1, nullptr);
}
