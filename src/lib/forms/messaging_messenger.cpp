// The messenger: its handler list, the messages kept while it had no handler, and the
// highest severity sent through it.
#include "lib/core/qvexception.h"
#include "lib/forms/message_ids.h"
#include "lib/forms/kivomessaging.h"

qvMessengerImpl::qvMessengerImpl() {
  handlers_.SetGrowBy(4);
  stored_.SetGrowBy(4);
}

qvMessengerImpl::~qvMessengerImpl() {
  removeAll();
  removeStoredMessages();
}

void qvMessengerImpl::sendMessage(qvMessage& message) {
  if (message.getSeverity() > severity_) setSeverity(message.getSeverity());
  // A handler may add handlers while it receives: only those there now get this message.
  const uint32_t count = handlers_.Count();
  for (uint32_t i = 0; i < count && i < handlers_.Count(); ++i) handlers_[i]->sendMessage(message);
  if (count == 0) {
    std::unique_ptr<qvMessage> kept = std::make_unique<qvMessage>(message);
    stored_.Append(kept.get());
    kept.release();
  }
}

void qvMessengerImpl::addHandler(qvMessageHandler* handler, const qvString& context) {
  // Owned from here on, even when a replay raises.
  std::unique_ptr<qvMessageHandler> owned(handler);
  for (uint32_t i = 0; i < stored_.Count(); ++i) handler->sendMessage(*stored_[i]);
  handler->setAppContext(context);
  handlers_.Append(handler);
  owned.release();
}

void qvMessengerImpl::removeHandler(uint32_t index) {
  if (index >= handlers_.Count()) return;
  std::unique_ptr<qvMessageHandler> gone(handlers_[index]);
  handlers_.RemoveAt(index);
}

void qvMessengerImpl::removeAll() {
  while (handlers_.Count()) {
    std::unique_ptr<qvMessageHandler> gone(handlers_.Last());
    handlers_.RemoveLast();
  }
}

void qvMessengerImpl::removeStoredMessages() {
  while (stored_.Count()) {
    std::unique_ptr<qvMessage> gone(stored_.Last());
    stored_.RemoveLast();
  }
}

qvMessenger::qvMessenger() : qvObjWrap(new qvMessengerImpl) {}

qvMessenger::qvMessenger(qvMessageHandler* handler, const qvString& context) : qvMessenger() {
  addHandler(handler, context);
}

qvMessenger::qvMessenger(const qvObjWrap& object) : qvObjWrap(object) {
  if (!isNull() && !object.IsDerivedFrom(qvMessengerImpl::kTypeId)) QvExThrow(KivoMsg::kWrongObjectKind);
}
