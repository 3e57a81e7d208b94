// qvString and 8-bit text: conversion in through a converter (a byte-order mark picks the
// Unicode converter), the cached 8-bit form and allocated copies.
#include <algorithm>
#include <cstring>
#include <memory>

#include "lib/core/charconv.h"
#include "lib/core/string_block.h"

namespace {

// Whether the bytes are all ASCII and none is 0: eight at a time (a high bit in any lane,
// or a lane that is 0), the rest one by one.
bool IsPlainAscii(const char* s, uint32_t n) {
  constexpr uint64_t kOnes = 0x0101010101010101u;
  constexpr uint64_t kHighs = kOnes * 0x80u;
  uint32_t i = 0;
  for (; i + 8 <= n; i += 8) {
    uint64_t w;
    std::memcpy(&w, s + i, sizeof w);
    if (((w | ((w - kOnes) & ~w)) & kHighs) != 0) return false;
  }
  for (; i < n; ++i) {
    const auto b = static_cast<unsigned char>(s[i]);
    if (b == 0 || b >= 0x80) return false;
  }
  return true;
}

}  // namespace

qvString::qvString(const char* s, const qvCharConverter* conv) {
  InitMembers();
  if (s) AssignBytes(s, 0, 0, conv);
}

qvString::qvString(const char* s, uint32_t bytes, const qvCharConverter* conv) {
  InitMembers();
  if (s) AssignBytes(s, bytes, 1, conv);
}

qvString& qvString::operator=(const char* s) {
  if (!s) Empty();
  else AssignBytes(s, 0, 0, nullptr);
  return *this;
}

void qvString::AssignBytes(const char* s, uint32_t bytes, int counted, const qvCharConverter* conv) {
  std::unique_ptr<qvCharConverter> marked;
  if (!conv) {
    conv = qvCharConverter::Default();
    const char* utf = counted && bytes < 3 ? "" : qvCharConverter::IsUTFData(s);
    if (*utf) {
      char16_t name[10] = {};
      for (int i = 0; utf[i]; ++i) name[i] = static_cast<char16_t>(utf[i]);
      marked.reset(conv->Clone(name));
      conv = marked.get();
    }
  }
  eEndianType order = qvUnmarked;
  if (!counted) {
    // A caller that names a UTF-16 converter hands a text ended by a 0 unit. A text whose
    // byte-order mark alone picked the converter is a C string: it ends at its first 0
    // byte, and nothing after that byte is read.
    bytes = !marked && qvCharConverter::IsUTF16CodePage(conv->CodePageNum(), &order)
                ? qvUTF16ByteLen(s, INT32_MAX)
                : static_cast<uint32_t>(std::strlen(s));
  }
  // UTF-8 text of ASCII alone (no 0 byte, so no end before the count) is its own units:
  // measuring and converting it would give the same.
  if (bytes != 0 && qvCharConverter::IsUTF8CodePage(conv->CodePageNum()) && IsPlainAscii(s, bytes)) {
    // s may be this string's own 8-bit form, which ReAlloc drops; a string being made, the
    // usual case, has none.
    qvString keep;
    if (block_) keep = *this;
    ReAlloc(bytes, 0);
    std::copy_n(s, bytes, Text());
    length_ = bytes;
    Text()[length_] = 0;
    flags_ &= ~kNullBit;
    return;
  }
  // The units needed, measured by the converter itself (a byte may give more than one).
  const uint32_t units = conv->ConvertFromMB(nullptr, 0, s, bytes);
  if (units == 0) {
    Empty();
    return;
  }
  qvString keep(*this);  // s may be this string's own 8-bit form, which ReAlloc drops
  ReAlloc(units, 0);
  const uint32_t got = conv->ConvertFromMB(Text(), units + 1, s, bytes);
  length_ = got < units ? got : units;
  Text()[length_] = 0;
  flags_ &= ~kNullBit;
}

void qvString::CopyToChar(char*& buffer, uint32_t& size, const qvCharConverter* conv) const {
  if (!conv) conv = qvCharConverter::Default();
  const bool wide = qvCharConverter::IsUTF16CodePage(conv->CodePageNum());
  const uint32_t needed = (length_ ? conv->ConvertToMB(nullptr, 0, Text(), length_) : 0) + 1 + (wide ? 1 : 0);
  if (size < needed) {
    char* bigger = new char[needed];
    delete[] buffer;
    buffer = bigger;
    size = needed;
  }
  if (!length_) {
    buffer[0] = 0;
    if (wide) buffer[1] = 0;
    return;
  }
  conv->ConvertToMB(buffer, size, Text(), length_);
}

qvString::operator const char*() const {
  if (!block_ || !length_) return "";
  qvStringCacheLock lock(block_->count < 0 ? nullptr : &lock);
  if (char* form = qv_string_cache::CachedForm(block_)) return form;
  char* buffer = nullptr;
  uint32_t size = 0;
  CopyToChar(buffer, size, nullptr);
  qv_string_cache::KeepForm(block_, buffer);
  return buffer;
}

char* qvString::GetAllocdChar(const qvCharConverter* conv) const {
  char* buffer = nullptr;
  uint32_t size = 0;
  CopyToChar(buffer, size, conv);
  return buffer;
}

char* qvString::GetAllocdChar(const qvString& encoding) const {
  std::unique_ptr<qvCharConverter> conv(qvCharConverter::Default()->Clone(encoding));
  return GetAllocdChar(conv.get());
}
