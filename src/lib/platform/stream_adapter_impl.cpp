// qvStreamAdapterFileImpl: a stream's platform side over a byte store in memory, and the
// handles that name stores and C run-time files.
#include <memory>

#include "lib/core/qvexception.h"
#include "lib/platform/compound_file.h"
#include "lib/platform/stream_handle.h"
#include "lib/platform/stream_impl.h"

namespace {

constexpr uint16_t kNoStore = 16656;

}  // namespace

// The source's handle is duplicated through NewHandle, so the two variants don't share one handle
// object; an empty source leaves this one empty.
qvStreamVariant& qvStreamVariant::operator=(const qvStreamVariant& o) {
  if (this != &o) handle_.reset(o.handle_ ? o.handle_->NewHandle() : nullptr);
  return *this;
}

// The caller owns the result. A stream without a handle kind gets the C run-time implementation;
// an unknown kind gives null, which qvStreamFile::Attach turns into error 16656.
qvStreamFileImpl* NewStreamFileImplForKind(int kind) {
  switch (kind) {
    case qvStreamVariant::kNone:
    case qvStreamVariant::kStdio: return new qvStdioStreamFileImpl();
    case qvStreamVariant::kAdapter: return new qvStreamAdapterFileImpl();
    case qvStreamVariant::kIStream: return new qvMsCFStreamFileImpl();
    default: return nullptr;
  }
}

// Operations reach the store through here, so using it before Attach or after Close raises 16656
// instead of following a null pointer.
qvStreamAdapterBase& qvStreamAdapterFileImpl::Store() const {
  if (!store_) QvExThrow(kNoStore);
  return *store_;
}

// Works on a clone, so reading here does not move the position of the handle's own store. A handle
// of another type, or one without a store, returns 0 and leaves the current store in place.
int qvStreamAdapterFileImpl::Attach(const qvStreamVariant& handle, const qvString& name, const qvFileMode&) {
  const auto* h = dynamic_cast<const qvStreamAdapter*>(handle.Handle());
  if (!h || !h->Store()) return 0;
  store_.reset(h->Store()->Clone());
  name_ = name;
  return 1;
}

void qvStreamAdapterFileImpl::Detach(qvStreamVariant& handle) {
  handle = qvStreamVariant();
  name_.Empty();
}

int qvStreamAdapterFileImpl::Close() {
  store_.reset();
  name_.Empty();
  return 1;
}

int qvStreamAdapterFileImpl::AtEof() { return Store().AtEof(); }
void qvStreamAdapterFileImpl::ChangeSize(const qvFilePosition& size) { Store().ChangeSize(size); }
void qvStreamAdapterFileImpl::Flush() { Store().Flush(); }
void qvStreamAdapterFileImpl::SetPosition(const qvFilePosition& p) { Store().SetPosition(p); }
qvFilePosition qvStreamAdapterFileImpl::GetPosition() { return Store().Position(); }

// A zero-length request returns before Store() is asked, so it succeeds even with no store
// attached.
uint32_t qvStreamAdapterFileImpl::Read(void* to, uint32_t n) { return n ? Store().ReadData(to, n) : 0; }

void qvStreamAdapterFileImpl::Write(const void* from, uint32_t n) {
  if (n) Store().WriteData(from, n);
}
