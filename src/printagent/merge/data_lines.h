// The data line reader: the line level of a data stream below the data input reader. It
// replaces whole lines by GROUP variables ("!Replace!", im_stream.h) and turns an inline
// graphic embedded in the data into a temporary image file and one graph command:
//
//   ^inlinegraphbegin [encoding hex|b64] [type tif|...] [global] [more options]
//   4D4D002A...                    the encoded lines (hexadecimal or base64)
//   ^inlinegraphend
//
// becomes the single line "^graph <temporary file> type <type> <options>". The keywords
// and the words encoding, type and global are found in any letter case, also inside a
// longer word. Problems come back as data lines that say what went wrong, so that they
// appear in the output. A line longer than the reader's buffer comes in pieces: only a
// piece that begins a line is looked at, so data that happens to carry the prefix where a
// long line was cut stays data.
#pragma once

#include <cstddef>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "printagent/merge/im_stream.h"
#include "printagent/merge/jobstate.h"
#include "printagent/merge/xml_input.h"
#include "runtime/strutil.h"

// One raw line of the stream: at most n - 1 bytes, up to and including a line feed (fgets).
// False at the end of the data with nothing read.
bool DataGets(std::string& line, std::size_t n, std::FILE* stream);
// The bytes the stream holds read ahead (at most n - 1), which DataGets would take from
// next, lent from the stream's buffer and not taken: the view lasts until the stream is
// read again. Empty when it holds none (or its buffer is not known here).
std::string_view DataReadAhead(std::size_t n, std::FILE* stream);
// Takes the first size bytes that DataReadAhead lent.
void DataSkipAhead(std::size_t size, std::FILE* stream);
// The keywords of an inline graphic's first and last lines.
inline constexpr std::string_view kInlineGraphBegin = "inlinegraphbegin";
inline constexpr std::string_view kInlineGraphEnd = "inlinegraphend";
// Whether ReadDataLine gives a whole line that begins a line just as it came: one that
// does not begin with the prefix character, or one that line replacement leaves alone
// (replacement is off) and that begins no inline graphic. Inline, as every record asks.
inline bool DataLineKept(std::string_view line) {
  if (line.empty() || line[0] != Job().active.prefixchar) return true;
  return !LineReplacementOn() && !StrStartsNoCase(line.substr(1), kInlineGraphBegin);
}
// The data line reader (see above) over a data stream (xml_input.h). A line it makes itself
// ends with a line feed. False at the end of the data.
bool ReadDataLine(std::string& line, std::size_t n, DataStream* stream);
// With the active RecordFormat (record length) above 0 a raw read of n bytes (which a
// translated XML stream refuses, -285), else ReadDataLine. False when nothing was read.
bool DataReadRecord(std::string& line, std::size_t n, DataStream* stream);

// A decoder writing the bytes of base64 or hexadecimal text into a file. Characters
// outside the encoding's alphabet (padding, blanks, line ends) are passed over; a last
// odd hexadecimal digit and base64 bits that do not fill a byte are dropped.
class DecodedFile;
struct DecodedFileDeleter {
  void operator()(DecodedFile* file) const;
};
using DecodedFilePtr = std::unique_ptr<DecodedFile, DecodedFileDeleter>;
DecodedFilePtr Base64Open(const std::string& name, const char* mode);
std::size_t Base64Write(const char* text, std::size_t size, std::size_t count, DecodedFile* file);
// Writes the rest and closes the file; 0, or -99 when a write failed.
int Base64Close(DecodedFilePtr file);
DecodedFilePtr HexOpen(const std::string& name, const char* mode);
std::size_t HexWrite(const char* text, std::size_t size, std::size_t count, DecodedFile* file);
int HexClose(DecodedFilePtr file);
