// qvStreamFile: text lines. Binary streams end lines with CR LF; text streams with LF and
// no translation. Reading takes LF, CR LF, a lone CR or a 0 as the end of a line, and a
// byte-order mark at the start switches the stream's converter to UTF-16 or UTF-8.
#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "lib/platform/stream_file.h"

namespace {

void SwitchConverter(qvStreamFile& s, const char16_t* name) {
  std::unique_ptr<qvCharConverter> c(qvCharConverter::Default()->Clone(name));
  s.CharConverter(c.get());
}

}  // namespace

void qvStreamFile::Write(const qvString& text, int newline) { Write(text, text.Length(), newline); }

void qvStreamFile::Write(const char16_t* text, uint32_t count, int newline) {
  // Most lines are short: they are put together and converted in buffers on the stack.
  constexpr uint32_t kShortUnits = 256;
  // The commonest line of all, short and of units 1-0x7F without a line end in it, on a
  // binary stream whose converter keeps them: its bytes, and CR LF, go out at once.
  if (!wide_ && count <= kShortUnits && OpenFileMode().Type() != qvFileMode::kText) {
    char bytes[kShortUnits + 2];
    uint32_t n = 0;
    while (n < count && text[n] < 0x80 && text[n] != u'\n' && text[n] != u'\r' && text[n] != 0) {
      bytes[n] = static_cast<char>(text[n]);
      ++n;
    }
    if (n == count && AsciiSame()) {
      if (newline) bytes[n++] = '\r', bytes[n++] = '\n';
      if (n > 0) Write(static_cast<const void*>(bytes), n);
      return;
    }
  }
  char16_t shortUnits[kShortUnits + 1];
  char16_t doubled[2 * kShortUnits + 2];
  std::vector<char16_t> longUnits;
  const char16_t* units = text;
  if (OpenFileMode().Type() == qvFileMode::kText) {
    if (newline) {
      char16_t* to = shortUnits;
      if (count >= kShortUnits) {
        longUnits.resize(count + 1);
        to = longUnits.data();
      }
      std::copy_n(text, count, to);
      to[count++] = u'\n';
      units = to;
    }
  } else {
    // Every unit is kept, a 0 too (the text's length, not a terminator, ends it); each
    // line end becomes CR LF, which at most doubles the units (a short text's stay on the
    // stack).
    char16_t* to = doubled;
    if (count > kShortUnits) {
      longUnits.resize(2 * size_t{count} + 2);
      to = longUnits.data();
    }
    uint32_t made = 0;
    for (uint32_t i = 0; i < count; ++i) {
      const char16_t c = text[i];
      if (c == u'\n' && (i == 0 || text[i - 1] != u'\r')) to[made++] = u'\r';
      to[made++] = c;
      if (c == u'\r' && (i + 1 >= count || text[i + 1] != u'\n')) to[made++] = u'\n';
    }
    if (newline) to[made++] = u'\r', to[made++] = u'\n';
    units = to;
    count = made;
  }
  // Converters end their text at a 0: the pieces between zeros are converted one by one,
  // each 0 written as the stream's zero unit.
  const char16_t* zero = std::find(units, units + count, u'\0');
  if (zero == units + count) {
    WriteConverted(units, count);
    return;
  }
  static const char kZeroUnit[2] = {0, 0};
  const char16_t* start = units;
  for (const char16_t* end = units + count; start <= end;) {
    const char16_t* stop = std::find(start, end, u'\0');
    if (stop > start) WriteConverted(start, static_cast<uint32_t>(stop - start));
    if (stop == end) break;
    Write(static_cast<const void*>(kZeroUnit), wide_ ? 2u : 1u);
    start = stop + 1;
  }
}

int qvStreamFile::AsciiSame() {
  if (asciiSame_ < 0) {
    asciiSame_ = 1;
    for (unsigned c = 1; c < 0x80 && asciiSame_; ++c) {
      const char byte = static_cast<char>(c);
      const char16_t unit = static_cast<char16_t>(c);
      char16_t units[4] = {};
      char bytes[8] = {};
      asciiSame_ = converter_->ConvertFromMB(units, 4, &byte, 1) == 1 && units[0] == unit &&
                   converter_->ConvertToMB(bytes, 8, &unit, 1) == 1 && bytes[0] == byte;
    }
  }
  return asciiSame_;
}

