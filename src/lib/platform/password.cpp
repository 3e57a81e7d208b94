// Passwords in locked memory: the blocks come from the default environment's unpaged
// memory (from the heap, locked where the system allows it, while no environment is
// installed), and every byte is cleared (explicit_bzero, which the compiler may not drop)
// before a block is given back. Each block remembers where it came from, so that it goes
// back there even when the environment changed in between:
//
//   | source environment (8 bytes, none: the heap) | block bytes (8 bytes) | text ... |
#include <string.h>
#include <sys/mman.h>

#include <cstdint>
#include <cstring>

#include "lib/core/charconv.h"
#include "lib/core/qvexception.h"
#include "lib/platform/environment.h"
#include "lib/platform/security.h"

namespace {

struct LockedHeader {
  const qvEnvironment* from;
  uint64_t bytes;
};
static_assert(sizeof(LockedHeader) == 16, "the text stays 16-byte aligned");

template <class T>
T* LockedBlock(size_t count) {
  const uint64_t bytes = sizeof(LockedHeader) + uint64_t{count} * sizeof(T);
  if (bytes > UINT32_MAX) throw qvExMemory();
  const qvEnvironment* env = qvEnvironment::Default();
  char* raw = nullptr;
  if (env) {
    raw = static_cast<char*>(env->NewUnpagedMemory(static_cast<uint32_t>(bytes)));
  } else {
    raw = new char[bytes];
    ::mlock(raw, bytes);  // best effort: without the right it stays pageable
  }
  std::memset(raw, 0, bytes);
  const LockedHeader header{env, bytes};
  std::memcpy(raw, &header, sizeof header);
  return reinterpret_cast<T*>(raw + sizeof header);
}

template <class T>
void FreeLocked(T*& p) {
  if (!p) return;
  char* raw = reinterpret_cast<char*>(p) - sizeof(LockedHeader);
  LockedHeader header;
  std::memcpy(&header, raw, sizeof header);
  ::explicit_bzero(raw, header.bytes);
  if (header.from) {
    header.from->FreeUnpagedMemory(raw);
  } else {
    ::munlock(raw, header.bytes);
    delete[] raw;
  }
  p = nullptr;
}

}  // namespace

qvPassword::~qvPassword() { Wipe(); }

void qvPassword::Wipe() {
  FreeLocked(text_);
  FreeLocked(narrow_);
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
  FreeLocked(wide);
}

qvPassword::operator const char*() {
  FreeLocked(narrow_);
  narrowBytes_ = 2 * size_t{length_} + 1;
  narrow_ = LockedBlock<char>(narrowBytes_);
  if (length_) qvCharConverter::Default()->ConvertToMB(narrow_, static_cast<uint32_t>(narrowBytes_ - 1), text_, length_);
  return narrow_;
}

bool qvPassword::operator==(const qvPassword& o) const {
  return length_ == o.length_ && (length_ == 0 || std::memcmp(text_, o.text_, length_ * sizeof(char16_t)) == 0);
}
