// qvBlob: a binary large object that holds a counted reference to a provider of bytes
// (qvBlobData) and has a process-wide id by which any part of the process finds it again
// (GetBlob). Copies share the provider; every blob, copies too, gets its own id. A blob is
// a dependency subject, so views on it can follow it. qvBinaryInfo describes an allocated
// block that providers keep their bytes in.
#pragma once

#include <cstdint>

#include "lib/core/dependency.h"
#include "lib/core/qvobj.h"

// The bytes behind blobs. A blob adds a reference when it takes a provider and drops it
// when it lets go; at 0 the provider is deleted.
class qvBlobData {
 public:
  explicit qvBlobData(uint32_t size = 0) : size_(size) {}
  qvBlobData(const qvBlobData&) = delete;
  qvBlobData& operator=(const qvBlobData&) = delete;
  virtual ~qvBlobData() = default;
  virtual void* Lock() = 0;
  virtual int Unlock() = 0;

  uint32_t Size() const { return size_; }
  int32_t References() const { return references_; }
  void AddRef() { ++references_; }
  void Release() {
    if (--references_ <= 0) delete this;
  }

 protected:
  uint32_t size_;

 private:
  int32_t references_ = 0;
};

class qvBlob : public qvObj, public qvDependencySubject {
 public:
  static constexpr uint16_t kTypeId = 16513;

  qvBlob();
  explicit qvBlob(qvBlobData* d);
  qvBlob(qvBlob& other);
  ~qvBlob() override;
  qvBlob& operator=(const qvBlob& other);

  qvObj* NewInstance() const override { return new qvBlob(); }
  uint16_t Type() const override { return kTypeId; }
  int IsDerivedFrom(uint16_t type) const override { return type == kTypeId || qvObj::IsDerivedFrom(type); }

  // Takes d (none allowed) under a new id.
  void Blob(qvBlobData* d);
  unsigned long Id() const { return id_; }
  qvBlobData* Data() const { return data_; }
  // These need a provider: without one they raise 16986.
  unsigned long Size();
  void* Lock();
  int Unlock();

  static void AddBlob(qvBlob* b);
  static void RemoveBlob(qvBlob* b);
  // The first live blob with the id, or none.
  static qvBlob* GetBlob(unsigned long id);

 private:
  void Initialize();
  void Take(qvBlobData* d);
  qvBlobData& Provider();

  qvBlobData* data_ = nullptr;
  uint32_t id_ = 0;
};

class qvBinaryInfo {
 public:
  explicit qvBinaryInfo(unsigned size = 0);
  qvBinaryInfo(const qvBinaryInfo&) = default;
  qvBinaryInfo& operator=(const qvBinaryInfo&) = default;
  // Does not free the block: copies share it, and one Free releases it.
  virtual ~qvBinaryInfo() = default;

  static void* Lock(qvBinaryInfo& b) { return b.block_; }
  static int UnLock(qvBinaryInfo&) { return 1; }
  static int Free(qvBinaryInfo& b);

 private:
  unsigned char* block_ = nullptr;
};
