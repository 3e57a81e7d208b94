/*
 * Turns bytes into lines of hexadecimal text and back. SetBinary cuts the data into chunks and
 * tries RunLength on each, then writes the packed or the plain form, whichever is shorter.
 * GetBinary goes line by line and lets a leading # choose the way to decode. Each line stands
 * alone, since no run or literal group crosses a chunk.
 */
#include <string>

#include "lib/core/encodings.h"
#include "lib/core/qvexception.h"

namespace {

// Must stay below 128: a run or literal count can be as large as the chunk and shares its byte
// with the 0x80 flag.
constexpr int32_t kChunk = 80;     // data bytes a line
constexpr uint32_t kMaxPairs = 256;  // hexadecimal pairs a line may hold
constexpr char kHex[] = "0123456789ABCDEF";

// The run-length form of a chunk: runs of three or more equal bytes as (0x80 | r, b),
// everything else in literal groups (m, bytes).
std::string RunLength(const unsigned char* b, int32_t n) {
  // The bytes 41 41 41 41 42 become 84 41 01 42: a run of four, then a group of one literal.
  std::string out;
  size_t literalAt = std::string::npos;  // the count byte of the open literal group
  for (int32_t i = 0; i < n;) {
    int32_t run = 1;
    while (i + run < n && b[i + run] == b[i]) ++run;
    // A run of two would take two bytes as well and would split a literal group, so three is the
    // shortest run worth packing.
    if (run >= 3) {
      out += static_cast<char>(0x80 | run);
      out += static_cast<char>(b[i]);
      literalAt = std::string::npos;
      i += run;
      continue;
    }
    if (literalAt == std::string::npos) {
      literalAt = out.size();
      out += '\0';
    }
    out += static_cast<char>(b[i]);
    ++out[literalAt];
    ++i;
  }
  return out;
}

void AppendHex(qvString& text, const unsigned char* b, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    text += static_cast<char16_t>(kHex[b[i] >> 4]);
    text += static_cast<char16_t>(kHex[b[i] & 15]);
  }
}

int HexValue(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  return -1;
}

// The bytes of the hexadecimal pairs in text[from, to); 16777 when malformed.
std::string HexBytes(const char16_t* text, uint32_t from, uint32_t to) {
  // The length is checked first, so the loop can read text[i + 1] without passing the end.
  if ((to - from) % 2 != 0 || (to - from) / 2 > kMaxPairs) QvExThrow(16777);
  std::string out;
  for (uint32_t i = from; i < to; i += 2) {
    int hi = HexValue(text[i]), lo = HexValue(text[i + 1]);
    if (hi < 0 || lo < 0) QvExThrow(16777);
    out += static_cast<char>(hi << 4 | lo);
  }
  return out;
}

}  // namespace

void qvEncodedString::SetBinary(const char* data, int32_t size) {
  // A null pointer or a size of zero or less stores an empty text and size 0.
  size_ = size > 0 && data ? size : 0;
  qvString text;
  const auto* b = reinterpret_cast<const unsigned char*>(data);
  for (int32_t at = 0; at < size_; at += kChunk) {
    const int32_t n = size_ - at < kChunk ? size_ - at : kChunk;
    std::string packed = n >= 3 ? RunLength(b + at, n) : std::string();
    // One packed byte saved outweighs the # sign: 79 packed bytes take 159 characters, 80 plain
    // ones 160.
    if (n >= 3 && packed.size() < static_cast<size_t>(n)) {
      text += u'#';
      AppendHex(text, reinterpret_cast<const unsigned char*>(packed.data()), packed.size());
    } else {
      AppendHex(text, b + at, static_cast<size_t>(n));
    }
    text += u'\n';
  }
  text_ = text;
}

void qvEncodedString::GetBinary(int32_t max, char* out, int32_t* got) const {
  int32_t written = 0;
  const char16_t* text = text_;
  const uint32_t length = text_.Length();
  // Refuses a byte once max is reached. That ends only the inner loop, so the rest of a packed
  // line is still checked, while later lines are not read.
  auto put = [&](char c) {
    if (written >= max) return false;
    out[written++] = c;
    return true;
  };
  for (uint32_t at = 0; at < length && written < max;) {
    // The last line may lack its line feed; it then ends with the text.
    uint32_t end = at;
    while (end < length && text[end] != u'\n') ++end;
    if (text[at] == u'#') {
      std::string form = HexBytes(text, at + 1, end);
      for (size_t i = 0; i < form.size();) {
        auto control = static_cast<unsigned char>(form[i]);
        if (control & 0x80) {
          if (i + 1 >= form.size()) QvExThrow(16777);
          // The low seven bits are the count, so 0x84 repeats the next byte four times.
          for (int r = control & 0x7F; r > 0; --r)
            if (!put(form[i + 1])) break;
          i += 2;
        } else {
          // A group that claims more bytes than the line holds is malformed; the check keeps the
          // copy within form.
          if (i + 1 + control > form.size()) QvExThrow(16777);
          for (size_t k = 0; k < control; ++k)
            if (!put(form[i + 1 + k])) break;
          i += 1 + control;
        }
      }
    } else {
      for (char c : HexBytes(text, at, end))
        if (!put(c)) break;
    }
    at = end + 1;
  }
  if (got) *got = written;
}
