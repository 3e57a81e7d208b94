// qvTextCodePage: the bytes of an RTF document's code page (\ansicpgN) or of a font's
// character set (\fcharsetN) decoded through the C library's iconv. A code page is found
// under the name the code-page table gives it, else under the names iconv uses for the
// Windows, IBM and Macintosh pages ("CP874", "IBM1047", "MACINTOSH"); one iconv knows by
// none of them is not open (Open false), and a reader names it and reads its bytes as
// 1252. Bytes 80-FF of a single-byte page are decoded once, into a table; a double-byte
// page (932, 936, 949, 950) decodes a lead byte and its trail byte together.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <optional>

namespace port {
class Iconv;
}

class qvTextCodePage {
 public:
  qvTextCodePage();
  qvTextCodePage(const qvTextCodePage&) = delete;
  qvTextCodePage& operator=(const qvTextCodePage&) = delete;
  ~qvTextCodePage();

  // Opens code page n; false when iconv knows it by no name (nothing is open then).
  bool Open(int n);
  int Number() const { return number_; }
  bool DoubleByte() const;
  bool IsLeadByte(unsigned byte) const;
  // The character of one byte; U+FFFD where the page has none (bytes below 80 are ASCII).
  char16_t Byte(unsigned byte) const;
  // The character of a lead byte and its trail byte; U+FFFD where the page has none.
  char16_t Pair(unsigned lead, unsigned trail) const;

  // The code page of an RTF font character set (\fcharsetN); 0 for a set that names
  // none (1 the default set, 2 the symbol set, unknown numbers).
  static int ForCharset(int charset);

 private:
  char16_t Decode(const char* bytes, unsigned n) const;

  int number_ = 0;
  std::unique_ptr<port::Iconv> cd_;
  std::array<char16_t, 128> high_{};
};
