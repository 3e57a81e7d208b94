// The in-memory store: copies of the message handles, sharing their entries, kept until the
// store goes.
#include "lib/core/qvexception.h"
#include "lib/formsvc/agent/agent_ids.h"
#include "lib/formsvc/agent/message_handlers.h"

// Releases the newest message first, an order that destroying the container alone would not
// promise.
qvMessageHandlerStoreImpl::~qvMessageHandlerStoreImpl() {
  while (!messages_.empty()) messages_.pop_back();
}

// Each copy has its own heap object, so a reference handed out by operator[] stays valid while
// later messages are added.
void qvMessageHandlerStoreImpl::sendMessage(const qvMessage& message) {
  messages_.push_back(std::make_unique<qvMessage>(message));
}

// Indexes start at 1: with three messages, 3 reads messages_[2]. Testing for 0 first keeps the
// unsigned index - 1 from wrapping.
qvMessage& qvMessageHandlerStoreImpl::operator[](uint32_t index) {
  if (index < 1 || index > messages_.size()) QvExThrow(KivoAgentMsg::kBadIndex);
  return *messages_[index - 1];
}

const qvMessage& qvMessageHandlerStoreImpl::operator[](uint32_t index) const {
  if (index < 1 || index > messages_.size()) QvExThrow(KivoAgentMsg::kBadIndex);
  return *messages_[index - 1];
}

qvMessageHandlerStore::qvMessageHandlerStore() : qvMessageHandler(qvObjWrap(new qvMessageHandlerStoreImpl())) {}

qvMessageHandlerStore::qvMessageHandlerStore(const qvObjWrap& object) : qvMessageHandler(object) {
  // A null object is accepted and gives a null handle.
  if (!isNull() && !object.IsDerivedFrom(qvMessageHandlerStoreImpl::kTypeId))
    QvExThrow(KivoAgentMsg::kWrongObjectKind);
}
