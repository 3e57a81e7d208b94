// Byte stores in memory behind a qvStreamAdapter handle.
//
// qvFixedMemoryStreamAdapter works on a block that belongs to whoever holds its owner
// cell: when a write needs more room it allocates a block of the next multiple of the grow
// step, copies the data over, frees the old block and publishes the new address in the
// cell. Over a caller's block without a cell, the caller's block is never freed; a grown
// block is then kept by the adapter and its clones.
//
// qvMemoryStreamAdapter owns its block: 4000 bytes at first, grown to the next multiple of
// 4000 above what is needed, taken from the environment's page-locked memory when unpaged.
#pragma once

#include <cstdint>
#include <memory>

#include "lib/platform/file.h"

class qvStreamAdapterBase {
 public:
  qvStreamAdapterBase() = default;
  qvStreamAdapterBase(const qvStreamAdapterBase&) = default;
  qvStreamAdapterBase& operator=(const qvStreamAdapterBase&) = default;
  virtual ~qvStreamAdapterBase() = default;
  virtual qvStreamAdapterBase* Clone() const = 0;
  virtual int AtEof() = 0;
  virtual void ChangeSize(const qvFilePosition& size) = 0;
  virtual void Flush() = 0;
  virtual qvFilePosition Position() = 0;
  virtual void SetPosition(const qvFilePosition& p) = 0;
  virtual uint32_t ReadData(void* to, uint32_t n) = 0;
  virtual void WriteData(const void* from, uint32_t n) = 0;
};

class qvFixedMemoryStreamAdapter : public qvStreamAdapterBase {
 public:
  static constexpr uint32_t kDefaultGrowStep = 1024;
  static constexpr uint32_t kSizeIsCapacity = 0xFFFFFFFFu;

  qvFixedMemoryStreamAdapter(char* data, uint32_t length);
  // size kSizeIsCapacity: the whole block holds data.
  qvFixedMemoryStreamAdapter(char** cell, uint32_t capacity, uint32_t growStep, unsigned long size);
  qvFixedMemoryStreamAdapter(const qvFixedMemoryStreamAdapter& o);
  qvFixedMemoryStreamAdapter& operator=(const qvFixedMemoryStreamAdapter&) = delete;

  qvStreamAdapterBase* Clone() const override { return new qvFixedMemoryStreamAdapter(*this); }
  int AtEof() override { return position_ == size_; }
  void ChangeSize(const qvFilePosition&) override {}
  void Flush() override {}
  qvFilePosition Position() override { return qvFilePosition(static_cast<int32_t>(position_), qvFilePosition::kStart); }
  // Clamped to the data: past the end is the end, before the start is the start.
  void SetPosition(const qvFilePosition& p) override;
  uint32_t ReadData(void* to, uint32_t n) override;
  void WriteData(const void* from, uint32_t n) override;

  const char* Data() const { return data_; }
  uint32_t Capacity() const { return capacity_; }
  uint32_t Size() const { return size_; }

 private:
  char* data_;
  char** cell_;
  uint32_t capacity_;
  uint32_t size_;
  uint32_t position_ = 0;
  uint32_t growStep_;
  bool ownCell_ = false;          // made over a caller's block: cell_ is &data_
  std::shared_ptr<char> grown_;  // a block grown without a cell, shared by the clones
};

class qvMemoryStreamAdapter : public qvStreamAdapterBase {
 public:
  static constexpr uint32_t kStep = 4000;

  explicit qvMemoryStreamAdapter(int unpaged = 0);
  qvMemoryStreamAdapter(const qvMemoryStreamAdapter& o);
  qvMemoryStreamAdapter& operator=(const qvMemoryStreamAdapter& o);
  ~qvMemoryStreamAdapter() override;

  qvStreamAdapterBase* Clone() const override { return new qvMemoryStreamAdapter(*this); }
  int AtEof() override { return position_ == size_; }
  // The new size counts from the base as a position does; below 0 raises 16653. Bytes
  // added read as zeros.
  void ChangeSize(const qvFilePosition& size) override;
  void Flush() override {}
  qvFilePosition Position() override { return qvFilePosition(static_cast<int32_t>(position_), qvFilePosition::kStart); }
  void SetPosition(const qvFilePosition& p) override;
  uint32_t ReadData(void* to, uint32_t n) override;
  void WriteData(const void* from, uint32_t n) override;

  const char* Data() const { return data_; }
  uint32_t Capacity() const { return capacity_; }
  uint32_t Size() const { return size_; }
  int Unpaged() const { return unpaged_; }

 private:
  char* Allocate(uint32_t bytes) const;
  void Free(char* block) const;
  void ReAllocIfNecessary(uint32_t n);
  void CopyFrom(const qvMemoryStreamAdapter& o);

  char* data_ = nullptr;
  uint32_t size_ = 0;
  uint32_t capacity_ = kStep;
  uint32_t position_ = 0;
  int unpaged_;
};
