// What a message handler answers when it keeps no messages to give back.
#include "lib/core/qvexception.h"
#include "lib/forms/message_ids.h"
#include "lib/forms/som_proto_ids.h"
#include "lib/forms/messaging.h"

int qvMessageHandlerImpl::supportsRead() { QvExThrow(KivoMsg::kHandlerCannotDo); }

int qvMessageHandlerImpl::supportsWrite() { QvExThrow(KivoMsg::kHandlerCannotDo); }

qvMessage& qvMessageHandlerImpl::operator[](uint32_t) { QvExThrow(KivoMsg::kHandlerCannotDo); }

const qvMessage& qvMessageHandlerImpl::operator[](uint32_t) const { QvExThrow(KivoMsg::kHandlerCannotDo); }

qvMessageHandler::qvMessageHandler(const qvObjWrap& object) : qvObjWrap(object) {
  if (!isNull() && !object.IsDerivedFrom(qvMessageHandlerImpl::kTypeId)) QvExThrow(KivoMsg::kWrongObjectKind);
}
