// How the bytes of a data file, a job card or an INI file are laid out before any symbol
// set applies: the byte-order mark the file begins with, UTF-16 text without a mark that
// an XML declaration gives away by its first bytes, and lines that end with a lone
// carriage return (the old Macintosh form). Readers that take lines of bytes look here
// first so that every program reads the same file the same way.
//
//   head bytes         form                 mark length
//   EF BB BF           UTF-8                3
//   FF FE              UTF-16 little-endian 2
//   FE FF              UTF-16 big-endian    2
//   3C 00 3F 00        UTF-16 little-endian 0   ("<?" of an XML declaration)
//   00 3C 00 3F        UTF-16 big-endian    0
//   anything else      bytes                0
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

enum class TextEncoding { kBytes, kUtf8, kUtf16LE, kUtf16BE };

struct TextHead {
  TextEncoding encoding = TextEncoding::kBytes;
  std::size_t markLength = 0;
  // The head holds a carriage return and no line feed: its lines end with a lone CR.
  bool crLines = false;
};

// What the first bytes of a file say (a few KiB are enough for the line ends).
TextHead SniffTextHead(std::string_view head);
// "UTF-8", "UTF-16LE", "UTF-16BE"; "" for plain bytes.
const char* TextEncodingName(TextEncoding encoding);
inline bool IsUtf16(TextEncoding e) { return e == TextEncoding::kUtf16LE || e == TextEncoding::kUtf16BE; }

// UTF-16 in pieces of any size into UTF-8: a unit or a surrogate pair split between two
// pieces is joined. A lone surrogate, and an odd byte at the end, become U+FFFD.
class Utf16Decoder {
 public:
  explicit Utf16Decoder(bool littleEndian) : little_(littleEndian) {}
  void Feed(std::string_view bytes, std::string& out);
  void Finish(std::string& out);

 private:
  void Unit(unsigned unit, std::string& out);
  bool little_;
  int oddByte_ = -1;     // the first byte of a unit not complete yet
  unsigned high_ = 0;    // a high surrogate waiting for its low half
};

// Lone carriage returns into line feeds, in pieces: a CR LF pair stays as it is, also when
// the pair is split between two pieces.
class CrLineEnds {
 public:
  void Feed(std::string_view bytes, std::string& out);
  void Finish(std::string& out);

 private:
  bool pendingCr_ = false;
};

// The text of in from its start, after a mark of markLength bytes, as UTF-8
// with LF or CR LF line ends, in a new temporary file without a name, rewound: what a
// reader of bytes and line feeds can take. Null (errno set) when it cannot be written.
std::FILE* NormalizedTextCopy(std::FILE* in, const TextHead& head);

// A text (a job card, an INI file read whole) the same way: the mark dropped, UTF-16 made
// UTF-8, lone CRs made LFs.
std::string NormalizedText(std::string_view bytes);
