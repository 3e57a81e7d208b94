// Text encodings used directly by the libraries: Base64 (MIME style, optional line feeds
// after every 76 characters), UTF-8 and UTF-16 stepping, measuring and conversion to and
// from UCS-2 (behind the Unicode converters), qvUCS2 and qvEncodedString (binary data as
// lines of hexadecimal with a run-length form).
//
// UCS-2 text here may hold UTF-16 surrogate pairs: the UTF-8 converters turn a 4-byte
// sequence into a pair and a pair back into one sequence.
#pragma once

#include <cstdint>

#include "lib/core/qvstring.h"

enum eEndianType { qvBigEndian = 0, qvLittleEndian = 1, qvUnmarked = 2 };

// Base64. The decoders skip tab, line feed, carriage return and space, end at the first
// "=", and raise 16777 for any other character outside the alphabet, for leftover bits
// that are not zero, and for data that would not fit the room given.
uint32_t Base64EncodeLength(uint32_t n, int lineFeeds);
qvString Base64Encode(const void* data, uint32_t n, int lineFeeds);
// Writes Base64EncodeLength(n, lineFeeds) units, no terminator (a single 0 for no data).
void Base64Encode(char16_t* out, const void* data, uint32_t n, int lineFeeds);
void Base64Encode(char* out, const void* data, uint32_t n, int lineFeeds);
void Base64Encode(unsigned char* out, const void* data, uint32_t n, int lineFeeds);
void Base64Encode(signed char* out, const void* data, uint32_t n, int lineFeeds);
// Room enough for the bytes of n characters, whether or not the text is padded.
uint32_t Base64DecodeLength(uint32_t n);
// A new buffer (delete[] it) and its size in outBytes.
unsigned char* Base64Decode(uint32_t& outBytes, const qvString& text);
// outBytes: the room of out on entry, the bytes written on return.
void Base64Decode(void* out, uint32_t& outBytes, const qvString& text);
void Base64Decode(void* out, uint32_t& outBytes, const char16_t* text, uint32_t count);
void Base64Decode(void* out, uint32_t& outBytes, const char* text, uint32_t count);
void Base64Decode(void* out, uint32_t& outBytes, const unsigned char* text, uint32_t count);
void Base64Decode(void* out, uint32_t& outBytes, const signed char* text, uint32_t count);

// UTF-16 as bytes in a given order; unmarked text is big-endian.
eEndianType qvUTF16BOM(const char* p);
char16_t qvUTF16Char(const char* p, eEndianType order);
int qvUCStoUTF16(char* out, char16_t unit, eEndianType order);
int qvUTF16AddBOM(char* out, eEndianType order);
char* qvUTF16NextChar(char* p, eEndianType order);
char* qvUTF16PrevChar(char* start, char* current, eEndianType order);
// 2 for a unit, 4 for a surrogate pair (stored as U+FFFD: it has no single unit), -1 for
// a broken pair or no bytes, 0 for no pointer.
int qvUTF16toUCS(char16_t& out, const char* p, uint32_t bytes, eEndianType order);
uint32_t qvUTF16strlen(const char* p, eEndianType order, int bytes);
uint32_t qvUTF16ByteLen(const char* p, int maxUnits);
// Pairs pass through as their two units.
uint32_t ConvertFromUTF16(char16_t* out, uint32_t outUnits, const char* in, uint32_t inBytes, eEndianType order);
uint32_t ConvertToUTF16(char* out, uint32_t outBytes, const char16_t* in, uint32_t inUnits, eEndianType order);

// UTF-8.
int qvIsUTF8(const char* p);
int qvIsUTF8LeadByte(char c);
char* qvUTF8NextChar(char* p);
char* qvUTF8PrevChar(char* begin, char* p);
// The sequence length, or -1 for a broken or overlong sequence or a value above U+FFFF.
int qvUTF8toUCS(char16_t& out, const char* p, uint32_t bytes);
int qvUCStoUTF8(char* out, char16_t unit);
uint32_t qvUTF8ByteLen(const char* p, uint32_t maxChars);
uint32_t qvUTF8strlen(const char* p, uint32_t bytes);
// Units produced; stops at the first broken sequence, at a 0 byte or when out is full.
uint32_t ConvertFromUTF8(char16_t* out, uint32_t outUnits, const char* in, uint32_t inBytes);
// Bytes written (0-terminated when there is room), or measured when out is missing; stops
// at a 0 unit or after inUnits. A lone surrogate is written as U+FFFD.
uint32_t ConvertToUTF8(char* out, uint32_t outBytes, const char16_t* in, uint32_t inUnits);

// A holder of UCS-2 text.
class qvUCS2 {
 public:
  static const char* const UCS2;
  static const char* const UTF8;

  explicit qvUCS2(const char16_t* p) : text_(p) {}
  qvUCS2(const char16_t* p, uint32_t n) : text_(p, n) {}
  explicit qvUCS2(const qvString& s);
  qvUCS2(const qvUCS2&) = delete;
  qvUCS2& operator=(const qvUCS2&) = delete;
  virtual ~qvUCS2() { delete[] raw_; }

  // The raw copy: none when built from UCS-2 units.
  operator const char16_t*() const { return raw_; }
  operator const qvString&() const { return text_; }

 private:
  char16_t* raw_ = nullptr;
  qvString text_;
};

// Binary data as lines of hexadecimal text, 80 bytes a line:
//   plain line   "%2.2X" per byte
//   packed line  "#" then "%2.2X" per byte of the run-length form:
//                  0x80|r, b     r copies of b (r >= 3)
//                  m, b1..bm     m literal bytes (m < 0x80)
// each line ended by a line feed. The packed form is written when it is shorter.
class qvStreamFile;

class qvEncodedString {
 public:
  qvEncodedString() = default;
  qvEncodedString(const qvString& text, int32_t size) : text_(text), size_(size) {}

  void SetBinary(const char* data, int32_t size);
  // Decodes into out, at most max bytes; *got = the bytes written. 16777 for a malformed
  // line.
  void GetBinary(int32_t max, char* out, int32_t* got) const;
  int32_t BinarySize() const { return size_; }
  const qvString& Text() const { return text_; }
  // One record: the text's string record, then the size as a signed number.
  void Serialize(qvStreamFile* f, unsigned long flags) const;
  void Deserialize(qvStreamFile* f);

 private:
  qvString text_;
  int32_t size_ = 0;
};
