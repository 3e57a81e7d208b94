// The two views of qvAbstractedStream.
#include "lib/platform/abstracted_stream.h"

#include "lib/platform/stream_file.h"
#include "lib/platform/stream_transformer.h"

// These forwarders are defined here because the header only forward-declares the stream class; the
// call needs its full definition. The count comes back unchanged, so a short read stays visible to
// the caller.
uint32_t qvAbstractedStreamFile::Read(void* to, uint32_t n) { return stream_->Read(to, n); }
void qvAbstractedStreamFile::Write(const void* from, uint32_t n) { stream_->Write(from, n); }
qvFilePosition qvAbstractedStreamFile::Position() { return stream_->Position(); }
// The stream file moves through an overload of Position, while the layer below has a separate
// SetPosition.
void qvAbstractedStreamFile::SetPosition(const qvFilePosition& p) { stream_->Position(p); }
int qvAbstractedStreamFile::AtEof() const { return stream_->AtEof(); }

uint32_t qvAbstractedTransformer::Read(void* to, uint32_t n) { return layer_->Read(to, n); }
void qvAbstractedTransformer::Write(const void* from, uint32_t n) { layer_->Write(from, n); }
qvFilePosition qvAbstractedTransformer::Position() { return layer_->GetPosition(); }
void qvAbstractedTransformer::SetPosition(const qvFilePosition& p) { layer_->SetPosition(p); }
int qvAbstractedTransformer::AtEof() const { return layer_->AtEof(); }
