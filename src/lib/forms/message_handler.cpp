// What a message handler answers when it keeps no messages to give back.
#include "lib/core/qvexception.h"
#include "lib/forms/message_ids.h"
#include "lib/forms/node_message_ids.h"
#include "lib/forms/kivomessaging.h"

// Raises rather than answering 0, so a caller must be ready for the exception when asking a
// handler that keeps this version.
int qvMessageHandlerImpl::supportsRead() { QvExThrow(KivoMsg::kNotSupported); }

int qvMessageHandlerImpl::supportsWrite() { QvExThrow(KivoMsg::kNotSupported); }

// The index is ignored: every position raises the same error, with no range check.
qvMessage& qvMessageHandlerImpl::operator[](uint32_t) { QvExThrow(KivoMsg::kNotSupported); }

const qvMessage& qvMessageHandlerImpl::operator[](uint32_t) const { QvExThrow(KivoMsg::kNotSupported); }

// Accepts a null wrapper as a null handle; any other object must derive from the handler
// implementation.
qvMessageHandler::qvMessageHandler(const qvObjWrap& object) : qvObjWrap(object) {
  if (!isNull() && !object.IsDerivedFrom(qvMessageHandlerImpl::kTypeId)) QvExThrow(KivoMsg::kWrongObjectKind);
}
