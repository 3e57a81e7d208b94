// qvString: construction, assignment and the block protocol (sharing, exclusivity,
// release).
#include <algorithm>
#include <cstring>
#include <optional>

#include "lib/core/qvexception.h"
#include "lib/core/string_block.h"

void qvString::InitMembers() {
  length_ = 0;
  block_ = nullptr;
  flags_ = kNullBit;
}

// As InitMembers then Assign(s): a null or empty string gives a null or empty string (a
// copy is not thread-safe unless its block is), any other shares the block.
void qvString::CopyFrom(const qvString& s) {
  if (s.IsNull() || s.length_ == 0) {
    length_ = 0;
    block_ = nullptr;
    flags_ = s.IsNull() ? kNullBit : 0;
    return;
  }
  InitMembers();
  Assign(s, nullptr);
}

qvString::qvString(const qvString& s, uint32_t n) {
  InitMembers();
  if (s.IsEmpty()) return;
  const char16_t* p = s.Text();
  uint32_t len = 0;
  while (len < n && len < s.length_ && p[len]) ++len;
  Copy(p, len);
}

qvString::qvString(const char16_t* p) {
  InitMembers();
  if (p) Copy(p, StringLength(p));
}

qvString::qvString(const char16_t* p, uint32_t n) {
  InitMembers();
  if (!p) return;
  uint32_t len = 0;
  while (len < n && p[len]) ++len;
  Copy(p, len);
}

qvString& qvString::operator=(const qvString& s) {
  Assign(s, nullptr);
  return *this;
}

qvString& qvString::operator=(const char16_t* p) {
  if (!p) SetNull(1);
  else Copy(p, StringLength(p));
  return *this;
}

qvString& qvString::operator=(char16_t ch) {
  if (ch) Copy(&ch, 1);
  else Empty();
  return *this;
}

void qvString::Length(uint32_t n) { length_ = n; }

uint32_t qvString::StringLength(const char16_t* p) {
  if (!p) return 0;
  uint32_t n = 0;
  while (p[n]) ++n;
  return n;
}

int qvString::IsThreadSafe() const { return (flags_ & kThreadSafeBit) || (block_ && block_->count < 0); }

void qvString::SetThreadSafe(int on) {
  if (!on) {
    flags_ &= ~kThreadSafeBit;
    return;
  }
  if (flags_ & kThreadSafeBit) return;
  flags_ |= kThreadSafeBit;
  qvStringCacheLock lock(nullptr);
  if (block_ && block_->count > 0) block_->count = -block_->count;
}

void qvString::ReleaseCharData() const {
  if (block_) qv_string_cache::DropForm(block_);
}

// A plain block is changed by the thread of its strings alone (one that another thread
// copies is no plain block any more safely, lock or not), so its count moves without the
// lock; the lock guards the count of a thread-safe block and the free lists.
void qvString::ReleaseData(const qvStringCacheLock* held) {
  if (block_) {
    if (block_->count > 0) {
      if (--block_->count == 0) {
        qv_string_cache::DropForm(block_);
        qv_string_cache::GiveBack(block_, AllocSize(), held);
      }
    } else {
      qvStringCacheLock lock(held);
      const qvStringCacheLock* inner = held ? held : &lock;
      if (++block_->count == 0) {
        qv_string_cache::DropForm(block_);
        qv_string_cache::GiveBack(block_, AllocSize(), inner);
      }
    }
    block_ = nullptr;
  }
  length_ = 0;
  AllocSize(0);
}

void qvString::ReAlloc(uint32_t n, int keep) {
  if (n == 0) {
    ReleaseData(nullptr);
    return;
  }
  // A string without a block, as every string being made: nothing to keep or give back.
  if (!block_) {
    const uint32_t capacity = qv_string_cache::ClassCapacity(n);
    qvStringBlock* b = qv_string_cache::Take(capacity, nullptr);
    char16_t* text = qvBlockText(b);
    text[0] = 0;
    text[keep ? 0 : n] = 0;
    block_ = b;
    b->count = (flags_ & kThreadSafeBit) ? -1 : 1;
    AllocSize(capacity);
    length_ = 0;
    return;
  }
  const bool safeBlock = block_ && block_->count < 0;
  qvStringCacheLock exclusivity(safeBlock ? nullptr : &exclusivity);
  if (block_ && (block_->count == 1 || block_->count == -1)) {
    ReleaseCharData();
    if (n <= AllocSize()) return;
  }
  const uint32_t keepLength = keep ? std::min(length_, AllocSize()) : 0;
  uint32_t units = keep ? std::max(n, length_) : n;
  // A string that grows keeping its text takes at least twice its class, so that one
  // appended to unit by unit is copied a number of times that grows with the logarithm of
  // its length (the classes step by 4 units up to 64).
  if (keep && units > AllocSize() && AllocSize() != 0)
    units = std::max(units, static_cast<uint32_t>(std::min(uint64_t{2} * AllocSize(), uint64_t{1} << 31)));
  const uint32_t capacity = qv_string_cache::ClassCapacity(units);
  const qvStringCacheLock* held = safeBlock ? &exclusivity : nullptr;
  qvStringBlock* b = qv_string_cache::Take(capacity, held);
  char16_t* text = qvBlockText(b);
  if (keep) {
    std::memcpy(text, Text(), sizeof(char16_t) * keepLength);
    text[keepLength] = 0;
  }
  text[keep ? keepLength : n] = 0;
  ReleaseData(held);
  block_ = b;
  b->count = (flags_ & kThreadSafeBit) ? -1 : 1;
  AllocSize(capacity);
  length_ = keepLength;
}

