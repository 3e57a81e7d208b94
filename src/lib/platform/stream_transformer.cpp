// The transformer base and the bottom layer over the platform implementation.
#include "lib/platform/stream_transformer.h"

#include <algorithm>
#include <memory>

#include "lib/core/qvexception.h"
#include "lib/platform/stream_impl.h"

namespace {

constexpr uint16_t kLayerPositionTooLarge = 16645;

}  // namespace

// The subtraction runs in 64 bits because the difference of two 32-bit offsets can leave the
// 32-bit range. With the origin at 100 and the leader at 130, the caller sees 30.
qvFilePosition qvStreamFileTransformer::GetPosition() {
  qvFilePosition p = leader_->GetPosition();
  const int64_t at = int64_t{p.GetOffset()} - origin_.GetOffset();
  if (at > INT32_MAX || at < INT32_MIN) QvExThrow(kLayerPositionTooLarge);
  p.SetOffset(static_cast<int32_t>(at));
  return p;
}

// An offset that the origin would carry past 32 bits names no place of the stream.
void qvStreamFileTransformer::SetPosition(const qvFilePosition& p) {
  qvFilePosition to = p;
  // Only an offset counted from the start is moved by the origin, so 30 goes down as 130 when the
  // origin is 100; other bases pass unchanged.
  if (to.GetBase() == qvFilePosition::kStart) {
    const int64_t at = int64_t{to.GetOffset()} + origin_.GetOffset();
    if (at > INT32_MAX || at < INT32_MIN) QvExThrow(kLayerPositionTooLarge);
    to.SetOffset(static_cast<int32_t>(at));
  }
  leader_->SetPosition(to);
}

// The origin is taken once, here, so the leader must already stand where this layer's position 0
// is to be.
void qvStreamFileTransformer::Initialize(qvStreamFileTransformer* leader) {
  leader_ = leader;
  origin_ = leader ? leader->GetPosition() : qvFilePosition();
}

int qvTransparentStreamTransformer::AtEof() const { return impl_->AtEof(); }
void qvTransparentStreamTransformer::ChangeSize(const qvFilePosition& size) { impl_->ChangeSize(size); }
void qvTransparentStreamTransformer::Flush() { impl_->Flush(); }
qvFilePosition qvTransparentStreamTransformer::GetPosition() { return impl_->GetPosition(); }
void qvTransparentStreamTransformer::SetPosition(const qvFilePosition& p) { impl_->SetPosition(p); }
uint32_t qvTransparentStreamTransformer::Read(void* to, uint32_t n) { return impl_->Read(to, n); }
void qvTransparentStreamTransformer::Write(const void* from, uint32_t n) { impl_->Write(from, n); }

void qvTransparentStructStreamTransformer::Finalize() {
  // Ownership moves to a local before Close, so a throwing Close still deletes the implementation
  // and a second Finalize finds null. Clone copies the raw pointer, so only one of the copies may
  // be finalised.
  std::unique_ptr<qvStreamFileImpl> impl(impl_);
  impl_ = nullptr;
  if (impl) impl->Close();
}

namespace {

constexpr uint16_t kBadSignature = 16752;

}  // namespace

uint32_t qvSubfileTransformer::Remaining() const {
  const int32_t at = const_cast<qvSubfileTransformer*>(this)->GetPosition().GetOffset();
  // With a length of 10, position 4 leaves 6 and position 10 leaves 0. The sign test keeps a
  // negative position from turning into a large unsigned one.
  return at >= 0 && static_cast<uint32_t>(at) < length_ ? length_ - static_cast<uint32_t>(at) : 0;
}

int qvSubfileTransformer::AtEof() const { return Remaining() == 0; }

uint32_t qvSubfileTransformer::Read(void* to, uint32_t n) { return Leader()->Read(to, std::min(n, Remaining())); }

void qvIgnoreSignatureStreamTransformer::Initialize(qvStreamFileTransformer* leader) {
  unsigned char b[4] = {0, 0, 0, 0};
  if (!leader || leader->Read(b, 4) != 4) QvExThrow(kBadSignature);
  const uint32_t length = uint32_t{b[0]} << 24 | uint32_t{b[1]} << 16 | uint32_t{b[2]} << 8 | b[3];
  // The block must lie inside the stream: its end is checked against the stream's size.
  const qvFilePosition here = leader->GetPosition();
  leader->SetPosition(qvFilePosition(0, qvFilePosition::kEnd));
  const int64_t size = leader->GetPosition().GetOffset();
  leader->SetPosition(here);
  // The length counts its own 4 bytes, already read, so the block began at here - 4: length 10
  // read at the front ends at 10. A length below 4 would wrap in the subtraction below.
  if (length < 4 || int64_t{here.GetOffset()} - 4 + length > size) QvExThrow(kBadSignature);
  leader->SetPosition(qvFilePosition(static_cast<int32_t>(length - 4), qvFilePosition::kCurrent));
  // Comes last because the base takes the origin from the leader's position, which is now just
  // past the block.
  qvStreamFileTransformer::Initialize(leader);
}