void qvStreamFile::WriteConverted(const char16_t* units, uint32_t count) {
  constexpr uint32_t kShortBytes = 1024;
  // Units 1-0x7F the converter keeps as they are: written as bytes, piece by piece.
  if (!wide_ && std::all_of(units, units + count, [](char16_t u) { return u < 0x80; }) && AsciiSame()) {
    char bytes[kShortBytes];
    while (count > 0) {
      const uint32_t piece = std::min(count, kShortBytes);
      std::copy_n(units, piece, bytes);
      Write(static_cast<const void*>(bytes), piece);
      units += piece;
      count -= piece;
    }
    return;
  }
  // UTF-8 takes at most three bytes a unit: text of up to 64 Ki units needs no measuring
  // first (longer text is measured, so that its buffer is no larger than it needs). In
  // other code pages a short text is converted into the buffer on the stack at once, and
  // measured only when it fills it.
  constexpr uint32_t kUnmeasuredUnits = 64 * 1024;
  const bool utf8Fits = qvCharConverter::IsUTF8CodePage(converter_->CodePageNum()) && count <= kUnmeasuredUnits;
  if (!utf8Fits && count < kShortBytes) {
    char shortBytes[kShortBytes];
    const uint32_t made = converter_->ConvertToMB(shortBytes, kShortBytes, units, count);
    if (made < kShortBytes) {
      Write(static_cast<const void*>(shortBytes), made);
      return;
    }
  }
  const uint32_t bytes = utf8Fits ? 3 * count : converter_->ConvertToMB(nullptr, 0, units, count);
  char shortBytes[kShortBytes];
  std::unique_ptr<char[]> longBytes;  // not cleared first: the conversion writes what is used
  char* mb = shortBytes;
  if (bytes + 3 > kShortBytes) {
    longBytes.reset(new char[size_t{bytes} + 3]);
    mb = longBytes.get();
  }
  const uint32_t made = converter_->ConvertToMB(mb, bytes + 3, units, count);
  Write(static_cast<const void*>(mb), std::min(made, bytes));
}

int qvStreamFile::ReadAsciiLine(qvString& line) {
  if (wide_ || !reading_ || inIndex_ >= inCount_ || OpenFileMode().Type() == qvFileMode::kText || !AsciiSame())
    return 0;
  const unsigned char* begin = in_ + inIndex_;
  const unsigned char* end = in_ + inCount_;
  // The line feed found at once, then the bytes before it checked in one pass; a line
  // with a CR or a 0 before it is taken byte by byte.
  const unsigned char* p = static_cast<const unsigned char*>(std::memchr(begin, 10, static_cast<size_t>(end - begin)));
  if (!p) p = end;
  // Eight bytes at a time: whether one of them is a CR or a 0 (a byte equal to c gives a 0
  // byte in w ^ c, found by the borrow into its high bit), and the high bits of all.
  constexpr uint64_t kOnes = 0x0101010101010101u, kHighs = 0x8080808080808080u;
  const auto zeroByte = [](uint64_t w) { return (w - kOnes) & ~w & kHighs; };
  uint64_t odd = 0, high = 0;
  const unsigned char* q = begin;
  for (; q + 8 <= p; q += 8) {
    uint64_t w;
    std::memcpy(&w, q, sizeof w);
    odd |= zeroByte(w) | zeroByte(w ^ (kOnes * 13));
    high |= w;
  }
  for (; q < p; ++q) {
    odd |= static_cast<uint64_t>(*q == 13 || *q == 0);
    high |= *q;
  }
  high &= kHighs;
  if (odd) {
    p = begin;
    while (p < end && *p != 10 && *p != 13 && *p != 0) ++p;
  }
  if (p == end) return 0;
  uint32_t ending = 1;
  if (*p == 13) {
    if (p + 1 == end || p[1] != 10) return 0;
    ending = 2;
  }
  endedAtZero_ = *p == 0;
  const auto n = static_cast<uint32_t>(p - begin);
  // A byte-order mark is looked for where the stream reads in the default code page, as
  // Read does byte by byte.
  if (high && converter_->CodePageNum() == qvCharConverter::Default()->CodePageNum() && n >= 2 &&
      (begin[0] == 0xEF || begin[0] == 0xFE || begin[0] == 0xFF))
    return 0;
  if (n > 0) {
    constexpr uint32_t kShortUnits = 256;
    char16_t shortUnits[kShortUnits + 2];
    std::vector<char16_t> longUnits;
    char16_t* units = shortUnits;
    if (n > kShortUnits) {
      longUnits.resize(size_t{n} + 2);
      units = longUnits.data();
    }
    uint32_t made = n;
    if (high) {
      // No code page makes more units than bytes: one conversion into room for one more
      // unit than that, measured first only if it fills the room.
      made = converter_->ConvertFromMB(units, n + 1, reinterpret_cast<const char*>(begin), n);
      if (made >= n + 1) {
        made = converter_->ConvertFromMB(nullptr, 0, reinterpret_cast<const char*>(begin), n);
        longUnits.assign(size_t{made} + 1, 0);
        units = longUnits.data();
        made = converter_->ConvertFromMB(units, made, reinterpret_cast<const char*>(begin), n);
      }
      // Bytes other than 0 give units other than 0: terminated, the text goes into the
      // line's own block as an ASCII line's does.
      units[made] = 0;
      line = static_cast<const char16_t*>(units);
    } else {
      std::copy(begin, p, units);
      // Terminated (no 0 is among the units): the line's own block takes the text when it
      // has the room, as it mostly has from the line before.
      units[n] = 0;
      line = static_cast<const char16_t*>(units);
    }
  } else {
    line.Empty();
  }
  inIndex_ += n + ending;
  eof_ = 0;
  return 1;
}

