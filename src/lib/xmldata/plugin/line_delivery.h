// The translation handed out line by line, as the C library's fgets hands out a file: at
// most size - 1 bytes and a NUL a call, the line feed with a line's last piece.
//
// The translation sits in memory as bytes already in the output code page, lines ending
// with a line feed (a carriage return, CR LF or a NUL byte that a value carried end a line
// too, as the stream's own line reader takes them). Each line is delivered with one line
// feed. A line that does not fit is cut after the last whole character that fits, so a
// multi-byte character is never split; the rest of the line is kept here and comes with
// the next calls, and nothing is converted or scanned twice (a 10 MB value costs the same
// per byte at any buffer size).
#pragma once

#include <cstddef>
#include <cstdint>

class qvCharConverter;

class qvXMLLineDelivery {
 public:
  // What Next returns.
  static constexpr int kLine = 1;
  static constexpr int kEnd = 3;

  qvXMLLineDelivery() = default;
  // Over length bytes the caller keeps alive; converter (not owned, may be null for a
  // single-byte code page) says where characters begin.
  void Reset(const char* data, size_t length, const qvCharConverter* converter);

  // The next line or piece of a line, NUL-terminated, into buffer: kLine. kEnd, with the
  // buffer untouched, once everything was delivered. A buffer that cannot take the next
  // character and a NUL raises 29239 naming the size and the bytes needed, and delivery
  // can go on with a larger buffer.
  int Next(char* buffer, unsigned int size);

 private:
  // Bytes of the character starting at p, never past end.
  size_t CharLength(const char* p, const char* end) const;
  void StartLine();

  const char* data_ = nullptr;
  size_t length_ = 0;
  const qvCharConverter* converter_ = nullptr;
  int utf8_ = 0;
  int multiByte_ = 0;
  size_t pos_ = 0;        // the next byte not yet delivered
  size_t lineEnd_ = 0;    // the end of the current line's text
  size_t nextLine_ = 0;   // past the current line's terminator
  int inLine_ = 0;        // a line is being delivered
};
