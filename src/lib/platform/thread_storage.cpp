// The per-thread storage table: 16 records of (thread id, storage). A thread takes the
// first free record under the table mutex; its own record is found without the mutex,
// and given back (its storage deleted) when the thread ends, so the table serves 16 live
// threads rather than 16 over the life of the process.
#include <unistd.h>

#include <atomic>

#include "lib/core/qvexception.h"
#include "lib/platform/mutex.h"
#include "lib/platform/tls.h"

namespace {

constexpr int kRecords = 16;

struct StorageRecord {
  std::atomic<pid_t> thread{0};
  qvThreadStorage* storage = nullptr;  // touched only by the record's thread
};

struct StorageTable {
  StorageRecord records[kRecords];
  qvMsMutex mutex;
  // At process exit every record still held deletes its storage.
  ~StorageTable() {
    for (auto& r : records) {
      delete r.storage;
      r.storage = nullptr;
    }
  }
};

StorageTable& Table() {
  static StorageTable table;
  return table;
}

// Gives the thread's record back when the thread ends.
struct RecordRelease {
  StorageRecord* record = nullptr;
  ~RecordRelease() {
    if (!record) return;
    delete record->storage;
    record->storage = nullptr;
    record->thread = 0;
  }
};
thread_local RecordRelease t_record;

StorageRecord* OwnRecord() {
  if (t_record.record) return t_record.record;
  const pid_t me = gettid();
  for (auto& r : Table().records)
    if (r.thread.load() == me) return t_record.record = &r;
  return nullptr;
}

}  // namespace

qvThreadStorage* qvThreadLocalStorage::getThreadStorage(eCacheType) {
  if (StorageRecord* r = OwnRecord()) return r->storage;
  StorageTable& table = Table();
  qvAcquireMutex lock(&table.mutex);
  for (auto& r : table.records) {
    if (r.thread.load() == 0) {
      r.thread = gettid();
      r.storage = nullptr;
      t_record.record = &r;
      return nullptr;
    }
  }
  lock.Release();
  QvExThrow(16581);
}

void qvThreadLocalStorage::setThreadStorage(eCacheType, qvThreadStorage* s) {
  if (StorageRecord* r = OwnRecord()) r->storage = s;
}

void qvThreadLocalStorage::resetThreadStorage(eCacheType) {
  if (StorageRecord* r = OwnRecord()) {
    delete r->storage;
    r->storage = nullptr;
  }
}
