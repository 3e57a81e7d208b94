/*
 * Converts bytes to Base64 text and back for several character widths. The public encoders all go
 * through EncodeInto and the decoders through DecodeInto, templates on the character type that
 * keep no state between calls. Output buffers are sized beforehand: Base64EncodeLength gives the
 * exact character count, Base64DecodeLength an upper bound. Malformed text, or a result larger
 * than the buffer, raises exception 16777.
 */
#include <algorithm>
#include <new>
#include <type_traits>

#include "lib/core/encodings.h"
#include "lib/core/qvexception.h"

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr uint32_t kLine = 76;  // characters a line: 57 input bytes

// Empty or null input stores a single zero, so out needs room for one unit even then; other input
// gets no terminating zero.
template <class Out>
void EncodeInto(Out* out, const void* data, uint32_t n, int lineFeeds) {
  const auto* in = static_cast<const unsigned char*>(data);
  if (!in || n == 0) {
    out[0] = 0;
    return;
  }
  uint32_t emitted = 0;
  // The line feed goes in before the 77th character, not after the 76th, so the text never ends in
  // one. emitted leaves the feeds out of its count.
  auto put = [&](char c) {
    if (lineFeeds && emitted && emitted % kLine == 0) *out++ = static_cast<Out>('\n');
    *out++ = static_cast<Out>(c);
    ++emitted;
  };
  uint32_t i = 0;
  // Three bytes make 24 bits, cut into four six-bit indexes: 4D 61 6E gives 19, 22, 5, 46, which
  // is "TWFu".
  for (; i + 2 < n; i += 3) {
    uint32_t v = uint32_t{in[i]} << 16 | uint32_t{in[i + 1]} << 8 | in[i + 2];
    put(kAlphabet[v >> 18]);
    put(kAlphabet[(v >> 12) & 63]);
    put(kAlphabet[(v >> 6) & 63]);
    put(kAlphabet[v & 63]);
  }
  // One byte left gives two characters and "==", two give three and "=": 4D becomes "TQ==", 4D 61
  // becomes "TWE=".
  if (i < n) {
    uint32_t v = uint32_t{in[i]} << 16 | (i + 1 < n ? uint32_t{in[i + 1]} << 8 : 0);
    put(kAlphabet[v >> 18]);
    put(kAlphabet[(v >> 12) & 63]);
    put(i + 1 < n ? kAlphabet[(v >> 6) & 63] : '=');
    put('=');
  }
}

int SixBits(uint32_t c) {
  if (c >= 'A' && c <= 'Z') return static_cast<int>(c - 'A');
  if (c >= 'a' && c <= 'z') return static_cast<int>(c - 'a' + 26);
  if (c >= '0' && c <= '9') return static_cast<int>(c - '0' + 52);
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

// Decodes count characters (units or bytes as unsigned values) into out, at most room
// bytes; answers the bytes written.
template <class In>
uint32_t DecodeInto(unsigned char* out, uint32_t room, const In* text, uint32_t count) {
  // bits keeps the held bits not yet written, fewer than 8 between characters. For "TQ==", T (19)
  // and Q (16) make 1232 with 12 held; 1232 >> 4 gives 77, and four zero bits remain.
  uint32_t bits = 0, held = 0, written = 0;
  for (uint32_t i = 0; text && i < count; ++i) {
    uint32_t c = static_cast<uint32_t>(static_cast<std::make_unsigned_t<In>>(text[i]));
    // Padding ends the data: nothing after it is read, and its length is not checked.
    if (c == '=') break;
    if (c == '\t' || c == '\n' || c == '\r' || c == ' ') continue;
    int v = SixBits(c);
    if (v < 0) QvExThrow(16777);
    bits = (bits << 6) | static_cast<uint32_t>(v);
    held += 6;
    if (held >= 8) {
      held -= 8;
      if (written == room) QvExThrow(16777);
      out[written++] = static_cast<unsigned char>(bits >> held);
      bits &= (1u << held) - 1;
    }
  }
  // Bits left over must be zero, as the encoder leaves them: "TR==" ends with a 1 here and is
  // refused.
  if (bits != 0) QvExThrow(16777);
  return written;
}

}  // namespace

