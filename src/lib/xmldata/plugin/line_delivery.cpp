// Line delivery of the translation held in memory.
#include "lib/xmldata/plugin/line_delivery.h"

#include <algorithm>
#include <cstring>

#include "lib/core/charconv.h"
#include "lib/core/qvexception.h"
#include "lib/core/qvformat.h"
#include "lib/xmldata/plugin/xmltrans_ids.h"

namespace {

constexpr int kUtf8CodePage = 65001;

// Whether any byte of the code page begins a two-byte character.
int HasLeadBytes(const qvCharConverter& converter) {
  for (int b = 0x80; b <= 0xFF; ++b)
    if (converter.IsMBLeadByte(static_cast<char>(b))) return 1;
  return 0;
}

bool EndsLine(char c) { return c == '\n' || c == '\r' || c == '\0'; }

}  // namespace

void qvXMLLineDelivery::Reset(const char* data, size_t length, const qvCharConverter* converter) {
  data_ = data;
  length_ = data ? length : 0;
  converter_ = converter;
  utf8_ = converter && converter->CodePageNum() == kUtf8CodePage;
  multiByte_ = converter && !utf8_ && HasLeadBytes(*converter);
  pos_ = lineEnd_ = nextLine_ = 0;
  inLine_ = 0;
}

size_t qvXMLLineDelivery::CharLength(const char* p, const char* end) const {
  const auto avail = static_cast<size_t>(end - p);
  const auto b = static_cast<unsigned char>(*p);
  size_t n = 1;
  if (utf8_) {
    // The lead byte gives the length; continuation bytes 10xxxxxx follow it.
    if (b >= 0xF0) n = 4;
    else if (b >= 0xE0) n = 3;
    else if (b >= 0xC0) n = 2;
    size_t k = 1;
    while (k < n && k < avail && (static_cast<unsigned char>(p[k]) & 0xC0) == 0x80) ++k;
    return k;
  }
  if (multiByte_ && converter_->IsMBLeadByte(*p) && avail >= 2) n = 2;
  return n;
}

void qvXMLLineDelivery::StartLine() {
  // A CR LF, a lone CR, an LF or a NUL ends the line.
  const char* begin = data_ + pos_;
  const char* end = data_ + length_;
  const char* stop = std::find_if(begin, end, EndsLine);
  lineEnd_ = static_cast<size_t>(stop - data_);
  nextLine_ = lineEnd_;
  if (stop != end) {
    ++nextLine_;
    if (*stop == '\r' && stop + 1 != end && stop[1] == '\n') ++nextLine_;
  }
  inLine_ = 1;
}

int qvXMLLineDelivery::Next(char* buffer, unsigned int size) {
  if (!inLine_) {
    if (pos_ >= length_) return kEnd;
    StartLine();
  }
  const size_t left = lineEnd_ - pos_;
  const size_t room = size == 0 ? 0 : size - 1;
  if (left + 1 <= room) {
    // The rest of the line and its line feed fit.
    std::memcpy(buffer, data_ + pos_, left);
    buffer[left] = '\n';
    buffer[left + 1] = '\0';
    pos_ = nextLine_;
    inLine_ = 0;
    return kLine;
  }
  // The longest run of whole characters that fits; the line feed waits.
  const char* start = data_ + pos_;
  const char* end = data_ + lineEnd_;
  size_t take = 0;
  if (!utf8_ && !multiByte_) {
    take = std::min(left, room);
  } else {
    while (start + take < end) {
      const size_t n = CharLength(start + take, end);
      if (take + n > room) break;
      take += n;
    }
  }
  if (take == 0) {
    // Not one character (or, at the line's end, its line feed) and a NUL fit.
    const size_t needed = (left == 0 ? 1 : CharLength(start, end)) + 1;
    QvExThrow(qvFormat(qvXMLTransMsg::kBufferTooSmall) << size << static_cast<unsigned>(needed));
  }
  std::memcpy(buffer, start, take);
  buffer[take] = '\0';
  pos_ += take;
  return kLine;
}
