// qvStreamFile: text lines. Binary streams end lines with CR LF; text streams with LF and
// no translation. Reading takes LF, CR LF, a lone CR or a 0 as the end of a line, and a
// byte-order mark at the start switches the stream's converter to UTF-16 or UTF-8.
#include <algorithm>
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
  char16_t shortUnits[kShortUnits + 1];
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
    // Every unit is kept, a 0 too (the text's length, not a terminator, ends it).
    longUnits.reserve(size_t{count} + count / 8 + 2);
    for (uint32_t i = 0; i < count; ++i) {
      const char16_t c = text[i];
      if (c == u'\n' && (i == 0 || text[i - 1] != u'\r')) longUnits.push_back(u'\r');
      longUnits.push_back(c);
      if (c == u'\r' && (i + 1 >= count || text[i + 1] != u'\n')) longUnits.push_back(u'\n');
    }
    if (newline) longUnits.insert(longUnits.end(), {u'\r', u'\n'});
    units = longUnits.data();
    count = static_cast<uint32_t>(longUnits.size());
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

void qvStreamFile::WriteConverted(const char16_t* units, uint32_t count) {
  constexpr uint32_t kShortBytes = 1024;
  // UTF-8 takes at most three bytes a unit: text of up to 64 Ki units needs no measuring
  // first (longer text is measured, so that its buffer is no larger than it needs).
  constexpr uint32_t kUnmeasuredUnits = 64 * 1024;
  const bool utf8Fits = qvCharConverter::IsUTF8CodePage(converter_->CodePageNum()) && count <= kUnmeasuredUnits;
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

void qvStreamFile::Read(qvString& line) {
  line.Empty();
  endedAtZero_ = 0;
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
  const uint32_t units = converter_->ConvertFromMB(nullptr, 0, kept.data(), n);
  std::vector<char16_t> text(units + 1);
  const uint32_t made = converter_->ConvertFromMB(text.data(), units, kept.data(), n);
  line = qvString(text.data(), std::min(made, units));
}
