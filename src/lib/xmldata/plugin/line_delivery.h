// The translation handed out line by line, as the C library's fgets hands out a file: at
// most size - 1 bytes and a NUL a call, the line feed with a line's last piece.
//
// The translation comes from a source in pieces of any size, as bytes already in the
// output code page, lines ending with a line feed (a carriage return, CR LF or a NUL byte
// that a value carried end a line too, as the stream's own line reader takes them). Each
// line is delivered with one line feed. A line that does not fit is cut after the last
// whole character that fits, so a multi-byte character is never split; the rest of the
// line comes with the next calls. Only a window of the source is held, 64 KB or the
// caller's buffer size and four bytes when that is larger, however long the translation
// or its lines (nothing is converted or scanned twice, so a 10 MB value costs the same
// per byte at any buffer size).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class qvCharConverter;

// Where the delivery reads the translation from, in order.
class qvXMLLineSource {
 public:
  virtual ~qvXMLLineSource() = default;
  // The next bytes, up to n, into to; 0 at the end. A failure raises.
  virtual size_t Read(char* to, size_t n) = 0;
};

class qvXMLLineDelivery {
 public:
  // What Next returns.
  static constexpr int kLine = 1;
  static constexpr int kEnd = 3;

  qvXMLLineDelivery() = default;
  // Over source (not owned, kept alive by the caller; null delivers nothing); converter
  // (not owned, may be null for a single-byte code page) says where characters begin.
  void Reset(qvXMLLineSource* source, const qvCharConverter* converter);

  // The next line or piece of a line, NUL-terminated, into buffer: kLine. kEnd, with the
  // buffer untouched, once everything was delivered. A buffer that cannot take the next
  // character and a NUL raises 29239 naming the size and the bytes needed, and delivery
  // can go on with a larger buffer. A failure of the source passes on.
  int Next(char* buffer, unsigned int size);

 private:
  // Bytes of the character starting at p, never past end.
  size_t CharLength(const char* p, const char* end) const;
  // At least need bytes from pos_ in the window, unless the source ends first.
  void Fill(size_t need);

  qvXMLLineSource* source_ = nullptr;
  const qvCharConverter* converter_ = nullptr;
  int utf8_ = 0;
  int multiByte_ = 0;
  std::vector<char> window_;  // bytes read from the source
  size_t length_ = 0;         // of them, in use
  size_t pos_ = 0;            // the next byte not yet delivered
  int ended_ = 0;             // the source gave everything
  int inLine_ = 0;            // a line is being delivered
};
