// Per-thread objects. A thread's anchor holds the objects registered under process-wide
// indexes and deletes those marked so when the thread ends. The per-thread storage table
// holds one storage object for each of up to 16 live threads; a thread's record is given
// back when the thread ends.
#pragma once

#include <cstdint>

#include "lib/core/collection.h"

class qvTlsObject {
 public:
  static constexpr uint32_t kNoIndex = UINT32_MAX;
  explicit qvTlsObject(int deleteOnThreadExit = 1) : deleteOnExit_(deleteOnThreadExit) {}
  virtual ~qvTlsObject() = default;
  uint32_t Index() const { return index_; }
  int DeleteOnThreadExit() const { return deleteOnExit_; }

 protected:
  void Index(uint32_t i) { index_ = i; }

 private:
  uint32_t index_ = kNoIndex;
  int deleteOnExit_;
};

class qvTlsAnchor {
 public:
  qvTlsAnchor();
  qvTlsAnchor(const qvTlsAnchor&) = delete;
  qvTlsAnchor& operator=(const qvTlsAnchor&) = delete;
  virtual ~qvTlsAnchor();

  // The calling thread's anchor, made on first use.
  static qvTlsAnchor* GetTlsAnchor();
  // The next process-wide index (the object is not stored).
  uint32_t RegisterTlsObject(qvTlsObject* o);
  // 0 when i was never registered.
  int SetTlsObject(uint32_t i, qvTlsObject* o);
  int GetTlsObject(uint32_t i, qvTlsObject** out);

  static void SetSize(uint32_t n);
  // Deletes the calling thread's anchor. Threads end their anchors themselves anyway.
  static void ThreadExitCleanup();
  static void ReleaseTlsAnchorSingletons();

 private:
  qvArray<qvTlsObject*> objects_{nullptr};
};

class qvMsTlsAnchor : public qvTlsAnchor {};

class qvThreadStorage {
 public:
  virtual ~qvThreadStorage() = default;
};

class qvThreadLocalStorage {
 public:
  enum eCacheType { kDefault = 0 };
  // The calling thread's storage; a thread without a record gets one (and none). 16581
  // when all 16 records are taken.
  static qvThreadStorage* getThreadStorage(eCacheType type = kDefault);
  // Replaces the storage (an earlier one is not deleted); nothing without a record.
  static void setThreadStorage(eCacheType type, qvThreadStorage* s);
  static void resetThreadStorage(eCacheType type = kDefault);
};
