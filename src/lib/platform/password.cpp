// Passwords in locked memory: the blocks are kept out of swap where the system allows it,
// and every byte is cleared (explicit_bzero, which the compiler may not drop) before a
// block is given back.
#include <string.h>
#include <sys/mman.h>

#include <cstring>

#include "lib/core/charconv.h"
#include "lib/platform/security.h"

namespace {

template <class T>
T* LockedBlock(size_t count) {
  T* p = new T[count]();
  ::mlock(p, count * sizeof(T));  // best effort: without the right it stays pageable
  return p;
}

template <class T>
void FreeLocked(T*& p, size_t count) {
  if (!p) return;
  ::explicit_bzero(p, count * sizeof(T));
  ::munlock(p, count * sizeof(T));
  delete[] p;
  p = nullptr;
}

}  // namespace

qvPassword::~qvPassword() { Wipe(); }

void qvPassword::Wipe() {
  FreeLocked(text_, length_ + 1);
  FreeLocked(narrow_, narrowBytes_);
  narrowBytes_ = 0;
  length_ = 0;
}

qvPassword& qvPassword::operator=(const qvPassword& o) {
  if (this != &o) SetData(o);
  return *this;
}

void qvPassword::SetData(const char16_t* text) {
  const uint32_t n = text ? qvString::StringLength(text) : 0;
  char16_t* copy = n ? LockedBlock<char16_t>(n + 1) : nullptr;
  if (n) std::memcpy(copy, text, n * sizeof(char16_t));
  Wipe();
  text_ = copy;
  length_ = n;
}

void qvPassword::SetData(const qvPassword& o) {
  if (this == &o) return;
  SetData(o.text_);
}

// Through a temporary locked buffer, wiped after.
void qvPassword::SetData(const char* text) {
  const qvCharConverter* conv = qvCharConverter::Default();
  const uint32_t bytes = text ? static_cast<uint32_t>(std::strlen(text)) : 0;
  const uint32_t units = bytes ? conv->ConvertFromMB(nullptr, 0, text, bytes) : 0;
  char16_t* wide = LockedBlock<char16_t>(units + 1);
  if (units) conv->ConvertFromMB(wide, units, text, bytes);
  SetData(units ? wide : nullptr);
  FreeLocked(wide, units + 1);
}

qvPassword::operator const char*() {
  FreeLocked(narrow_, narrowBytes_);
  narrowBytes_ = 2 * size_t{length_} + 1;
  narrow_ = LockedBlock<char>(narrowBytes_);
  if (length_) qvCharConverter::Default()->ConvertToMB(narrow_, static_cast<uint32_t>(narrowBytes_ - 1), text_, length_);
  return narrow_;
}

bool qvPassword::operator==(const qvPassword& o) const {
  return length_ == o.length_ && (length_ == 0 || std::memcmp(text_, o.text_, length_ * sizeof(char16_t)) == 0);
}
