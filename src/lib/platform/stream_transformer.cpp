// The transformer base and the bottom layer over the platform implementation.
#include "lib/platform/stream_transformer.h"

#include "lib/platform/stream_impl.h"

qvFilePosition qvStreamFileTransformer::GetPosition() {
  qvFilePosition p = leader_->GetPosition();
  p.SetOffset(p.GetOffset() - origin_.GetOffset());
  return p;
}

void qvStreamFileTransformer::SetPosition(const qvFilePosition& p) {
  qvFilePosition to = p;
  if (to.GetBase() == qvFilePosition::kStart) to.SetOffset(to.GetOffset() + origin_.GetOffset());
  leader_->SetPosition(to);
}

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
