// Line delivery of the translation, read from its source through a window.
#include "lib/xmldata/plugin/line_delivery.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#include "lib/core/charconv.h"
#include "lib/core/qvexception.h"
#include "lib/core/qvformat.h"
#include "lib/xmldata/plugin/xmltrans_ids.h"

namespace {

constexpr int kUtf8CodePage = 65001;
// The window's least size.
constexpr size_t kWindow = 64 * 1024;
// Bytes looked at past a buffer's room: the line feed of a CR LF, the continuation bytes
// of a character that starts inside the room.
constexpr size_t kLookAhead = 4;

// Whether any byte of the code page begins a two-byte character.
int HasLeadBytes(const qvCharConverter& converter) {
  for (int b = 0x80; b <= 0xFF; ++b)
    if (converter.IsMBLeadByte(static_cast<char>(b))) return 1;
  return 0;
}

bool EndsLine(char c) { return c == '\n' || c == '\r' || c == '\0'; }

// The first byte of [p, end) that ends a line, else end. Eight bytes a step: a word none of
// whose bytes is below 0x0E holds no line end and is passed over whole; in one that has
// such bytes, the lowest of them is found exactly (the ones above it may be false marks of
// the subtraction's borrow) and the bytes from it on are looked at one by one.
const char* FindLineEnd(const char* p, const char* end) {
  if constexpr (std::endian::native == std::endian::little) {
    constexpr uint64_t kOnes = 0x0101010101010101ULL;
    constexpr uint64_t kHigh = 0x8080808080808080ULL;
    while (end - p >= 8) {
      uint64_t word = 0;
      std::memcpy(&word, p, sizeof word);
      const uint64_t low = (word - kOnes * 0x0E) & ~word & kHigh;
      if (low != 0)
        for (auto i = static_cast<size_t>(std::countr_zero(low)) / 8; i < 8; ++i)
          if (EndsLine(p[i])) return p + i;
      p += 8;
    }
  }
  while (p != end && !EndsLine(*p)) ++p;
  return p;
}

}  // namespace

void qvXMLLineDelivery::Reset(qvXMLLineSource* source, const qvCharConverter* converter) {
  source_ = source;
  converter_ = converter;
  utf8_ = converter && converter->CodePageNum() == kUtf8CodePage;
  multiByte_ = converter && !utf8_ && HasLeadBytes(*converter);
  std::vector<char>().swap(window_);
  length_ = pos_ = 0;
  ended_ = source == nullptr;
  inLine_ = 0;
}

void qvXMLLineDelivery::Fill(size_t need) {
  if (ended_ || length_ - pos_ >= need) return;
  // What is not delivered yet moves to the front; the window grows only for a buffer
  // larger than it.
  if (pos_ > 0) std::memmove(window_.data(), window_.data() + pos_, length_ - pos_);
  length_ -= pos_;
  pos_ = 0;
  if (window_.size() < need) window_.resize(std::max(kWindow, need));
  while (length_ < need) {
    const size_t got = source_->Read(window_.data() + length_, window_.size() - length_);
    if (got == 0) {
      ended_ = 1;
      return;
    }
    length_ += got;
  }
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

int qvXMLLineDelivery::Next(char* buffer, unsigned int size) {
  const size_t room = size == 0 ? 0 : size - 1;
  // Most calls find all the bytes that decide the piece in the window already.
  if (length_ - pos_ < room + kLookAhead) {
    if (!inLine_) {
      Fill(1);
      if (pos_ >= length_) return kEnd;
    }
    Fill(room + kLookAhead);
  }
  inLine_ = 1;
  // The line's end (a CR LF, a lone CR, an LF or a NUL) among the bytes that decide this
  // piece; past them the line is longer than the buffer in any case.
  const char* start = window_.data() + pos_;
  const size_t seen = std::min(length_ - pos_, room + kLookAhead);
  const char* end = FindLineEnd(start, start + seen);
  const bool lineEnds = end != start + seen || (ended_ && seen == length_ - pos_);
  const auto left = static_cast<size_t>(end - start);
  if (lineEnds && left + 1 <= room) {
    // The rest of the line and its line feed fit.
    std::memcpy(buffer, start, left);
    buffer[left] = '\n';
    buffer[left + 1] = '\0';
    size_t next = left;
    if (pos_ + left != length_) {
      ++next;
      if (*end == '\r' && pos_ + left + 1 != length_ && end[1] == '\n') ++next;
    }
    pos_ += next;
    inLine_ = 0;
    return kLine;
  }
  // The longest run of whole characters that fits; the line feed waits.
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