void qvString::Assign(const qvString& s, const qvStringCacheLock* held) {
  if (&s == this) return;
  if (s.IsNull()) {
    SetNull(1);
    return;
  }
  if (s.IsEmpty()) {
    Empty();
    return;
  }
  if (block_ == s.block_) {
    length_ = s.length_;
    flags_ &= ~kNullBit;
    return;
  }
  // Plain blocks on both sides change without the lock (see ReleaseData); a thread-safe
  // string makes the block it takes thread-safe, under the lock.
  const bool locked = (flags_ & kThreadSafeBit) || (block_ && block_->count < 0) || s.block_->count < 0;
  std::optional<qvStringCacheLock> lock;
  if (locked) lock.emplace(held);
  const qvStringCacheLock* inner = held ? held : (locked ? &*lock : nullptr);
  ReleaseData(inner);
  block_ = s.block_;
  if (block_->count > 0) {
    ++block_->count;
    if (flags_ & kThreadSafeBit) block_->count = -block_->count;
  } else {
    --block_->count;
  }
  length_ = s.length_;
  flags_ = s.AllocSize() | (flags_ & kThreadSafeBit);
}

void qvString::Copy(const char16_t* p, uint32_t n) {
  if (n == 0) {
    Empty();
    return;
  }
  // p may point into this string's own block, which ReAlloc can give back.
  if (block_ && p >= Text() && p < Text() + AllocSize() + 3) {
    qvString copy(*this);
    const char16_t* own = p;
    ReAlloc(n, 0);
    std::memmove(Text(), own, sizeof(char16_t) * n);
  } else {
    ReAlloc(n, 0);
    std::memcpy(Text(), p, sizeof(char16_t) * n);
  }
  Text()[n] = 0;
  length_ = n;
  flags_ &= ~kNullBit;
}

void qvString::Set(uint32_t count, char16_t ch) {
  if (count == 0) {
    Empty();
    return;
  }
  ReAlloc(count, 0);
  std::fill_n(Text(), count, ch);
  Text()[count] = 0;
  length_ = count;
  flags_ &= ~kNullBit;
}

void qvString::Empty() {
  ReleaseData(nullptr);
  flags_ &= ~kNullBit;
}

void qvString::SetNull(int on) {
  if (on) {
    Empty();
    flags_ |= kNullBit;
  } else {
    flags_ &= ~kNullBit;
  }
}

qvString& qvString::operator+=(const qvString& s) {
  flags_ &= ~kNullBit;
  if (s.IsEmpty()) return *this;
  if (IsEmpty()) {
    Assign(s, nullptr);
    return *this;
  }
  const uint32_t add = s.length_;
  const uint32_t old = length_;
  if (add > UINT32_MAX - old) throw qvExMemory();
  qvString keepSource(s);  // s may be this string: keep its block alive over ReAlloc
  ReAlloc(old + add, 1);
  std::memcpy(Text() + old, keepSource.Text(), sizeof(char16_t) * add);
  length_ = old + add;
  Text()[length_] = 0;
  return *this;
}

qvString& qvString::operator+=(char16_t ch) {
  flags_ &= ~kNullBit;
  if (!ch) return *this;
  if (length_ == UINT32_MAX) throw qvExMemory();
  const uint32_t old = length_;
  ReAlloc(old + 1, 1);
  Text()[old] = ch;
  Text()[old + 1] = 0;
  length_ = old + 1;
  return *this;
}

qvString operator+(const qvString& a, const qvString& b) {
  qvString r(a);
  r += b;
  return r;
}

void qvString::Char(char16_t ch, uint32_t i) {
  flags_ &= ~kNullBit;
  if (i >= length_ || !ch) return;
  ReAlloc(length_, 1);
  Text()[i] = ch;
}

void qvString::ResolveRange(uint32_t& start, uint32_t& count) const {
  start = std::min(start, length_);
  count = std::min(count, length_ - start);
}

