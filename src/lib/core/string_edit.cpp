// qvString: ranges, editing, case mapping and classification. Ranges are clamped first:
// start to the length, count to what is left after start.
#include <algorithm>
#include <cstring>

#include "lib/core/charconv.h"
#include "lib/core/qvexception.h"
#include "lib/core/string_block.h"

uint32_t qvString::SkipOver(const qvString& set, uint32_t start) const {
  uint32_t n = 0;
  for (uint32_t i = start; i < length_ && set.CharInString(Text()[i]); ++i) ++n;
  return n;
}

uint32_t qvString::SkipUntil(const qvString& set, uint32_t start) const {
  uint32_t n = 0;
  for (uint32_t i = start; i < length_ && !set.CharInString(Text()[i]); ++i) ++n;
  return n;
}

qvString qvString::Substring(uint32_t start, uint32_t count) const {
  ResolveRange(start, count);
  if (count == 0) return EmptyString();
  return qvString(Text() + start, count);
}

void qvString::Replace(const qvString& s, uint32_t start, uint32_t count) {
  ResolveRange(start, count);
  const qvString insert(s);  // s may be this string
  const uint32_t add = insert.length_;
  if (add > UINT32_MAX - (length_ - count)) throw qvExMemory();
  const uint32_t newLength = length_ - count + add;
  flags_ &= ~kNullBit;
  if (newLength == 0) {
    Empty();
    return;
  }
  // Nothing taken out and nothing put in: the text stays, and so does its block (a copy
  // made first would only be thrown away).
  if (count == 0 && add == 0) return;
  const uint32_t tail = length_ - start - count;
  qvString keep(*this);  // the old text, while the block may be replaced
  const char16_t* old = keep.Text();
  const uint32_t oldLength = length_;
  ReAlloc(std::max(newLength, oldLength), 1);
  char16_t* t = Text();
  std::memmove(t + start + add, (t == old ? t : old) + start + count, sizeof(char16_t) * tail);
  if (add) std::memcpy(t + start, insert.Text(), sizeof(char16_t) * add);
  length_ = newLength;
  t[newLength] = 0;
}

void qvString::Swallow(uint32_t start, uint32_t count) { Replace(qvString(), start, count); }

void qvString::Truncate(uint32_t n) {
  flags_ &= ~kNullBit;
  if (n >= length_) return;
  // A block of this string's own is cut where it stands (as a line's end is cut off
  // every line read); a shared one is copied first.
  if (n > 0 && block_ && block_->count == 1) {
    ReAlloc(length_, 1);
    Text()[n] = 0;
    length_ = n;
    return;
  }
  Replace(qvString(), n, length_ - n);
}

void qvString::Trim() {
  const qvCharConverter* conv = qvCharConverter::Default();
  uint32_t n = length_;
  while (n && conv->IsSpace(Text()[n - 1])) --n;
  Truncate(n);
}

void qvString::TrimStart() {
  const qvCharConverter* conv = qvCharConverter::Default();
  uint32_t n = 0;
  while (n < length_ && conv->IsSpace(Text()[n])) ++n;
  if (n == 0 && length_ != 0) return;  // nothing to take (and a text is never null)
  Swallow(0, n);
}

void qvString::MapCase(uint32_t start, uint32_t count, int upper) {
  flags_ &= ~kNullBit;
  ResolveRange(start, count);
  if (!count) return;
  ReAlloc(length_, 1);
  char16_t* t = Text();
  for (uint32_t i = start; i < start + count; ++i)
    t[i] = upper ? qvCharConverter::ToUpper(t[i]) : qvCharConverter::ToLower(t[i]);
}

void qvString::ToUpper(uint32_t start, uint32_t count) { MapCase(start, count, 1); }
void qvString::ToLower(uint32_t start, uint32_t count) { MapCase(start, count, 0); }

template <class Test>
int qvString::AllUnits(uint32_t start, uint32_t count, Test test) const {
  ResolveRange(start, count);
  if (!count) return 0;
  const qvCharConverter* conv = qvCharConverter::Default();
  for (uint32_t i = start; i < start + count; ++i)
    if (!test(conv, Text()[i])) return 0;
  return 1;
}

int qvString::IsDigit(uint32_t s, uint32_t n) const {
  return AllUnits(s, n, [](const qvCharConverter* c, char16_t u) { return c->IsDigit(u); });
}
int qvString::IsLower(uint32_t s, uint32_t n) const {
  return AllUnits(s, n, [](const qvCharConverter* c, char16_t u) { return c->IsLower(u); });
}
int qvString::IsUpper(uint32_t s, uint32_t n) const {
  return AllUnits(s, n, [](const qvCharConverter* c, char16_t u) { return c->IsUpper(u); });
}
int qvString::IsAlnum(uint32_t s, uint32_t n) const {
  return AllUnits(s, n, [](const qvCharConverter* c, char16_t u) { return c->IsAlnum(u); });
}
int qvString::IsAlpha(uint32_t s, uint32_t n) const {
  return AllUnits(s, n, [](const qvCharConverter* c, char16_t u) { return c->IsAlpha(u); });
}
int qvString::IsSpace(uint32_t s, uint32_t n) const {
  return AllUnits(s, n, [](const qvCharConverter* c, char16_t u) { return c->IsSpace(u); });
}