// Must agree with the feeds EncodeInto writes: 57 bytes give 76 characters and no feed, 58 give 80
// and one feed, 81 in all. The sum is done in 64 bits so that an overflow is noticed.
uint32_t Base64EncodeLength(uint32_t n, int lineFeeds) {
  uint64_t chars = (uint64_t{n} + 2) / 3 * 4;
  if (lineFeeds && chars) chars += (chars - 1) / kLine;
  if (chars > UINT32_MAX) throw qvExMemory();
  return static_cast<uint32_t>(chars);
}

qvString Base64Encode(const void* data, uint32_t n, int lineFeeds) {
  qvString s;
  if (!data || n == 0) {
    s.Empty();
    return s;
  }
  const uint32_t len = Base64EncodeLength(n, lineFeeds);
  // Sizes the string to exactly len units, which are then overwritten in place.
  s.Set(len, u' ');
  EncodeInto(const_cast<char16_t*>(static_cast<const char16_t*>(s)), data, n, lineFeeds);
  return s;
}

void Base64Encode(char16_t* out, const void* data, uint32_t n, int lf) { EncodeInto(out, data, n, lf); }
void Base64Encode(char* out, const void* data, uint32_t n, int lf) { EncodeInto(out, data, n, lf); }
void Base64Encode(unsigned char* out, const void* data, uint32_t n, int lf) { EncodeInto(out, data, n, lf); }
void Base64Encode(signed char* out, const void* data, uint32_t n, int lf) { EncodeInto(out, data, n, lf); }

// Rounds up to whole groups of four, so 5 characters give 6; padding and blanks only make the real
// result smaller.
uint32_t Base64DecodeLength(uint32_t n) { return static_cast<uint32_t>((uint64_t{n} + 3) / 4 * 3); }

// The caller owns the result and frees it with delete[]; even empty text yields a one-byte buffer.
unsigned char* Base64Decode(uint32_t& outBytes, const qvString& text) {
  const uint32_t room = Base64DecodeLength(text.Length());
  auto* buffer = new unsigned char[room ? room : 1];
  try {
    outBytes = DecodeInto(buffer, room, static_cast<const char16_t*>(text), text.Length());
  } catch (...) {
    delete[] buffer;
    throw;
  }
  // A text thick with line feeds and blanks leaves much of the buffer unused.
  if (outBytes < room / 2) {
    // Without memory for the smaller copy, the larger buffer is simply returned.
    auto* exact = new (std::nothrow) unsigned char[outBytes ? outBytes : 1];
    if (exact) {
      std::copy(buffer, buffer + outBytes, exact);
      delete[] buffer;
      buffer = exact;
    }
  }
  return buffer;
}

// outBytes is the capacity of out on entry and the bytes written on return. On an exception it
// keeps the capacity, though out may be partly filled.
void Base64Decode(void* out, uint32_t& outBytes, const qvString& text) {
  outBytes = DecodeInto(static_cast<unsigned char*>(out), outBytes, static_cast<const char16_t*>(text), text.Length());
}

void Base64Decode(void* out, uint32_t& outBytes, const char16_t* text, uint32_t count) {
  outBytes = DecodeInto(static_cast<unsigned char*>(out), outBytes, text, count);
}

void Base64Decode(void* out, uint32_t& outBytes, const char* text, uint32_t count) {
  outBytes = DecodeInto(static_cast<unsigned char*>(out), outBytes, text, count);
}

void Base64Decode(void* out, uint32_t& outBytes, const unsigned char* text, uint32_t count) {
  outBytes = DecodeInto(static_cast<unsigned char*>(out), outBytes, text, count);
}

void Base64Decode(void* out, uint32_t& outBytes, const signed char* text, uint32_t count) {
  outBytes = DecodeInto(static_cast<unsigned char*>(out), outBytes, text, count);
}