void qvStreamFile::Read(qvString& line) {
  endedAtZero_ = 0;
  // Most lines lie whole in the input buffer: taken from it at once
  // (the line is emptied only where it is not taken so, keeping its block for the text).
  if (!wide_ && OpenFileMode().Type() != qvFileMode::kText) {
    if (inIndex_ >= inCount_ || !reading_) {
      // The buffer is filled by reading its first byte, which is then handed out again.
      unsigned char first = 0;
      if (!Read(&first)) {
        line.Empty();
        return;
      }
      --inIndex_;
    }
    if (ReadAsciiLine(line)) return;
  }
  line.Empty();
  std::vector<char> kept;
  kept.reserve(64);
  bool afterCr = false;
  qvFilePosition pastCr;
  const int defaultPage = qvCharConverter::Default()->CodePageNum();
  for (;;) {
    unsigned char b = 0, b2 = 0;
    if (!Read(&b)) break;
    uint32_t unit = b;
    if (wide_) {
      if (!Read(&b2)) break;
      if (byteOrder_ == 2 && kept.empty()) {
        if (b == 0xFE && b2 == 0xFF) SwitchConverter(*this, u"UTF-16BE");
        else if (b == 0xFF && b2 == 0xFE) SwitchConverter(*this, u"UTF-16LE");
      }
      unit = byteOrder_ == 1 ? (b | b2 << 8) : (b << 8 | b2);
    }
    if (unit == 10 || unit == 0) {
      endedAtZero_ = unit == 0;
      break;
    }
    if (afterCr) {
      // The character after a lone CR starts the next line.
      Position(pastCr);
      break;
    }
    if (unit == 13) {
      afterCr = true;
      pastCr = Position();
      continue;
    }
    kept.push_back(static_cast<char>(b));
    if (wide_) kept.push_back(static_cast<char>(b2));
    if (!wide_ && converter_->CodePageNum() == defaultPage) {
      const auto k = [&](size_t i) { return static_cast<unsigned char>(kept[i]); };
      if (kept.size() == 2 && k(0) == 0xFE && k(1) == 0xFF) SwitchConverter(*this, u"UTF-16BE");
      else if (kept.size() == 2 && k(0) == 0xFF && k(1) == 0xFE) SwitchConverter(*this, u"UTF-16LE");
      else if (kept.size() == 3 && k(0) == 0xEF && k(1) == 0xBB && k(2) == 0xBF) SwitchConverter(*this, u"UTF-8");
    }
  }
  if (kept.empty()) return;
  const auto n = static_cast<uint32_t>(kept.size());
  // No code page makes more units than bytes: one conversion into room for one more unit
  // than that, measured first only if it fills the room.
  std::vector<char16_t> text(size_t{n} + 2);
  uint32_t units = n + 1;
  uint32_t made = converter_->ConvertFromMB(text.data(), units, kept.data(), n);
  if (made >= units) {
    units = converter_->ConvertFromMB(nullptr, 0, kept.data(), n);
    text.assign(size_t{units} + 1, 0);
    made = converter_->ConvertFromMB(text.data(), units, kept.data(), n);
  }
  line = qvString(text.data(), std::min(made, units));
}
