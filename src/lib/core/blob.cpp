// The blob list and the id counter are the process's: both change only under the default
// environment's mutex, which a thread may take again while holding it.
#include "lib/core/blob.h"

#include "lib/core/qvexception.h"
#include "lib/platform/environment.h"
#include "lib/platform/mutex.h"

namespace {

constexpr uint16_t kNoProvider = 16986;

qvPtrArray<qvBlob*>* blobList = nullptr;
uint32_t lastBlobId = 0;

}  // namespace

qvBlob::qvBlob() { Initialize(); }

qvBlob::qvBlob(qvBlobData* d) {
  Take(d);
  Initialize();
}

// The provider is shared, not cloned, while the dependency subject base starts fresh instead of
// being copied from other.
qvBlob::qvBlob(qvBlob& other) : qvObj(other), qvDependencySubject() {
  Take(other.data_);
  Initialize();
}

// Leaves the list before dropping the provider, so GetBlob cannot find a blob whose bytes are
// already released.
qvBlob::~qvBlob() {
  RemoveBlob(this);
  if (data_) data_->Release();
}

void qvBlob::Take(qvBlobData* d) {
  // Adds before releasing: retaking a provider held once goes 1, 2, 1, whereas releasing first
  // would reach 0 and delete it.
  if (d) d->AddRef();
  qvBlobData* old = data_;
  data_ = d;
  if (old) old->Release();
}

qvBlob& qvBlob::operator=(const qvBlob& other) {
  // Only the provider changes; this blob keeps its id and its place in the list.
  if (this != &other) Take(other.data_);
  return *this;
}

void qvBlob::Initialize() {
  qvAcquireMutex hold(qvEnvironment::DefaultMutex());
  // Incremented before use, so the first blob gets 1.
  id_ = ++lastBlobId;
  AddBlob(this);
}

void qvBlob::Blob(qvBlobData* d) {
  Take(d);
  // Held across both steps, so no GetBlob runs while the blob is out of the list.
  qvAcquireMutex hold(qvEnvironment::DefaultMutex());
  RemoveBlob(this);
  Initialize();
}

qvBlobData& qvBlob::Provider() {
  if (!data_) QvExThrow(kNoProvider);
  return *data_;
}

unsigned long qvBlob::Size() { return Provider().Size(); }
void* qvBlob::Lock() { return Provider().Lock(); }
int qvBlob::Unlock() { return Provider().Unlock(); }

void qvBlob::AddBlob(qvBlob* b) {
  qvAcquireMutex hold(qvEnvironment::DefaultMutex());
  if (!blobList) blobList = new qvPtrArray<qvBlob*>();
  blobList->Append(b);
}

void qvBlob::RemoveBlob(qvBlob* b) {
  qvAcquireMutex hold(qvEnvironment::DefaultMutex());
  if (!blobList) return;
  for (uint32_t i = 0; i < blobList->Count(); ++i) {
    if ((*blobList)[i]->Id() == b->Id()) {
      blobList->RemoveAt(i);
      break;
    }
  }
  // The emptied list is deleted, and the next AddBlob creates a new one.
  if (blobList->Count() == 0) {
    delete blobList;
    blobList = nullptr;
  }
}

qvBlob* qvBlob::GetBlob(unsigned long id) {
  qvAcquireMutex hold(qvEnvironment::DefaultMutex());
  if (!blobList) return nullptr;
  for (uint32_t i = 0; i < blobList->Count(); ++i)
    if ((*blobList)[i]->Id() == id) return (*blobList)[i];
  return nullptr;
}

qvBinaryInfo::qvBinaryInfo(unsigned size) : block_(size ? new unsigned char[size] : nullptr) {}

int qvBinaryInfo::Free(qvBinaryInfo& b) {
  delete[] b.block_;
  // Makes a second Free on b harmless, but copies of b keep the old address.
  b.block_ = nullptr;
  return 1;
}
