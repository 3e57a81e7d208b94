// The secure layers: each binds a provider for its context when it is initialised and
// deletes the provider's layer when finalised.
#include "lib/platform/security.h"

// inner_ is set only after Initialize succeeds; if that throws, the local owner deletes the layer.
void qvSecureStreamTransformer::TakeInner(qvStreamFileTransformer* layer, qvStreamFileTransformer* next) {
  std::unique_ptr<qvStreamFileTransformer> inner(layer);
  inner->Initialize(next);
  inner_ = std::move(inner);
}

void qvSecureStreamTransformer::Finalize() {
  // Moving the layer out first deletes it even if its Finalize throws, and makes a second call
  // skip it.
  std::unique_ptr<qvStreamFileTransformer> inner = std::move(inner_);
  if (inner) inner->Finalize();
  qvStreamFileTransformer::Finalize();
}

void qvSecureWriteStreamTransformer::Initialize(qvStreamFileTransformer* next) {
  qvStreamFileTransformer::Initialize(next);
  // The layer is made before the record is written, since matching a provider may change the
  // context that WriteOn stores.
  std::unique_ptr<qvStreamFileTransformer> layer(qvSecurityManager::NewStreamWriteTransformer(context_));
  context_.WriteOn(next);
  TakeInner(layer.release(), next);
}

void qvSecureReadStreamTransformer::Initialize(qvStreamFileTransformer* next) {
  qvStreamFileTransformer::Initialize(next);
  // The record must be read first: it supplies the provider settings used to choose the layer.
  context_.ReadFrom(next);
  TakeInner(qvSecurityManager::NewStreamReadTransformer(context_), next);
}

void qvSecureStructTransformer::Finalize() {
  std::unique_ptr<qvStructFileTransformer> inner = std::move(inner_);
  if (inner) inner->Finalize();
}
