// The byte stores in memory. Positions are 32-bit as everywhere in streams, so a store
// never grows past 2 GiB: a write or size that would take it there raises the memory
// exception.
#include "lib/platform/stream_adapter.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "lib/core/qvexception.h"
#include "lib/platform/environment.h"

namespace {

constexpr uint16_t kBadSize = 16653;

// Where a position lands for data of the given size, before any clamping.
int64_t TargetOf(const qvFilePosition& p, uint32_t position, uint32_t size) {
  const int64_t base = p.GetBase() == qvFilePosition::kCurrent ? position : p.GetBase() == qvFilePosition::kEnd ? size : 0;
  return base + p.GetOffset();
}

uint32_t Clamped(int64_t target, uint32_t size) { return static_cast<uint32_t>(std::clamp<int64_t>(target, 0, size)); }

// Up to n bytes at position, which moves past them.
uint32_t CopyOut(const char* data, uint32_t size, uint32_t& position, void* to, uint32_t n) {
  n = std::min(n, size - std::min(position, size));
  if (n) std::memcpy(to, data + position, n);
  position += n;
  return n;
}

uint32_t EndOfWrite(uint32_t position, uint32_t n) {
  const uint64_t end = uint64_t{position} + n;
  if (end > INT32_MAX) throw qvExMemory();
  return static_cast<uint32_t>(end);
}

}  // namespace

qvFixedMemoryStreamAdapter::qvFixedMemoryStreamAdapter(char* data, uint32_t length)
    : data_(data), cell_(&data_), capacity_(length), size_(length), growStep_(kDefaultGrowStep), ownCell_(true) {}

qvFixedMemoryStreamAdapter::qvFixedMemoryStreamAdapter(char** cell, uint32_t capacity, uint32_t growStep, unsigned long size)
    : data_(*cell),
      cell_(cell),
      capacity_(capacity),
      size_(size == kSizeIsCapacity ? capacity : static_cast<uint32_t>(std::min<unsigned long>(size, capacity))),
      growStep_(growStep ? growStep : kDefaultGrowStep) {}

// A clone shares the block and the cell; an adapter whose cell is its own field gives its
// clone the clone's own field, so no clone writes into another adapter.
qvFixedMemoryStreamAdapter::qvFixedMemoryStreamAdapter(const qvFixedMemoryStreamAdapter& o)
    : qvStreamAdapterBase(o),
      data_(o.data_),
      cell_(o.ownCell_ ? &data_ : o.cell_),
      capacity_(o.capacity_),
      size_(o.size_),
      position_(o.position_),
      growStep_(o.growStep_),
      ownCell_(o.ownCell_),
      grown_(o.grown_) {}

void qvFixedMemoryStreamAdapter::SetPosition(const qvFilePosition& p) { position_ = Clamped(TargetOf(p, position_, size_), size_); }

uint32_t qvFixedMemoryStreamAdapter::ReadData(void* to, uint32_t n) { return CopyOut(data_, size_, position_, to, n); }

void qvFixedMemoryStreamAdapter::WriteData(const void* from, uint32_t n) {
  const uint32_t end = EndOfWrite(position_, n);
  if (end > capacity_) {
    const uint64_t bigger = (uint64_t{end} + growStep_ - 1) / growStep_ * growStep_;
    if (bigger > INT32_MAX) throw qvExMemory();
    char* block = nullptr;
    if (ownCell_) {
      // The caller's block is the caller's; only a block grown here is let go.
      block = static_cast<char*>(std::malloc(bigger));
      if (!block) throw qvExMemory();
      if (size_) std::memcpy(block, data_, size_);
      grown_.reset(block, std::free);
    } else {
      // A new block with the data, the old one freed: realloc does both, and for a large
      // block often without copying it.
      block = static_cast<char*>(std::realloc(*cell_, bigger));
      if (!block) throw qvExMemory();
    }
    data_ = block;
    *cell_ = block;
    capacity_ = static_cast<uint32_t>(bigger);
  }
  if (n) std::memcpy(data_ + position_, from, n);
  position_ = end;
  size_ = std::max(size_, position_);
}

