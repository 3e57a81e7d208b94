// Message texts built from a format: qvFormat fills printf-like conversions in the order
// of the text as arguments are streamed in; qvFormatPos fills the markers %0 to %9 from a
// list of string arguments when its result is first read. The text is a catalogue entry
// named by a message id, or given directly.
//
// Conversions: "%" [digits and "."] ["l"] letter. d gives a decimal number, x upper-case
// hexadecimal, c one character; a string argument ignores the letter; floating point is
// always fixed-point. "%%" is one "%". Widths and precisions above 1000 count as 1000.
#pragma once

#include <cstdint>

#include "lib/core/qvstring.h"
#include "lib/core/storage.h"

class qvFormat {
 public:
  explicit qvFormat(uint16_t id);
  explicit qvFormat(const qvString& text);
  template <class A>
  qvFormat(uint16_t id, const A& arg) : qvFormat(id) {
    *this << arg;
  }
  template <class A>
  qvFormat(const qvString& text, const A& arg) : qvFormat(text) {
    *this << arg;
  }

  qvFormat& operator<<(char v);
  qvFormat& operator<<(unsigned char v);
  qvFormat& operator<<(const char* v);
  qvFormat& operator<<(const unsigned char* v);
  qvFormat& operator<<(int v);
  qvFormat& operator<<(unsigned int v);
  qvFormat& operator<<(short v);
  qvFormat& operator<<(unsigned short v);
  qvFormat& operator<<(long v);
  qvFormat& operator<<(unsigned long v);
  qvFormat& operator<<(const float& v);
  qvFormat& operator<<(const double& v);
  qvFormat& operator<<(const qvString& v);

  const qvString& GetString() const { return result_; }
  operator const qvString&() const { return result_; }
  operator const char*() const { return static_cast<const char*>(result_); }
  // A new 8-bit copy of the result (delete[] it).
  char* GetAllocdChar() const { return result_.GetAllocdChar(); }
  uint16_t ResId() const { return id_; }
  const qvString& SourceString() const { return source_; }

 private:
  void FindNextFormat();
  // The field ("%", width and precision digits) and the letter of the conversion at the
  // position.
  void LoadFormat(qvString& field, char16_t& conversion);
  void AppendNumber(const qvString& field, const char* length, long long sv, unsigned long long uv, int kind);
  void AppendDouble(const qvString& field, double v);
  void FormatSigned(long long v);
  void FormatUnsigned(unsigned long long v);
  void FormatText(const qvString& s);

  uint16_t id_ = 0;
  qvString source_;
  qvString result_;
  uint32_t position_ = 0;
};

class qvFormatPos {
 public:
  explicit qvFormatPos(uint16_t id);
  explicit qvFormatPos(const qvString& text);
  qvFormatPos(uint16_t id, const qvString& arg);
  qvFormatPos(const qvString& text, const qvString& arg);

  qvFormatPos& operator<<(const qvString& arg);

  const qvString& GetString();
  operator const qvString&() { return GetString(); }
  operator const char*() { return static_cast<const char*>(GetString()); }
  char* GetAllocdChar() { return GetString().GetAllocdChar(); }
  uint16_t ResId() const { return id_; }
  void Resolve();

 private:
  void Init(const qvString& source);

  qvFormat format_;
  int resolved_ = 0;
  qvStorage<uint32_t> positions_{4};
  qvStorage<qvString> arguments_{4};
  uint16_t id_ = 0;
};