qvMemoryStreamAdapter::qvMemoryStreamAdapter(int unpaged) : unpaged_(unpaged) { data_ = Allocate(capacity_); }

qvMemoryStreamAdapter::qvMemoryStreamAdapter(const qvMemoryStreamAdapter& o) : qvStreamAdapterBase(o), unpaged_(o.unpaged_) {
  CopyFrom(o);
}

// The copy is made first, so a failed allocation leaves this store as it was; the old
// block goes with the copy, freed by its own kind.
qvMemoryStreamAdapter& qvMemoryStreamAdapter::operator=(const qvMemoryStreamAdapter& o) {
  if (this == &o) return *this;
  qvMemoryStreamAdapter copy(o);
  std::swap(data_, copy.data_);
  std::swap(size_, copy.size_);
  std::swap(capacity_, copy.capacity_);
  std::swap(position_, copy.position_);
  std::swap(unpaged_, copy.unpaged_);
  return *this;
}

qvMemoryStreamAdapter::~qvMemoryStreamAdapter() { Free(data_); }

void qvMemoryStreamAdapter::CopyFrom(const qvMemoryStreamAdapter& o) {
  data_ = Allocate(o.capacity_);
  if (o.size_) std::memcpy(data_, o.data_, o.size_);
  size_ = o.size_;
  capacity_ = o.capacity_;
  position_ = o.position_;
}

// Zeroed, so that bytes added by a size change never show what the memory held before.
char* qvMemoryStreamAdapter::Allocate(uint32_t bytes) const {
  char* block = nullptr;
  if (unpaged_) {
    qvEnvironment* env = qvEnvironment::Default();
    if (!env) throw qvExMemory();
    block = static_cast<char*>(env->NewUnpagedMemory(bytes));
  } else {
    block = static_cast<char*>(std::malloc(bytes));
    if (!block) throw qvExMemory();
  }
  std::memset(block, 0, bytes);
  return block;
}

void qvMemoryStreamAdapter::Free(char* block) const {
  if (!block) return;
  if (unpaged_) {
    if (qvEnvironment* env = qvEnvironment::Default()) env->FreeUnpagedMemory(block);
  } else {
    std::free(block);
  }
}

void qvMemoryStreamAdapter::ReAllocIfNecessary(uint32_t n) {
  if (capacity_ >= n) return;
  const uint64_t bigger = uint64_t{n} / kStep * kStep + kStep;
  if (bigger > INT32_MAX) throw qvExMemory();
  char* block = Allocate(static_cast<uint32_t>(bigger));
  if (size_) std::memcpy(block, data_, size_);
  Free(data_);
  data_ = block;
  capacity_ = static_cast<uint32_t>(bigger);
}

void qvMemoryStreamAdapter::SetPosition(const qvFilePosition& p) { position_ = Clamped(TargetOf(p, position_, size_), size_); }

uint32_t qvMemoryStreamAdapter::ReadData(void* to, uint32_t n) { return CopyOut(data_, size_, position_, to, n); }

void qvMemoryStreamAdapter::WriteData(const void* from, uint32_t n) {
  const uint32_t end = EndOfWrite(position_, n);
  ReAllocIfNecessary(end);
  if (n) std::memcpy(data_ + position_, from, n);
  position_ = end;
  size_ = std::max(size_, position_);
}

void qvMemoryStreamAdapter::ChangeSize(const qvFilePosition& size) {
  const int64_t target = TargetOf(size, position_, size_);
  if (target < 0) QvExThrow(kBadSize);
  if (target > INT32_MAX) throw qvExMemory();
  const auto to = static_cast<uint32_t>(target);
  ReAllocIfNecessary(to);
  // A shrink followed by growth must not bring back the bytes cut off.
  if (to < size_) std::memset(data_ + to, 0, size_ - to);
  size_ = to;
  position_ = std::min(position_, size_);
}
